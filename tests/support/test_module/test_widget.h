// The test module's class and interface, shared by the module and its tests.
#pragma once

#include "comrt/interfaces.h"

// {5C3E1A52-8B7D-4F1E-9A60-2D4B7C9E0F11}
constexpr CLSID CLSID_ComRtTestWidget =
    DEFINE_GUID_VALUE(0x5C3E1A52, 0x8B7D, 0x4F1E, 0x9A, 0x60, 0x2D, 0x4B, 0x7C, 0x9E, 0x0F, 0x11);
// {5C3E1A53-8B7D-4F1E-9A60-2D4B7C9E0F11}
constexpr IID IID_ITestWidget =
    DEFINE_GUID_VALUE(0x5C3E1A53, 0x8B7D, 0x4F1E, 0x9A, 0x60, 0x2D, 0x4B, 0x7C, 0x9E, 0x0F, 0x11);

#define COMRT_TEST_WIDGET_CLSID_TEXT u"{5C3E1A52-8B7D-4F1E-9A60-2D4B7C9E0F11}"
#define COMRT_TEST_WIDGET_PROGID u"ComRtTest.Widget.1"
#define COMRT_TEST_WIDGET_VI_PROGID u"ComRtTest.Widget"

class ITestWidget : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetValue(LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue(LONG value) = 0;
};

// Exported by the test module beside the server entry points: its lock count
// (objects alive plus outstanding LockServer(TRUE) calls).
typedef LONG (*ComRtTestModuleLocksFunction)();
// Also exported: when set, the class object's CreateInstance first calls
// CoFreeUnusedLibraries, as another thread might at that moment.
typedef void (*ComRtTestModuleFreeLibrariesOnCreateFunction)(LONG on);
