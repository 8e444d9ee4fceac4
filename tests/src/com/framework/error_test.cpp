// Error reporting: the thread's error object after a failure, the framework's
// own failures, the boundary of a COM method and ISupportErrorInfo.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "atl/support_error_info.h"
#include "com_boundary.h"
#include "comrt/comrt.h"
#include "kestrel/sassert.h"
#include "kestrel/sresmanager.h"
#include "scommethodguard.h"
#include "scomobjectbase.h"
#include "string_conversion.h"
#include "test_object.h"
#include "test_support/temporary_registry.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

// {5E2A7C30-1D4B-4F6E-9A8B-7C6D5E4F3A2B}
constexpr IID IID_IErrorTarget =
    DEFINE_GUID_VALUE(0x5E2A7C30, 0x1D4B, 0x4F6E, 0x9A, 0x8B, 0x7C, 0x6D, 0x5E, 0x4F, 0x3A, 0x2B);
// {5E2A7C31-1D4B-4F6E-9A8B-7C6D5E4F3A2B}
constexpr CLSID CLSID_ErrorTarget =
    DEFINE_GUID_VALUE(0x5E2A7C31, 0x1D4B, 0x4F6E, 0x9A, 0x8B, 0x7C, 0x6D, 0x5E, 0x4F, 0x3A, 0x2B);

class IErrorTarget : public IUnknown {
  public:
    // what: 0 succeeds, 1 raises a library exception (message 42208 with the
    // key), 2 raises another exception, 3 has no implementation.
    virtual HRESULT STDMETHODCALLTYPE Run(LONG what, BSTR key, LONG* result) = 0;
};

// The template argument names IErrorTarget, so the object answers S_OK for error objects of that
// interface and S_FALSE for IUnknown.
class CErrorTarget : public SComObjectBase,
                     public ATL::ISupportErrorInfoImpl<&IID_IErrorTarget>,
                     public IErrorTarget {
  public:
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CErrorTarget)
    COM_INTERFACE_ENTRY_IID(IID_IErrorTarget, IErrorTarget)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHODIMP Run(LONG what, BSTR key, LONG* result) override {
        // The guard comes first because it installs the object's locale for the call. The null
        // check below already builds a message, and with locale 0x040C that message has to come
        // out in French.
        SComMethodGuard guard(this);
        // This check stands outside the boundary, so its error object names neither the interface
        // nor the class: the guid is GUID_NULL and the source is not the class id.
        if (!result) return SDK_REPORT_INVALID_POINTER(result);
        // An exception must not leave a COM method. The boundary runs the lambda, turns what it
        // throws into an HRESULT and leaves an error object with these two ids on the thread.
        return SDK_COM_BOUNDARY(CLSID_ErrorTarget, IID_IErrorTarget, [&]() -> HRESULT {
            if (what == 1) {
                SIMessageParams params;
                params.Add(WideToSWCharString(key));
                // The key fills %1 of message 42208, so key #7 reads as "No item matches #7." The
                // literal text would serve if the id had no message; here one is found, so the
                // literal does not show.
                SDK_THROW(static_cast<HRESULT>(0x80042A37), 42208, params, u"no such item");
            }
            if (what == 2) throw std::runtime_error("not the library's");
            if (what == 3) SDK_THROW_INVALID_IMPLEMENTATION(m_pImpl);
            *result = 1;
            return S_OK;
        });
    }
};

// French texts for the two ids whose translation is tested. SetUp passes the number of entries by
// hand, so a new row needs that number raised too.
const Kestrel400::SResMessage kFrench[] = {
    {42208, u"Aucun \u00e9l\u00e9ment ne correspond \u00e0 %1."},
    {42505, u"Pointeur non valide."},
};

struct ErrorObject {
    bool present = false;
    GUID guid = GUID_NULL;
    std::u16string source, description;
};
// Takes the thread's error object.
ErrorObject TakeErrorObject() {
    ErrorObject result;
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so a second call finds
    // nothing. With no error it returns S_FALSE, which counts as success, hence the comparison
    // with S_OK.
    if (GetErrorInfo(0, &info) != S_OK || !info) return result;
    result.present = true;
    BSTR text = nullptr;
    info->GetGUID(&result.guid);
    if (SUCCEEDED(info->GetSource(&text)) && text) result.source = text;
    SysFreeString(text);
    // The string was just freed. Without this reset, a GetDescription that fails without writing
    // the pointer would lead to a second free below.
    text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text)) && text) result.description = text;
    SysFreeString(text);
    info->Release();
    return result;
}

