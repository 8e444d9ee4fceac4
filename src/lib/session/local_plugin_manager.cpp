#include "session/local_plugin_manager.h"

#include <map>
#include <mutex>
#include <new>

#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/service_names.h"
#include "session/plugin_registry.h"
#include "session/session_log.h"
#include "tolv/jtc_adopt.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::SIMessageParams;

namespace {

// The platform of the distribution interfaces' answers: Win32 x86, the one
// every CMS describes its client plug-ins for.
const CORBA::ULong kDistributionPlatform = 1;

void Assert(int line, const char* expression, const char* message = nullptr) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, expression, message);
}

// The registered plug-ins of the process, by platform version x 65536 +
// category, read once.
struct RegistryCache {
    std::mutex lock;
    std::map<uint32_t, PluginCatalogue> catalogues;
};

RegistryCache& Cache() {
    static RegistryCache cache;
    return cache;
}

template <class Interface, class Pointer>
void ReleaseReference(Pointer& reference) {
    CORBA::release(reference);
    reference = Interface::_nil();
}

// Copies the entry of a ProgID (without regard to case) into out.
bool CopyEntry(const PluginCatalogue& catalogue, const SWCharString& progId, CPluginInfo& out) {
    const CSmartRefCountPtr<CPluginInfo>* entry = catalogue.Lookup(SHashStringCaseSensitive(progId.toLower()));
    if (!entry || !*entry) return false;
    out = **entry;
    return true;
}

}  // namespace

SHashStringCaseSensitive::SHashStringCaseSensitive(const SWCharString& text) : m_text(text), m_hash(0) {
    const size_t start = text.length() > 16 ? text.length() - 16 : 0;
    for (size_t i = start; i < text.length(); ++i) m_hash = (m_hash + text[i]) * 4u;
}

bool SHashStringCaseSensitive::operator<(const SHashStringCaseSensitive& other) const {
    if (m_hash != other.m_hash) return m_hash < other.m_hash;
    return m_text.str() < other.m_text.str();
}

bool ReadPluginKey(const SWCharString& keyPath, int platformVersion, CPluginInfo& info) {
    const PluginsRegistry key(keyPath, platformVersion);
    key.ReadValue(u"PROGID", info.m_progId);
    key.ReadValue(u"VERSION", info.m_version);
    key.ReadValue(u"NAME", info.m_name);
    key.ReadValue(u"OBJTYPENAME", info.m_objectTypeName);
    key.ReadValue(u"PINFILENAME", info.m_pinFile);
    return !info.m_progId.isEmpty() && !info.m_version.isEmpty();
}

bool LoadRegisteredPlugins(const SWCharString& categoryKey, unsigned int category, int platformVersion,
                           PluginCatalogue& catalogue) {
    RegistryCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    const uint32_t cacheKey = static_cast<uint32_t>(platformVersion) * 65536u + (category & 0xFFFFu);
    auto cached = cache.catalogues.find(cacheKey);
    if (cached == cache.catalogues.end()) {
        PluginCatalogue loaded;
        Kestrel400::SIArray<SWCharString> subKeys;
        PluginsRegistry(categoryKey, platformVersion).EnumSubKeys(subKeys);
        for (const SWCharString& subKey : subKeys) {
            if (subKey.isEmpty()) {
                Assert(__LINE__, "!subKey.isEmpty()");
                break;
            }
            SWCharString path = categoryKey;
            path += u"\\";
            path += subKey;
            SESSION_TRACE(u"Getting plugin info from key ( %1 )\n", path);
            CSmartRefCountPtr<CPluginInfo> info(new (std::nothrow) CPluginInfo(platformVersion));
            if (!info) {
                Assert(__LINE__, "pInfo != NULL");
                return false;
            }
            info->m_category = category;
            if (!ReadPluginKey(path, platformVersion, *info)) continue;
            if (!info->m_progId.equalsNoCase(subKey)) continue;
            loaded.SetAt(SHashStringCaseSensitive(info->m_progId.toLower()), info);
        }
        cached = cache.catalogues.emplace(cacheKey, std::move(loaded)).first;
    }
    for (const auto& entry : cached->second) catalogue.SetAt(entry.first, entry.second);
    return true;
}

