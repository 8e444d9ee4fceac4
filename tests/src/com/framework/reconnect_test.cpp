// Reconnect-and-retry of a session's child, against a fake session.
#include "../fake_internal_session.h"
#include "reconnect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <stdexcept>
#include <vector>

#include "comrt/comrt.h"
#include "kestrel/sassert.h"
#include "scommethodguard.h"
#include "scomobjectbase.h"
#include "test_object.h"
#include "test_support/temporary_registry.h"

using Plxlibhelper400::GenericClientException;

namespace {

// {6F3B8D40-2E5C-4A7F-8B9C-0D1E2F3A4B5C}
constexpr IID IID_IChildThing =
    DEFINE_GUID_VALUE(0x6F3B8D40, 0x2E5C, 0x4A7F, 0x8B, 0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C);
// {6F3B8D41-2E5C-4A7F-8B9C-0D1E2F3A4B5C}
constexpr CLSID CLSID_ChildThing =
    DEFINE_GUID_VALUE(0x6F3B8D41, 0x2E5C, 0x4A7F, 0x8B, 0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C);

class IChildThing : public IUnknown {
  public:
    virtual HRESULT STDMETHODCALLTYPE Work(LONG* result) = 0;
};

// What one run of the child's body does.
struct Outcome {
    HRESULT raise;  // S_OK: succeed; 1: a non-library exception; else a library exception with this code
};

using FakeSession = ComTest::FakeInternalSession;

// Something that is no session.
class NotASession : public IUnknown {
  public:
    // Refuses everything but IUnknown, so asking it for a session interface fails. The object
    // lives on the stack, which is why the counts are constants and nothing is deleted.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

class CChildThing : public SComObjectBase,
                    public IChildThing,
                    public CCOMReconnect<CChildThing, IChildThing, IID_IChildThing, CLSID_ChildThing> {
  public:
    CChildThing() { m_ObjectLocale = 1033; }
    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CChildThing)
    COM_INTERFACE_ENTRY_IID(IID_IChildThing, IChildThing)
    END_COM_MAP()

    void FinalRelease() {
        // The session is let go first, while the object is still whole, because the session is
        // told which child is leaving.
        ReleaseSession();
        SComObjectBase::FinalRelease();
    }

    // Each run takes the implementation anew (the generation shows which one
    // answered) and does what the next scripted outcome says.
    STDMETHODIMP Work(LONG* result) override {
        SComMethodGuard guard(this);
        // The lambda is the unit that gets repeated: after a successful reconnect it runs again
        // from its first line, so whatever depends on the connection must be fetched inside it.
        return SDK_CALL_WITH_RECONNECT(IID_IChildThing, [&]() -> HRESULT {
            ++runs;
            // Read inside the body on purpose. A reconnect raises generation from 1 to 2, so a
            // retried call that answers 2 did not reuse the old implementation.
            const int implementation = generation;
            const Outcome outcome = script.empty() ? Outcome{S_OK} : script.front();
            // Removed before anything is thrown; otherwise the retry would meet the same outcome
            // again. An empty script means success.
            if (!script.empty()) script.pop_front();
            if (outcome.raise == 1) throw std::logic_error("not the library's");
            if (outcome.raise != S_OK)
                SDK_THROW(outcome.raise, 42227, Plxlibhelper400::SIMessageParams(), u"transport failed");
            *result = implementation;
            return S_OK;
        });
    }

    int runs = 0;
    int generation = 1;
    std::deque<Outcome> script;
};

class ReconnectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Silences assertion reports, since these tests provoke failures deliberately; TearDown
        // removes the observer.
        Kestrel400::SetAssertObserver([](const Kestrel400::SAssertReport&) {});
        ASSERT_TRUE(SUCCEEDED(SComCreateObject(&m_child)));
        // The test's one reference, given back in TearDown.
        m_child->AddRef();
        // Stands in for the session supplying a new implementation. It looks up m_child when
        // called, so it acts on the current child.
        m_session.onReconnect = [this] { ++m_child->generation; };
        // The error object belongs to the thread and outlasts a test, so a leftover could be
        // mistaken for this test's error.
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        // Null when the test has already released the child itself, as AttachAndDetach does.
        if (m_child) m_child->Release();
        Kestrel400::SetAssertObserver(nullptr);
        SetErrorInfo(0, nullptr);
    }
    // The child has several base classes, so the cast picks the exact interface pointer that the
    // session is expected to receive.
    IUnknown* ChildInterface() { return static_cast<IChildThing*>(m_child); }
    // GetErrorInfo hands over the thread's error object and clears it, so a second call returns an
    // empty text unless a new error was set.
    std::u16string ErrorDescription() {
        IErrorInfo* info = nullptr;
        std::u16string text;
        if (GetErrorInfo(0, &info) == S_OK && info) {
            BSTR d = nullptr;
            info->GetDescription(&d);
            if (d) text = d;
            SysFreeString(d);
            info->Release();
        }
        return text;
    }

    VmTest::TemporaryRegistry m_registry{"vm-framework-test"};
    FakeSession m_session;
    ATL::CComObject<CChildThing>* m_child = nullptr;
};

constexpr HRESULT kCommunication = static_cast<HRESULT>(0x80040801);
constexpr HRESULT kSdkFailure = static_cast<HRESULT>(0x80042A01);
constexpr HRESULT kReconnectFailed = static_cast<HRESULT>(0x80042A70);

}  // namespace

