// A session logged on by a cluster's name gets the file repository manager
// of that name: kept under the cluster's name, its watch asks the cluster's
// members for the file repository servers, going on to the next member when
// one does not answer, and files move through it.
#include "logon_cluster_support.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "broker/wide_string.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/file_repository_object.h"
#include "session/session_manager.h"

namespace {

using Kestrel400::SWCharString;
using SessionTest::SessionHolder;
using SessionTest::StartedManager;
typedef std::vector<uint8_t> Bytes;

// The one file repository server of "@grove", as every member lists it.
constexpr char16_t kServerId[] = u"Input.Grove@frs.fake.100";

Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    uint32_t x = 7;
    for (auto& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    return bytes;
}

class SessionClusterFileRepositoryTest : public SessionTest::LogonClusterSuite {
  protected:
    static void SetUpTestSuite() {
        LogonClusterSuite::SetUpTestSuite();
        s_server = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        FakeCms::Control_var control = s_server->Control();
        CORBA::Object_var store = control->lookup("FileStore");
        control->registerService(L"PLXfs.FileStore", store.in());
    }
    static void TearDownTestSuite() {
        s_server.reset();
        LogonClusterSuite::TearDownTestSuite();
    }
    // Every member (restarted ones too) lists the server.
    void SetUp() override {
        LogonClusterSuite::SetUp();
        for (int i = 0; i < Cluster().Count(); ++i) List(i, true);
    }
    static void List(int member, bool listed) {
        FakeCms::Control_var control = Cluster().Control(member);
        CORBA::Object_var factory = listed ? s_server->Object("Factory") : CORBA::Object::_nil();
        CORBA::WString_var id = Broker::NewCorbaWString(kServerId);
        control->registerService(id.in(), factory.in());
    }
    // The members the watch asks, in order.
    static std::vector<std::string> Asked(const FileRepositoryMgr::Ptr& files) {
        return files->GetFactoryMgr()->NameServers();
    }
    // A file put through the manager, read back through it and compared with
    // what the server holds.
    static void MoveFile(FileRepositoryMgr& files, const std::u16string& path, std::size_t size) {
        const Bytes bytes = Pattern(size);
        FRSUrl url;
        files.put(u"Input", bytes.data(), static_cast<uint32_t>(bytes.size()), path, url);
        EXPECT_EQ(u"frs://Input/" + path, url.MakeURL().str());
        FakeCms::Control_var control = s_server->Control();
        PLX::SeqOctet_var stored;
        CORBA::WString_var p = Broker::NewCorbaWString(path);
        ASSERT_TRUE(control->fileContent(p.in(), stored.out()));
        EXPECT_EQ(bytes, Bytes(stored->get_buffer(), stored->get_buffer() + stored->length()));
        FileRepositoryMgr::ObjectPtr object = files.get(url);
        Bytes back(size + 1);
        uint32_t room = static_cast<uint32_t>(back.size());
        object->copyto(back.data(), room);
        back.resize(room);
        EXPECT_EQ(bytes, back);
    }
    // The list the next "@grove" resolution gives: the one after this call's.
    static CInfoSessionManager::CMSList Resolve(StartedManager& manager) {
        Kestrel400::SWCharStringCI name = u"@grove";
        CInfoSessionManager::CMSList list;
        EXPECT_TRUE(manager->GetApsNameFromCluster(name, list));
        return list;
    }

    static inline std::unique_ptr<FakeCmsTest::FakeCmsProcess> s_server;
};

TEST_F(SessionClusterFileRepositoryTest, TheClusterNameGivesAManagerWatchingTheMembers) {
    StartedManager manager;
    ASSERT_TRUE(manager.started);
    SessionHolder session;
    ASSERT_EQ(1, Logon(manager, u"@grove", session));
    const SWCharString cluster = session->GetClusterName();
    ASSERT_EQ(SWCharString(u"@grove"), cluster);

    FileRepositoryMgr::Ptr files = manager->GetFileRepositoryMgr(cluster);
    ASSERT_TRUE(files.get());
    EXPECT_EQ(files.get(), manager->GetFileRepositoryMgr(u"@GROVE").get()) << "kept under the cluster's name";
    EXPECT_EQ(1u, FileRepositoryMgr::InstanceUsers(u"@grove"));
    std::vector<std::string> asked = Asked(files);
    std::sort(asked.begin(), asked.end());
    std::vector<std::string> members;
    for (int i = 0; i < Cluster().Count(); ++i) members.push_back(Cluster().Name(i));
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, asked);

    ASSERT_TRUE(files->IsServerUp(u"Input"));
    MoveFile(*files, u"grove/report.bin", 65537);

    // A cluster nobody knows gives none, and none is kept.
    EXPECT_FALSE(manager->GetFileRepositoryMgr(u"@nowhere").get());
    EXPECT_EQ(0u, FileRepositoryMgr::InstanceUsers(u"@nowhere"));
}

TEST_F(SessionClusterFileRepositoryTest, AMemberThatDoesNotAnswerIsPassedForTheNext) {
    StartedManager manager;
    ASSERT_TRUE(manager.started);
    SessionHolder session;
    ASSERT_EQ(1, Logon(manager, u"@grove", session));
    const CInfoSessionManager::CMSList seen = Resolve(manager);
    ASSERT_EQ(3, seen.GetSize());
    // The manager's resolution starts one member further on: that one is down.
    const int first = MemberIndex(seen[1]);
    const int second = MemberIndex(seen[2]);
    const int third = MemberIndex(seen[0]);
    Cluster().Kill(first);

    FileRepositoryMgr::Ptr files = manager->GetFileRepositoryMgr(session->GetClusterName());
    ASSERT_TRUE(files.get());
    ASSERT_EQ(Cluster().Name(first), Asked(files).at(0)) << "the member that is down is asked first";
    ASSERT_TRUE(files->IsServerUp(u"Input"));
    MoveFile(*files, u"grove/failover.bin", 3);

    // Later rounds go on with the member that answered, and past it to the
    // next when it stops answering: the last one's listing counts.
    Cluster().Kill(second);
    List(third, false);
    files->GetFactoryMgr()->PollOnce();
    EXPECT_FALSE(files->IsServerUp(u"Input"));
    List(third, true);
    files->GetFactoryMgr()->PollOnce();
    EXPECT_TRUE(files->IsServerUp(u"Input"));
}

}  // namespace
