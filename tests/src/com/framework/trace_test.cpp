// Call tracing: the lines of a traced COM method byte for byte, the parameter
// formatters, secrets, and tracing switched off.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "com_boundary.h"
#include "comrt/comrt.h"
#include "kestrel/sassert.h"
#include "kestrel/slogger.h"
#include "kestrel/strace.h"
#include "scommethodguard.h"
#include "scomobjectbase.h"
#include "string_conversion.h"
#include "test_object.h"
#include "test_support/temporary_registry.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringConv;
using Plxlibhelper400::GenericClientException;

namespace {

// {3C1D9A20-5E6F-4B7A-8C9D-0E1F2A3B4C5D}
constexpr IID IID_ITraceTarget =
    DEFINE_GUID_VALUE(0x3C1D9A20, 0x5E6F, 0x4B7A, 0x8C, 0x9D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D);
// {3C1D9A21-5E6F-4B7A-8C9D-0E1F2A3B4C5D}
constexpr CLSID CLSID_TraceTarget =
    DEFINE_GUID_VALUE(0x3C1D9A21, 0x5E6F, 0x4B7A, 0x8C, 0x9D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D);

// The interface the tests call through. It takes plain BSTR arguments, so each parameter kind the
// trace must show is covered: an input string, an output string, a secret and an output number.
class ITraceTarget : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE Lookup(BSTR key, BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Logon(BSTR user, BSTR password, LONG* count) = 0;
};

// Counts how often the entry line's key formatter ran. SetUp puts it back to 0, and the tests use
// it to prove that a call which is not traced doesn't even build its parameter texts.
int g_formatterRuns = 0;
// Returns its text unchanged, so wrapping a formatter in it adds the count without altering the
// traced line. Only the entry trace of Lookup uses it, which makes one traced call count exactly
// 1.
SWCharString CountedFormatter(const SWCharString& text) {
    ++g_formatterRuns;
    return text;
}

// Lookup: "fail" fails with E_FAIL, "throw" raises a library exception, "boom"
// another exception; everything else answers "value of " + key.
class CTraceTarget : public SComObjectBase, public ITraceTarget {
  public:
    CTraceTarget() { m_ObjectLocale = 1033; }
    // Traced from the destructor, so the line appears when the last reference goes. The pointer
    // printed is the CTraceTarget one, the same that SetUp records in m_address.
    ~CTraceTarget() override { SDK_TRACE_DESTRUCTOR(this, u"TraceTarget"); }

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CTraceTarget)
    COM_INTERFACE_ENTRY_IID(IID_ITraceTarget, ITraceTarget)
    END_COM_MAP()

