// The trusted principal.
#include "trusted_principal.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "enum_impl_base.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/md5.h"
#include "kestrel/sassert.h"
#include "kestrel/scrypt.h"
#include "kestrel/sfilesys.h"
#include "kestrel/slogger.h"
#include "kestrel/swcharstring_conv.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;

const char16_t TrustedPrincipal::kConfigFileName[] = u"TrustedPrincipal.conf";

namespace {

struct SecretState {
    Kestrel400::CS_Wrapper lock;
    SWCharString secret;
};
SecretState& Secret() {
    static SecretState* state = new SecretState;
    return *state;
}

int64_t SystemClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool SystemRandom(uint8_t* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = getrandom(buffer + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// The interface pointers of the live objects of this class.
struct LiveObjects {
    std::mutex mutex;
    std::set<const ISTrustedPrincipal*> objects;
};
LiveObjects& Live() {
    static LiveObjects* live = new LiveObjects;
    return *live;
}

std::atomic<TrustedPrincipal::Clock> g_clock{&SystemClock};
std::atomic<TrustedPrincipal::RandomSource> g_random{&SystemRandom};

void AssertFalse(int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert("TrustedPrincipal", line, "false");
}

HRESULT PasswordFailed() {
    return SEnumReportError(CLSID_TrustedPrincipal, IID_ISTrustedPrincipal, kMsgTrustedPasswordFailed,
                            SEnumMessageParams(), kTrustedPasswordFailed);
}

HRESULT CopyOut(BSTR member, BSTR* out) {
    *out = nullptr;
    if (!member) return S_OK;
    *out = SysAllocStringLen(member, SysStringLen(member));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

TrustedPrincipal::TrustedPrincipal() : m_name(nullptr), m_CMSName(nullptr) {
    {
        LiveObjects& live = Live();
        std::lock_guard<std::mutex> hold(live.mutex);
        live.objects.insert(static_cast<const ISTrustedPrincipal*>(this));
    }
    SDK_TRACE_PROGRESS("TrustedPrinicpal::TrustedPrinicpal begins...\n");
    SecretState& state = Secret();
    Kestrel400::CS_Lock hold(state.lock);
    if (state.secret.isEmpty())
        state.secret = getSharedSecretFromConfigFile(getTrustedPrincipalConfigFilePath());
    SDK_TRACE_PROGRESS("TrustedPrinicpal::TrustedPrinicpal trying to get Shared Secret.\n");
}

TrustedPrincipal::~TrustedPrincipal() {
    {
        LiveObjects& live = Live();
        std::lock_guard<std::mutex> hold(live.mutex);
        live.objects.erase(static_cast<const ISTrustedPrincipal*>(this));
    }
    SysFreeString(m_name);
    SysFreeString(m_CMSName);
}

void TrustedPrincipal::SetNames(const SWCharString& name, const SWCharString& cmsName) {
    SysFreeString(m_name);
    SysFreeString(m_CMSName);
    m_name = name.AllocSysString();
    m_CMSName = cmsName.AllocSysString();
}

STDMETHODIMP TrustedPrincipal::get_Name(BSTR* principalName) {
    SDK_TRACE_IN(u"TrustedPrincipal::get_Name", SWCharString());
    if (!principalName) {
        if (Kestrel400::ShouldAssert())
            Kestrel400::SAssert("TrustedPrincipal", __LINE__, "principalName!=NULL", "Invalid pointer name");
        return SEnumReportError(GUID_NULL, GUID_NULL, kMsgInvalidPointer, SEnumMessageParams(), E_POINTER);
    }
    const HRESULT hr = CopyOut(m_name, principalName);
    SDK_TRACE_OUT(u"TrustedPrincipal::get_Name", hr, SWCharString::FromBSTR(*principalName));
    return hr;
}

STDMETHODIMP TrustedPrincipal::get_CMSName(BSTR* CMSName) {
    SDK_TRACE_IN(u"TrustedPrincipal::get_CMSName", SWCharString());
    if (!CMSName) {
        if (Kestrel400::ShouldAssert())
            Kestrel400::SAssert("TrustedPrincipal", __LINE__, "CMSName!=NULL", "Invalid pointer cmsName");
        return SEnumReportError(GUID_NULL, GUID_NULL, kMsgInvalidPointer, SEnumMessageParams(), E_POINTER);
    }
    const HRESULT hr = CopyOut(m_CMSName, CMSName);
    SDK_TRACE_OUT(u"TrustedPrincipal::get_CMSName", hr, SWCharString::FromBSTR(*CMSName));
    return hr;
}

HRESULT TrustedPrincipal::get_Password(BSTR* password) {
    if (!password)
        return SEnumReportError(GUID_NULL, GUID_NULL, kMsgInvalidPointer, SEnumMessageParams(), E_POINTER);
    *password = nullptr;
    SWCharString secret;
    {
        SecretState& state = Secret();
        Kestrel400::CS_Lock hold(state.lock);
        secret = state.secret;
    }
    if (secret.isEmpty()) {
        AssertFalse(__LINE__);
        SDK_TRACE_PROGRESS("TrustedPrinicpal::get_Password: SharedSecret is empty\n");
        return PasswordFailed();
    }

    const SWCharString ms = Kestrel400::SWCharStringConv::ToString(static_cast<long long>(g_clock.load()()));
    const SWCharString nonce = MakeNonce();
    if (nonce.isEmpty()) return PasswordFailed();

    const Kestrel400::SCrypt crypt(true);
    Kestrel400::SCryptKey key;
    Kestrel400::MD5::Digest digest{};
    SWCharString proof;
    if (!crypt.makeKey(secret, key) ||
        !Kestrel400::MD5::FromString(nonce + ms + SWCharString::FromBSTR(m_name), true, digest) ||
        !crypt.encrypt(Kestrel400::MD5::DigestToString(digest), key, proof) || proof.isEmpty())
        return PasswordFailed();

    SWCharString text(u"\t");
    text += proof;
    text += u'\t';
    text += nonce;
    text += u'\t';
    text += ms;
    *password = text.AllocSysString();
    return *password ? S_OK : E_OUTOFMEMORY;
}

TrustedPrincipal* TrustedPrincipal::FromInterface(ISTrustedPrincipal* principal) {
    if (!principal) return nullptr;
    LiveObjects& live = Live();
    std::lock_guard<std::mutex> hold(live.mutex);
    if (!live.objects.count(principal)) return nullptr;
    return static_cast<TrustedPrincipal*>(principal);
}

SWCharString TrustedPrincipal::getTrustedPrincipalConfigFilePath() {
    SWCharString dir;
    if (!TrustedAuthRegistry(u"Trusted Authentication").ReadValue(u"HOMEDIR", dir) || dir.isEmpty())
        TrustedAuthRegistry(u"Shared").ReadValue(u"BINDIR", dir);
    if (dir.isEmpty()) return SWCharString();
    return Kestrel400::MakePath(dir, kConfigFileName);
}

SWCharString TrustedPrincipal::getSharedSecretFromConfigFile(const SWCharString& path) {
    if (path.isEmpty()) return SWCharString();
    if (!Kestrel400::SFileSys::exists(path)) {
        SDK_TRACE_PROGRESS("TrustedPrinicpal::getSharedSecretFromConfigFile couldn't find the config file\n");
        return SWCharString();
    }
    if (!Kestrel400::SFileSys::isFile(path)) return SWCharString();
    std::ifstream file(Kestrel400::SFileSys::NativePath(path), std::ios::binary);
    std::string line;
    if (file) std::getline(file, line);
    if (!file.is_open() || file.bad()) {
        AssertFalse(__LINE__);
        SDK_TRACE_PROGRESS("TrustedPrinicpal::getSharedSecretFromConfigFile couldn't read the config file\n");
        return SWCharString();
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a file written with CR LF line ends
    if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.erase(0, 3);  // a UTF-8 byte-order mark
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return SWCharString();
    return SWCharString::FromUTF8(std::string_view(line).substr(equals + 1));
}

SWCharString TrustedPrincipal::MakeNonce() {
    // Bytes below 186 (two full rounds of 93) map evenly onto 33..125.
    SWCharString nonce;
    const RandomSource random = g_random.load();
    uint8_t pool[32];
    int rounds = 0;
    while (nonce.length() < 10) {
        if (++rounds > 64 || !random(pool, sizeof pool)) return SWCharString();
        for (uint8_t b : pool) {
            if (b >= 186 || nonce.length() == 10) continue;
            const char16_t ch = static_cast<char16_t>(b % 93 + 33);
            nonce.push_back(ch);
        }
    }
    return nonce;
}

TrustedPrincipal::Clock TrustedPrincipal::SetClock(Clock clock) {
    return g_clock.exchange(clock ? clock : &SystemClock);
}

TrustedPrincipal::RandomSource TrustedPrincipal::SetRandomSource(RandomSource source) {
    return g_random.exchange(source ? source : &SystemRandom);
}

void TrustedPrincipal::ForgetSharedSecret() {
    SecretState& state = Secret();
    Kestrel400::CS_Lock hold(state.lock);
    state.secret.clear();
}

HRESULT CreateTrustedPrincipalObject(const SWCharString& name, const SWCharString& cmsName,
                                     ISTrustedPrincipal** ppPrincipal) {
    if (!ppPrincipal) return E_POINTER;
    *ppPrincipal = nullptr;
    ATL::CComObject<TrustedPrincipal>* p = nullptr;
    HRESULT hr = SComCreateObject(&p);
    if (FAILED(hr) || !p) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    p->SetNames(name, cmsName);
    hr = p->QueryInterface(IID_ISTrustedPrincipal, reinterpret_cast<void**>(ppPrincipal));
    if (FAILED(hr)) {
        *ppPrincipal = nullptr;
        delete p;
    }
    return hr;
}
