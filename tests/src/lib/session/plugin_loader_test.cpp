// The plug-in loader against a fake CMS and an installation folder holding
// the test plug-ins: the file names it refuses, the checks of a plug-in's
// exports, version and start-up, and the test plug-in's challenge-response
// driven through the loaded entry points.
#include "plugin_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "broker/broker_record.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/wire_object.h"
#include "session/plugin_loader.h"
#include "session_test_support.h"
#include "test_support/temporary_registry.h"
#include "tolv/jtc_adopt.h"

namespace {

using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;
using PluginTest::Description;

typedef const char16_t* (*PFN_TestParas)();

class PluginLoading : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_installation = std::make_unique<VmTest::TemporaryDirectory>("plugin-installation");
        s_elsewhere = std::make_unique<VmTest::TemporaryDirectory>("plugin-elsewhere");
        s_registry = std::make_unique<VmTest::TemporaryRegistry>(*s_installation, "registry");
        for (const char* stem : {"testauth", "testauth_paras", "testauth_nofree", "testauth_nofreeparas", "testauth_v3",
                                 "testauth_initfails", "testauth_initnoerror", "testauth_nulltext"})
            PluginTest::Install(*s_installation, stem);
        PluginTest::Install(*s_elsewhere, "testauth");
        std::filesystem::create_symlink(s_elsewhere->File("libtestauth.so"), s_installation->File("liboutside.so"));
        std::ofstream(s_installation->File("libbroken.so")) << "not a shared library\n";
        PluginTest::SetInstallationFolder(s_installation->Path());
        PluginTest::RegisterPlugin(u"testauth", u"testauth", u"1", u"Test Logon");

        CORBA::ORB_var orb = Broker::StartBroker();
        s_cms = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        PluginTest::OfferDistribution(*s_cms, "PluginDistribution");
        PluginTest::SetCmsPlugins(
            *s_cms, {// the CMS names another file for the registered method: the registered name wins
                     Description(u"testauth", u"..\\..\\bin\\evil.dll"), Description(u"viaCms", u"testauth_paras.dll"),
                     Description(u"parent", u"..\\libtestauth.so"), Description(u"dotdot", u"..testauth.dll"),
                     Description(u"absolute", SWCharString(s_elsewhere->File("libtestauth.so")).str()),
                     Description(u"folder", u"sub/testauth.dll"), Description(u"drive", u"C:testauth.dll"),
                     Description(u"missing", u"absent.dll"), Description(u"outside", u"outside.dll"),
                     Description(u"broken", u"broken.dll"),
                     Description(u"nofree", u"testauth_nofree.dll"),
                     Description(u"nofreeparas", u"testauth_nofreeparas.dll"),
                     Description(u"v3", u"libtestauth_v3.so"), Description(u"initnoerror", u"testauth_initnoerror"),
                     Description(u"initfails", u"testauth_initfails.dll"),
                     Description(u"nulltext", u"testauth_nulltext.dll")});
    }
    static void TearDownTestSuite() {
        s_cms.reset();
        s_registry.reset();
        s_elsewhere.reset();
        s_installation.reset();
    }

    void SetUp() override {
        CORBA::ORB_var orb = Broker::CurrentBroker();
        m_loader = std::make_unique<PluginLoader>(orb.in(), CORBA::BOA::_nil());
        m_factory = PluginTest::Factory(*s_cms);
    }

    DllInfoStruct* Load(SWCharString& name) { return m_loader->GetAuthPlugin(u"cms.test", m_factory.in(), name); }

    static inline std::unique_ptr<VmTest::TemporaryDirectory> s_installation;
    static inline std::unique_ptr<VmTest::TemporaryDirectory> s_elsewhere;
    static inline std::unique_ptr<VmTest::TemporaryRegistry> s_registry;
    static inline std::unique_ptr<FakeCmsTest::FakeCmsProcess> s_cms;
    std::unique_ptr<PluginLoader> m_loader;
    ImplServ_TRVNFactory_var m_factory;
};