    STDMETHODIMP Lookup(BSTR key, BSTR* value) override {
        SComMethodGuard guard(this);
        // The key goes through the counting formatter here and not at the exit. The out-parameter
        // has no result yet, so the line shows it as "[]" without looking at what the caller left
        // there.
        SDK_TRACE_IN(u"TraceTarget::Lookup", CountedFormatter(TraceStringFromBSTR(key)),
                     SDK_TRACE_NOT_STORED);
        // Each path ends by setting hr and falling through to the single exit trace below. A
        // return placed before that trace would lose the OUT line the tests expect for failures
        // too.
        HRESULT hr = S_OK;
        if (!value) {
            hr = SDK_REPORT_INVALID_POINTER(value);
        } else {
            // The boundary turns what the lambda throws into an HRESULT: the library exception
            // comes back as E_INVALIDARG and the thrown int as 0x80042A71. The returns inside
            // leave the lambda only, so the exit trace still runs.
            hr = SDK_COM_BOUNDARY(CLSID_TraceTarget, IID_ITraceTarget, [&]() -> HRESULT {
                const SWCharString k = WideToSWCharString(key);
                // A plain failure without an exception: nothing is logged between the entry and
                // exit lines.
                if (k == u"fail") return E_FAIL;
                if (k == u"throw")
                    SDK_THROW(E_INVALIDARG, 42503, Plxlibhelper400::SIMessageParams(), u"bad key");
                // An int belongs to no exception hierarchy, so it reaches the boundary's handling
                // of unknown exceptions and its diagnostic assertion.
                if (k == u"boom") throw 42;
                // Written for successful lookups only. It has a lower trace level than the call
                // lines and so still appears at level 2, where they are gone.
                SDK_TRACE_PROGRESS("TraceTarget::Lookup found %1", k);
                *value = (SWCharString(u"value of ") + k).AllocSysString();
                return S_OK;
            });
        }
        // The stored form takes hr into account: on failure the out-parameter prints as "[]", even
        // though value may still point to an old string of the caller's. On success with key "k"
        // it prints "[value of k]".
        SDK_TRACE_OUT(u"TraceTarget::Lookup", hr, TraceStringFromBSTR(key),
                      SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(value)));
        return hr;
    }

    STDMETHODIMP Logon(BSTR user, BSTR password, LONG* count) override {
        // The password argument is replaced by the secret marker in both trace calls, so its text
        // is never handed to a formatter.
        SDK_TRACE_IN(u"TraceTarget::Logon", TraceStringFromBSTR(user), SDK_TRACE_SECRET,
                     SDK_TRACE_NOT_STORED);
        // SysStringLen gives 0 for a null BSTR as well as for an empty one, so both make a count
        // of 0, while "s3cret" makes 6.
        if (count) *count = static_cast<LONG>(SysStringLen(password));
        const HRESULT hr = count ? S_OK : E_POINTER;
        SDK_TRACE_OUT(u"TraceTarget::Logon", hr, TraceStringFromBSTR(user), SDK_TRACE_SECRET,
                      SDK_TRACE_STORED(hr, TraceStringFromLong(*count)));
        return hr;
    }
};

// Gives each test a traced object and collects the logger's lines in memory. The logger's sink,
// trace settings and assertion observer are process-wide, so whatever SetUp replaces, TearDown has
// to put back.
class TraceTest : public ::testing::Test {
  protected:
    VmTest::TemporaryRegistry m_registry{"vm-framework-test"};
    void SetUp() override {
        // The sink captures this and appends to m_lines, so it must not outlive the fixture. The
        // sink it replaces is kept for TearDown.
        m_previous =
            Kestrel400::SLogger::SetSink([this](int, const std::string& line) { m_lines.push_back(line); });
        // Some tests provoke diagnostic assertions on purpose, and this observer ignores them.
        // Their trace lines still arrive through the sink.
        m_previousObserver = Kestrel400::SetAssertObserver([](const Kestrel400::SAssertReport&) {});
        // Level 3 for this source file switches the call lines on. The setting matches by file
        // name, so renaming the file means changing this string and the others like it.
        Kestrel400::SLogger::ConfigureTrace("trace_test.cpp=3", "");
        g_formatterRuns = 0;
        ASSERT_TRUE(SUCCEEDED(SComCreateObject(&m_object)));
        // The fixture holds this single reference. DestructorLine relies on it: one Release must
        // destroy the object.
        m_object->AddRef();
        // With several base classes the address depends on the pointer's type. The cast to
        // CTraceTarget comes first so that the text equals what the trace prints for this inside
        // the methods.
        m_address = SWCharStringConv::ToString(static_cast<const void*>(static_cast<CTraceTarget*>(m_object)))
                        .toUTF8();
    }
    void TearDown() override {
        // m_object is null when creation failed or when a test has already released it. The
        // release comes before the sink is restored, so the destructor's line still lands in
        // m_lines, which lives until after TearDown.
        if (m_object) m_object->Release();
        Kestrel400::SLogger::ConfigureTrace("", "");
        Kestrel400::SLogger::SetSink(m_previous);
        Kestrel400::SetAssertObserver(m_previousObserver);
        // Clears the thread's error object, so that one set by a failing call does not carry over
        // into the next test.
        SetErrorInfo(0, nullptr);
    }
    // The captured lines without their headers (time, process, thread).
    std::vector<std::string> Texts() const {
        // Matches the date, the time with milliseconds and two numbers, each followed by a space.
        // What remains is the part that can be compared byte for byte.
        static const std::regex header(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+ \d+ )");
        std::vector<std::string> texts;
        for (const std::string& line : m_lines) {
            // A line without this header is dropped, not returned as it is, so the sizes the tests
            // check count trace lines only.
            if (std::regex_search(line, header))
                texts.push_back(std::regex_replace(line, header, ""));  // not assertions
        }
        return texts;
    }
    // Builds the expected line of a Lookup entry; rest starts at the result column, which is "[-]"
    // on entry because there is no result yet.
    std::string In(const std::string& rest) const {
        return "IN:\t[TraceTarget::Lookup]\t[" + m_address + "]\t" + rest;
    }
    // The counterpart for the exit line, where rest starts with the HRESULT as a signed decimal,
    // such as "[0]" or "[-2147467259]" for E_FAIL.
    std::string Out(const std::string& rest) const {
        return "OUT:\t[TraceTarget::Lookup]\t[" + m_address + "]\t" + rest;
    }