CLocalPluginManager::CLocalPluginManager(unsigned int category, int platformVersion)
    : m_iORB(CORBA::ORB::_nil()),
      m_iBOA(CORBA::BOA::_nil()),
      m_iFactory(ImplServ_TRVNFactory::_nil()),
      m_iPluginServer(PLX_PLXd_PluginDistribution::_nil()),
      m_iPluginServerEx(PLX_PLXd_PluginDistributionEx::_nil()),
      m_iPluginServerVer(PLX_PLXd_PluginDistributionVer::_nil()),
      m_initialized(false),
      m_version(platformVersion),
      m_category(category) {
    LoadRegisteredPlugins(CategoryKeyFromIndex(kAuthPluginCategory), kAuthPluginCategory, platformVersion,
                          m_registered);
    m_catalogue = m_registered;
}

CLocalPluginManager::~CLocalPluginManager() {
    Tolv1001204::JTCAdoptCurrentThread adopt;
    ReleaseReference<PLX_PLXd_PluginDistributionVer>(m_iPluginServerVer);
    ReleaseReference<PLX_PLXd_PluginDistributionEx>(m_iPluginServerEx);
    ReleaseReference<PLX_PLXd_PluginDistribution>(m_iPluginServer);
    ReleaseReference<ImplServ_TRVNFactory>(m_iFactory);
    ReleaseReference<CORBA::BOA>(m_iBOA);
    ReleaseReference<CORBA::ORB>(m_iORB);
}

bool CLocalPluginManager::Initialize(ImplServ_TRVNFactory_ptr factory, CORBA::ORB_ptr orb, CORBA::BOA_ptr boa) {
    Kestrel400::CS_Lock guard(m_lock);
    if (m_initialized) return true;
    if (CORBA::is_nil(factory))
        THROW_GENERIC_CLIENT_EXCEPTION(static_cast<HRESULT>(0x80042A23u), 42293, SIMessageParams(),
                                       SWCharString(u"Bad factory ior."));
    ReleaseReference<CORBA::ORB>(m_iORB);
    ReleaseReference<CORBA::BOA>(m_iBOA);
    ReleaseReference<ImplServ_TRVNFactory>(m_iFactory);
    m_iORB = CORBA::ORB::_duplicate(orb);
    m_iBOA = CORBA::BOA::_duplicate(boa);
    m_iFactory = ImplServ_TRVNFactory::_duplicate(factory);
    try {
        bool bound = Bind();
        if (bound) bound = LoadPluginList(m_category, nullptr, true);
        m_initialized = bound;
        return bound;
    } catch (const CORBA::SystemException& se) {
        Plxlibhelper400::MapThrowCORBASystem(se, __FILE__, __LINE__);
    } catch (const PLX_plx_abuse& abuse) {
        Plxlibhelper400::MapThrowServer(abuse, __FILE__, __LINE__);
    } catch (const CORBA::UserException& ue) {
        Plxlibhelper400::MapThrowCORBAUser(ue, __FILE__, __LINE__);
    } catch (const CORBA::Exception& ce) {
        Plxlibhelper400::MapThrowCORBAException(ce, __FILE__, __LINE__);
    } catch (const Plxlibhelper400::GenericClientException&) {
        throw;
    } catch (...) {
        SESSION_TRACE("Unknown exception has occurred.\n");
        throw;
    }
}

