// The trusted principal (TrustedPrincipal, ISTrustedPrincipal): a user name
// and a CMS name, and the one-time trusted password that proves knowledge of
// the installation's shared secret:
//   "\t" proof "\t" nonce "\t" milliseconds
// where milliseconds is the time since 1970-01-01 00:00:00.000 UTC in
// decimal, nonce ten characters with codes 33 to 125, and proof the keyed
// string cipher's (SCrypt) token of the MD5 digest text of
// nonce + milliseconds + name under a key made from the shared secret.
//
// The shared secret is the text after the first "=" of the first line of
// "TrustedPrincipal.conf", found in the directory "HOMEDIR" of the company
// key's "Trusted Authentication", else "BINDIR" of its "Shared". It is read
// by the first construction that finds it and kept for the process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "kestrel/registry.h"
#include "kestrel/swcharstring.h"
#include "scomobjectbase.h"
#include "trace_formatters.h"

constexpr HRESULT kTrustedPasswordFailed = static_cast<HRESULT>(0x80042A91);  // message 62304
constexpr unsigned long kMsgTrustedPasswordFailed = 62304;

// The company key, and a subkey below it when not empty.
class TrustedAuthRegistry : public Kestrel400::CompanyRegistry {
  public:
    explicit TrustedAuthRegistry(const Kestrel400::SWCharString& subKey = Kestrel400::SWCharString())
        : Kestrel400::CompanyRegistry(subKey, 1) {}
    ~TrustedAuthRegistry() override = default;
};

class TrustedPrincipal
    : public SComObjectBase,
      public ATL::ISupportErrorInfoImpl<&IID_ISTrustedPrincipal>,
      public ATL::IDispatchImpl<ISTrustedPrincipal, &IID_ISTrustedPrincipal, &LIBID_VantixMeridorLib, 1, 0>,
      public ATL::CComCoClass<TrustedPrincipal, &CLSID_TrustedPrincipal> {
  public:
    // Milliseconds since 1970-01-01 00:00:00.000 UTC.
    typedef int64_t (*Clock)();
    // Fills buffer with size random bytes; false when it cannot.
    typedef bool (*RandomSource)(uint8_t* buffer, size_t size);

    TrustedPrincipal();
    ~TrustedPrincipal() override;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(TrustedPrincipal)
    COM_INTERFACE_ENTRY(ISTrustedPrincipal)
    COM_INTERFACE_ENTRY2(IDispatch, ISTrustedPrincipal)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHOD(get_Name)(BSTR* principalName) override;
    STDMETHOD(get_CMSName)(BSTR* CMSName) override;

    void SetNames(const Kestrel400::SWCharString& name, const Kestrel400::SWCharString& cmsName);
    // A new trusted password (new nonce, new time); 0x80042A91 with message
    // 62304 when there is no shared secret or the cipher fails.
    HRESULT get_Password(BSTR* password);

    // The object behind an interface pointer when it is one of ours (the
    // caller holds a reference); null for any other implementation, so a
    // caller's own ISTrustedPrincipal is never taken for this class.
    static TrustedPrincipal* FromInterface(ISTrustedPrincipal* principal);

    static Kestrel400::SWCharString getTrustedPrincipalConfigFilePath();
    static Kestrel400::SWCharString getSharedSecretFromConfigFile(const Kestrel400::SWCharString& path);
    // Ten characters with codes 33 to 125; empty when no random bytes could be had.
    static Kestrel400::SWCharString MakeNonce();

    // For tests: the time and random source (null restores the system's),
    // and forgetting the process's secret. Each answers the previous one.
    static Clock SetClock(Clock clock);
    static RandomSource SetRandomSource(RandomSource source);
    static void ForgetSharedSecret();

    static const char16_t kConfigFileName[];

  private:
    BSTR m_name;
    BSTR m_CMSName;
};

// The trace text of an ISTrustedPrincipal out-parameter: the TrustedPrincipal behind it.
SDK_DEFINE_TRACE_OBJECT_FORMATTER(ISTrustedPrincipal, TrustedPrincipal)

// A new trusted principal with its names, in *ppPrincipal (one reference).
HRESULT CreateTrustedPrincipalObject(const Kestrel400::SWCharString& name,
                                     const Kestrel400::SWCharString& cmsName,
                                     ISTrustedPrincipal** ppPrincipal);