std::string Bytes(const uint8_t* buffer, int32_t length) {
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(PluginLoading, TheTestPluginRunsItsChallengeResponseAndIsLoadedOnce) {
    const std::string log = s_installation->File("plugin.log");
    setenv("TEST_AUTH_PLUGIN_LOG", log.c_str(), 1);
    SWCharString name(u"TESTAUTH");
    DllInfoStruct* plugin = Load(name);
    ASSERT_NE(nullptr, plugin);
    EXPECT_EQ(u"testauth", name.str());  // the registered entry's file, not the CMS's

    uint8_t* buffer = nullptr;
    int32_t length = 0;
    ASSERT_EQ(1, plugin->StartLogin(u"alice", u"pw", u"cms.test", &buffer, &length));
    EXPECT_EQ("HELLO alice", Bytes(buffer, length));
    plugin->FreeBuffer(buffer);
    const uint8_t challenge[] = {'a', 'b', 'c'};
    ASSERT_EQ(2, plugin->ContinueLogin(challenge, 3, &buffer, &length));
    EXPECT_EQ(std::string({'a' ^ 'p', 'b' ^ 'w', 'c' ^ 'p'}), Bytes(buffer, length));
    plugin->FreeBuffer(buffer);
    const uint8_t fail[] = {'F', 'A', 'I', 'L'};
    const int32_t code = plugin->ContinueLogin(fail, 4, &buffer, &length);
    ASSERT_EQ(150, code);

    SWCharString pattern;
    SIArray<SWCharString> params;
    SWCharString text;
    m_loader->GetPluginError(name, code, pattern, params, text);
    EXPECT_EQ(u"Logon of %1 refused by the test plug-in", pattern.str());
    EXPECT_EQ(SIArray<SWCharString>{u"scripted"}, params);
    EXPECT_EQ(u"Scripted refusal", text.str());
    SWCharString content;
    m_loader->GetMsgContent(name, 7, content);
    EXPECT_EQ(pattern, content);
    EXPECT_THROW(m_loader->GetMsgContent(name, 8, content), GenericClientException);

    SWCharString again(u"testAuth");
    EXPECT_EQ(plugin, m_loader->GetAuthPlugin(u"other.cms", m_factory.in(), again));
    m_loader.reset();
    unsetenv("TEST_AUTH_PLUGIN_LOG");
    EXPECT_EQ("init\nterm\n", FileText(log));  // initialised once, terminated once
}

TEST_F(PluginLoading, ConcurrentLogonsShareOneLoadAndOneInitialisation) {
    const std::string log = s_installation->File("concurrent.log");
    setenv("TEST_AUTH_PLUGIN_LOG", log.c_str(), 1);
    const int count = 4;
    std::vector<DllInfoStruct*> plugins(count, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([this, i, &plugins] {
            Tolv1001204::JTCAdoptCurrentThread adopt;
            SWCharString name(u"testauth");
            try {
                plugins[i] = Load(name);
            } catch (const GenericClientException&) {
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    m_loader.reset();
    unsetenv("TEST_AUTH_PLUGIN_LOG");
    ASSERT_NE(nullptr, plugins[0]);
    for (DllInfoStruct* plugin : plugins) EXPECT_EQ(plugins[0], plugin);
    EXPECT_EQ("init\nterm\n", FileText(log));
}

TEST_F(PluginLoading, PluginsAreRefusedWithTheReasonsCode) {
    struct Case {
        const char16_t* method;
        HRESULT code;
        unsigned int messageId;
        const char* textPart;
    };
    const HRESULT failure = static_cast<HRESULT>(0x80042A01u);
    const char* badName = "Not a plug-in file name : Cannot find or load the dll";
    const char* notInFolder = "No such file in the plug-in folder : Cannot find or load the dll";
    const Case cases[] = {
        {u"parent", failure, 42046, badName},
        {u"dotdot", failure, 42046, badName},
        {u"absolute", failure, 42046, badName},
        {u"folder", failure, 42046, badName},
        {u"drive", failure, 42046, badName},
        {u"missing", failure, 42046, notInFolder},
        {u"outside", failure, 42046, notInFolder},  // a link out of the folder
        {u"nofree", failure, 42009, "Not the right dll, doesn't have all the functions needed"},
        {u"nofreeparas", failure, 42009, "Not the right dll"},
        {u"v3", failure, 33000,
         "The libtestauth_v3.so plugin is not up-to-date. Its version number is 3, the current version number is 2."},
        {u"initnoerror", failure, 42012, "Client side doesn't support get error function calls"},
        {u"initfails", failure, 33000, "Scripted refusal"},
        {u"nulltext", failure, 42012, "Fail to get error from client side plugin"},
        {u"unknownMethod", static_cast<HRESULT>(0x80042A63u), 48108, "Authen dll not support on server!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SWCharString(c.method).toUTF8());
        SWCharString name(c.method);
        try {
            Load(name);
            ADD_FAILURE() << "loaded";
        } catch (const GenericClientException& e) {
            EXPECT_EQ(c.code, e.get_ErrorCode());
            EXPECT_EQ(c.messageId, e.get_MessageId());
            EXPECT_NE(std::string::npos, e.get_Text().toUTF8().find(c.textPart)) << e.get_Text().toUTF8();
        }
    }
    SWCharString name(u"initfails");
    try {
        Load(name);
    } catch (const GenericClientException& e) {
        ASSERT_EQ(1u, e.get_MessageParams().size());
        EXPECT_EQ(u"Logon of scripted refused by the test plug-in", e.get_MessageParams()[0].str());
    }
    SWCharString version(u"v3");
    try {
        Load(version);
    } catch (const GenericClientException& e) {
        ASSERT_EQ(1u, e.get_MessageParams().size());
        EXPECT_NE(std::string::npos, e.get_MessageParams()[0].toUTF8().find("version number is 3"));
    }
}

// The message keeps its text; the description says what to change: the
// file looked for, the folder and the registry value naming it, or the
// loader's own reason.
TEST_F(PluginLoading, APluginThatCannotBeLoadedIsDescribedByFileFolderAndRegistryValue) {
    const std::string folder = s_installation->Path();
    const std::string value = "\\Meridor\\Options\\CInfoDirectory";
    struct Case {
        const char16_t* method;
        std::vector<std::string> parts;
    } const cases[] = {
        {u"missing", {"\"absent.dll\" or \"libabsent.so\"", folder, value}},
        {u"outside", {"\"outside.dll\"", folder, value}},
        {u"parent", {"\"..\\libtestauth.so\"", "bare file name", folder, value}},
        {u"broken", {"libbroken.so", folder, value}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SWCharString(c.method).toUTF8());
        SWCharString name(c.method);
        GenericClientException e;
        try {
            Load(name);
            ADD_FAILURE() << "loaded";
        } catch (const GenericClientException& caught) {
            e = caught;
        }
        EXPECT_EQ(42046u, e.get_MessageId());
        EXPECT_NE(std::string::npos, e.get_Text().toUTF8().find(" : Cannot find or load the dll"));
        const std::string detail = e.get_Detail().toUTF8();
        for (const std::string& part : c.parts) EXPECT_NE(std::string::npos, detail.find(part)) << detail;
    }

    // Without the registry value the description says that it is not set.
    PluginTest::SetInstallationFolder("");
    SWCharString name(u"missing");
    GenericClientException e;
    try {
        Load(name);
    } catch (const GenericClientException& caught) {
        e = caught;
    }
    PluginTest::SetInstallationFolder(s_installation->Path());
    EXPECT_NE(std::string::npos, e.get_Detail().toUTF8().find("CInfoDirectory is not set")) << e.get_Detail().toUTF8();
}

TEST_F(PluginLoading, AnUnregisteredMethodLoadsTheCmsNamedFileFromTheFolder) {
    SWCharString name(u"viaCms");
    DllInfoStruct* plugin = Load(name);
    ASSERT_NE(nullptr, plugin);
    EXPECT_EQ(u"testauth_paras.dll", name.str());
    EXPECT_NE(nullptr, plugin->GetParasSeq);
    EXPECT_TRUE(m_loader->HasClientParas(name));
}

TEST_F(PluginLoading, ParametersReachThePluginWithTheProductVersion) {
    SWCharString name(u"testauth");
    DllInfoStruct* plugin = Load(name);
    const auto paras = reinterpret_cast<PFN_TestParas>(plugin->library.GetProcAddress("TestParas"));
    ASSERT_NE(nullptr, paras);

    PLX_SeqProperty properties;
    properties.length(2);
    properties[0].name = Broker::NewCorbaWString(u"Domain");
    CORBA::WString_var domain = Broker::NewCorbaWString(u"corp\u00e9");
    properties[0].value <<= domain.in();
    properties[0].flag = 1;
    properties[1].name = Broker::NewCorbaWString(u"Count");
    properties[1].value <<= static_cast<CORBA::Long>(5);  // not a wide string: left out
    properties[1].flag = 2;
    EXPECT_TRUE(m_loader->SetClientParasFromProperties(name, &properties, 1200));
    EXPECT_EQ(u"Domain=1:corp\u00e9;SI_PRODUCT_VERSION=2:1200;", std::u16string(paras()));

    Kestrel400::CSmartRefCountPtr<Plxlibhelper400::CWireObject> method(new Plxlibhelper400::CWireObject);
    CORBA::Any real;
    real <<= static_cast<CORBA::Double>(1.5);
    method->SetPropAny(Plxlibhelper400::WP_SI_NAME_ID, real);
    EXPECT_TRUE(m_loader->SetClientParasFromWireObject(name, method.get(), 1210));
    EXPECT_EQ(u"SI_PRODUCT_VERSION=2:1210;", std::u16string(paras()));
    method->SetPropString(Plxlibhelper400::WP_SI_PRODUCT_VERSION_ID, u"1200");
    method->SetPropLong(Plxlibhelper400::WP_SI_ID_ID, 42);
    EXPECT_TRUE(m_loader->SetClientParasFromWireObject(name, method.get(), 1210));
    EXPECT_EQ(u"SI_ID=2:42;SI_PRODUCT_VERSION=1:1200;", std::u16string(paras()));

    PLX_SeqProperty none;
    EXPECT_TRUE(m_loader->SetClientParasFromProperties(u"notLoaded", &none, 1200));
    EXPECT_FALSE(m_loader->SetClientParasFromProperties(u"notLoaded", &properties, 1200));
    EXPECT_FALSE(m_loader->SetClientParasFromWireObject(name, nullptr, 1200));
    EXPECT_FALSE(m_loader->HasClientParas(u"notLoaded"));
}

TEST_F(PluginLoading, ErrorTextsOfAnUnknownPluginAreAFailureNotACrash) {
    SWCharString pattern;
    SIArray<SWCharString> params;
    SWCharString text;
    try {
        m_loader->GetPluginError(u"notLoaded", 150, pattern, params, text);
        FAIL() << "no failure";
    } catch (const GenericClientException& e) {
        EXPECT_EQ(static_cast<HRESULT>(0x80042A01u), e.get_ErrorCode());
        EXPECT_EQ(42012u, e.get_MessageId());
    }
    EXPECT_THROW(m_loader->GetMsgContent(u"notLoaded", 7, text), GenericClientException);
}

TEST_F(PluginLoading, ALostCmsIsAskedWithAFreshManagerOnceAndThenReported) {
    auto lost = std::make_unique<FakeCmsTest::FakeCmsProcess>();
    ImplServ_TRVNFactory_var factory = PluginTest::Factory(*lost);
    lost->Kill();
    lost->WaitForExit();
    SessionTest::LogCapture log;
    SWCharString name(u"testauth");
    try {
        m_loader->GetAuthPlugin(u"lost.cms", factory.in(), name);
        FAIL() << "no failure";
    } catch (const GenericClientException& e) {
        const uint32_t code = static_cast<uint32_t>(e.get_ErrorCode());
        EXPECT_TRUE(code == 0x80040801u || code == 0x8004080Bu || code == 0x80040813u || code == 0x80040815u ||
                    code == 0x80040817u)
            << std::hex << code;
    }
    int retries = 0;
    for (const std::string& line : log.Lines())
        if (line.find("Problem connecting to APS  to get pluginMgr for authentication") != std::string::npos) ++retries;
    EXPECT_EQ(1, retries);
}

}  // namespace
