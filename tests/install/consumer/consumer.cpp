// A program built against the installed files alone: it creates the extended
// error helper by ProgID, reads the thread's error through it directly and
// through IDispatch; given a CMS (consumer HOST:PORT), it also logs the demo
// user on to it and off again. Exit status 0 when every step answered as
// expected.
#include <cstdio>
#include <string>

#include "VantixMeridorLib.h"
#include "comrt/comrt.h"

namespace {

// Raised by Check and turned into the exit status at the end of main: 1 when it is above zero.
// Status 2 is kept for a failed CoInitializeEx, where no check has run.
int g_failures = 0;

// Reports and counts but does not stop the program, so callers test a pointer themselves before
// they use it.
void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++g_failures;
}

// A null BSTR reads as empty text. The length comes from SysStringLen, so a null character inside
// the text does not cut it short.
std::u16string Text(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : u""; }

const char16_t kMessage[] = u"User has logged off";

// Sets the thread's error object, which the helper reads.
void SetThreadError() {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return;
    create->SetDescription(const_cast<LPOLESTR>(kMessage));
    IErrorInfo* error = nullptr;
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&error));
    // SetErrorInfo keeps a reference of its own, so both local references are dropped afterwards.
    SetErrorInfo(0, error);
    error->Release();
    create->Release();
}

// A null info counts as a failed check, so callers may pass on whatever their own call left. text
// starts as null, which SysFreeString accepts when the read did not happen.
void CheckMessage(ISExtendedErrorInfo* info, const char* how) {
    BSTR text = nullptr;
    const bool ok = info && SUCCEEDED(info->get_MsgString(&text)) && Text(text) == kMessage;
    SysFreeString(text);
    Check(ok, how);
}

void Direct(ISExtendedErrorHelper* helper) {
    SetThreadError();
    ISExtendedErrorInfo* info = nullptr;
    Check(helper->GetMeridorError(&info) == S_OK, "GetMeridorError called directly");
    CheckMessage(info, "the message read directly");
    if (info) info->Release();
}

void ThroughDispatch(ISExtendedErrorHelper* helper) {
    // Set afresh instead of relying on what Direct left behind, since in COM fetching a thread's
    // error object also clears it.
    SetThreadError();
    IDispatch* dispatch = nullptr;
    Check(helper->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)) == S_OK, "IDispatch");
    if (!dispatch) return;
    LPOLESTR name = const_cast<LPOLESTR>(u"GetMeridorError");
    // -1 is DISPID_UNKNOWN, so if the name lookup fails, Invoke gets an id that names no member.
    DISPID id = -1;
    Check(dispatch->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id) == S_OK, "GetIDsOfNames");
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    Check(dispatch->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr) == S_OK,
          "GetMeridorError through Invoke");
    ISExtendedErrorInfo* info = nullptr;
    // The object may come back under either type. IDispatch derives from IUnknown and both
    // pointers share the union, so punkVal serves for both.
    if ((result.vt == VT_DISPATCH || result.vt == VT_UNKNOWN) && result.punkVal)
        result.punkVal->QueryInterface(IID_ISExtendedErrorInfo, reinterpret_cast<void**>(&info));
    CheckMessage(info, "the message read through IDispatch");
    if (info) info->Release();
    // Drops the reference held by the result; info had one of its own from QueryInterface.
    VariantClear(&result);
    dispatch->Release();
}

BSTR Text(const char16_t* text) { return SysAllocString(text); }

// Widens byte by byte, which suits an ASCII HOST:PORT. Without the cast to unsigned char a byte
// such as E9 could be sign-extended to FFE9 instead of 00E9.
BSTR Text(const char* text) {
    std::u16string wide;
    for (const char* p = text; *p; ++p) wide.push_back(static_cast<unsigned char>(*p));
    return SysAllocString(wide.c_str());
}

// The demo user (of the installed vmdemocms) logs on to cms and off again.
void LogOnAndOff(const char* cms) {
    CLSID clsid = GUID_NULL;
    Check(CLSIDFromProgID(u"VantixMeridor12.SessionMgr.1", &clsid) == S_OK, "the session manager's ProgID");
    ISSessionMgr* manager = nullptr;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISSessionMgr,
                           reinterpret_cast<void**>(&manager)) == S_OK,
          "the session manager");
    if (!manager) return;
    // These stay the caller's through Logon and are freed in one loop below, whether or not the
    // logon succeeded.
    BSTR user = Text(u"demo"), password = Text(u"Demo-Pass-1"), name = Text(cms), method = Text(u"secMeridor");
    ISMeridorSession* session = nullptr;
    Check(manager->Logon(user, password, name, method, &session) == S_OK && session, "the logon");
    if (session) {
        ISUserInfo* info = nullptr;
        BSTR userName = nullptr;
        // The chain stops at the first failure, so info is not used unless get_UserInfo delivered
        // it.
        Check(session->get_UserInfo(&info) == S_OK && info && info->get_UserName(&userName) == S_OK &&
                  Text(userName) == u"demo",
              "the session's user");
        SysFreeString(userName);
        if (info) info->Release();
        Check(session->Logoff() == S_OK, "the logoff");
        session->Release();
    }
    for (BSTR text : {user, password, name, method}) SysFreeString(text);
    manager->Release();
}

}  // namespace

int main(int argc, char** argv) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 2;
    CLSID clsid = GUID_NULL;
    // If the lookup fails, clsid may still be GUID_NULL; the run goes on and the creation below is
    // reported as a check of its own.
    Check(CLSIDFromProgID(u"VantixMeridor.ExtendedErrorHelper", &clsid) == S_OK &&
              clsid == CLSID_ExtendedErrorHelper,
          "the ProgID names CLSID_ExtendedErrorHelper");
    ISExtendedErrorHelper* helper = nullptr;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISExtendedErrorHelper,
                           reinterpret_cast<void**>(&helper)) == S_OK,
          "CoCreateInstance");
    if (helper) {
        Direct(helper);
        ThroughDispatch(helper);
        helper->Release();
    }
    if (argc > 1) LogOnAndOff(argv[1]);
    // Comes after the helper and the manager are released, so their servers can be unloaded, and
    // before COM itself is shut down.
    CoFreeUnusedLibraries();
    CoUninitialize();
    return g_failures == 0 ? 0 : 1;
}