    ATL::CComObject<CTraceTarget>* m_object = nullptr;
    // Taken as text in SetUp, so it can still be compared after the object is gone.
    std::string m_address;
    std::vector<std::string> m_lines;

  private:
    Kestrel400::SLogger::Sink m_previous;
    Kestrel400::SAssertObserver m_previousObserver;
};

// A BSTR the caller left in its out-parameter: never read by the trace. The
// stale one stays the caller's, whatever the call put in its place.
struct StaleOut {
    StaleOut() : stale(SysAllocString(u"stale")), value(stale) {}
    // A failed Lookup leaves value equal to stale, and the string is freed once. After a success
    // value is a new BSTR that the caller owns, and both are freed.
    ~StaleOut() {
        if (value != stale) SysFreeString(value);
        SysFreeString(stale);
    }
    // Must stay declared before value, which is initialised from it.
    BSTR stale;
    BSTR value;
};

}  // namespace

// Runs Lookup once for each way it can end and compares the whole trace: the entry line first, the
// exit line last and the lines of the case between them.
TEST_F(TraceTest, EntryAndExitLinesWithTheRealResultOnEveryPath) {
    struct Case {
        const char16_t* key;
        HRESULT hr;
        std::vector<std::string> middle;  // lines between entry and exit
        std::string exitRest;
    } cases[] = {
        {u"k", S_OK, {"TraceTarget::Lookup found k"}, "[0]\t[k] [value of k]"},
        {u"fail", E_FAIL, {}, "[-2147467259]\t[fail] []"},
        {u"throw",
         E_INVALIDARG,
         {"@detail", "Exception: Reason: bad key. Detail: @detail"},
         "[-2147024809]\t[throw] []"},
        // A diagnostic assertion is a trace line too ('*': the line number follows).
        {u"boom",
         static_cast<HRESULT>(0x80042A71),
         {"Assertion failed: an unknown exception has occurred  (" __FILE__ "(*"},
         "[-2147210639]\t[boom] []"},
    };
    for (const Case& c : cases) {
        // Lines pile up over the life of the fixture, so each case starts from an empty list.
        m_lines.clear();
        StaleOut out;
        BSTR key = SysAllocString(c.key);
        EXPECT_EQ(m_object->Lookup(key, &out.value), c.hr);
        const std::vector<std::string> texts = Texts();
        // An ASSERT, because the code below indexes texts by the expected number of lines. For
        // "throw" that is 2 + 2 = 4.
        ASSERT_EQ(texts.size(), c.middle.size() + 2) << ::testing::PrintToString(texts);
        EXPECT_EQ(texts.front(), In("[-]\t[" + SWCharString(c.key).toUTF8() + "] []"));
        for (size_t i = 0; i < c.middle.size(); ++i) {
            std::string expected = c.middle[i];
            // "@detail" stands for text with a path and line number that can't be written down
            // here. In the "throw" case texts[1] is that detail on its own. Its shape is checked
            // first, then it replaces the 7 characters of the placeholder, so the following
            // "Exception: ..." line must repeat exactly the same detail.
            const size_t at = expected.find("@detail");
            if (at != std::string::npos) {
                // The raise detail: the source file as the compiler wrote it and the line.
                const std::string detail = texts[1];
                EXPECT_TRUE(std::regex_match(detail, std::regex(".*trace_test\\.cpp\\([0-9]+\\) ")))
                    << detail;
                expected.replace(at, 7, detail);
            }
            // A trailing '*' asks for a prefix match: the star is cut off, and rfind with position
            // 0 returns 0 only if the line starts with the rest.
            if (expected.back() == '*')
                EXPECT_EQ(texts[1 + i].rfind(expected.substr(0, expected.size() - 1), 0), 0u) << texts[1 + i];
            else
                EXPECT_EQ(texts[1 + i], expected);
        }
        EXPECT_EQ(texts.back(), Out(c.exitRest));
        SysFreeString(key);
    }

    // A null out-pointer: reported (its diagnostic assertion is traced), and the
    // exit line still carries E_POINTER.
    m_lines.clear();
    BSTR key = SysAllocString(u"k");
    EXPECT_EQ(m_object->Lookup(key, nullptr), E_POINTER);
    SysFreeString(key);
    // Entry, assertion and exit. There is no progress line, since the null check keeps the lookup
    // itself from running.
    ASSERT_EQ(Texts().size(), 3u) << ::testing::PrintToString(Texts());
    EXPECT_EQ(Texts()[1].rfind("Assertion failed: ", 0), 0u) << Texts()[1];
    // -2147467261 is E_POINTER (0x80004003) as a signed number. The null out-pointer itself prints
    // as "[]".
    EXPECT_EQ(Texts()[2], Out("[-2147467261]\t[k] []"));
}

