// The session manager object: construction and destruction around the
// process's one session manager, and the methods that do not log on.
//
// The session library's headers come first: their broker stubs have names
// that the COM headers define as macros.
#include "session/session_manager.h"
// (the COM layer's headers after it)

#include <dlfcn.h>

#include <mutex>
#include <new>
#include <vector>

#include "com_boundary.h"
#include "com_logon_info.h"
#include "com_session_mgr.h"
#include "error_reporting.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/registry.h"
#include "kestrel/sassert.h"
#include "kestrel/swcharstring_conv.h"
#include "language_mgr.h"
#include "socks_servers.h"
#include "string_enum.h"
#include "tolv/jtc_adopt.h"
#include "trace_macros.h"
#include "trusted_principal.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

// The one session manager of the process and the lock of its creation and
// release. Never destroyed: it is empty whenever no SessionMgr lives.
struct SharedSessionManager {
    Kestrel400::CS_Wrapper lock;
    CSmartRefCountPtr<IMdrSessionManager> manager;
};
SharedSessionManager& Shared() {
    static SharedSessionManager* shared = new SharedSessionManager;
    return *shared;
}

// Once the broker runs, it holds this module's code (its log function, the
// stubs' factories, its threads' calls into the library): the module then
// stays loaded until the process ends.
void KeepModuleLoaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&KeepModuleLoaded), &info) && info.dli_fname)
            dlopen(info.dli_fname, RTLD_NOW | RTLD_NODELETE | RTLD_NOLOAD);
    });
}

// An HRESULT as text for the progress lines: "0x" and eight hex digits.
SWCharString HResultText(HRESULT hr) {
    SWCharString digits =
        Kestrel400::SWCharStringConv::ToString(static_cast<unsigned long>(static_cast<uint32_t>(hr)), 16);
    while (digits.length() < 8) digits = u"0" + digits;
    return u"0x" + digits;
}

void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

// The entry line of a method traced without parameters: the empty prefix
// and no parameter format.
#define SESSION_MGR_TRACE_BARE_ENTRY(name)                                                                \
    do {                                                                                                  \
        if (::Kestrel400::SLogger::ShouldTrace(3, __FILE__)) {                                            \
            const SWCharString _text = ::TraceCallText(u"", (name), static_cast<const void*>(this), 0);   \
            if (!::Kestrel400::g_traceIsOff && ::Kestrel400::ShouldTrace_slowpath(3, __FILE__, __LINE__)) \
                ::Kestrel400::STraceObj(3, __FILE__, __LINE__, 0)(_text);                                 \
        }                                                                                                 \
    } while (0)

}  // namespace

MdCOMSessionMgr::MdCOMSessionMgr() : m_hSupportModule(nullptr) {
    SDK_TRACE_PROGRESS("MdCOMSessionMgr::MdCOMSessionMgr begins...\n");
    SharedSessionManager& shared = Shared();
    Kestrel400::CS_Lock hold(shared.lock);
    SDK_TRACE_PROGRESS("MdCOMSessionMgr::MdCOMSessionMgr trying to get Singleton SessionManager.\n");
    if (!shared.manager) {
        try {
            shared.manager = CSmartRefCountPtr<IMdrSessionManager>(new CInfoSessionManager);
        } catch (const std::bad_alloc&) {
            shared.manager = nullptr;
        }
        if (shared.manager) {
            if (shared.manager->InitializeDefault()) {
                KeepModuleLoaded();
                LoadDLL(u"zlib.dll");
                Registry_SocksServers servers;
                if (GetSdkSocksServers(servers) && !servers.empty())
                    static_cast<CInfoSessionManager*>(shared.manager.get())
                        ->SetSOCKSURI(ToSocksURI(servers).c_str());
            } else {
                shared.manager = nullptr;
                SDK_TRACE_PROGRESS(
                    "MdCOMSessionMgr::MdCOMSessionMgr failed to create s_SingleSessionManager. \n");
            }
        }
    }
    m_sessionManager = shared.manager;
}

MdCOMSessionMgr::~MdCOMSessionMgr() {
    SDK_TRACE_DESTRUCTOR(this, u"MdCOMSessionMgr");
    SDK_TRACE_PROGRESS("MdCOMSessionMgr::~MdCOMSessionMgr begins ...\n");
    Tolv1001204::JTCAdoptCurrentThread adoption;
    SharedSessionManager& shared = Shared();
    Kestrel400::CS_Lock hold(shared.lock);
    m_sessionManager = nullptr;
    const int32_t count = shared.manager ? static_cast<int32_t>(shared.manager->getCount()) : 0;
    SDK_TRACE_PROGRESS("MdCOMSessionMgr::~MdCOMSessionMgr: s_SingleSessionManager->getCount() = %1 \n",
                       count);
    if (shared.manager && count == 1) {
        SDK_TRACE_PROGRESS("MdCOMSessionMgr::~MdCOMSessionMgr: setting s_SingleSessionManager to NULL\n");
        shared.manager = nullptr;
        if (m_hSupportModule) FreeLibrary(m_hSupportModule);
        m_hSupportModule = nullptr;
    }
    SDK_TRACE_PROGRESS("MdCOMSessionMgr::~MdCOMSessionMgr ends...\n");
}

