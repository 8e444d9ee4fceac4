// Loading and unloading the module again and again, with file tracing on,
// leaves neither descriptors nor memory behind: the logger stops at unload.
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>

#include "module_fixture.h"

namespace {

size_t OpenDescriptors() {
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

bool ModuleLoaded() {
    void* handle = dlopen(VM_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Whether the process has path open.
bool IsOpen(const std::string& path) {
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(path);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == wanted) return true;
    }
    return false;
}

// One create and release of the extended error helper, then the runtime
// frees the module. Calls into the module are left out: a thread that has
// run the library's code keeps it loaded (its thread-local data does).
void Cycle(const std::string& trace) {
    IUnknown* helper = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ExtendedErrorHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&helper)),
              S_OK);
    ASSERT_TRUE(IsOpen(trace)) << "the loaded module traces to " << trace;
    helper->Release();
    CoFreeUnusedLibraries();
    ASSERT_FALSE(ModuleLoaded());
}

}  // namespace

TEST(ModuleUnload, ManyCyclesWithFileTracingLeaveDescriptorsAndMemoryFlat) {
    VmTest::TemporaryRegistry registry{"vm-unload-test"};
    const std::string trace = registry.File("trace.log");
    setenv("VM_TRACE", "*=3", 1);
    setenv("VM_TRACE_FILE", trace.c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        HMODULE module = LoadLibraryA(VM_MODULE_PATH);
        ASSERT_NE(module, nullptr);
        const auto registerServer =
            reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, "DllRegisterServer"));
        ASSERT_EQ(registerServer(), S_OK);
        FreeLibrary(module);
    }
    for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(Cycle(trace));  // caches of the runtime settle
    const size_t descriptors = OpenDescriptors();
    const size_t heap = HeapInUse();
    constexpr int kCycles = 200;
    for (int i = 0; i < kCycles; ++i) ASSERT_NO_FATAL_FAILURE(Cycle(trace));
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // A leak of even a small object per cycle shows as kCycles times its size.
    EXPECT_LT(HeapInUse(), heap + kCycles * 32) << "heap grew from " << heap << " to " << HeapInUse();

    CoUninitialize();
    unsetenv("VM_TRACE");
    unsetenv("VM_TRACE_FILE");
}