std::u16string GuidText(REFGUID guid) {
    OLECHAR buffer[40] = {};
    StringFromGUID2(guid, buffer, 40);
    return buffer;
}

class ErrorTest : public ::testing::Test {
  protected:
    // Gives the tests a registry in which the test class has no ProgID. The expected source is the
    // text of the class id, which holds only while no ProgID is found.
    VmTest::TemporaryRegistry m_registry{"vm-framework-test"};
    void SetUp() override {
        Kestrel400::SetAssertObserver([this](const Kestrel400::SAssertReport& r) { m_asserts.push_back(r); });
        Kestrel400::SResManager::AddMessageTable(0x040C, kFrench, 2);
        SetErrorInfo(0, nullptr);
        ASSERT_TRUE(SUCCEEDED(SComCreateObject(&m_object)));
        m_object->AddRef();
        // A new object has locale 0, which the method guard reports as an assertion. Setting a
        // locale keeps that report out of m_asserts, so the tests can expect exact counts.
        m_object->m_ObjectLocale = 1033;
    }
    void TearDown() override {
        m_object->Release();
        Kestrel400::SResManager::RemoveMessageTable(0x040C);
        Kestrel400::SetAssertObserver(nullptr);
        SetErrorInfo(0, nullptr);
    }
    HRESULT Run(LONG what, const char16_t* key = u"k", bool withResult = true) {
        BSTR b = SysAllocString(key);
        LONG result = 0;
        const HRESULT hr = m_object->Run(what, b, withResult ? &result : nullptr);
        SysFreeString(b);
        return hr;
    }

    ATL::CComObject<CErrorTarget>* m_object = nullptr;
    std::vector<Kestrel400::SAssertReport> m_asserts;
};

}  // namespace

TEST_F(ErrorTest, LibraryFailureLeavesTheMessageInTheObjectsLocale) {
    struct Case {
        LCID locale;
        const char16_t* description;
    } cases[] = {
        {1033, u"No item matches #7."},
        {0x040C, u"Aucun \u00e9l\u00e9ment ne correspond \u00e0 #7."},
        {0x0407, u"No item matches #7."},  // no German table: English
    };
    for (const Case& c : cases) {
        m_object->m_ObjectLocale = c.locale;
        EXPECT_EQ(Run(1, u"#7"), static_cast<HRESULT>(0x80042A37));
        const ErrorObject error = TakeErrorObject();
        ASSERT_TRUE(error.present);
        EXPECT_EQ(error.description, c.description) << c.locale;
        EXPECT_TRUE(IsEqualGUID(error.guid, IID_IErrorTarget));
        EXPECT_EQ(error.source, GuidText(CLSID_ErrorTarget));  // no ProgID registered for the class
    }
    // A success leaves no error object.
    EXPECT_EQ(Run(0), S_OK);
    // The loop has already taken the last error, so this shows that the successful call added
    // none, not that it cleared one.
    EXPECT_FALSE(TakeErrorObject().present);
}

TEST_F(ErrorTest, NullOutPointerIsEPointerWithMessage42505AndNoClass) {
    m_object->m_ObjectLocale = 0x040C;
    EXPECT_EQ(Run(0, u"k", false), E_POINTER);
    const ErrorObject error = TakeErrorObject();
    ASSERT_TRUE(error.present);
    EXPECT_TRUE(IsEqualGUID(error.guid, GUID_NULL));
    EXPECT_EQ(error.description, u"Pointeur non valide.");
    EXPECT_EQ(error.source, u"VantixMeridor");
    ASSERT_EQ(m_asserts.size(), 1u);
    EXPECT_EQ(m_asserts[0].expression, u"Invalid pointer result");

    // Emptied so that the next report is again at index 0. The parameter form also answers
    // E_POINTER, not E_INVALIDARG, and puts the argument's name in the report.
    m_asserts.clear();
    EXPECT_EQ(SDK_REPORT_INVALID_PARAMETER(pSession), E_POINTER);
    ASSERT_EQ(m_asserts.size(), 1u);
    EXPECT_EQ(m_asserts[0].expression, u"Invalid parameter pSession");
}

TEST_F(ErrorTest, NonLibraryExceptionIsUnknownException) {
    // The exception's own text is not passed on: the caller gets a general code and message. The
    // guid still names the interface, because the throw happened inside the boundary.
    EXPECT_EQ(Run(2), static_cast<HRESULT>(0x80042A71));
    const ErrorObject error = TakeErrorObject();
    ASSERT_TRUE(error.present);
    EXPECT_EQ(error.description, u"An unknown exception has occurred.");
    EXPECT_TRUE(IsEqualGUID(error.guid, IID_IErrorTarget));
    ASSERT_EQ(m_asserts.size(), 1u);
    EXPECT_EQ(m_asserts[0].expression, u"an unknown exception has occurred ");
}

