#include "session/plugin_loader.h"

#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "kestrel/sfilesys.h"
#include "kestrel/sresmanager.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/communication_error.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "plxhelper/property_names.h"
#include "plxhelper/wire_object.h"
#include "session/plugin_registry.h"
#include "session/session_log.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Kestrel400::SWCharStringCI;
using Kestrel400::SWCharStringConv;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::PLX_E_SESSION_SDK_FAILURE;
using Plxlibhelper400::SIMessageParams;

namespace {

const HRESULT kAuthenNotSupported = static_cast<HRESULT>(0x80042A63u);
const char16_t kGetErrorUnsupported[] = u"Client side doesn't support get error function calls";
const char16_t kGetErrorFailed[] = u"Fail to get error from client side plugin";
const char16_t kMsgContentFailed[] = u"Error occurs when getting message content from plugin dll";

void Assert(int line, const char* expression) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, expression);
}

[[noreturn]] void Raise(HRESULT code, unsigned int messageId, const SIMessageParams& params, const SWCharString& text,
                        int line) {
    Plxlibhelper400::ThrowGenericClientException(code, messageId, params, text, __FILE__, line);
}

[[noreturn]] void RaiseErrorText(const char16_t* text, int line) {
    Raise(PLX_E_SESSION_SDK_FAILURE, 42012, SIMessageParams(), text, line);
}

SIMessageParams Params(std::initializer_list<SWCharString> values) {
    SIMessageParams params;
    for (const SWCharString& value : values) params.Add(value);
    return params;
}

template <class T>
T Export(const CSharedLibrary& library, const char* name) {
    return reinterpret_cast<T>(library.GetProcAddress(name));
}

// The file of dllName in the plug-in folder: as given, then for "x.dll" or
// a name without extension "x" as "libx.so" (the platform's loader added
// ".dll" to a name without one). Links are followed and the file must still
// lie in the folder; empty when there is no such file.
// The file names a plug-in named dllName is looked for as: the name itself,
// then "libx.so" for "x.dll" or "x".
std::vector<SWCharString> PluginFileCandidates(const SWCharString& dllName) {
    std::vector<SWCharString> candidates{dllName};
    const SWCharString suffix(u".dll");
    if (dllName.length() > suffix.length() && dllName.right(suffix.length()).equalsNoCase(suffix))
        candidates.push_back(SWCharString(u"lib") + dllName.left(dllName.length() - suffix.length()) + u".so");
    else if (dllName.find(u'.') == SWCharString::npos)
        candidates.push_back(SWCharString(u"lib") + dllName + u".so");
    return candidates;
}

std::filesystem::path ResolvePluginFile(const SWCharString& folder, const SWCharString& dllName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::canonical(Kestrel400::SFileSys::NativePath(folder), ec);
    if (ec || !fs::is_directory(base, ec)) return fs::path();
    for (const SWCharString& candidate : PluginFileCandidates(dllName)) {
        const fs::path file = fs::canonical(base / candidate.toUTF8(), ec);
        if (ec) continue;
        if (file.parent_path() != base || !fs::is_regular_file(file, ec)) continue;
        return file;
    }
    return fs::path();
}

// Where a plug-in was looked for, for the description of a failed load: the
// folder and the registry value that names it.
SWCharString PluginFolderText(const SWCharString& folder, int platformVersion) {
    const SWCharString value = PluginsBaseDirRegistry(platformVersion).GetFullName() + u"\\CInfoDirectory";
    if (folder.isEmpty()) return u"no plug-in folder: the registry value " + value + u" is not set";
    std::error_code ec;
    const bool exists = std::filesystem::is_directory(std::filesystem::path(Kestrel400::SFileSys::NativePath(folder)), ec);
    return u"the plug-in folder \"" + folder + u"\"" + (exists ? u"" : u" (no such folder)") +
           u", named by the registry value " + value;
}

// Something a plug-in handed out (an error record, a string), handed back to
// its free function on every way out.
template <class T>
class PluginHandout {
  public:
    explicit PluginHandout(void (*free)(T*)) : m_free(free) {}
    ~PluginHandout() {
        if (m_value) m_free(m_value);
    }
    PluginHandout(const PluginHandout&) = delete;
    PluginHandout& operator=(const PluginHandout&) = delete;
    T** Out() { return &m_value; }
    const T* get() const { return m_value; }

  private:
    void (*m_free)(T*);
    T* m_value = nullptr;
};