TEST_F(TraceTest, DestructorLine) {
    // Drops the only reference, so the object is destroyed within this call. The pointer is
    // cleared next, or TearDown would release a dead object.
    m_object->Release();
    m_object = nullptr;
    ASSERT_EQ(Texts().size(), 1u);
    // The destructor line has an empty direction before the colon and neither a result nor
    // parameters, so it ends with the tab after the address.
    EXPECT_EQ(Texts()[0], ":\t[~Destructor: TraceTarget]\t[" + m_address + "]\t");
}

TEST_F(TraceTest, SecretsAreEightAsterisksEvenWhenEmpty) {
    // A real, an empty and a null password must give the same eight asterisks, so the trace tells
    // neither the length nor whether there was one.
    for (const char16_t* password : {u"s3cret", u"", static_cast<const char16_t*>(nullptr)}) {
        m_lines.clear();
        BSTR user = SysAllocString(u"alice");
        BSTR secret = password ? SysAllocString(password) : nullptr;
        LONG count = -1;
        EXPECT_EQ(m_object->Logon(user, secret, &count), S_OK);
        const std::vector<std::string> texts = Texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "IN:\t[TraceTarget::Logon]\t[" + m_address + "]\t[-]\t[alice] [********] []");
        EXPECT_EQ(texts[1], "OUT:\t[TraceTarget::Logon]\t[" + m_address + "]\t[0]\t[alice] [********] [" +
                                std::to_string(count) + "]");
        for (const std::string& text : texts) EXPECT_EQ(text.find("s3cret"), std::string::npos);
        SysFreeString(user);
        SysFreeString(secret);
    }
}

TEST_F(TraceTest, WithTracingOffNoLineAndNoFormatter) {
    BSTR key = SysAllocString(u"k");
    // Tracing not configured, configured for another file, and configured for this file one level
    // below the call lines.
    for (const char* config : {"", "other_file.cpp=3", "trace_test.cpp=2"}) {
        Kestrel400::SLogger::ConfigureTrace(config, "");
        m_lines.clear();
        g_formatterRuns = 0;
        StaleOut out;
        EXPECT_EQ(m_object->Lookup(key, &out.value), S_OK);
        EXPECT_EQ(g_formatterRuns, 0) << config;
        // No call line; at level 2 the level-0 progress line remains.
        const std::vector<std::string> texts = Texts();
        // The first two settings give no line at all ('o' picks out "other_file.cpp=3"); level 2
        // for this file gives one, the progress line.
        EXPECT_EQ(texts.size(), std::string(config).empty() || config[0] == 'o' ? 0u : 1u) << config;
        for (const std::string& text : texts) EXPECT_EQ(text, "TraceTarget::Lookup found k");
    }
    // The counter check: with level 3 back, the same call runs the formatter once. Without it the
    // zeros above would also hold if the formatter were never used.
    Kestrel400::SLogger::ConfigureTrace("trace_test.cpp=3", "");
    StaleOut out;
    EXPECT_EQ(m_object->Lookup(key, &out.value), S_OK);
    EXPECT_EQ(g_formatterRuns, 1);
    SysFreeString(key);
}

