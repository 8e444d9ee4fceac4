// The type libraries linked into the process, as their modules announce them.
#include <algorithm>
#include <mutex>
#include <vector>

#include "comrt/kernel.h"
#include "comrt/typelib_data.h"

namespace {

// Holds borrowed pointers into the modules' data, so a module has to revoke its entry before it is
// unloaded.
struct Linked {
    std::mutex lock;
    std::vector<const ComRtTlbLibrary*> libraries;
};

Linked& State() {
    static auto* state = new Linked();  // outlives every module's static destructors
    return *state;
}

}  // namespace

COMRT_EXTERN_C void ComRtAnnounceTypeLibData(const ComRtTlbLibrary* data) {
    // magic and libid are checked here because FindLinked dereferences libid without a test.
    if (!data || data->magic != COMRT_TLB_MAGIC || !data->libid) return;
    Linked& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.libraries.push_back(data);
}

COMRT_EXTERN_C void ComRtRevokeTypeLibData(const ComRtTlbLibrary* data) {
    Linked& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Removes one entry, so data announced twice needs two revocations. Unknown data is ignored.
    auto it = std::find(s.libraries.begin(), s.libraries.end(), data);
    if (it != s.libraries.end()) s.libraries.erase(it);
}

namespace {

const ComRtTlbLibrary* FindLinked(REFGUID libid, WORD major, WORD minor, HMODULE module) {
    Linked& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const ComRtTlbLibrary* best = nullptr;
    for (const ComRtTlbLibrary* d : s.libraries) {
        // Asked for 1.2 with 1.1, 1.3 and 1.5 linked, the search drops 1.1 and returns 1.5.
        // Between equal versions the one announced first wins.
        if (!IsEqualGUID(*d->libid, libid) || d->majorVersion != major || d->minorVersion < minor) continue;
        if (module && ComRtModuleFromAddress(d) != module) continue;
        if (!best || d->minorVersion > best->minorVersion) best = d;
    }
    return best;
}

}  // namespace

COMRT_EXTERN_C const ComRtTlbLibrary* ComRtFindTypeLibData(REFGUID libid, WORD major, WORD minor) {
    return FindLinked(libid, major, minor, nullptr);
}

COMRT_EXTERN_C const ComRtTlbLibrary* ComRtFindTypeLibDataInModule(REFGUID libid, WORD major, WORD minor,
                                                                   const void* addressInModule) {
    HMODULE module = ComRtModuleFromAddress(addressInModule);
    // An unknown address must stop here: a null module tells FindLinked to search every module.
    return module ? FindLinked(libid, major, minor, module) : nullptr;
}
