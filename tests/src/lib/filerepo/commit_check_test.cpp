// The commit of a put record whose writer reference came from a caller: it
// closes writers of the tracked servers of the record's group, whichever
// process or manager made the record, and contacts nothing else.
#include <gtest/gtest.h>

#include "forged_references.h"
#include "filerepo_test_support.h"

using namespace FileRepoTest;
using Kestrel400::SWCharString;

namespace {

class CommitCheck : public ::testing::Test {
  protected:
    CommitCheck() : m_farm(1), m_mgr(std::make_unique<ManagerHolder>(m_farm.CmsName())) {}

    // A record of an upload of three bytes to name, left open.
    FilePutInfo Open(const std::u16string& name) {
        const uint8_t three[] = {1, 2, 3};
        FRSUrl url;
        return (*m_mgr)->putWithoutCommit(u"Input", three, 3, name, url);
    }
    FilePutInfo Record(const std::string& ior, const char16_t* group = u"Input") {
        FilePutInfo info;
        info.m_frsName = group;
        info.m_transferId = ior;
        return info;
    }
    Endpoint Server() { return EndpointOf(m_farm.Server(0).Address()); }

    FrsFarm m_farm;
    std::unique_ptr<ManagerHolder> m_mgr;
};

TEST_F(CommitCheck, AnIdentifierCommitsThroughAManagerStartedAfterIt) {
    const SWCharString id = MakePutCommitId(Open(u"kept.bin"));
    // the process's manager goes and a new one starts, as after a restart
    m_mgr.reset();
    ASSERT_EQ(0u, FileRepositoryMgr::InstanceUsers(m_farm.CmsName()));
    m_mgr = std::make_unique<ManagerHolder>(m_farm.CmsName());

    FilePutInfo info;
    ASSERT_TRUE(ParsePutCommitId(id, info));
    EXPECT_TRUE((*m_mgr)->IsWriterOfTrackedServer(info));
    (*m_mgr)->commit(info);
    Bytes stored;
    ASSERT_TRUE(m_farm.Content(0, u"kept.bin", stored));
    EXPECT_EQ(Bytes({1, 2, 3}), stored);
}

// Every reference that names anything but the tracked server's address is
// refused before any call: nothing connects to the watched port, and the
// server sees no flush.
TEST_F(CommitCheck, WritersOffTheTrackedServersAreNeverContacted) {
    WatchedPort port;
    const std::string watched = std::to_string(port.Port());
    const FilePutInfo open = Open(u"open.bin");
    Profile server{0, Server(), {}, {}};
    Profile elsewhere{0, port.Address(), {}, {}};
    Profile unknownTag{0x4f4d4f00, {}, {}, {0, 1, 2, 3}};
    Profile serverWithAlternate{0, Server(), {port.Address()}, {}};
    ASSERT_TRUE((*m_mgr)->IsWriterOfTrackedServer(Record(MakeIor({server})))) << "the hand-made form is read";

    const struct Case {
        const char* what;
        FilePutInfo record;
    } cases[] = {
        {"an untracked host", Record(MakeIor({elsewhere}))},
        {"a second profile on an untracked host", Record(MakeIor({server, elsewhere}))},
        {"an alternate address on an untracked host", Record(MakeIor({serverWithAlternate}))},
        {"no IIOP profile", Record(MakeIor({unknownTag}))},
        {"no profile at all", Record(MakeIor({}))},
        {"the tracked server's port on another host", Record(MakeIor({Profile{0, {"127.0.0.2", Server().port}, {}, {}}}))},
        {"a group without that server", Record(open.m_transferId, u"Output")},
        {"an unreadable IOR", Record("IOR:0000zz")},
        {"a truncated IOR", Record(open.m_transferId.substr(0, open.m_transferId.size() / 2))},
        {"a corbaloc URL", Record("corbaloc::1.2@127.0.0.1:" + watched + "/Writer")},
        {"a name-service URL", Record("corbaname::127.0.0.1:" + watched + "#writer")},
        {"no reference", Record("")},
    };
    const unsigned long flushes = m_farm.Calls(0, "writer.flush");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE((*m_mgr)->IsWriterOfTrackedServer(c.record));
        EXPECT_EQ(std::make_pair(1, 46605u), Raised([&] { (*m_mgr)->commit(c.record); }));
        EXPECT_FALSE(port.Connected());
    }
    EXPECT_EQ(flushes, m_farm.Calls(0, "writer.flush"));

    // the open upload itself still commits
    (*m_mgr)->commit(open);
    Bytes stored;
    EXPECT_TRUE(m_farm.Content(0, u"open.bin", stored));
}

// A server that went down takes its writers' commits with it: its address is
// no longer tracked.
TEST_F(CommitCheck, AServerNoLongerTrackedIsNotContacted) {
    const FilePutInfo open = Open(u"gone.bin");
    m_farm.Unregister(0);
    (*m_mgr)->GetFactoryMgr()->PollOnce();
    const unsigned long flushes = m_farm.Calls(0, "writer.flush");
    EXPECT_FALSE((*m_mgr)->IsWriterOfTrackedServer(open));
    EXPECT_EQ(std::make_pair(1, 46605u), Raised([&] { (*m_mgr)->commit(open); }));
    EXPECT_EQ(flushes, m_farm.Calls(0, "writer.flush"));
}

}  // namespace
