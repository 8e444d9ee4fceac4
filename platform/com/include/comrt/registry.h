// The registry, kept in files: one hive for the machine (HKEY_LOCAL_MACHINE) and
// one for the current user (HKEY_CURRENT_USER), both in the folder named by
// VM_REGISTRY_DIR when it is set; otherwise the machine's in a machine-wide
// folder (chosen when the runtime is built, by default under the install
// prefix's etc) and the user's in $XDG_CONFIG_HOME/vantixmeridor, else
// ~/.config/vantixmeridor. HKEY_CLASSES_ROOT is the machine's Software\Classes
// overlaid by the user's.
#pragma once

#include "comrt/types.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x0
#define REG_CREATED_NEW_KEY 0x1
#define REG_OPENED_EXISTING_KEY 0x2

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003F

COMRT_EXTERN_C LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                                       DWORD dwOptions, REGSAM samDesired, void* lpSecurityAttributes,
                                       PHKEY phkResult, DWORD* lpdwDisposition);
COMRT_EXTERN_C LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
COMRT_EXTERN_C LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                     PHKEY phkResult);
COMRT_EXTERN_C LSTATUS RegCloseKey(HKEY hKey);
COMRT_EXTERN_C LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType,
                                        BYTE* lpData, DWORD* lpcbData);
COMRT_EXTERN_C LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                      const BYTE* lpData, DWORD cbData);
COMRT_EXTERN_C LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
COMRT_EXTERN_C LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);  // only a key without subkeys
COMRT_EXTERN_C LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
COMRT_EXTERN_C LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD* lpcchName,
                                     DWORD* lpReserved, LPWSTR lpClass, DWORD* lpcchClass, void* lpftLastWriteTime);
COMRT_EXTERN_C LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, DWORD* lpcchValueName,
                                     DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData);
COMRT_EXTERN_C LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, DWORD* lpcchClass, DWORD* lpReserved,
                                        DWORD* lpcSubKeys, DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen,
                                        DWORD* lpcValues, DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen,
                                        DWORD* lpcbSecurityDescriptor, void* lpftLastWriteTime);
// Maps a predefined key (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE) to an open key for the rest of the process, or back to
// itself when hNewHKey is null.
COMRT_EXTERN_C LSTATUS RegOverridePredefKey(HKEY hKey, HKEY hNewHKey);
COMRT_EXTERN_C DWORD SHGetValueW(HKEY hkey, LPCWSTR pszSubKey, LPCWSTR pszValue, DWORD* pdwType, void* pvData,
                                 DWORD* pcbData);

// Beyond the Windows calls: the text form of a hive (a ".reg" export,
// "Windows Registry Editor Version 5.00"). Import merges a file into the
// registry (a key written "[-KEY]" is deleted, a value "name"=- removed); on a
// malformed file nothing is changed (ERROR_BAD_FORMAT) and *error names the
// file and line. Export writes a key and everything below it (to standard
// output when path is null). The error text is to be freed with CoTaskMemFree.
COMRT_EXTERN_C LSTATUS ComRtRegImportFile(const char* path, char** error);
COMRT_EXTERN_C LSTATUS ComRtRegExportKey(LPCWSTR fullKeyName, const char* path, char** error);
// The file of a hive (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER; *path freed with
// CoTaskMemFree) and whether this process may change it (*writable).
COMRT_EXTERN_C LSTATUS ComRtRegHiveFile(HKEY hive, char** path, BOOL* writable);
// Drops what the process has cached of the hives and reads the folder anew
// (after VM_REGISTRY_DIR changed, in tests).
COMRT_EXTERN_C void ComRtRegReload();