// The last argument is the number of placeholders. %1 is the result and has a column of its own;
// the others follow after a tab, separated by spaces. With 0 even the result column is left out.
TEST_F(TraceTest, CallTextLayout) {
    const void* p = reinterpret_cast<const void*>(0x1234);
    EXPECT_EQ(TraceCallText(u"IN", u"A::B", p, 1), u"IN:\t[A::B]\t[0x1234]\t[%1]\t");
    EXPECT_EQ(TraceCallText(u"OUT", u"A::B", p, 2), u"OUT:\t[A::B]\t[0x1234]\t[%1]\t[%2]");
    EXPECT_EQ(TraceCallText(u"IN", u"A::B", p, 7),
              u"IN:\t[A::B]\t[0x1234]\t[%1]\t[%2] [%3] [%4] [%5] [%6] [%7]");
    EXPECT_EQ(TraceCallText(u"", u"~Destructor: A", p, 0), u":\t[~Destructor: A]\t[0x1234]\t");
}

namespace {
class IOtherThing : public IUnknown {};
// An implementation class for the object formatter, and one of another class.
struct CFormatted : public ITestThing {
    // The objects live on the stack, so the reference counts are fixed at 1 and Release never
    // deletes.
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetLocale(LCID*) override { return S_OK; }
};
// Adds nothing to its base; it is there to show that a derived object is accepted as a CFormatted.
struct CSomethingElse : public CFormatted {};
// Provides TraceStringFromOutITestThing, which looks for a CFormatted behind the interface
// pointer.
SDK_DEFINE_TRACE_OBJECT_FORMATTER(ITestThing, CFormatted)
struct CUnrelated : public ITestThing {
    // Same interface and same behaviour as CFormatted but no relation to it, so only the object's
    // real type can tell them apart.
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetLocale(LCID*) override { return S_OK; }
};
}  // namespace

TEST(TraceFormatterTest, Table) {
    BSTR text = SysAllocString(u"abc");
    // The out formatters have two null cases to survive: no out-pointer at all, and a valid one
    // that holds null. Both print as empty.
    BSTR null = nullptr;
    EXPECT_EQ(TraceStringFromBSTR(text), u"abc");
    EXPECT_EQ(TraceStringFromBSTR(nullptr), u"");
    EXPECT_EQ(TraceStringFromOutBSTR(&text), u"abc");
    EXPECT_EQ(TraceStringFromOutBSTR(&null), u"");
    EXPECT_EQ(TraceStringFromOutBSTR(nullptr), u"");
    const LONG negative = -42;
    EXPECT_EQ(TraceStringFromLong(negative), u"-42");
    EXPECT_EQ(TraceStringFromPointer(nullptr), u"");
    EXPECT_EQ(TraceStringFromPointer(reinterpret_cast<void*>(0xabc)), u"0xabc");
    int* inner = reinterpret_cast<int*>(0x10);
    int* innerNull = nullptr;
    EXPECT_EQ(TraceStringFromOutPointer(&inner), u"0x10");
    EXPECT_EQ(TraceStringFromOutPointer(&innerNull), u"");
    EXPECT_EQ(TraceStringFromOutPointer(static_cast<int**>(nullptr)), u"");

    VARIANT_BOOL b = VARIANT_TRUE;
    EXPECT_EQ(TraceStringFromOutBool(&b), u"true");
    // Only VARIANT_TRUE, which is -1, counts as true. A C-style 1 prints "false".
    b = 1;
    EXPECT_EQ(TraceStringFromOutBool(&b), u"false");
    b = VARIANT_FALSE;
    EXPECT_EQ(TraceStringFromOutBool(&b), u"false");
    EXPECT_EQ(TraceStringFromOutBool(nullptr), u"");
    // The asterisks do not depend on the text, so an empty secret looks like any other.
    EXPECT_EQ(TraceStringFromSecret(SWCharString(u"")), u"********");
    SysFreeString(text);
}

