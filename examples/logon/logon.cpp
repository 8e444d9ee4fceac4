// logon: a small client of the module. Creates the session manager by its
// ProgID, logs a user on with a name, a password and a CMS, prints what the
// session says of itself, makes and releases a logon token, and logs off.
//
//   logon USER PASSWORD CMS [AUTHENTICATION]
//   logon --help         the usage, on standard output
//
// The module must be registered (vmregsvr); AUTHENTICATION is "secMeridor"
// unless given. The password and the token are never printed.
//
// Exit status: 0 done, 1 bad arguments, 2 COM did not start, 3 the session
// manager could not be created, 4 the logon failed, 5 a property of the
// session could not be read, 6 the token could not be made or released,
// 7 the logoff failed.
#include <cstdio>
#include <cstring>
#include <string>

#include "VantixMeridorLib.h"
#include "comrt/comrt.h"

namespace {

enum ExitCode { kDone = 0, kUsage = 1, kNoCom = 2, kNoSessionMgr = 3, kLogon = 4, kProperty = 5, kToken = 6,
                kLogoff = 7 };

std::u16string Wide(const char* text) {
    std::u16string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // UTF-8 to UTF-16, enough for names and passwords typed on a command line.
        char32_t c = *p;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c = extra ? c & (0x3F >> extra) : c;
        while (extra-- > 0 && p[1]) c = (c << 6) | (*++p & 0x3F);
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string Narrow(const char16_t* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string Narrow(BSTR text) { return text ? Narrow(text, SysStringLen(text)) : std::string(); }

// A BSTR that frees itself.
class Bstr {
  public:
    Bstr() = default;
    explicit Bstr(const std::u16string& text) : m_text(SysAllocStringLen(text.data(), UINT(text.size()))) {}
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR* operator&() { return &m_text; }
    operator BSTR() const { return m_text; }

  private:
    BSTR m_text = nullptr;
};

// An interface pointer that releases itself.
template <class I>
class Ptr {
  public:
    Ptr() = default;
    ~Ptr() {
        if (m_p) m_p->Release();
    }
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    I** operator&() { return &m_p; }
    I* operator->() const { return m_p; }
    I* get() const { return m_p; }

  private:
    I* m_p = nullptr;
};

// The failure with the text of the thread's error object, if any.
int Fail(ExitCode code, const char* what, HRESULT hr) {
    std::string text;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description))) text = Narrow(description);
        SysFreeString(description);
        info->Release();
    }
    std::fprintf(stderr, "logon: %s failed: 0x%08X%s%s\n", what, static_cast<unsigned int>(hr),
                 text.empty() ? "" : " ", text.c_str());
    return code;
}

int Run(const char* user, const char* password, const char* cms, const char* authentication) {
    CLSID clsid = GUID_NULL;
    HRESULT hr = CLSIDFromProgID(u"VantixMeridor12.SessionMgr.1", &clsid);
    if (FAILED(hr)) return Fail(kNoSessionMgr, "finding VantixMeridor12.SessionMgr.1 (is the module registered?)", hr);
    Ptr<ISSessionMgr> manager;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISSessionMgr,
                          reinterpret_cast<void**>(&manager));
    if (FAILED(hr)) return Fail(kNoSessionMgr, "creating the session manager", hr);

    Ptr<ISMeridorSession> session;
    {
        Bstr name(Wide(user)), secret(Wide(password)), cmsName(Wide(cms)), method(Wide(authentication));
        hr = manager->Logon(name, secret, cmsName, method, &session);
    }
    if (FAILED(hr)) return Fail(kLogon, "the logon", hr);

    Ptr<ISUserInfo> userInfo;
    Bstr userName, apsName, clusterName, serialized;
    if (FAILED(hr = session->get_UserInfo(&userInfo))) return Fail(kProperty, "reading the user information", hr);
    if (FAILED(hr = userInfo->get_UserName(&userName))) return Fail(kProperty, "reading the user name", hr);
    if (FAILED(hr = session->get_CMSName(&apsName))) return Fail(kProperty, "reading the CMS name", hr);
    if (FAILED(hr = session->get_ClusterName(&clusterName))) return Fail(kProperty, "reading the cluster", hr);
    if (FAILED(hr = session->get_SerializedSession(&serialized)))
        return Fail(kProperty, "serialising the session", hr);
    std::printf("user: %s\n", Narrow(userName).c_str());
    std::printf("CMS: %s\n", Narrow(apsName).c_str());
    std::printf("cluster: %s\n", Narrow(clusterName).empty() ? "(none)" : Narrow(clusterName).c_str());
    std::printf("serialised session: %u characters\n", SysStringLen(serialized));

    Ptr<ISLogonTokenMgr> tokens;
    Bstr token;
    if (FAILED(hr = session->get_LogonTokenMgr(&tokens))) return Fail(kToken, "getting the token manager", hr);
    {
        Bstr computer(u"demo-client");
        if (FAILED(hr = tokens->CreateLogonToken(computer, 1, 1, &token))) return Fail(kToken, "making a token", hr);
    }
    std::printf("token: made (%u characters)\n", SysStringLen(token));
    if (FAILED(hr = tokens->ReleaseToken(token))) return Fail(kToken, "releasing the token", hr);
    std::printf("token: released\n");

    if (FAILED(hr = session->Logoff())) return Fail(kLogoff, "the logoff", hr);
    std::printf("logged off\n");
    return kDone;
}

}  // namespace

const char kUsageText[] =
    "usage: logon USER PASSWORD CMS [AUTHENTICATION]\n"
    "       logon --help\n"
    "Logs USER on to CMS (host:port, a CMS name or @cluster) through the registered\n"
    "module, prints the user, CMS, cluster and the serialised session's length, makes\n"
    "and releases a logon token, and logs off. AUTHENTICATION: secMeridor.\n"
    "Exit status: 0 done, 1 bad arguments, 2 COM did not start, 3 the session manager\n"
    "could not be created, 4 the logon failed, 5 a property of the session could not be\n"
    "read, 6 the token could not be made or released, 7 the logoff failed.\n";

int main(int argc, char** argv) {
    // Asked for: the usage on standard output. Bad arguments: on standard error.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsageText, stdout);
        return kDone;
    }
    const bool option = argc >= 2 && argv[1][0] == '-' && argv[1][1];
    if (option || argc < 4 || argc > 5) {
        if (option) std::fprintf(stderr, "logon: unknown option %s\n", argv[1]);
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        std::fprintf(stderr, "logon: the COM runtime did not start\n");
        return kNoCom;
    }
    const int code = Run(argv[1], argv[2], argv[3], argc == 5 ? argv[4] : "secMeridor");
    CoUninitialize();
    return code;
}
