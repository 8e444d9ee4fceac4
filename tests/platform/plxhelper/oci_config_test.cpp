// The broker set-up hooks, the service manager factory and the service names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "plxhelper/broker_setup.h"
#include "plxhelper/server_factory_key.h"
#include "plxhelper/service_names.h"

namespace {

using namespace Plxlibhelper400;

TEST(OciConfig, OrbArgumentsBecomeOmniOrbOptions) {
    // The arguments are writable arrays because argv holds pointers to non-const char.
    char a0[] = "client", a1[] = "-ORBgiopMaxMsgSize", a2[] = "4194304", a3[] = "-ORBtraceLevel", a4[] = "5",
         a5[] = "-ORBdangling";
    char* argv[] = {a0, a1, a2, a3, a4, a5, nullptr};
    const CParamLineArgs args(6, argv);
    std::string value;
    // Options are asked for by name without the leading dash.
    EXPECT_TRUE(args.GetOption("ORBtraceLevel", value));
    EXPECT_EQ("5", value);
    // It is the last argument, so no value follows it and it does not count as an option.
    EXPECT_FALSE(args.GetOption("ORBdangling", value));

    Broker::BrokerStartup startup;
    OCI_Config::Initialize_BeforeORBInit(&args, Kestrel400::Registry(), 2, startup);
    const auto& options = startup.properties.GetORBOptions();
    // Of six arguments two pairs remain: "client" is no option and the dangling name is dropped.
    // The "-ORB" prefix is cut off and the order is kept.
    ASSERT_EQ(2u, options.size());
    EXPECT_EQ("giopMaxMsgSize", options[0].first);
    EXPECT_EQ("4194304", options[0].second);
    EXPECT_EQ("traceLevel", options[1].first);
    EXPECT_EQ(2, OCI_Config::GetServerType());

    Broker::BrokerStartup none;
    OCI_Config::Initialize_BeforeORBInit(nullptr, Kestrel400::Registry(), 3, none);
    EXPECT_TRUE(none.properties.GetORBOptions().empty());
    // The server type is static, so the second call replaces the 2 stored by the first, even
    // though it has no arguments to pass on.
    EXPECT_EQ(3, OCI_Config::GetServerType());
}

TEST(OciConfig, InitializedOnlyWithBrokerAndAdapter) {
    EXPECT_FALSE(CORBA_Init::AddSocksProperty());  // no SOCKS in this broker
    OCI_Config::Initialize_AfterORBBOAInit(nullptr, Kestrel400::Registry(), CORBA::ORB::_nil(),
                                           CORBA::BOA::_nil());
    EXPECT_FALSE(CORBA_Init::WasInitialized());
}

TEST(ServiceMgrFactory, IsCounted) {
    EXPECT_FALSE(ServiceMgrFactory::IsInitialized());
    // This release must not push the count below zero. At -1, the two inits and one release below
    // would lead to 0 and the factory would count as released too early.
    ServiceMgrFactory::release();  // without an init: nothing to release
    ServiceMgrFactory::init();
    ServiceMgrFactory::init();
    ServiceMgrFactory::release();
    EXPECT_TRUE(ServiceMgrFactory::IsInitialized());
    ServiceMgrFactory::release();
    EXPECT_FALSE(ServiceMgrFactory::IsInitialized());
}

TEST(ServiceNames, AreDistinctAndAlikeInEveryEncoding) {
    std::set<std::string> seen;
// Applied to each entry of the list. The empty L and u literals before the text join with it into
// a wide or UTF-16 literal, so one spelling is checked against all three encodings. Empty names
// are left out of the uniqueness check, as they would collide with each other.
#define CHECK_NAME(name, text)                                                      \
    EXPECT_EQ(std::string(text), AnsiChar_Services::name);                          \
    EXPECT_EQ(std::wstring(L"" text), std::wstring(PLX_Char_Services::name));       \
    EXPECT_EQ(std::u16string(u"" text), std::u16string(NativeChar_Services::name)); \
    if (*AnsiChar_Services::name) {                                                 \
        EXPECT_TRUE(seen.insert(AnsiChar_Services::name).second) << #name;          \
    }
    PLX_SERVICE_NAME_LIST(CHECK_NAME)
#undef CHECK_NAME
    EXPECT_STREQ("", AnsiChar_Services::EmptyString);
    EXPECT_STREQ("info-aps", AnsiChar_Services::APS_ServiceName);
    EXPECT_STREQ("Factory", kServerFactoryObjectKey);
}

}  // namespace
