// The server tracking: groups, the order of servers, resting after a failure
// (with a clock the test moves) and the watch of a name server.
#include "filerepo/fs_factory_listener.h"

#include <gtest/gtest.h>

#include "filerepo_test_support.h"
#include "plxhelper/simple_factory.h"

using FileRepoTest::FrsFarm;
using Kestrel400::SWCharString;

namespace {

class Tracking : public ::testing::Test {
  protected:
    Tracking() : m_farm(1), m_orb(Broker::StartBroker()) {
        CORBA::Object_var object = m_farm.Server(0).Object("Factory");
        m_factory = ImplServ_TRVNFactory::_narrow(object.in());
        m_listener = Kestrel400::CSmartRefCountPtr<FSFactoryListener_impl>(
            new FSFactoryListener_impl(m_orb.in(), 5000, [this] { return m_now; }));
    }
    bool Up(const char16_t* id) { return m_listener->Update(id, m_factory.in(), 0); }
    SWCharString Chosen(const char16_t* group) {
        FRSProp prop;
        m_listener->GetFileStore(group, prop);
        EXPECT_FALSE(CORBA::is_nil(prop.proxy.in()));
        return prop.serverName;
    }
    void Fail(const char16_t* group, int64_t start, const char16_t* name) {
        FRSKey key;
        key.group = group;
        key.startTime = start;
        key.serverName = name;
        m_listener->ReportServerFailure(key);
    }

