// The interface map of a class and the declarations a class makes about how it
// is created.
//
//   class CFoo : public CComObjectRootEx<CComMultiThreadModel>, public IFoo, public IBar {
//   public:
//       BEGIN_COM_MAP(CFoo)
//           COM_INTERFACE_ENTRY(IFoo)
//           COM_INTERFACE_ENTRY2(IDispatch, IFoo)
//           COM_INTERFACE_ENTRY_IID(IID_IBar, IBar)
//           COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
//       END_COM_MAP()
//   };
//
// The first entry must be a plain one: it is the object's identity (IUnknown).
// Interfaces named without an IID need comrt::uuidof (COMRT_INTERFACE_IID).
#pragma once

#include "atl/object_root.h"

#define BEGIN_COM_MAP(x)                                                                      \
  public:                                                                                     \
    typedef x _ComMapClass;                                                                   \
    IUnknown* _GetRawUnknown() { return static_cast<IUnknown*>(_GetEntries()->pCast(this)); } \
    IUnknown* GetUnknown() { return _GetRawUnknown(); }                                       \
    HRESULT _InternalQueryInterface(REFIID iid, void** ppvObject) {                           \
        return this->InternalQueryInterface(this, _GetEntries(), iid, ppvObject);             \
    }                                                                                         \
    static const ATL::_ATL_INTMAP_ENTRY* WINAPI _GetEntries() {                               \
        static const ATL::_ATL_INTMAP_ENTRY _entries[] = {
#define COM_INTERFACE_ENTRY_IID(iid, x)                                                               \
    {&(iid), [](void* pThis) -> void* { return static_cast<x*>(static_cast<_ComMapClass*>(pThis)); }, \
     nullptr, 0},

#define COM_INTERFACE_ENTRY(x) COM_INTERFACE_ENTRY_IID(comrt::uuidof<x>(), x)

// The interface x reached through the base x2, where x is inherited more than once.
#define COM_INTERFACE_ENTRY2_IID(iid, x, x2)                                          \
    {&(iid),                                                                          \
     [](void* pThis) -> void* {                                                       \
         return static_cast<x*>(static_cast<x2*>(static_cast<_ComMapClass*>(pThis))); \
     },                                                                               \
     nullptr, 0},

#define COM_INTERFACE_ENTRY2(x, x2) COM_INTERFACE_ENTRY2_IID(comrt::uuidof<x>(), x, x2)

// The interface iid answered by the aggregated object whose inner unknown is the
// member punk (E_NOINTERFACE while it is null).
#define COM_INTERFACE_ENTRY_AGGREGATE(iid, punk)                                                       \
    {&(iid), nullptr,                                                                                  \
     [](void* pThis, REFIID riid, LPVOID* ppv, DWORD_PTR) -> HRESULT {                                 \
         return ATL::CComObjectRootBase::Delegate(static_cast<_ComMapClass*>(pThis)->punk, riid, ppv); \
     },                                                                                                \
     0},

// Every interface of the base class's map, after the entries before it.
#define COM_INTERFACE_ENTRY_CHAIN(classname)                                                             \
    {nullptr, nullptr,                                                                                   \
     [](void* pThis, REFIID riid, LPVOID* ppv, DWORD_PTR) -> HRESULT {                                   \
         classname* p = static_cast<classname*>(static_cast<_ComMapClass*>(pThis));                      \
         return ATL::CComObjectRootBase::InternalQueryInterface(p, classname::_GetEntries(), riid, ppv); \
     },                                                                                                  \
     0},

// The class's own IUnknown members are declared once here, so that the class is
// abstract and CComObject (or its kin) gives the one implementation.
#define END_COM_MAP()                               \
    { nullptr, nullptr, nullptr, 0 }                \
    }                                               \
    ;                                               \
    return _entries;                                \
    }                                               \
    ULONG STDMETHODCALLTYPE AddRef() override = 0;  \
    ULONG STDMETHODCALLTYPE Release() override = 0; \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override = 0;

// Around a member that overrides a virtual of a base in some classes and is
// the first declaration in others (GetControllingUnknown overrides where an
// object base that needs the controlling unknown declares it), so that it
// cannot be marked `override`: clang's check that a class marks its
// overriding members consistently is set aside for that one member.
#if defined(__clang__)
#define ATL_OVERRIDE_MAY_VARY_BEGIN \
    _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Winconsistent-missing-override\"")
#define ATL_OVERRIDE_MAY_VARY_END _Pragma("clang diagnostic pop")
#else
#define ATL_OVERRIDE_MAY_VARY_BEGIN
#define ATL_OVERRIDE_MAY_VARY_END
#endif

// GetControllingUnknown: the object's own IUnknown, or the outer unknown when
// the object is aggregated (CComContainedObject overrides it).
#define DECLARE_GET_CONTROLLING_UNKNOWN()                              \
  public:                                                              \
    ATL_OVERRIDE_MAY_VARY_BEGIN                                        \
    virtual IUnknown* GetControllingUnknown() { return GetUnknown(); } \
    ATL_OVERRIDE_MAY_VARY_END

// Every object here runs FinalConstruct with its count raised by one, so the
// declaration only states the intent.
#define DECLARE_PROTECT_FINAL_CONSTRUCT() \
  public:                                 \
    typedef void _AtlProtectsFinalConstruct;

// Creation with and without an outer unknown.
#define DECLARE_AGGREGATABLE(x)                                                                              \
  public:                                                                                                    \
    typedef ATL::CComCreator2<ATL::CComCreator<ATL::CComObject<x>>, ATL::CComCreator<ATL::CComAggObject<x>>> \
        _CreatorClass;

// Creation with an outer unknown answers CLASS_E_NOAGGREGATION.
#define DECLARE_NOT_AGGREGATABLE(x)                                        \
  public:                                                                  \
    typedef ATL::CComCreator2<ATL::CComCreator<ATL::CComObject<x>>,        \
                              ATL::CComFailCreator<CLASS_E_NOAGGREGATION>> \
        _CreatorClass;

// Creation only as a part of an aggregate.
#define DECLARE_ONLY_AGGREGATABLE(x)                                                                 \
  public:                                                                                            \
    typedef ATL::CComCreator2<ATL::CComFailCreator<E_FAIL>, ATL::CComCreator<ATL::CComAggObject<x>>> \
        _CreatorClass;

// The class object: a CComClassFactory that lives in the module's cache.
#define DECLARE_CLASSFACTORY() \
  public:                      \
    typedef ATL::CComCreator<ATL::CComObjectCached<ATL::CComClassFactory>> _ClassFactoryCreatorClass;

// The class's registration runs the module's registration script resource x.
#define DECLARE_REGISTRY_RESOURCEID(x)                                 \
  public:                                                              \
    static HRESULT WINAPI UpdateRegistry(BOOL bRegister) {             \
        return ATL::AtlModuleUpdateRegistryFromResource(x, bRegister); \
    }

// The class registers nothing.
#define DECLARE_NO_REGISTRY() \
  public:                     \
    static HRESULT WINAPI UpdateRegistry(BOOL) { return S_OK; }

namespace ATL {
// Runs the registration script resource nResID of the current module (_pAtlModule).
HRESULT AtlModuleUpdateRegistryFromResource(UINT nResID, BOOL bRegister);
}  // namespace ATL
