// The language manager: the manifest of installed language packs and the
// supported languages.
#include "language_mgr.h"

#include "install_root_registry.h"
#include "session_test_support.h"

using Kestrel400::SWCharString;

namespace {

class LanguageMgrTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ASSERT_EQ(CreateLanguageMgr(&m_mgr), S_OK);
    }
    void TearDown() override {
        if (m_mgr) m_mgr->Release();
        TempFolderTest::TearDown();
    }
    void SetProductPath(const std::string& path) {
        ASSERT_TRUE(InstallRootRegistry().WriteValue(u"ProductPath", SWCharString(path)));
    }
    // The installed languages, or the failure.
    HRESULT Installed(std::vector<LONG>& values) {
        ISLsids* list = nullptr;
        const HRESULT hr = m_mgr->get_InstalledLanguages(&list);
        if (FAILED(hr)) return hr;
        values = Values(list);
        list->Release();
        return hr;
    }
    static std::vector<LONG> Values(ISLsids* list) {
        LONG count = 0;
        EXPECT_EQ(list->get_Count(&count), S_OK);
        std::vector<LONG> values(static_cast<size_t>(count));
        LONG fetched = 0;
        if (count) {
            EXPECT_EQ(list->Next(count, values.data(), &fetched), S_OK);
        }
        return values;
    }
    ISLanguageMgr* m_mgr = nullptr;
};

}  // namespace

TEST_F(LanguageMgrTest, InstalledLanguagesFromTheManifest) {
    SetProductPath(m_dir + "/product");
    const struct {
        const char* what;
        const char* manifest;
        std::vector<LONG> languages;
    } cases[] = {
        {"ascending, once each",
         "<Packs><LanguagePack LangCode='fr'/><Group><LanguagePack LangCode=' de '/></Group>"
         "<LanguagePack LangCode='en'/><LanguagePack LangCode='fr'/></Packs>",
         {1031, 1033, 1036}},
        {"underscore read as a hyphen, the first only",
         "<Packs><LanguagePack LangCode='zh_TW'/><LanguagePack LangCode='es_ES_tradnl'/></Packs>",
         {1028, 1034}},
        {"letter case of the element counts",
         "<Packs><languagepack LangCode='de'/><LanguagePack langcode='fr'/><LanguagePack Name='x'/></Packs>",
         {}},
        {"several LangCode attributes in one element (namespaced)",
         "<Packs xmlns:a='urn:a'><LanguagePack LangCode='ja' a:LangCode='de'/></Packs>",
         {1041}},
        {"an unknown language is kept", "<Packs><LanguagePack LangCode='xx-YY'/></Packs>", {0}},
        {"no language pack", "<Empty/>", {}},
    };
    for (const auto& c : cases) {
        Write("product/LanguagePacks.xml", c.manifest);
        std::vector<LONG> values;
        ASSERT_EQ(Installed(values), S_OK) << c.what;
        EXPECT_EQ(values, c.languages) << c.what;
    }
}

TEST_F(LanguageMgrTest, WindowsStyleProductPath) {
    std::string windows = m_dir + "/product";
    for (char& ch : windows)
        if (ch == '/') ch = '\\';
    SetProductPath(windows + "\\");
    Write("product/LanguagePacks.xml", "<LanguagePack LangCode='it'/>");
    std::vector<LONG> values;
    ASSERT_EQ(Installed(values), S_OK);
    EXPECT_EQ(values, std::vector<LONG>{1040});
}

TEST_F(LanguageMgrTest, UnreadableManifestIsEFail) {
    ReportRecorder recorder;
    std::vector<LONG> values;
    // No ProductPath, or an empty one: nothing is read at the root.
    EXPECT_EQ(Installed(values), E_FAIL);
    SetProductPath("");
    EXPECT_EQ(Installed(values), E_FAIL);

    SetProductPath(m_dir + "/product");
    EXPECT_EQ(Installed(values), E_FAIL);  // missing
    Write("product/LanguagePacks.xml", "<Packs><LanguagePack LangCode='de'></Packs>");
    EXPECT_EQ(Installed(values), E_FAIL);  // malformed
    const std::string secret = Write("secret.xml", "<LanguagePack LangCode='de'/>");
    Write("product/LanguagePacks.xml", "<!DOCTYPE p [<!ENTITY e SYSTEM '" + secret + "'>]><p>&e;</p>");
    EXPECT_EQ(Installed(values), E_FAIL);  // an external entity is refused, not read
    bool named = false;
    for (const std::string& a : recorder.asserts)
        named |= a == "Error reading language packs file " + m_dir + "/product\\LanguagePacks.xml";
    EXPECT_TRUE(named);
    EXPECT_TRUE(recorder.reports.empty());  // no error object for these

    EXPECT_EQ(m_mgr->get_InstalledLanguages(nullptr), E_POINTER);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].messageId, 42505u);
}

TEST_F(LanguageMgrTest, SupportedLanguages) {
    ISLsids* list = nullptr;
    ASSERT_EQ(m_mgr->get_SupportedLanguages(&list), S_OK);
    const std::vector<LONG> values = Values(list);
    ASSERT_EQ(values.size(), 138u);
    EXPECT_EQ(values[0], 1031);
    EXPECT_EQ(values[5], 1033);  // items 6 and 7
    EXPECT_EQ(values[6], 1033);
    EXPECT_EQ(values[137], 1077);
    VARIANT key = MakeText(u"#1041");
    LONG value = 0;
    ASSERT_EQ(list->get_Item(key, &value), S_OK);
    EXPECT_EQ(value, 1041);
    VariantClear(&key);
    list->Release();
    EXPECT_EQ(m_mgr->get_SupportedLanguages(nullptr), E_POINTER);
}

// Nested internal entities multiply: the reader expands at most
// CXmlParser::kEntityExpansionLimit references, and a manifest that needs
// more is a parse error, not a cost without bound.
TEST_F(LanguageMgrTest, EntityExpansionIsBounded) {
    SetProductPath(m_dir + "/product");
    const std::string declarations =
        "<!ELEMENT Packs (LanguagePack|Text)*>\n"
        "<!ELEMENT LanguagePack EMPTY>\n"
        "<!ATTLIST LanguagePack LangCode CDATA #REQUIRED>\n"
        "<!ELEMENT Text (#PCDATA)>\n";
    std::vector<LONG> values;
    Write("product/LanguagePacks.xml", "<!DOCTYPE Packs [\n" + declarations +
                                           "<!ENTITY code 'pt_BR'>]>\n"
                                           "<Packs><LanguagePack LangCode='&code;'/></Packs>\n");
    ASSERT_EQ(Installed(values), S_OK);
    EXPECT_EQ(values, std::vector<LONG>{1046});

    // 11,111 expansions: 1 + 10 + 100 + 1,000 + 10,000.
    Write("product/LanguagePacks.xml", "<!DOCTYPE Packs [\n" + declarations +
                                           "<!ENTITY a 'aaaaaaaaaa'>\n"
                                           "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>\n"
                                           "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>\n"
                                           "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>\n"
                                           "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>\n"
                                           "]>\n"
                                           "<Packs><LanguagePack LangCode='de'/><Text>&e;</Text></Packs>\n");
    ReportRecorder recorder;
    EXPECT_EQ(Installed(values), E_FAIL);
}
