// A file repository server's listing answer (the CDR form of its FilePropSeq,
// as the stubs read it off the wire), read into listing entries. An entry
// name the tree copy accepts as safe must stay one component of a local path:
// not empty, ".", ".." or holding a separator once converted to the native
// (UTF-8) form.
#include <cstdint>
#include <string>

#include "filerepo/fr_exception.h"
#include "filerepo/listing_answer.h"
#include "filerepo/local_files.h"
#include "fuzz_input.h"
#include "kestrel/sfilesys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PLX::PLXfs::FilePropSeq answer;
    if (!FuzzInput::FromCdr(data, size, answer)) return 0;
    Kestrel400::SIArray<FileProp> entries;
    try {
        entries = ListingFromAnswer(answer, Kestrel400::SWCharString(u"/*.*"));
    } catch (const FRException&) {
        return 0;
    }
    if (entries.size() != answer.length()) __builtin_trap();
    const std::string base = "/fuzz/local/";
    for (const FileProp& entry : entries) {
        if (!LocalFiles::IsSafeEntryName(entry.name)) continue;
        const std::string native = Kestrel400::SFileSys::NativePath(Kestrel400::SWCharString(u"/fuzz/local/") + entry.name);
        if (native.compare(0, base.size(), base) != 0) __builtin_trap();
        const std::string part = native.substr(base.size());
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos ||
            part.find('\0') != std::string::npos)
            __builtin_trap();  // a "safe" name that leaves its folder
    }
    return 0;
}