    FrsFarm m_farm;
    CORBA::ORB_var m_orb;
    ImplServ_TRVNFactory_var m_factory;
    Kestrel400::CSmartRefCountPtr<FSFactoryListener_impl> m_listener;
    int64_t m_now = 1000000;
};

TEST_F(Tracking, AFailedServerRestsItsTimeUnlessAlone) {
    ASSERT_TRUE(Up(u"Input.B@frs.x.200"));
    ASSERT_TRUE(Up(u"Input.A@frs.x.300"));
    EXPECT_EQ(SWCharString(u"Input.B"), Chosen(u"Input")) << "the oldest serves first";
    Fail(u"Input", 200, u"Input.B");
    EXPECT_EQ(SWCharString(u"Input.A"), Chosen(u"Input"));
    m_now += 300;
    EXPECT_EQ(SWCharString(u"Input.A"), Chosen(u"Input"));
    m_now += 1;
    EXPECT_EQ(SWCharString(u"Input.B"), Chosen(u"Input"));
    EXPECT_EQ(SWCharString(u"Input.B"), Chosen(u"Input")) << "its mark was cleared";

    ASSERT_TRUE(Up(u"Solo@frs.x.5"));
    Fail(u"Solo", 5, u"Solo");
    EXPECT_TRUE(m_listener->IsServerUp(u"Solo"));
    EXPECT_EQ(SWCharString(u"Solo"), Chosen(u"Solo")) << "a group's only server is chosen right away";

    Fail(u"Input", 200, u"Input.B");
    Fail(u"Input", 300, u"Input.A");
    EXPECT_FALSE(m_listener->IsServerUp(u"Input"));
    EXPECT_EQ(std::make_pair(3, 46603u), FileRepoTest::Raised([&] { Chosen(u"Input"); }));
}

TEST_F(Tracking, IdStringsGiveGroupsAndOrder) {
    ASSERT_TRUE(Up(u"OUTPUTserver@frs.x.50"));
    ASSERT_TRUE(Up(u"output2@frs.x"));  // the older generation: start time 0
    ASSERT_TRUE(Up(u"output3@frs.x.late"));  // not a number: last
    EXPECT_EQ(SWCharString(u"output2"), Chosen(u"Output"));
    Fail(u"Output", 0, u"output2");
    EXPECT_EQ(SWCharString(u"OUTPUTserver"), Chosen(u"output"));
    Fail(u"Output", 50, u"OUTPUTserver");
    EXPECT_EQ(SWCharString(u"output3"), Chosen(u"Output"));

    ASSERT_TRUE(Up(u"MyInputServer@frs.x.1"));
    EXPECT_TRUE(m_listener->IsServerUp(u"MyInputServer"));
    EXPECT_FALSE(m_listener->IsServerUp(u"Input"));

    ASSERT_TRUE(Up(u"frs.x.7"));  // no friendly name: the whole text names it
    EXPECT_TRUE(m_listener->IsServerUp(u"frs.x.7"));

    EXPECT_FALSE(Up(u"MyInputServer@frs.x.1")) << "a server recorded twice";
    EXPECT_FALSE(Up(u"NoDescriptor@frs"));
    EXPECT_FALSE(m_listener->Update(u"Nil@frs.x.2", ImplServ_TRVNFactory::_nil(), 0));
    EXPECT_FALSE(m_listener->IsServerUp(u"Nil"));

    EXPECT_TRUE(m_listener->Update(u"Unknown@frs.x.9", ImplServ_TRVNFactory::_nil(), 1));
    EXPECT_TRUE(m_listener->Update(u"MyInputServer@frs.x.1", ImplServ_TRVNFactory::_nil(), 1));
    EXPECT_FALSE(m_listener->IsServerUp(u"MyInputServer"));
    EXPECT_TRUE(m_listener->Update(u"Other@frs.x.3", m_factory.in(), 7)) << "another status changes nothing";
    EXPECT_FALSE(m_listener->IsServerUp(u"Other"));
}

// Records what the watch tells.
class Recorder : public Plxlibhelper400::TRVNSimpleFactoryMgrListener {
  public:
    bool Update(const char16_t* serverId, ImplServ_TRVNFactory_ptr factory, int status) override {
        events.push_back(std::u16string(serverId) + (status == 0 ? u" up" : u" down") +
                         (CORBA::is_nil(factory) ? u"" : u" +factory"));
        return true;
    }
    std::vector<std::u16string> events;
};

TEST(FactoryWatch, ServersAppearAndDisappear) {
    FrsFarm farm(2);
    CORBA::ORB_var orb = Broker::StartBroker();
    Plxlibhelper400::TRVNSimpleFactoryMgr watch(orb.in(), u"frs", farm.CmsName(), u"frs", u"test watch");
    watch.SetPollInterval(600000, 5000);
    Kestrel400::CSmartRefCountPtr<Recorder> recorder(new Recorder);
    watch.Start(Kestrel400::CSmartRefCountPtr<Plxlibhelper400::TRVNSimpleFactoryMgrListener>(recorder));
    const std::u16string s0 = farm.ServerId(0), s1 = farm.ServerId(1);
    EXPECT_EQ((std::vector<std::u16string>{s0 + u" up +factory", s1 + u" up +factory"}), recorder->events);
    farm.Unregister(0);
    watch.PollOnce();
    farm.Register(0);
    farm.Unregister(1);
    watch.PollOnce();
    watch.PollOnce();
    EXPECT_EQ((std::vector<std::u16string>{s0 + u" up +factory", s1 + u" up +factory", s0 + u" down",
                                           s1 + u" down", s0 + u" up +factory"}),
              recorder->events);
    watch.Stop();
    EXPECT_EQ(1, recorder->getCount()) << "the watch lets go of its listener";
}

TEST(FactoryWatch, NothingToWatchIsRefused) {
    CORBA::ORB_var orb = Broker::StartBroker();
    Plxlibhelper400::TRVNSimpleFactoryMgr watch(orb.in(), u"frs", u"@cluster", u"frs", u"test watch");
    Kestrel400::CSmartRefCountPtr<Recorder> recorder(new Recorder);
    EXPECT_THROW(watch.Start(Kestrel400::CSmartRefCountPtr<Plxlibhelper400::TRVNSimpleFactoryMgrListener>(recorder)),
                 Plxlibhelper400::TRVNSimpleFactoryException);
}

}  // namespace
