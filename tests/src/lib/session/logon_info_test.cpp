// The client's logon information: the four address properties, the text sent
// with a logon (from the local host, from a caller's object, from none), and
// readers of the text while writers change the addresses.
#include "session/logon_info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plxhelper/wire_object.h"
#include "session/session_manager.h"

namespace {

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;

// The bag a logon-information text stands for.
Plxlibhelper400::CPropWireObjectPtr Parsed(const std::string& text) {
    Plxlibhelper400::CPropWireObjectPtr bag(new Plxlibhelper400::CPropWireObject);
    bag->Set(text);
    return bag;
}

TEST(LogonInfo, AddressesAreSetAndRead) {
    CLogonInfo info;
    SWCharString value;
    EXPECT_FALSE(info.GetReportedIP(value));
    EXPECT_FALSE(info.GetReportedHostname(value));
    EXPECT_FALSE(info.GetResolvedIP(value));
    EXPECT_FALSE(info.GetResolvedHostname(value));
    EXPECT_TRUE(info.SetReportedIP(u"10.0.0.1"));
    EXPECT_TRUE(info.SetReportedHostname(u"desk"));
    EXPECT_TRUE(info.SetResolvedIP(u"10.0.0.2"));
    EXPECT_TRUE(info.SetResolvedHostname(u"desk.example"));
    EXPECT_TRUE(info.GetReportedHostname(value));
    EXPECT_EQ(u"desk", value);

    std::string text;
    ASSERT_TRUE(info.MakeFullURL(text));
    const auto bag = Parsed(text);
    const std::pair<unsigned int, const char16_t*> expected[] = {
        {2596, u"10.0.0.1"}, {2597, u"desk"}, {2598, u"10.0.0.2"}, {2599, u"desk.example"}};
    for (const auto& [id, want] : expected) {
        ASSERT_TRUE(bag->GetPropString(id, value)) << id;
        EXPECT_EQ(SWCharString(want), value);
    }
}

TEST(LogonInfo, TextFromNoneOrAPartialObjectFillsTheMissingAddressWithAnEmptyIP) {
    std::string text;
    MakeClientLogonInfoURL(text, nullptr, false);
    auto bag = Parsed(text);
    SWCharString value = u"stale";
    EXPECT_TRUE(bag->GetPropString(CLogonInfo::kReportedIP, value));
    EXPECT_EQ(u"", value);
    EXPECT_TRUE(bag->GetPropString(CLogonInfo::kResolvedIP, value));
    EXPECT_FALSE(bag->IsPresent(CLogonInfo::kReportedHostname));

    CSmartRefCountPtr<CLogonInfo> info(new CLogonInfo);
    info->SetReportedHostname(u"desk");
    info->SetResolvedHostname(u"desk.example");
    MakeClientLogonInfoURL(text, info, false);
    bag = Parsed(text);
    EXPECT_FALSE(bag->IsPresent(CLogonInfo::kReportedIP));
    EXPECT_FALSE(bag->IsPresent(CLogonInfo::kResolvedIP));
    EXPECT_TRUE(bag->GetPropString(CLogonInfo::kReportedHostname, value));
    EXPECT_EQ(u"desk", value);
}

TEST(LogonInfo, TextFromTheLocalHostReportsItsName) {
    std::string text;
    MakeClientLogonInfoURL(text, nullptr, true);
    ASSERT_FALSE(text.empty());
    const auto bag = Parsed(text);
    SWCharString host;
    EXPECT_TRUE(bag->GetPropString(CLogonInfo::kReportedHostname, host));
    EXPECT_FALSE(host.isEmpty());
    EXPECT_TRUE(bag->IsPresent(CLogonInfo::kReportedIP));
}

TEST(LogonInfo, TextIsMadeWhileAddressesChange) {
    CSmartRefCountPtr<CLogonInfo> info(new CLogonInfo);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; !stop.load(); ++i) {
                const SWCharString value(std::to_string(w * 100000 + i));
                info->SetReportedIP(value);
                info->SetResolvedHostname(value);
            }
        });
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        MakeClientLogonInfoURL(text, info, false);
        SWCharString value;
        EXPECT_TRUE(Parsed(text)->GetPropString(CLogonInfo::kReportedIP, value));
    }
    stop = true;
    for (std::thread& t : writers) t.join();
}

}  // namespace
