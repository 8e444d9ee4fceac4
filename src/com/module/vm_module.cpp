// The module object, its object map, and the work done when the library is
// loaded and unloaded.
#include "vm_module.h"

#include "VantixMeridorLib.h"
#include "atl/class_factory.h"
#include "class_entries.h"
#include "kestrel/slogger.h"
#include "kestrel/sresmanager.h"
#include "registry_scripts.h"

ATL::CComModule _Module;

namespace {

typedef ATL::CComCreator<ATL::CComObjectCached<ATL::CComClassFactory>> ClassObjectCreator;

// The three classes a caller can create, in registration order. The class
// objects are made on first request and cached here.
ATL::_ATL_OBJMAP_ENTRY ObjectMap[] = {
    {&CLSID_SessionMgr, SessionMgrUpdateRegistry, ClassObjectCreator::CreateInstance,
     SessionMgrCreateInstance, nullptr, 0, nullptr, nullptr, nullptr},
    {&CLSID_ScriptingHelper, ScriptingHelperUpdateRegistry, ClassObjectCreator::CreateInstance,
     ScriptingHelperCreateInstance, nullptr, 0, nullptr, nullptr, nullptr},
    {&CLSID_ExtendedErrorHelper, ExtendedErrorHelperUpdateRegistry, ClassObjectCreator::CreateInstance,
     ExtendedErrorHelperCreateInstance, nullptr, 0, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

// Process attach and detach. Constructed after _Module (same source, later
// definition) and so destroyed before it. The results of the utility library's
// start and stop calls are not looked at: nothing could be done about them here.
class ModuleLifetime {
  public:
    ModuleLifetime() {
        const HINSTANCE instance = ComRtModuleFromAddress(&_Module);
        _Module.SetRegistryResources(g_VmRegistryScripts);
        _Module.Init(ObjectMap, instance, &LIBID_VantixMeridorLib);
        DisableThreadLibraryCalls(instance);
        Kestrel400::SLogger::Initialize();
        Kestrel400::SResManager::Initialize();
    }
    ~ModuleLifetime() {
        _Module.Term();
        Kestrel400::SResManager::Terminate();
        Kestrel400::SLogger::Terminate();
    }
    ModuleLifetime(const ModuleLifetime&) = delete;
    ModuleLifetime& operator=(const ModuleLifetime&) = delete;
};

ModuleLifetime g_moduleLifetime;

}  // namespace
