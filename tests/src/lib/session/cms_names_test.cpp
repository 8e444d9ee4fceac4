// CMS and cluster names, the services-file port, the persisted member-list
// text, the logon order of a member list and the refresh thread's period.
#include <gtest/gtest.h>

#include <fstream>

#include "plxhelper/service_names.h"
#include "session/cluster_refresh_thread.h"
#include "session/cms_names.h"
#include "session/session_manager.h"
#include "test_support/temporary_directory.h"

namespace {

using Kestrel400::SWCharString;
using namespace SessionNames;

TEST(CmsNames, ShortKeysCompareHostAndPort) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"ledger.example.test:6401", u"ledger:6401"},
        {u"LEDGER:6401", u"LEDGER:6401"},
        {u"ledger", u"ledger:6400"},
        {u"ledger.example.test", u"ledger:6400"},
        {u"ledger:6402@route", u"ledger:6402"},
        {u"ledger@route", u"ledger:6400"},
        {u"", u":6400"},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(SWCharString(key), ShortCMSKey(name)) << SWCharString(name).toUTF8();
    // A fully qualified name and the short name in capitals are the same CMS.
    EXPECT_TRUE(ShortCMSKey(u"ledger.example.test:6401").equalsNoCase(ShortCMSKey(u"LEDGER:6401")));
    EXPECT_TRUE(IsClusterName(u"@orchard"));
    EXPECT_FALSE(IsClusterName(u"orchard@"));
    EXPECT_FALSE(IsClusterName(u""));
}

TEST(CmsNames, NamesSplitIntoHostAndPort) {
    struct Case {
        const char16_t* name;
        PortPart part;
        const char16_t* host;
        int port;
    } cases[] = {
        {u"ledger", PortPart::Absent, u"ledger", 0},        {u"ledger:6401", PortPart::Given, u"ledger", 6401},
        {u"ledger:abc", PortPart::Unusable, u"ledger", 0},  {u"ledger:0", PortPart::Unusable, u"ledger", 0},
        {u"ledger:65536", PortPart::Unusable, u"ledger", 0}, {u"ledger:", PortPart::Unusable, u"ledger", 0},
    };
    for (const Case& c : cases) {
        SWCharString host;
        int port = -1;
        EXPECT_EQ(c.part, SplitNamePort(c.name, host, port)) << SWCharString(c.name).toUTF8();
        EXPECT_EQ(SWCharString(c.host), host);
        EXPECT_EQ(c.port, port);
    }
}

TEST(CmsNames, TheServicesFileGivesTheCMSPortOrTheDefault) {
    VmTest::TemporaryDirectory folder("cms-services");
    const std::string path = folder.File("services");
    {
        std::ofstream file(path);
        file << "# comment info-aps 1/tcp\n"
             << "info-aps-other 7001/tcp\n"
             << "info-aps 7100/udp\n"
             << "info-aps 7200/tcp # the CMS\n";
    }
    const char* service = Plxlibhelper400::AnsiChar_Services::APS_ServiceName;
    SetServicesFilePath(path);
    EXPECT_EQ(7200, GetPortByName(service, kDefaultCMSPort));
    {
        std::ofstream file(path);
        file << "info-aps notaport/tcp\ninfo-aps 99999/tcp\n";
    }
    EXPECT_EQ(6400, GetPortByName(service, kDefaultCMSPort));
    SetServicesFilePath(folder.File("missing"));
    EXPECT_EQ(6400, GetPortByName(service, kDefaultCMSPort));
    SetServicesFilePath("");
}

TEST(CmsNames, PersistedMemberTexts) {
    Kestrel400::SIArray<SWCharString> members;
    members.Add(u"Ledger:6401");
    members.Add(u"bad;name");
    members.Add(u"quill:6402");
    EXPECT_EQ(SWCharString(u"ledger:6401;quill:6402;"), MembersToCacheText(members));

    const std::pair<const char16_t*, std::vector<std::u16string>> cases[] = {
        {u"ledger:6401;quill:6402;", {u"ledger:6401", u"quill:6402"}},
        {u";;", {}},
        {u"", {}},
        {u"ledger", {u"ledger"}},
        {u";ledger;;quill;", {u"ledger", u"quill"}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<std::u16string> got;
        for (const SWCharString& m : MembersFromCacheText(text)) got.push_back(m.str());
        EXPECT_EQ(expected, got) << SWCharString(text).toUTF8();
    }
}

TEST(CmsNames, TheRequestedCMSGoesFirstAsItWasWritten) {
    CInfoSessionManager::CMSList list;
    list.Add(u"quill.example.test:6401");
    list.Add(u"ledger.example.test:6401");
    list.Add(u"slate:6401");
    CInfoSessionManager::PutRequestedCMSFirst(u"LEDGER:6401", list);
    ASSERT_EQ(3, list.GetSize());
    EXPECT_EQ(SWCharString(u"LEDGER:6401"), list[0]);
    EXPECT_EQ(SWCharString(u"quill.example.test:6401"), list[1]);
    EXPECT_EQ(SWCharString(u"slate:6401"), list[2]);

    // First already, or no match: no change.
    const CInfoSessionManager::CMSList before = list;
    CInfoSessionManager::PutRequestedCMSFirst(u"ledger.other.test:6401", list);
    EXPECT_EQ(before, list);
    CInfoSessionManager::PutRequestedCMSFirst(u"ledger:6409", list);
    EXPECT_EQ(before, list);
}

TEST(CmsNames, TheRefreshPeriodShrinksWithTheClusters) {
    using Thread = CInfoSessionManager::ClusterRefreshThread;
    const std::pair<int, long> cases[] = {{0, 720000}, {1, 720000}, {2, 360000}, {32, 22500}, {40, 22500}};
    for (const auto& [clusters, period] : cases) EXPECT_EQ(period, Thread::PeriodFor(clusters)) << clusters;
}

}  // namespace
