// The test service module's classes, shared by the module and its tests: a
// service class (under several service names), a plug-in manager, a service
// without ISInternalService, and a ProgID whose module is missing. Every
// object answers ITestServiceProbe, which tells what the session gave it.
#pragma once

#include "comrt/interfaces.h"

// {7A41C0D2-3E95-4B6A-8F21-6C0D9B3E5A01}
constexpr IID IID_ITestServiceProbe =
    DEFINE_GUID_VALUE(0x7A41C0D2, 0x3E95, 0x4B6A, 0x8F, 0x21, 0x6C, 0x0D, 0x9B, 0x3E, 0x5A, 0x01);

// Versioned ProgIDs the module registers.
#define TEST_SERVICE_ECHO_PROGID u"VantixMeridor12.TestSvc.Echo.1"
#define TEST_SERVICE_ECHO_VI_PROGID u"VantixMeridor.TestSvc.Echo"
#define TEST_SERVICE_DIRECT_PROGID u"VantixMeridor12.Direct.1"
#define TEST_SERVICE_BARE_PROGID u"VantixMeridor12.TestSvc.Bare.1"
#define TEST_SERVICE_MISSING_PROGID u"VantixMeridor12.TestSvc.Missing.1"
#define TEST_PLUGIN_MANAGER_PROGID u"VantixMeridor12.PluginManager.1"

class ITestServiceProbe : public IUnknown {
  public:
    // What the object was given: the server reference (null when none), the
    // session URI, the session pointer (as given, not counted for the caller)
    // and the calls in order ("S" SetCOMSession, "I" SetImplPointers).
    virtual HRESULT STDMETHODCALLTYPE GetBinding(BSTR* reference, BSTR* uri, IUnknown** session, BSTR* calls) = 0;
};

// Exported beside the server entry points: the objects alive, and the
// failure that SetCOMSession ('S') or SetImplPointers ('I') answers from now
// on (S_OK: none).
typedef LONG (*TestServiceLiveObjectsFunction)();
typedef void (*TestServiceSetFailureFunction)(char method, HRESULT hr);
