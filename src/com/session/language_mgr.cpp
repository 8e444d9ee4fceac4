// The language manager.
#include "language_mgr.h"

#include <new>

#include "com_lsids.h"
#include "enum_impl_base.h"
#include "install_root_registry.h"
#include "kestrel/sassert.h"
#include "kestrel/sfilesys.h"
#include "kestrel/slocale.h"
#include "scommethodguard.h"
#include "trace_macros.h"

using Kestrel400::SWCharString;

const char16_t CComLanguageMgr::kManifestName[] = u"LanguagePacks.xml";

const LONG CComLanguageMgr::kSupportedLanguages[] = {
    1031,  2055,  3079,  4103,  5127,  1033,  1033,  2057,  3081,  4105,  5129,  6153,  7177,  8201,
    9225,  9225,  10249, 11273, 12297, 13321, 1036,  2060,  3084,  4108,  6156,  5132,  1041,  1034,
    2058,  3082,  4106,  5130,  6154,  7178,  8202,  9226,  10250, 11274, 12298, 13322, 14346, 15370,
    16394, 17418, 18442, 19466, 20490, 1040,  2064,  2070,  1046,  3076,  5124,  2052,  4100,  1028,
    1042,  1043,  2067,  2077,  1053,  1052,  1078,  14337, 15361, 5121,  3073,  2049,  11265, 13313,
    12289, 4097,  6145,  8193,  16385, 1025,  10241, 7169,  9217,  1067,  1068,  1069,  1059,  1026,
    1027,  1029,  1030,  1032,  1061,  1080,  1035,  1110,  1095,  1037,  1050,  1038,  1079,  1087,
    1099,  1111,  1062,  1063,  1071,  1104,  1102,  1086,  2110,  1039,  1044,  2068,  1065,  1094,
    1045,  1048,  1049,  1051,  1060,  2074,  1114,  1097,  1054,  1098,  1055,  1058,  1091,  1066,
    1024,  1093,  5146,  1100,  1082,  1083,  6170,  1124,  1074,  1106,  1076,  1077,
};
const size_t CComLanguageMgr::kSupportedLanguageCount =
    sizeof kSupportedLanguages / sizeof kSupportedLanguages[0];
static_assert(sizeof CComLanguageMgr::kSupportedLanguages / sizeof(LONG) == 138,
              "the platform's 138 locales");

namespace {

void Assert(int line, const SWCharString& message) {
    if (Kestrel400::ShouldAssert())
        Kestrel400::SAssert(SWCharString(u"LanguageMgr"), line, u"false", message);
}

HRESULT NullOut(int line) {
    Assert(line, u"Invalid pointer langs");
    return SEnumReportError(GUID_NULL, GUID_NULL, kMsgInvalidPointer, SEnumMessageParams(), E_POINTER);
}

// A new, empty list with the locale of its creator.
HRESULT NewLsids(LCID locale, ATL::CComObject<COMLsids>** pp) {
    const HRESULT hr = SComCreateObject(pp);
    if (FAILED(hr) || !*pp) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    (*pp)->m_ObjectLocale = locale;
    return S_OK;
}

// Hands the list out, or destroys it (still at count 0).
HRESULT HandOut(ATL::CComObject<COMLsids>* p, ISLsids** langs) {
    const HRESULT hr = p->QueryInterface(IID_ISLsids, reinterpret_cast<void**>(langs));
    if (FAILED(hr)) {
        *langs = nullptr;
        delete p;
    }
    return hr;
}

}  // namespace

void CLanguageHandler::StartElement(const SWCharString& qualifiedName, const CXmlAttributeList& attributes) {
    if (qualifiedName != SWCharString(u"LanguagePack")) return;
    for (const CXmlAttribute& attribute : attributes) {
        if (attribute.qualifiedName != SWCharString(u"LangCode")) continue;
        SWCharString code = attribute.value;
        const size_t underscore = code.find(u'_');
        if (underscore != SWCharString::npos) code[underscore] = u'-';
        m_languages.Add(static_cast<unsigned int>(Kestrel400::SLocale::LanguageIdToLCID(code)));
    }
}

STDMETHODIMP CComLanguageMgr::get_InstalledLanguages(ISLsids** langs) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CComLanguageMgr::get_InstalledLanguages");
    if (!langs) return NullOut(__LINE__);
    *langs = nullptr;

    // Without an installation directory there is no manifest to read (never
    // one at the root of the file system).
    SWCharString productPath;
    if (!InstallRootRegistry().ReadValue(u"ProductPath", productPath) || productPath.trimmed().isEmpty()) {
        Assert(__LINE__, SWCharString(u"Error reading language packs file ") + kManifestName +
                             u": the installation directory (ProductPath) is not set");
        return E_FAIL;
    }
    const SWCharString path = Kestrel400::AppendSlashToDir(productPath, u'\\') + kManifestName;

    Kestrel400::SISet<unsigned int> languages;
    try {
        CXmlParser parser;
        parser.Init();
        CLanguageHandler* handler = new CLanguageHandler;
        Kestrel400::CSmartRefCountPtr<CXmlHandlerBase> held(handler);
        parser.SetHandler(held);
        unsigned int errors = 0;
        if (!parser.ParseFile(path, &errors) || errors != 0) {
            Assert(__LINE__, SWCharString(u"Error reading language packs file ") + path);
            return E_FAIL;
        }
        languages = handler->Languages();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }

    ATL::CComObject<COMLsids>* list = nullptr;
    HRESULT hr = NewLsids(m_ObjectLocale, &list);
    if (SUCCEEDED(hr)) {
        for (unsigned int lcid : languages) {
            hr = list->Add(static_cast<LONG>(lcid));
            if (FAILED(hr)) break;
        }
        if (SUCCEEDED(hr)) {
            hr = HandOut(list, langs);
        } else {
            delete list;
        }
    }
    SDK_TRACE_OUT(u"CComLanguageMgr::get_InstalledLanguages", hr,
                  TraceStringFromPointer(SUCCEEDED(hr) ? *langs : nullptr));
    return hr;
}

STDMETHODIMP CComLanguageMgr::get_SupportedLanguages(ISLsids** langs) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CComLanguageMgr::get_SupportedLanguages");
    if (!langs) return NullOut(__LINE__);
    *langs = nullptr;
    ATL::CComObject<COMLsids>* list = nullptr;
    HRESULT hr = NewLsids(m_ObjectLocale, &list);
    if (SUCCEEDED(hr)) {
        for (size_t i = 0; i < kSupportedLanguageCount && SUCCEEDED(hr); ++i)
            hr = list->Add(kSupportedLanguages[i]);
        if (SUCCEEDED(hr)) {
            hr = HandOut(list, langs);
        } else {
            delete list;
        }
    }
    SDK_TRACE_OUT(u"CComLanguageMgr::get_SupportedLanguages", hr,
                  TraceStringFromPointer(SUCCEEDED(hr) ? *langs : nullptr));
    return hr;
}

HRESULT CreateLanguageMgr(ISLanguageMgr** ppLanguageMgr) {
    if (!ppLanguageMgr) return E_POINTER;
    *ppLanguageMgr = nullptr;
    ATL::CComObject<CComLanguageMgr>* p = nullptr;
    HRESULT hr = SComCreateObject(&p);
    if (FAILED(hr) || !p) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    hr = p->QueryInterface(IID_ISLanguageMgr, reinterpret_cast<void**>(ppLanguageMgr));
    if (FAILED(hr)) {
        *ppLanguageMgr = nullptr;
        delete p;
    }
    return hr;
}
