// The trusted principal: where the shared secret comes from and the form of
// the trusted password.
#include "trusted_principal.h"

#include "kestrel/md5.h"
#include "kestrel/scrypt.h"
#include "session_test_support.h"

using Kestrel400::SWCharString;

namespace {

constexpr int64_t kFixedMs = 1700000000123;
int64_t FixedClock() { return kFixedMs; }

// 0, 1, 2, ... with every value of 186 and above in between, which the nonce
// must skip.
bool CountingRandom(uint8_t* buffer, size_t size) {
    static uint8_t next = 0;
    for (size_t i = 0; i < size; ++i) buffer[i] = (i % 2) ? 200 : next++;
    return true;
}
bool FailingRandom(uint8_t*, size_t) { return false; }

class TrustedPrincipalTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        TrustedPrincipal::ForgetSharedSecret();
    }
    void TearDown() override {
        TrustedPrincipal::ForgetSharedSecret();
        TrustedPrincipal::SetClock(nullptr);
        TrustedPrincipal::SetRandomSource(nullptr);
        TempFolderTest::TearDown();
    }
    void SetDir(const char16_t* subKey, const char16_t* value, const std::string& dir) {
        ASSERT_TRUE(TrustedAuthRegistry(subKey).WriteValue(value, SWCharString(dir)));
    }
    ATL::CComObject<TrustedPrincipal>* Create(const char16_t* name = u"alice") {
        ATL::CComObject<TrustedPrincipal>* p = nullptr;
        EXPECT_EQ(SComCreateObject(&p), S_OK);
        p->SetNames(name, u"cms:6400");
        p->AddRef();
        return p;
    }
    std::u16string Password(ATL::CComObject<TrustedPrincipal>* p, HRESULT* hr = nullptr) {
        BSTR password = nullptr;
        const HRESULT result = p->get_Password(&password);
        if (hr) *hr = result;
        std::u16string text = password ? std::u16string(password, SysStringLen(password)) : u"";
        SysFreeString(password);
        return text;
    }
};

std::vector<std::u16string> Fields(const std::u16string& text) {
    std::vector<std::u16string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find(u'\t', start);
        fields.push_back(text.substr(start, tab - start));
        if (tab == std::u16string::npos) break;
        start = tab + 1;
    }
    return fields;
}

// An object of another implementation of the interface.
class ForeignPrincipal : public ISTrustedPrincipal {
  public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP get_Name(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_CMSName(BSTR*) override { return E_NOTIMPL; }
};

}  // namespace

