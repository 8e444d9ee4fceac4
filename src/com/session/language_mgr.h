// The language manager (LanguageMgr, ISLanguageMgr): the user-interface
// languages installed on this machine, read from the language-pack manifest
// "LanguagePacks.xml" in the product's installation directory, and the
// languages the platform supports; both as Lsids lists of locale identifiers.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "atl/dispatch_impl.h"
#include "atl/support_error_info.h"
#include "kestrel/containers.h"
#include "scomobjectbase.h"
#include "xml_parser.h"

// Collects the locale identifiers of the "LangCode" attributes of every
// "LanguagePack" element, in ascending order and without duplicates.
class CLanguageHandler : public CXmlHandlerBase {
  public:
    void StartElement(const Kestrel400::SWCharString& qualifiedName,
                      const CXmlAttributeList& attributes) override;
    const Kestrel400::SISet<unsigned int>& Languages() const { return m_languages; }

  private:
    Kestrel400::SISet<unsigned int> m_languages;
};

class CComLanguageMgr
    : public SComObjectBase,
      public ATL::CComCoClass<CComLanguageMgr, &CLSID_LanguageMgr>,
      public ATL::ISupportErrorInfoImpl<&IID_ISLanguageMgr>,
      public ATL::IDispatchImpl<ISLanguageMgr, &IID_ISLanguageMgr, &LIBID_VantixMeridorLib, 1, 0> {
  public:
    CComLanguageMgr() { m_ObjectLocale = 1024; }
    ~CComLanguageMgr() override = default;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CComLanguageMgr)
    COM_INTERFACE_ENTRY(ISLanguageMgr)
    COM_INTERFACE_ENTRY2(IDispatch, ISLanguageMgr)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    STDMETHOD(get_InstalledLanguages)(ISLsids** langs) override;
    STDMETHOD(get_SupportedLanguages)(ISLsids** langs) override;

    // The manifest's file name in the installation directory.
    static const char16_t kManifestName[];
    // The locale identifiers of SupportedLanguages, in order.
    static const LONG kSupportedLanguages[];
    static const size_t kSupportedLanguageCount;
};

// A new language manager in *ppLanguageMgr (one reference for the caller).
HRESULT CreateLanguageMgr(ISLanguageMgr** ppLanguageMgr);