CInfoSessionManager* MdCOMSessionMgr::SessionManager() const {
    return static_cast<CInfoSessionManager*>(m_sessionManager.get());
}

HRESULT MdCOMSessionMgr::RefuseWithoutSessionManager(int line) const {
    Assert("Failed to initialize the session manager object successfully m_sessionManager", line);
    return ReportPelloranError(CLSID_SessionMgr, IID_ISSessionMgr, kMsgNoSessionManager, SIMessageParams(),
                               E_UNEXPECTED);
}

void MdCOMSessionMgr::LoadDLL(const SWCharString& fileName) {
    SWCharString directory;
    const Kestrel400::Registry shared(u"SOFTWARE\\Korvane\\Suite 12.0\\Shared", HKEY_LOCAL_MACHINE);
    if (!shared.ReadValue(u"BINDIR", directory) || directory.isEmpty()) {
        SDK_TRACE_OUT(u"MdCOMSessionMgr::LoadDLL", 0,
                      SWCharString(u"Unable to read information from the Registry"));
        return;
    }
    m_hSupportModule = LoadLibraryW((directory + fileName).c_str());
    if (!m_hSupportModule)
        SDK_TRACE_OUT(u"MdCOMSessionMgr::LoadDLL", 0, SWCharString(u"Unable to Load the DLL"));
}