// The message pattern of a key; a failed call or a missing text raises 42012.
SWCharString ReadMsgContent(PFN_GetMsgContent getMsgContent, PFN_FreeString freeString, uint32_t msgKey) {
    PluginHandout<char16_t> text(freeString);
    if (getMsgContent(msgKey, text.Out()) != 0) RaiseErrorText(kMsgContentFailed, __LINE__);
    if (!text.get()) {
        Assert(__LINE__, "errMsg != NULL");
        RaiseErrorText(kMsgContentFailed, __LINE__);
    }
    return SWCharString(text.get());
}

// Resolves an error code of a plug-in: its message pattern, up to three
// parameter texts and its default text.
void GetDllError(const CSharedLibrary& library, int32_t errorCode, SWCharString& pattern,
                 SIArray<SWCharString>& params, SWCharString& defaultText) {
    const auto getError = Export<PFN_GetError>(library, "GetError");
    const auto freeError = Export<PFN_FreeError>(library, "FreeError");
    const auto getMsgContent = Export<PFN_GetMsgContent>(library, "GetMsgContent");
    const auto freeString = Export<PFN_FreeString>(library, "FreeString");
    if (!getError || !freeError || !getMsgContent || !freeString) RaiseErrorText(kGetErrorUnsupported, __LINE__);
    PluginHandout<PluginError> handout(freeError);
    if (getError(errorCode, handout.Out()) != 0 || !handout.get()) RaiseErrorText(kGetErrorFailed, __LINE__);
    const PluginError* error = handout.get();
    if (error->errCode != errorCode) Assert(__LINE__, "error->errCode == errCode");
    if (!error->defaultText) RaiseErrorText(kGetErrorFailed, __LINE__);
    SIArray<SWCharString> texts;
    int count = 0;
    for (const ParasTextNode* node = error->params; node && count < 3; node = node->next, ++count)
        texts.Add(SWCharString(node->text));
    pattern = ReadMsgContent(getMsgContent, freeString, error->msgKey);
    params = texts;
    defaultText = SWCharString(error->defaultText);
}

}  // namespace

bool IsBarePluginFileName(const SWCharString& name) {
    if (name.isEmpty() || name.find(SWCharString(u"..")) != SWCharString::npos) return false;
    for (char16_t unit : name) {
        if (unit == u'/' || unit == u'\\' || unit == u':' || unit < 0x20) return false;
    }
    return true;
}

// The parameter list handed to a plug-in, with its strings; freed with it.
struct PluginLoader::ParasList {
    struct Entry {
        std::u16string name;
        uint32_t type;
        std::u16string value;
    };
    std::vector<Entry> entries;
    std::vector<ParasSeqNode> nodes;

    void Add(const SWCharString& name, uint32_t type, const SWCharString& value) {
        try {
            entries.push_back(Entry{name.str(), type, value.str()});
        } catch (const std::bad_alloc&) {
            Raise(PLX_E_SESSION_SDK_FAILURE, 42256, SIMessageParams(), u"Cannot allocate memory for ParasSeq",
                  __LINE__);
        }
    }
    // The first node of the linked list (valid while the list lives).
    const ParasSeqNode* Link() {
        nodes.assign(entries.size(), ParasSeqNode{});
        for (size_t i = 0; i < entries.size(); ++i) {
            nodes[i].name = entries[i].name.data();
            nodes[i].type = entries[i].type;
            nodes[i].value = entries[i].value.data();
            nodes[i].next = i + 1 < entries.size() ? &nodes[i + 1] : nullptr;
        }
        return nodes.empty() ? nullptr : nodes.data();
    }
};

PluginLoader::PluginLoader(CORBA::ORB_ptr orb, CORBA::BOA_ptr boa)
    : m_iORB(CORBA::ORB::_duplicate(orb)), m_iBOA(CORBA::BOA::_duplicate(boa)), m_useManager(true) {}

PluginLoader::~PluginLoader() {
    for (auto& entry : m_clientAuthenMap) {
        DllInfoStruct* info = entry.second;
        if (info->TermPackage) info->TermPackage();
        delete info;
    }
    m_clientAuthenMap.clear();
    m_pluginManagers.clear();
    CORBA::release(m_iBOA);
    CORBA::release(m_iORB);
}

DllInfoStruct* PluginLoader::FindLoaded(const SWCharString& name) {
    Kestrel400::CS_Lock guard(m_pluginLock);
    auto found = m_clientAuthenMap.find(SWCharStringCI(name));
    return found == m_clientAuthenMap.end() ? nullptr : found->second;
}