TEST_F(TrustedPrincipalTest, PasswordStructureWithFixedClockAndRandomSource) {
    SetDir(u"Trusted Authentication", u"HOMEDIR", m_dir + "/home");
    Write("home/TrustedPrincipal.conf", "SharedSecret=s3cr=et\r\nnext line\n");
    TrustedPrincipal::SetClock(&FixedClock);
    TrustedPrincipal::SetRandomSource(&CountingRandom);

    ATL::CComObject<TrustedPrincipal>* p = Create(u"alice");
    HRESULT hr = E_FAIL;
    const std::u16string password = Password(p, &hr);
    ASSERT_EQ(hr, S_OK);
    const std::vector<std::u16string> fields = Fields(password);
    ASSERT_EQ(fields.size(), 4u) << SWCharString(password).toUTF8();
    EXPECT_EQ(fields[0], u"");  // it starts with a tab
    EXPECT_EQ(fields[3], u"1700000000123");
    // The nonce: the bytes below 186 in order, each modulo 93 plus 33.
    std::u16string expectedNonce;
    for (int i = 0; i < 10; ++i) expectedNonce.push_back(static_cast<char16_t>(i % 93 + 33));
    EXPECT_EQ(fields[2], expectedNonce);

    // The proof opens with the secret (everything after the first "=") to the
    // digest text of nonce + milliseconds + name.
    Kestrel400::SCrypt crypt(true);
    Kestrel400::SCryptKey key;
    ASSERT_TRUE(crypt.makeKey(u"s3cr=et", key));
    SWCharString opened;
    ASSERT_TRUE(crypt.decrypt(fields[1], key, opened));
    Kestrel400::MD5::Digest digest{};
    ASSERT_TRUE(Kestrel400::MD5::FromString(SWCharString(fields[2] + u"1700000000123alice"), true, digest));
    EXPECT_EQ(opened, Kestrel400::MD5::DigestToString(digest));

    BSTR name = nullptr;
    ASSERT_EQ(p->get_Name(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"alice");
    SysFreeString(name);
    ASSERT_EQ(p->get_CMSName(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"cms:6400");
    SysFreeString(name);
    p->Release();
}

TEST_F(TrustedPrincipalTest, PasswordsDifferAndNonceStaysPrintable) {
    SetDir(u"Shared", u"BINDIR", m_dir + "/bin");
    Write("bin/TrustedPrincipal.conf", "x=secret");
    ATL::CComObject<TrustedPrincipal>* p = Create();
    const std::vector<std::u16string> a = Fields(Password(p));
    const std::vector<std::u16string> b = Fields(Password(p));
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_NE(a[2], b[2]);
    for (const auto* f : {&a, &b}) {
        ASSERT_EQ((*f)[2].size(), 10u);
        for (char16_t ch : (*f)[2]) EXPECT_TRUE(ch >= 33 && ch <= 125);
        EXPECT_FALSE((*f)[3].empty());
        for (char16_t ch : (*f)[3]) EXPECT_TRUE(ch >= u'0' && ch <= u'9');
    }
    p->Release();
}

TEST_F(TrustedPrincipalTest, ConfigurationFileSearchOrder) {
    // No directory: no path.
    EXPECT_EQ(TrustedPrincipal::getTrustedPrincipalConfigFilePath(), u"");
    // BINDIR alone.
    SetDir(u"Shared", u"BINDIR", m_dir + "/bin");
    EXPECT_EQ(TrustedPrincipal::getTrustedPrincipalConfigFilePath(),
              SWCharString(m_dir + "/bin\\TrustedPrincipal.conf"));
    // An empty HOMEDIR still gives BINDIR.
    SetDir(u"Trusted Authentication", u"HOMEDIR", "");
    EXPECT_EQ(TrustedPrincipal::getTrustedPrincipalConfigFilePath(),
              SWCharString(m_dir + "/bin\\TrustedPrincipal.conf"));
    // HOMEDIR goes first, with or without a closing separator.
    SetDir(u"Trusted Authentication", u"HOMEDIR", m_dir + "/home/");
    EXPECT_EQ(TrustedPrincipal::getTrustedPrincipalConfigFilePath(),
              SWCharString(m_dir + "/home/TrustedPrincipal.conf"));

    const struct {
        const char* firstLine;
        const char16_t* secret;
    } files[] = {
        {"SharedSecret=a=b=c\nignored=x\n", u"a=b=c"},
        {"k= spaced value \r\n", u" spaced value "},
        {"\xEF\xBB\xBFk=bom", u"bom"},
        {"no equals sign\n", u""},
        {"", u""},
    };
    for (const auto& f : files)
        EXPECT_EQ(TrustedPrincipal::getSharedSecretFromConfigFile(SWCharString(Write("f.conf", f.firstLine))),
                  f.secret)
            << f.firstLine;
    EXPECT_EQ(TrustedPrincipal::getSharedSecretFromConfigFile(SWCharString(m_dir + "/none.conf")), u"");
    EXPECT_EQ(TrustedPrincipal::getSharedSecretFromConfigFile(SWCharString(m_dir)), u"");  // a directory
}

TEST_F(TrustedPrincipalTest, MissingOrEmptySecretFailsUntilAFileAppears) {
    ReportRecorder recorder;
    SetDir(u"Trusted Authentication", u"HOMEDIR", m_dir + "/home");
    ATL::CComObject<TrustedPrincipal>* p = Create();
    HRESULT hr = S_OK;
    EXPECT_EQ(Password(p, &hr), u"");
    EXPECT_EQ(hr, kTrustedPasswordFailed);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].messageId, 62304u);
    EXPECT_TRUE(IsEqualGUID(recorder.reports[0].clsid, CLSID_TrustedPrincipal));
    EXPECT_TRUE(IsEqualGUID(recorder.reports[0].iid, IID_ISTrustedPrincipal));

    Write("home/TrustedPrincipal.conf", "SharedSecret=\n");  // an empty secret is no secret
    ATL::CComObject<TrustedPrincipal>* q = Create();
    EXPECT_EQ(Password(q, &hr), u"");
    EXPECT_EQ(hr, kTrustedPasswordFailed);

    Write("home/TrustedPrincipal.conf", "SharedSecret=now\n");
    ATL::CComObject<TrustedPrincipal>* r = Create();
    EXPECT_EQ(Fields(Password(r, &hr)).size(), 4u);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Fields(Password(p, &hr)).size(), 4u);  // the secret is the process's
    p->Release();
    q->Release();
    r->Release();
}