TEST_F(ReconnectTest, AttachAndDetach) {
    m_child->SetSession(nullptr);
    NotASession other;
    m_child->SetSession(&other);
    // Neither null nor an object that is no session attaches anything, and the child remains free
    // to accept a real session afterwards.
    EXPECT_FALSE(m_child->m_spSession);
    m_child->SetSession(&m_session);
    m_child->SetSession(&m_session);  // later calls do nothing
    ASSERT_EQ(m_session.initializing.size(), 1u);
    EXPECT_EQ(m_session.initializing[0], ChildInterface());
    EXPECT_EQ(m_session.refs.load(), 1u);  // the child holds its session
    // The last reference goes, so FinalRelease runs: the session is told with the same pointer as
    // at the start, and its count drops to 0. Clearing m_child keeps TearDown from releasing it
    // twice.
    m_child->Release();
    m_child = nullptr;
    ASSERT_EQ(m_session.terminating.size(), 1u);
    EXPECT_EQ(m_session.terminating[0], m_session.initializing[0]);
    EXPECT_EQ(m_session.refs.load(), 0u);
}

// A communication failure earns one reconnect and one more run, provided a session is attached.
// Other failures are returned at once, a second communication failure is final, and a refused
// reconnect returns the session's code in place of the original one.
TEST_F(ReconnectTest, RetryRule) {
    struct Case {
        const char* what;
        bool attached;
        std::vector<Outcome> script;
        HRESULT reconnectResult;
        HRESULT expected;
        int runs;
        size_t reconnects;
        LONG result;                  // the generation that answered, for a success
        const char16_t* description;  // the error object's text, for a failure
    } cases[] = {
        {"communication failure, then success", true, {{kCommunication}}, S_OK, S_OK, 2, 1, 2, nullptr},
        {"communication failure twice",
         true,
         {{kCommunication}, {kCommunication}},
         S_OK,
         kCommunication,
         2,
         1,
         0,
         u"File repository error: "},
        {"another library failure",
         true,
         {{kSdkFailure}},
         S_OK,
         kSdkFailure,
         1,
         0,
         0,
         u"File repository error: "},
        {"reconnect refused", true, {{kCommunication}}, kReconnectFailed, kReconnectFailed, 1, 1, 0, nullptr},
        {"non-library exception",
         true,
         {{1}},
         S_OK,
         static_cast<HRESULT>(0x80042A71),
         1,
         0,
         0,
         u"An unknown exception has occurred."},
        {"communication failure without a session",
         false,
         {{kCommunication}},
         S_OK,
         kCommunication,
         1,
         0,
         0,
         u"File repository error: "},
        {"non-library exception after a reconnect",
         true,
         {{kCommunication}, {1}},
         S_OK,
         static_cast<HRESULT>(0x80042A71),
         2,
         1,
         0,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh child with runs at 0 and generation at 1. The framework has
        // already called SetUp once and will call TearDown after the last case, so the pair runs
        // in this order. The session is shared, so its log is cleared by hand.
        TearDown();
        m_session.reconnects.clear();
        SetUp();
        if (c.attached) m_child->SetSession(&m_session);
        m_session.reconnectResult = c.reconnectResult;
        m_child->script.assign(c.script.begin(), c.script.end());
        LONG result = 0;
        // In the first case, run 1 throws, the reconnect raises generation to 2, and run 2 finds
        // the script empty and answers 2: two runs, one reconnect.
        EXPECT_EQ(m_child->Work(&result), c.expected);
        EXPECT_EQ(m_child->runs, c.runs);
        EXPECT_EQ(m_session.reconnects.size(), c.reconnects);
        if (c.reconnects) {
            EXPECT_EQ(m_session.reconnects[0], ChildInterface());
        }
        if (SUCCEEDED(c.expected)) {
            EXPECT_EQ(result, c.result);
        }
        // A null description means that the text is not checked in that case.
        if (c.description) {
            EXPECT_EQ(ErrorDescription(), c.description);
        }
    }
}

TEST_F(ReconnectTest, HandleException) {
    m_child->SetSession(&m_session);
    const GenericClientException comm(kCommunication, 42227, u"x");
    // S_OK here means that the reconnect worked and the caller may run its body again; a failure
    // code is what the method should return.
    EXPECT_EQ(m_child->HandleException(comm, IID_IChildThing), S_OK);
    m_session.reconnectResult = kReconnectFailed;
    EXPECT_EQ(m_child->HandleException(comm, IID_IChildThing), kReconnectFailed);
    EXPECT_EQ(m_session.reconnects.size(), 2u);
    const GenericClientException other(kSdkFailure, 42227, u"x");
    EXPECT_EQ(m_child->HandleException(other, IID_IChildThing), kSdkFailure);
    // Still 2: a failure that is not about communication comes back as its own code without the
    // session being asked.
    EXPECT_EQ(m_session.reconnects.size(), 2u);
}

// Neighbours of the accepted codes are listed to rule out a range test. 0x00040801 differs from
// the accepted 0x80040801 just in the top bit, so the whole value has to match.
TEST(CommunicationErrorTest, ExactlyTheFiveCodes) {
    const struct {
        unsigned int code;
        bool communication;
    } cases[] = {{0x80040801u, true},  {0x8004080Bu, true},  {0x80040813u, true},  {0x80040815u, true},
                 {0x80040817u, true},  {0x80040800u, false}, {0x80040802u, false}, {0x80040808u, false},
                 {0x80040811u, false}, {0x80040816u, false}, {0x80042A70u, false}, {0x00040801u, false},
                 {0x80004005u, false}, {0u, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsCommunicationError(static_cast<HRESULT>(c.code)), c.communication) << std::hex << c.code;
        // The overload taking an exception must agree with the one taking a bare code.
        EXPECT_EQ(IsCommunicationError(GenericClientException(static_cast<HRESULT>(c.code), 0, u"")),
                  c.communication);
    }
}
