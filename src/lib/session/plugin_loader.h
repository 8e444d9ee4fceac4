// PluginLoader: finds the client authentication plug-in of a method through
// the plug-in manager of the CMS, loads it once per process from the
// installation's plug-in folder, checks its exports and package version,
// initialises it, hands it the method's parameters and reads its error and
// message texts. One loader belongs to the proxy factory.
//
// The library's file name comes from the plug-in's description. Only a bare
// file name is accepted (no folder separators, no "..", nothing absolute),
// the name of the locally registered entry of the method wins over the one a
// CMS sends, and the file must lie in the plug-in folder (links followed);
// no other place is searched.
#pragma once

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <memory>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "names.h"
#include "session/local_plugin_manager.h"
#include "session/plugin_interface.h"
#include "session/plugin_library.h"

namespace Plxlibhelper400 {
class CWireObject;
}

// One loaded plug-in: its library and the entry points the logon drives.
struct DllInfoStruct {
    CSharedLibrary library;
    PFN_StartLogin StartLogin = nullptr;
    PFN_ContinueLogin ContinueLogin = nullptr;
    PFN_FreeBuffer FreeBuffer = nullptr;
    PFN_TermPackage TermPackage = nullptr;
    PFN_SetClientParasSeq fptr_SetClientParasSeq = nullptr;
    PFN_GetParasSeq GetParasSeq = nullptr;
    PFN_FreeParasSeq FreeParasSeq = nullptr;
};

class PluginLoader {
  public:
    PluginLoader(CORBA::ORB_ptr orb, CORBA::BOA_ptr boa);
    // TermPackage and unload for every loaded plug-in.
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // The plug-in of the method name, loaded on first use; on return name is
    // the plug-in's key (its file name). Raises GenericClientException.
    DllInfoStruct* GetAuthPlugin(const Kestrel400::SWCharString& cmsName, ImplServ_TRVNFactory_ptr factory,
                                 Kestrel400::SWCharString& name);
    // Whether the loaded plug-in takes parameters (false after an assertion
    // when it is not loaded).
    bool HasClientParas(const Kestrel400::SWCharString& name);
    bool SetClientParasFromWireObject(const Kestrel400::SWCharString& name,
                                      const Plxlibhelper400::CWireObject* method, int apsVersion);
    bool SetClientParasFromProperties(const Kestrel400::SWCharString& name, const PLX_SeqProperty* properties,
                                      int apsVersion);
    // Resolves a plug-in's error code into its message pattern, parameter
    // texts and default text.
    void GetPluginError(const Kestrel400::SWCharString& name, int32_t errorCode, Kestrel400::SWCharString& pattern,
                        Kestrel400::SIArray<Kestrel400::SWCharString>& params, Kestrel400::SWCharString& defaultText);
    void GetMsgContent(const Kestrel400::SWCharString& name, uint32_t msgKey, Kestrel400::SWCharString& text);

  private:
    struct ParasList;

    void FindPluginDescription(const Kestrel400::SWCharString& cmsName, ImplServ_TRVNFactory_ptr factory,
                               const Kestrel400::SWCharString& name, CPluginInfo& info,
                               Kestrel400::SWCharString& dllName);
    Kestrel400::CSmartRefCountPtr<CLocalPluginManager> GetPluginManager(const Kestrel400::SWCharString& cmsName,
                                                                        ImplServ_TRVNFactory_ptr factory);
    void DropPluginManager(const Kestrel400::SWCharString& cmsName);
    std::unique_ptr<DllInfoStruct> LoadPlugin(const CPluginInfo& info, const Kestrel400::SWCharString& dllName);
    // The loaded plug-in of that name (null when there is none), under the
    // plug-in lock; loaded plug-ins stay until the loader goes.
    DllInfoStruct* FindLoaded(const Kestrel400::SWCharString& name);
    // The same for the error and message texts: an unknown name raises
    // 0x80042A01 (42012) with failure as its text.
    const DllInfoStruct& LoadedForErrorTexts(const Kestrel400::SWCharString& name, const char16_t* failure);
    bool SetClientParas(const Kestrel400::SWCharString& name, ParasList& list, int apsVersion);

    Kestrel400::SIMap<Kestrel400::SWCharStringCI, DllInfoStruct*> m_clientAuthenMap;
    Kestrel400::SIMap<Kestrel400::SWCharStringCI, Kestrel400::CSmartRefCountPtr<CLocalPluginManager>> m_pluginManagers;
    CORBA::ORB_ptr m_iORB;
    CORBA::BOA_ptr m_iBOA;
    Kestrel400::CS_Wrapper m_pluginLock;
    Kestrel400::CS_Wrapper m_managerLock;
    bool m_useManager;
};

// A plug-in's file name as it may be joined to the plug-in folder: not empty,
// no "/" or "\", no ":", no "..", no control characters.
bool IsBarePluginFileName(const Kestrel400::SWCharString& name);
