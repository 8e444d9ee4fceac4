// The logon information (MeridorLogonInformation, ISMeridorLogonInformation):
// the client addresses a caller reports for a logon made on somebody else's
// behalf - reported IP and host name, resolved IP and host name - kept in the
// session library's logon information, which travels to the CMS with a
// logon. Made by the session manager's CreateLogonInfo only.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "scomobjectbase.h"
#include "session/logon_info.h"

class ComLogonInfo : public SComObjectBase,
                     public ATL::ISupportErrorInfoImpl<&IID_ISMeridorLogonInformation>,
                     public ATL::IDispatchImpl<ISMeridorLogonInformation, &IID_ISMeridorLogonInformation,
                                               &LIBID_VantixMeridorLib, 1, 0>,
                     public ATL::CComCoClass<ComLogonInfo, &CLSID_MeridorLogonInformation> {
  public:
    ComLogonInfo();
    ~ComLogonInfo() override;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    // No IMarshal entry: across apartments the standard marshaler is used.
    BEGIN_COM_MAP(ComLogonInfo)
    COM_INTERFACE_ENTRY(ISMeridorLogonInformation)
    COM_INTERFACE_ENTRY2(IDispatch, ISMeridorLogonInformation)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHOD(get_ReportedIP)(BSTR* ip) override;
    STDMETHOD(put_ReportedIP)(BSTR ip) override;
    STDMETHOD(get_ReportedHostname)(BSTR* hostname) override;
    STDMETHOD(put_ReportedHostname)(BSTR hostname) override;
    STDMETHOD(get_ResolvedIP)(BSTR* ip) override;
    STDMETHOD(put_ResolvedIP)(BSTR ip) override;
    STDMETHOD(get_ResolvedHostname)(BSTR* hostname) override;
    STDMETHOD(put_ResolvedHostname)(BSTR hostname) override;

    // The library object, with one reference more, for the logon that uses it.
    Kestrel400::CSmartRefCountPtr<CLogonInfo> GetLogonInfo() const { return m_logonInfo; }

    // The object behind an interface pointer when it is one of ours (the
    // caller holds a reference); null for any other implementation.
    static ComLogonInfo* FromInterface(ISMeridorLogonInformation* logonInfo);

  private:
    typedef bool (CLogonInfo::*Getter)(Kestrel400::SWCharString&) const;
    typedef bool (CLogonInfo::*Setter)(const Kestrel400::SWCharString&);
    HRESULT Get(const char16_t* traceName, const char* argumentName, Getter getter, BSTR* out, int line);
    HRESULT Put(const char16_t* traceName, Setter setter, BSTR value);

    Kestrel400::CSmartRefCountPtr<CLogonInfo> m_logonInfo;
};

// A new logon information object in *ppLogonInfo (one reference).
HRESULT CreateLogonInfoObject(ISMeridorLogonInformation** ppLogonInfo);