DllInfoStruct* PluginLoader::GetAuthPlugin(const SWCharString& cmsName, ImplServ_TRVNFactory_ptr factory,
                                           SWCharString& name) {
    {
        Kestrel400::CS_Lock guard(m_pluginLock);
        auto found = m_clientAuthenMap.find(SWCharStringCI(name));
        if (found != m_clientAuthenMap.end()) {
            name = found->first;
            return found->second;
        }
    }
    CPluginInfo info(kPluginPlatformVersion);
    SWCharString dllName = name;
    if (m_useManager) FindPluginDescription(cmsName, factory, name, info, dllName);
    name = dllName;

    Kestrel400::CS_Lock guard(m_pluginLock);
    if (DllInfoStruct* loaded = FindLoaded(name)) return loaded;
    std::unique_ptr<DllInfoStruct> plugin = LoadPlugin(info, name);
    DllInfoStruct* raw = plugin.get();
    m_clientAuthenMap.SetAt(SWCharStringCI(name), plugin.release());
    return raw;
}

void PluginLoader::FindPluginDescription(const SWCharString& cmsName, ImplServ_TRVNFactory_ptr factory,
                                         const SWCharString& name, CPluginInfo& info, SWCharString& dllName) {
    CSmartRefCountPtr<CLocalPluginManager> manager;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool mayRetry = attempt == 0;
        try {
            manager = GetPluginManager(cmsName, factory);
            if (!manager->FindPluginByProgId(name, info))
                Raise(kAuthenNotSupported, 48108, Params({name}), u"Authen dll not support on server!", __LINE__);
            break;
        } catch (const CORBA::SystemException& se) {
            if (!mayRetry) Plxlibhelper400::MapThrowCORBASystem(se, __FILE__, __LINE__);
        } catch (const GenericClientException& e) {
            if (!mayRetry || !Plxlibhelper400::IsCommunicationError(e)) throw;
        }
        DropPluginManager(cmsName);
        SESSION_TRACE(u"Problem connecting to APS  to get pluginMgr for authentication\n %1", cmsName);
    }
    // The locally registered entry of the method names its file, whatever
    // the CMS answered; a CMS's name is taken only for a method not
    // registered here.
    CPluginInfo registered(kPluginPlatformVersion);
    if (manager->FindRegisteredPlugin(info.m_progId, registered))
        dllName = registered.GetDllName();
    else
        dllName = info.GetDllName();
}

CSmartRefCountPtr<CLocalPluginManager> PluginLoader::GetPluginManager(const SWCharString& cmsName,
                                                                      ImplServ_TRVNFactory_ptr factory) {
    Kestrel400::CS_Lock guard(m_managerLock);
    if (const auto* existing = m_pluginManagers.Lookup(SWCharStringCI(cmsName))) return *existing;
    CSmartRefCountPtr<CLocalPluginManager> manager(new (std::nothrow)
                                                       CLocalPluginManager(kAuthPluginCategory, kPluginPlatformVersion));
    if (!manager)
        Raise(Plxlibhelper400::PLX_E_OUT_OF_MEMORY, 42502, SIMessageParams(), u"Out of memory", __LINE__);
    if (!manager->Initialize(factory, m_iORB, m_iBOA)) {
        SESSION_TRACE(u"Failed to initialize the plugin manager for log on to server %1", cmsName);
        Raise(PLX_E_SESSION_SDK_FAILURE, 42172, SIMessageParams(), u"Could not initialize the plug-in manager to log on",
              __LINE__);
    }
    m_pluginManagers.SetAt(SWCharStringCI(cmsName), manager);
    return manager;
}

void PluginLoader::DropPluginManager(const SWCharString& cmsName) {
    Kestrel400::CS_Lock guard(m_managerLock);
    m_pluginManagers.RemoveKey(SWCharStringCI(cmsName));
}