TEST_F(TrustedPrincipalTest, FailingRandomSourceIsAFailureNotAnEmptyNonce) {
    SetDir(u"Shared", u"BINDIR", m_dir);
    Write("TrustedPrincipal.conf", "x=secret");
    TrustedPrincipal::SetRandomSource(&FailingRandom);
    ATL::CComObject<TrustedPrincipal>* p = Create();
    HRESULT hr = S_OK;
    EXPECT_EQ(Password(p, &hr), u"");
    EXPECT_EQ(hr, kTrustedPasswordFailed);
    EXPECT_EQ(p->get_Name(nullptr), E_POINTER);
    EXPECT_EQ(p->get_CMSName(nullptr), E_POINTER);
    p->Release();
}

TEST_F(TrustedPrincipalTest, OnlyOwnObjectsAreRecognised) {
    ISTrustedPrincipal* principal = nullptr;
    ASSERT_EQ(CreateTrustedPrincipalObject(u"bob", u"cms", &principal), S_OK);
    TrustedPrincipal* own = TrustedPrincipal::FromInterface(principal);
    ASSERT_NE(own, nullptr);
    BSTR name = nullptr;
    ASSERT_EQ(own->get_Name(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"bob");
    SysFreeString(name);

    ForeignPrincipal foreign;
    EXPECT_EQ(TrustedPrincipal::FromInterface(&foreign), nullptr);
    EXPECT_EQ(TrustedPrincipal::FromInterface(nullptr), nullptr);
    principal->Release();
    EXPECT_EQ(TrustedPrincipal::FromInterface(principal), nullptr);  // gone
}

// The object is marshaled by the standard marshaler: it answers no IMarshal of
// its own although the free-threaded marshaler is aggregated.
TEST_F(TrustedPrincipalTest, RefusesIMarshal) {
    ISTrustedPrincipal* principal = nullptr;
    ASSERT_EQ(CreateTrustedPrincipalObject(u"bob", u"cms", &principal), S_OK);
    IUnknown* marshal = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(principal->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), E_NOINTERFACE);
    EXPECT_EQ(marshal, nullptr);
    principal->Release();
}

TEST_F(TrustedPrincipalTest, ObjectFormatterNamesTheImplementation) {
    ISTrustedPrincipal* principal = nullptr;
    ASSERT_EQ(CreateTrustedPrincipalObject(u"bob", u"cms", &principal), S_OK);
    EXPECT_EQ(TraceStringFromOutISTrustedPrincipal(&principal),
              TraceStringFromPointer(TrustedPrincipal::FromInterface(principal)));
    EXPECT_FALSE(TraceStringFromOutISTrustedPrincipal(&principal).isEmpty());
    ForeignPrincipal other;
    ISTrustedPrincipal* foreign = &other;
    EXPECT_EQ(TraceStringFromOutISTrustedPrincipal(&foreign), u"");
    ISTrustedPrincipal* none = nullptr;
    EXPECT_EQ(TraceStringFromOutISTrustedPrincipal(&none), u"");
    EXPECT_EQ(TraceStringFromOutISTrustedPrincipal(nullptr), u"");
    principal->Release();
}
