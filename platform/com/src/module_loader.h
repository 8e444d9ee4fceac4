// Loading modules by Windows-style names: "x.dll" is looked for as given, then
// as "libx.so" in the same folder; '\' and '/' both separate folders.
#pragma once

#include <string>

#include "comrt/types.h"

namespace comrt::kernel {

// A dlopen handle, or null with the thread's last error set
// (ERROR_MOD_NOT_FOUND, ERROR_INVALID_PARAMETER).
HMODULE LoadModule(const std::string& name);

// A symbol that the module itself defines (not one of the modules it depends
// on, which dlsym would also search); a null module stands for the main program.
// Null when the module has no such export.
void* FindExport(HMODULE module, const char* name);

// The path of the file a module handle was loaded from, in native form
// (the main program for a null handle); empty when the handle is unknown.
std::string ModuleFilePath(HMODULE module);

}  // namespace comrt::kernel