std::unique_ptr<DllInfoStruct> PluginLoader::LoadPlugin(const CPluginInfo& info, const SWCharString& dllName) {
    const SIMessageParams nameParam = Params({dllName});
    std::unique_ptr<DllInfoStruct> plugin(new (std::nothrow) DllInfoStruct);
    if (!plugin)
        Raise(PLX_E_SESSION_SDK_FAILURE, 42256, SIMessageParams(), u"Cannot allocate memory for DllInfoStruct",
              __LINE__);

    SWCharString reason, detail;
    const SWCharString folder = info.GetBaseDirectory();
    const auto folderText = [&] { return PluginFolderText(folder, info.m_platformVersion); };
    if (!IsBarePluginFileName(dllName)) {
        reason = u"Not a plug-in file name";
        detail = u"The plug-in file name \"" + dllName + u"\" is refused: a plug-in is loaded by its bare file name from " +
                 folderText() + u". ";
    } else {
        const std::filesystem::path file = ResolvePluginFile(folder, dllName);
        if (file.empty()) {
            reason = u"No such file in the plug-in folder";
            SWCharString names;
            for (const SWCharString& candidate : PluginFileCandidates(dllName))
                names += (names.isEmpty() ? u"\"" : u" or \"") + candidate + u"\"";
            detail = u"Looked for " + names + u" in " + folderText() + u". ";
        } else {
            try {
                plugin->library.LoadLibraryW(SWCharString(file.string()));
            } catch (const CSharedLibraryException& e) {
                reason = SWCharString(e.what());
                detail = u"The loader refused the plug-in file in " + folderText() + u": " + reason + u". ";
            }
        }
    }
    if (!plugin->library.IsLoaded()) {
        SESSION_TRACE_AT(0, u"Cannot find or load plugin %1: %2", dllName, detail);
        GenericClientException failure(PLX_E_SESSION_SDK_FAILURE, 42046, nameParam,
                                       reason + u" : Cannot find or load the dll");
        failure.add_Detail(detail);
        Plxlibhelper400::ThrowGenericClientException(failure, __FILE__, __LINE__);
    }

    const CSharedLibrary& library = plugin->library;
    const auto getPackageVersion = Export<PFN_GetPackageVersion>(library, "GetPackageVersion");
    const auto initPackage = Export<PFN_InitPackage>(library, "InitPackage");
    plugin->TermPackage = Export<PFN_TermPackage>(library, "TermPackage");
    plugin->StartLogin = Export<PFN_StartLogin>(library, "StartLogin");
    plugin->ContinueLogin = Export<PFN_ContinueLogin>(library, "ContinueLogin");
    plugin->FreeBuffer = Export<PFN_FreeBuffer>(library, "FreeBuffer");
    plugin->fptr_SetClientParasSeq = Export<PFN_SetClientParasSeq>(library, "SetClientParasSeq");
    plugin->GetParasSeq = Export<PFN_GetParasSeq>(library, "GetParasSeq");
    plugin->FreeParasSeq = Export<PFN_FreeParasSeq>(library, "FreeParasSeq");
    if (!getPackageVersion || !initPackage || !plugin->TermPackage || !plugin->StartLogin || !plugin->ContinueLogin ||
        !plugin->FreeBuffer || (plugin->GetParasSeq && !plugin->FreeParasSeq))
        Raise(PLX_E_SESSION_SDK_FAILURE, 42009, nameParam, u"Not the right dll, doesn't have all the functions needed",
              __LINE__);

    const int32_t version = getPackageVersion();
    if (version > kSupportedPluginPackageVersion) {
        const SWCharString versionText = SWCharStringConv::ToString(version);
        const SWCharString supportedText = SWCharStringConv::ToString(kSupportedPluginPackageVersion);
        const SWCharString message = Kestrel400::SResManager::FillMessage(
            Kestrel400::SResManager::LoadStringW(47305), Params({dllName, versionText, supportedText}));
        Raise(PLX_E_SESSION_SDK_FAILURE, Plxlibhelper400::PLX_MSG_PASSTHROUGH, Params({message}),
              SWCharString(u"The ") + dllName + u" plugin is not up-to-date. Its version number is " + versionText +
                  u", the current version number is " + supportedText + u".",
              __LINE__);
    }

    const int32_t status = initPackage();
    if (status != 0) {
        SWCharString pattern;
        SIArray<SWCharString> texts;
        SWCharString defaultText;
        GetDllError(library, status, pattern, texts, defaultText);
        Raise(PLX_E_SESSION_SDK_FAILURE, Plxlibhelper400::PLX_MSG_PASSTHROUGH,
              Params({Kestrel400::SResManager::FillMessage(pattern, texts)}), defaultText, __LINE__);
    }
    return plugin;
}

bool PluginLoader::HasClientParas(const SWCharString& name) {
    const DllInfoStruct* plugin = FindLoaded(name);
    if (!plugin) {
        Assert(__LINE__, "m_clientAuthenMap.Lookup(auth_name, dllInfo_ptr) returns FALSE");
        return false;
    }
    return plugin->fptr_SetClientParasSeq != nullptr;
}

