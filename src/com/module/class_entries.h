// What the object map holds for each creatable class: the function that runs
// the class's registration script and the creator of its instances. Each class
// has its own source file.
#pragma once

#include "comrt/comrt.h"

// SessionMgr: registration script 104; aggregation refused.
HRESULT WINAPI SessionMgrUpdateRegistry(BOOL bRegister);
HRESULT WINAPI SessionMgrCreateInstance(void* pUnkOuter, REFIID riid, LPVOID* ppv);

// ScriptingHelper: registration script 114; aggregation allowed.
HRESULT WINAPI ScriptingHelperUpdateRegistry(BOOL bRegister);
HRESULT WINAPI ScriptingHelperCreateInstance(void* pUnkOuter, REFIID riid, LPVOID* ppv);

// ExtendedErrorHelper: registration script 115; aggregation allowed.
HRESULT WINAPI ExtendedErrorHelperUpdateRegistry(BOOL bRegister);
HRESULT WINAPI ExtendedErrorHelperCreateInstance(void* pUnkOuter, REFIID riid, LPVOID* ppv);