TEST(TraceFormatterTest, Variants) {
    // One VARIANT is reused by overwriting its type and value. VariantClear is not called, because
    // the payloads are numbers or belong to the test.
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(TraceStringFromVariant(nullptr), u"");
    EXPECT_EQ(TraceStringFromOutVariant(nullptr), u"");
    EXPECT_EQ(TraceStringFromVariant(&v), u"");  // VT_EMPTY
    v.vt = VT_ERROR;
    // This error code is how Automation marks an omitted optional argument, so it prints like an
    // empty variant.
    v.scode = DISP_E_PARAMNOTFOUND;
    EXPECT_EQ(TraceStringFromVariant(&v), u"");
    v.vt = VT_I4;
    v.lVal = -7;
    EXPECT_EQ(TraceStringFromVariant(&v), u"-7");
    EXPECT_EQ(TraceStringFromOutVariant(&v), u"-7");
    // VT_BOOL, VT_I2 and VT_DISPATCH print as empty although they hold a value; of the types
    // passed by value here, only VT_I4 gives text.
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    EXPECT_EQ(TraceStringFromVariant(&v), u"");
    v.vt = VT_I2;
    v.iVal = 5;
    EXPECT_EQ(TraceStringFromVariant(&v), u"");
    CFormatted object;
    v.vt = VT_DISPATCH;
    v.pdispVal = reinterpret_cast<IDispatch*>(static_cast<IUnknown*>(&object));
    EXPECT_EQ(TraceStringFromVariant(&v), u"");

    BSTR text = SysAllocString(u"by reference");
    VARIANT byRef;
    VariantInit(&byRef);
    // A by-reference variant is followed to the caller's variable and formatted like the value
    // itself, for the same types as above.
    byRef.vt = VT_BYREF | VT_BSTR;
    byRef.pbstrVal = &text;
    EXPECT_EQ(TraceStringFromVariant(&byRef), u"by reference");
    LONG number = 12;
    byRef.vt = VT_BYREF | VT_I4;
    byRef.plVal = &number;
    EXPECT_EQ(TraceStringFromVariant(&byRef), u"12");
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BSTR;
    inner.bstrVal = text;
    // A reference to another VARIANT is followed into it, down to the BSTR it holds.
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &inner;
    EXPECT_EQ(TraceStringFromVariant(&byRef), u"by reference");
    byRef.vt = VT_BYREF | VT_BOOL;
    VARIANT_BOOL flag = VARIANT_TRUE;
    byRef.pboolVal = &flag;
    EXPECT_EQ(TraceStringFromVariant(&byRef), u"");
    SysFreeString(text);
}

TEST(TraceFormatterTest, ObjectFormatterFindsOnlyItsClass) {
    CFormatted formatted;
    CSomethingElse derived;
    CUnrelated unrelated;
    // The static type is the interface throughout, so the formatter has to find the implementation
    // class at run time.
    ITestThing* p = &formatted;
    EXPECT_EQ(TraceStringFromOutObject<CFormatted>(&p),
              SWCharStringConv::ToString(static_cast<const void*>(&formatted)));
    p = &derived;  // a class built on the expected one is one
    EXPECT_EQ(TraceStringFromOutObject<CFormatted>(&p),
              SWCharStringConv::ToString(static_cast<const void*>(static_cast<CFormatted*>(&derived))));
    // The pointer is valid, yet the result is empty: an address is printed only for an object that
    // is a CFormatted.
    p = &unrelated;  // an interface of another class
    EXPECT_EQ(TraceStringFromOutObject<CFormatted>(&p), u"");
    EXPECT_EQ(TraceStringFromOutITestThing(&p), u"");
    p = &formatted;
    EXPECT_EQ(TraceStringFromOutITestThing(&p),
              SWCharStringConv::ToString(static_cast<const void*>(&formatted)));
    p = nullptr;
    EXPECT_EQ(TraceStringFromOutObject<CFormatted>(&p), u"");
    EXPECT_EQ(TraceStringFromOutObject<CFormatted>(static_cast<ITestThing**>(nullptr)), u"");
}