bool PluginLoader::SetClientParasFromWireObject(const SWCharString& name, const Plxlibhelper400::CWireObject* method,
                                                int apsVersion) {
    if (!method) return false;
    SIArray<unsigned int> ids;
    method->GetPropertyArray(ids);
    if (ids.empty()) return true;
    ParasList list;
    for (unsigned int id : ids) {
        Plxlibhelper400::CWireValue value;
        uint32_t flags = 0;
        if (!method->GetPropW(id, value, flags)) continue;
        uint32_t type = 0;
        switch (value.GetType() & 0x3F) {
            case 27: type = 1; break;
            case 3: type = 2; break;
            case 8: type = 3; break;
            default: continue;
        }
        SWCharString text;
        method->GetPropText(id, text);
        list.Add(Plxlibhelper400::CWireObject::LookupProperty(id), type, text);
    }
    return SetClientParas(name, list, apsVersion);
}

bool PluginLoader::SetClientParasFromProperties(const SWCharString& name, const PLX_SeqProperty* properties,
                                                int apsVersion) {
    if (!properties || properties->length() == 0) return true;
    ParasList list;
    for (CORBA::ULong i = 0; i < properties->length(); ++i) {
        const PLX_property& property = (*properties)[i];
        const CORBA::WChar* value = nullptr;
        CORBA::TypeCode_var type = property.value.type();
        if (type->kind() != CORBA::tk_wstring || !(property.value >>= value)) {
            Assert(__LINE__, "CORBA_TypeCode_var((*inDllParams)[i].value.type())->kind() == CORBA_tk_wstring");
            continue;
        }
        list.Add(SWCharString(Broker::FromCorbaWString(property.name.in())), static_cast<uint32_t>(property.flag),
                 SWCharString(Broker::FromCorbaWString(value)));
    }
    return SetClientParas(name, list, apsVersion);
}

bool PluginLoader::SetClientParas(const SWCharString& name, ParasList& list, int apsVersion) {
    PFN_SetClientParasSeq setClientParas = nullptr;
    if (const DllInfoStruct* plugin = FindLoaded(name)) setClientParas = plugin->fptr_SetClientParasSeq;
    if (!setClientParas) {
        Assert(__LINE__, "dllInfo_ptr->fptr_SetClientParasSeq != NULL");
        return false;
    }
    const SWCharString productVersion(Plxlibhelper400::WP_SI_PRODUCT_VERSION_W);
    bool hasProductVersion = false;
    for (const ParasList::Entry& entry : list.entries) {
        if (!productVersion.equalsNoCase(entry.name)) continue;
        hasProductVersion = true;
        int realVersion = 0;
        SWCharStringConv::FromString(SWCharString(entry.value), realVersion);
        if (realVersion == 1150 || apsVersion == 1150) {
            if (realVersion != apsVersion) Assert(__LINE__, "realVersion == apsVersion");
        } else if (realVersion / 100 != apsVersion / 100) {
            Assert(__LINE__, "majorRealVersion == majorApsVersion");
        }
    }
    if (!hasProductVersion) list.Add(productVersion, 2, SWCharStringConv::ToString(apsVersion));
    if (setClientParas(list.Link()) != 0)
        Raise(PLX_E_SESSION_SDK_FAILURE, 42175, SIMessageParams(),
              u"Cannot set parameters for client side authentication plugin dll", __LINE__);
    return true;
}

const DllInfoStruct& PluginLoader::LoadedForErrorTexts(const SWCharString& name, const char16_t* failure) {
    const DllInfoStruct* plugin = FindLoaded(name);
    if (!plugin) {
        Assert(__LINE__, "m_clientAuthenMap.Lookup(authen_name, dllInfo_ptr)");
        RaiseErrorText(failure, __LINE__);
    }
    return *plugin;
}

void PluginLoader::GetPluginError(const SWCharString& name, int32_t errorCode, SWCharString& pattern,
                                  SIArray<SWCharString>& params, SWCharString& defaultText) {
    GetDllError(LoadedForErrorTexts(name, kGetErrorFailed).library, errorCode, pattern, params, defaultText);
}

void PluginLoader::GetMsgContent(const SWCharString& name, uint32_t msgKey, SWCharString& text) {
    const CSharedLibrary& library = LoadedForErrorTexts(name, kMsgContentFailed).library;
    const auto getMsgContent = Export<PFN_GetMsgContent>(library, "GetMsgContent");
    const auto freeString = Export<PFN_FreeString>(library, "FreeString");
    if (!getMsgContent || !freeString)
        RaiseErrorText(u"Client side doesn't support get error msgContent function call", __LINE__);
    text = ReadMsgContent(getMsgContent, freeString, msgKey);
}