TEST_F(ErrorTest, MissingImplementation) {
    try {
        // Thrown outside a boundary so that the exception itself can be examined. The detail
        // expected below holds the file and line of this throw, computed as __LINE__ - 8, so
        // adding or removing a line between here and that check breaks the test.
        SDK_THROW_INVALID_IMPLEMENTATION(m_pWorker);
        FAIL() << "nothing raised";
    } catch (const GenericClientException& e) {
        EXPECT_EQ(e.get_ErrorCode(), static_cast<HRESULT>(0x80042A0B));
        EXPECT_EQ(e.get_MessageId(), 42196u);
        EXPECT_TRUE(e.get_MessageParams().empty());
        EXPECT_EQ(e.get_Text(), u"Invalid internal implementation");
        EXPECT_EQ(e.get_Detail(), SWCharString(__FILE__) + u"(" +
                                      Kestrel400::SWCharStringConv::ToString(__LINE__ - 8) + u") ");
    }
    ASSERT_EQ(m_asserts.size(), 1u);
    EXPECT_EQ(m_asserts[0].expression, u"m_pWorker");

    EXPECT_EQ(Run(3), static_cast<HRESULT>(0x80042A0B));
    EXPECT_EQ(TakeErrorObject().description, u"Invalid internal implementation");
}

TEST_F(ErrorTest, SupportErrorInfoAnswersForItsInterface) {
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(m_object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IErrorTarget), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);
    support->Release();
}

TEST_F(ErrorTest, ReporterForms) {
    // The id form answers its HRESULT, a missing text does not change it.
    EXPECT_EQ(ReportPelloranError(CLSID_ErrorTarget, IID_IErrorTarget, 1, SIMessageParams(), E_FAIL), E_FAIL);
    // With no text for id 1, the description is built from the HRESULT and the id; E_FAIL is
    // 0x80004005.
    EXPECT_EQ(TakeErrorObject().description, u"Error 0x80004005 (message 1)");
    // The exception form answers the exception's code; an unknown id leaves its text.
    GenericClientException e(static_cast<HRESULT>(0x80040801), 2, u"the text");
    EXPECT_EQ(ReportPelloranError(CLSID_ErrorTarget, IID_IErrorTarget, e), static_cast<HRESULT>(0x80040801));
    EXPECT_EQ(TakeErrorObject().description, u"the text");
    // The pass-through id.
    SIMessageParams params;
    params.Add(u"complete text");
    EXPECT_EQ(ReportPelloranError(GUID_NULL, GUID_NULL, 33000, params, E_FAIL), E_FAIL);
    EXPECT_EQ(TakeErrorObject().description, u"complete text");
}

TEST_F(ErrorTest, LogonInfoReportsAndSecurityStatus) {
    EXPECT_EQ(ReportLogonInfoError(static_cast<HRESULT>(0x80042A2C), 0, SWCharString(), IID_IErrorTarget),
              static_cast<HRESULT>(0x80042A2C));
    ErrorObject error = TakeErrorObject();
    EXPECT_EQ(error.description, u"The property of the logon information cannot be set.");  // message 51966
    EXPECT_EQ(error.source, GuidText(CLSID_MeridorLogonInformation));
    EXPECT_EQ(ReportLogonInfoError(E_FAIL, 42208, u"x", IID_IErrorTarget), E_FAIL);
    EXPECT_EQ(TakeErrorObject().description, u"No item matches x.");

    // Statuses 3 and 4 change places: 3 becomes vmSecNotExist, whose value is 4, and 4 becomes
    // vmSecBatched, whose value is 3, so a plain cast would mix them up. Status 5 gives
    // vmSecUnknown and raises the one assertion counted below.
    const struct {
        unsigned int status;
        VmSecStatus expected;
    } statuses[] = {{0, vmSecOK},       {1, vmSecGranted}, {2, vmSecDenied},
                    {3, vmSecNotExist}, {4, vmSecBatched}, {5, vmSecUnknown}};
    for (const auto& s : statuses) EXPECT_EQ(ToVmSecStatus(s.status), s.expected) << s.status;
    EXPECT_EQ(static_cast<int>(ToVmSecStatus(3)), 4);
    EXPECT_EQ(static_cast<int>(ToVmSecStatus(4)), 3);
    ASSERT_EQ(m_asserts.size(), 1u);  // for 5
    EXPECT_EQ(m_asserts[0].file, u"comexception");
    EXPECT_EQ(m_asserts[0].line, 104);
}