STDMETHODIMP MdCOMSessionMgr::putref_ConnectionInfo(IUnknown*) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::putref_ConnectionInfo");
    const HRESULT hr = E_NOTIMPL;
    SDK_TRACE_OUT(u"MdCOMSessionMgr::putref_ConnectionInfo", hr);
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::put_SOCKSURI(BSTR uri) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::put_SOCKSURI", SDK_TRACE_SECRET);
    CInfoSessionManager* manager = SessionManager();
    if (!manager) return RefuseWithoutSessionManager(__LINE__);
    const HRESULT hr = SDK_COM_BOUNDARY(CLSID_SessionMgr, IID_ISSessionMgr, [&]() -> HRESULT {
        const SWCharString text = SWCharString::FromBSTR(uri);
        return manager->SetSOCKSURI(text.c_str()) ? S_OK : E_FAIL;
    });
    SDK_TRACE_OUT(u"MdCOMSessionMgr::put_SOCKSURI", hr, SDK_TRACE_SECRET);
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::get_InstalledAuthProgIds(ISStringEnum** auth_names) {
    SESSION_MGR_TRACE_BARE_ENTRY(u"MdCOMSessionMgr::get_InstalledAuthProgIds");
    if (!auth_names) return SDK_REPORT_INVALID_POINTER(auth_names);
    SDK_TRACE_PROGRESS("MdCOMSessionMgr::get_InstalledAuthProgIds begins\n");
    CInfoSessionManager* manager = SessionManager();
    if (!manager) return RefuseWithoutSessionManager(__LINE__);
    const HRESULT hr = SDK_COM_BOUNDARY(CLSID_SessionMgr, IID_ISSessionMgr, [&]() -> HRESULT {
        Kestrel400::SIArray<SWCharString> progIds;
        if (!manager->GetInstalledAuthProgIds(progIds))
            return ReportPelloranError(CLSID_SessionMgr, IID_ISSessionMgr, kMsgAuthListUnavailable,
                                       SIMessageParams(), E_FAIL);
        return CreateStringEnum(auth_names, std::vector<SWCharString>(progIds.begin(), progIds.end()), 1024);
    });
    SDK_TRACE_PROGRESS("MdCOMSessionMgr::get_InstalledAuthProgIds ends\n");
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::NameFromProgId(BSTR progid, BSTR* pName) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::NameFromProgId", TraceStringFromBSTR(progid), SDK_TRACE_NOT_STORED);
    if (!pName) return SdkReportInvalidPointer("name", __FILE__, __LINE__);
    CInfoSessionManager* manager = SessionManager();
    if (!manager) return RefuseWithoutSessionManager(__LINE__);
    bool found = false;
    HRESULT hr = SDK_COM_BOUNDARY(CLSID_SessionMgr, IID_ISSessionMgr, [&]() -> HRESULT {
        SWCharString name;
        found = manager->NameFromProgId(SWCharString::FromBSTR(progid), name);
        if (!found) return S_OK;
        *pName = name.AllocSysString();
        return *pName ? S_OK : E_OUTOFMEMORY;
    });
    if (SUCCEEDED(hr) && !found) {
        hr = E_INVALIDARG;
        SDK_TRACE_OUT(u"MdCOMSessionMgr::NameFromProgId", hr, TraceStringFromBSTR(progid),
                      SDK_TRACE_NOT_STORED);
        Assert("You are asking for the name of a auth dll not installed on the client machine", __LINE__);
        return ReportPelloranError(CLSID_SessionMgr, IID_ISSessionMgr, kMsgAuthNotInstalled,
                                   SIMessageParams(), E_INVALIDARG);
    }
    SDK_TRACE_OUT(u"MdCOMSessionMgr::NameFromProgId", hr, TraceStringFromBSTR(progid),
                  SDK_TRACE_STORED(hr, TraceStringFromOutBSTR(pName)));
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::CreateTrustedPrincipal(BSTR Name, BSTR CMSName,
                                                     ISTrustedPrincipal** trustedPrincipal) {
    SDK_TRACE_IN(u"MdCOMSessionMgr::CreateTrustedPrincipal", TraceStringFromBSTR(Name),
                 TraceStringFromBSTR(CMSName));
    if (!trustedPrincipal) return SDK_REPORT_INVALID_POINTER(trustedPrincipal);
    *trustedPrincipal = nullptr;
    ATL::CComObject<TrustedPrincipal>* object = nullptr;
    HRESULT hr = SComCreateObject(&object);
    if (FAILED(hr)) {
        SDK_TRACE_PROGRESS("MdCOMSessionMgr::CreateTrustedPrincipal CreateInstance fail: %1",
                           HResultText(hr));
        SDK_TRACE_OUT(u"MdCOMSessionMgr::CreateTrustedPrincipal", hr, TraceStringFromBSTR(Name),
                      TraceStringFromBSTR(CMSName));
        return hr;
    }
    object->SetNames(SWCharString::FromBSTR(Name), SWCharString::FromBSTR(CMSName));
    hr = object->QueryInterface(IID_ISTrustedPrincipal, reinterpret_cast<void**>(trustedPrincipal));
    if (FAILED(hr)) {
        *trustedPrincipal = nullptr;
        delete object;
        SDK_TRACE_PROGRESS("MdCOMSessionMgr::CreateTrustedPrincipal QueryInterface fail: %1",
                           HResultText(hr));
        SDK_TRACE_OUT(u"MdCOMSessionMgr::CreateTrustedPrincipal", hr, TraceStringFromBSTR(Name),
                      TraceStringFromBSTR(CMSName));
        return hr;
    }
    SDK_TRACE_OUT(u"MdCOMSessionMgr::CreateTrustedPrincipal", hr, TraceStringFromBSTR(Name),
                  TraceStringFromBSTR(CMSName), TraceStringFromOutISTrustedPrincipal(trustedPrincipal));
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::CreateLogonInfo(ISMeridorLogonInformation** logonInfo) {
    if (!logonInfo) return SDK_REPORT_INVALID_POINTER(logonInfo);
    *logonInfo = nullptr;
    ATL::CComObject<ComLogonInfo>* object = nullptr;
    HRESULT hr = S_OK;
    try {
        hr = SComCreateObject(&object);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        SDK_TRACE_PROGRESS("MdCOMSessionMgr::CreateLogonInfo CreateLogonInfo fail: %1", HResultText(hr));
        SDK_TRACE_OUT(u"MdCOMSessionMgr::CreateLogonInfo", hr);
        return hr;
    }
    hr = object->QueryInterface(IID_ISMeridorLogonInformation, reinterpret_cast<void**>(logonInfo));
    if (FAILED(hr)) {
        *logonInfo = nullptr;
        delete object;
        SDK_TRACE_PROGRESS("MdCOMSessionMgr::CreateLogonInfo QueryInterface fail: %1", HResultText(hr));
    }
    SDK_TRACE_OUT(u"MdCOMSessionMgr::CreateLogonInfo", hr);
    return hr;
}

STDMETHODIMP MdCOMSessionMgr::get_LanguageMgr(ISLanguageMgr** ppLanguageMgr) {
    if (!ppLanguageMgr) return SDK_REPORT_INVALID_POINTER(ppLanguageMgr);
    return CreateLanguageMgr(ppLanguageMgr);
}

HRESULT CreateSessionMgrObject(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    ATL::CComObject<MdCOMSessionMgr>* object = nullptr;
    try {
        object = new ATL::CComObject<MdCOMSessionMgr>();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = ATL::AtlInternalFinalConstruct(object);
    if (SUCCEEDED(hr)) hr = object->QueryInterface(riid, ppv);
    if (FAILED(hr)) {
        *ppv = nullptr;
        delete object;
    }
    return hr;
}