bool CLocalPluginManager::Bind() {
    using Plxlibhelper400::PLX_Char_Services;
    if (!CORBA::is_nil(m_iPluginServer)) Assert(__LINE__, "CORBA_is_nil(m_iPluginServer)", "are you initializing twice???");
    CORBA::Object_var service =
        m_iFactory->newService(PLX_Char_Services::PLXd_IPluginDistribution, PLX_Char_Services::EmptyString);
    ReleaseReference<PLX_PLXd_PluginDistributionVer>(m_iPluginServerVer);
    ReleaseReference<PLX_PLXd_PluginDistributionEx>(m_iPluginServerEx);
    ReleaseReference<PLX_PLXd_PluginDistribution>(m_iPluginServer);
    if (CORBA::is_nil(service)) return false;
    m_iPluginServerVer = PLX_PLXd_PluginDistributionVer::_narrow(service.in());
    if (!CORBA::is_nil(m_iPluginServerVer))
        m_iPluginServerEx = PLX_PLXd_PluginDistributionEx::_duplicate(m_iPluginServerVer);
    else
        m_iPluginServerEx = PLX_PLXd_PluginDistributionEx::_narrow(service.in());
    if (!CORBA::is_nil(m_iPluginServerEx))
        m_iPluginServer = PLX_PLXd_PluginDistribution::_duplicate(m_iPluginServerEx);
    else
        m_iPluginServer = PLX_PLXd_PluginDistribution::_narrow(service.in());
    return !CORBA::is_nil(m_iPluginServer);
}

bool CLocalPluginManager::LoadPluginList(unsigned int category, CPluginInfoArray* out, bool addToCatalogue) {
    if (!out && !addToCatalogue) return false;
    PLX_SeqNames_var urls;
    if (!CORBA::is_nil(m_iPluginServerVer))
        urls = m_iPluginServerVer->getPluginInfosVer(kPluginPlatformVersion, kDistributionPlatform, category);
    else if (!CORBA::is_nil(m_iPluginServerEx))
        urls = m_iPluginServerEx->getPluginInfosEx(kDistributionPlatform, category);
    else
        urls = m_iPluginServer->getPluginInfos(category);
    for (CORBA::ULong i = 0; i < urls->length(); ++i) {
        CSmartRefCountPtr<CPluginInfo> info(new (std::nothrow) CPluginInfo(m_version));
        if (!info) {
            Assert(__LINE__, "pInfo != NULL");
            return false;
        }
        if (!info->ParseURL(SWCharString(Broker::FromCorbaWString(urls[i].in())))) {
            SESSION_TRACE("Skipped a plug-in description that is no object URL\n");
            continue;
        }
        if (out) out->Add(info);
        if (!addToCatalogue) continue;
        m_catalogue.SetAt(SHashStringCaseSensitive(info->m_progId.toLower()), info);
        m_typeIndex.SetAt(info->m_type, info->m_progId);
        m_nameIndex.SetAt(Kestrel400::SWCharStringCI(info->m_name), info->m_progId);
        m_kindIndex.SetAt(Kestrel400::SWCharStringCI(info->m_kind), info->m_progId);
    }
    return true;
}

bool CLocalPluginManager::CopyFromCatalogue(const SWCharString& progId, CPluginInfo& out) const {
    return CopyEntry(m_catalogue, progId, out);
}

bool CLocalPluginManager::FindPluginByProgId(const SWCharString& progId, CPluginInfo& out) const {
    if (progId.isEmpty()) {
        Assert(__LINE__, "!sProgId.isEmpty()", "sProgId is empty");
        return false;
    }
    if (m_catalogue.empty()) return false;
    if (CopyFromCatalogue(progId, out)) return true;
    const Kestrel400::SWCharStringCI key(progId);
    if (const SWCharString* byName = m_nameIndex.Lookup(key)) return CopyFromCatalogue(*byName, out);
    if (const SWCharString* byKind = m_kindIndex.Lookup(key)) return CopyFromCatalogue(*byKind, out);
    return false;
}

bool CLocalPluginManager::FindRegisteredPlugin(const SWCharString& progId, CPluginInfo& out) const {
    return CopyEntry(m_registered, progId, out);
}

bool CLocalPluginManager::GetPluginsOfCategory(const SWCharString& categoryName, CPluginInfoArray& out) const {
    unsigned int index = 0;
    if (!CategoryIndexFromName(categoryName, index)) return false;
    if (m_catalogue.empty()) return false;
    for (const auto& entry : m_catalogue) {
        if (index != 0 && entry.second->m_category != index) continue;
        CSmartRefCountPtr<CPluginInfo> copy(new (std::nothrow) CPluginInfo(*entry.second));
        if (!copy) {
            Assert(__LINE__, "! (pDup == NULL)");
            continue;
        }
        out.Add(copy);
    }
    return true;
}
