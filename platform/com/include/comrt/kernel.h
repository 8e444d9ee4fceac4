// The kernel calls the system makes.
#pragma once

#include "comrt/types.h"

COMRT_EXTERN_C LONG InterlockedIncrement(LONG volatile* addend);
COMRT_EXTERN_C LONG InterlockedDecrement(LONG volatile* addend);
COMRT_EXTERN_C LONG InterlockedExchange(LONG volatile* target, LONG value);
COMRT_EXTERN_C LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand);
COMRT_EXTERN_C LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value);
COMRT_EXTERN_C void* InterlockedExchangePointer(void* volatile* target, void* value);
COMRT_EXTERN_C void* InterlockedCompareExchangePointer(void* volatile* destination, void* exchange,
                                                       void* comparand);

// A re-entrant lock. Opaque storage large enough for the platform's mutex.
struct CRITICAL_SECTION {
    alignas(16) unsigned char opaque[64];
    LONG initialized;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
COMRT_EXTERN_C void InitializeCriticalSection(LPCRITICAL_SECTION cs);
COMRT_EXTERN_C BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
COMRT_EXTERN_C void EnterCriticalSection(LPCRITICAL_SECTION cs);
COMRT_EXTERN_C BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
COMRT_EXTERN_C void LeaveCriticalSection(LPCRITICAL_SECTION cs);
COMRT_EXTERN_C void DeleteCriticalSection(LPCRITICAL_SECTION cs);

COMRT_EXTERN_C DWORD GetTickCount();  // milliseconds, 32 bits, wraps
COMRT_EXTERN_C void Sleep(DWORD dwMilliseconds);
COMRT_EXTERN_C DWORD GetCurrentProcessId();
COMRT_EXTERN_C DWORD GetCurrentThreadId();
COMRT_EXTERN_C DWORD GetLastError();
COMRT_EXTERN_C void SetLastError(DWORD dwErrCode);

// Modules: "x.dll" is looked for as given, then as "libx.so" in the same folder;
// '\' and '/' both separate folders.
COMRT_EXTERN_C HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
COMRT_EXTERN_C HMODULE LoadLibraryA(LPCSTR lpLibFileName);
COMRT_EXTERN_C BOOL FreeLibrary(HMODULE hLibModule);
typedef void (*FARPROC)();
COMRT_EXTERN_C FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The module containing the address hModule was obtained from (or, for a null
// module, the main program); the path in native form.
COMRT_EXTERN_C DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
COMRT_EXTERN_C DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// The module handle of the module containing an address.
COMRT_EXTERN_C HMODULE ComRtModuleFromAddress(const void* address);
COMRT_EXTERN_C BOOL DisableThreadLibraryCalls(HMODULE hLibModule);

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;
#define VER_PLATFORM_WIN32_NT 2
COMRT_EXTERN_C BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);  // answers Windows NT 6.1
