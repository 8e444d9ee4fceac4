// Process and thread identity, the thread's last error and the system version.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "comrt/kernel.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

COMRT_EXTERN_C DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

COMRT_EXTERN_C DWORD GetCurrentThreadId() {
    thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

COMRT_EXTERN_C DWORD GetLastError() { return t_lastError; }

COMRT_EXTERN_C void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

COMRT_EXTERN_C BOOL DisableThreadLibraryCalls(HMODULE) {
    // Modules are never told of thread starts and ends here, so there is nothing to turn off.
    return TRUE;
}

COMRT_EXTERN_C BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    return TRUE;
}
