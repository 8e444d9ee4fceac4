// Exporting a key and everything below it as a ".reg" file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kernel_text.h"
#include "registry_api.h"
#include "registry_text.h"

namespace comrt::registry {

namespace {

// One tree out of the places a root reads from (classes: the user's entries
// over the machine's).
std::unique_ptr<RegKey> MergedTree(const std::vector<const RegKey*>& keys, std::u16string name) {
    auto tree = std::make_unique<RegKey>(std::move(name));
    const MergedKey merged = MergeKeys(keys);
    for (const RegValue* value : merged.values) tree->SetValue(value->name, value->type, value->data);
    for (const RegKey* sub : merged.subKeys) {
        std::vector<const RegKey*> parts;
        for (const RegKey* key : keys)
            if (const RegKey* part = key->FindSubKey(sub->Name())) parts.push_back(part);
        tree->AdoptSubKey(MergedTree(parts, sub->Name()));
    }
    return tree;
}

LSTATUS WriteReplacing(const std::string& path, const std::string& text, std::string& failure) {
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure = temporary + ": " + std::strerror(errno);
        return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    const int cause = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temporary.c_str(), path.c_str()) == 0) return ERROR_SUCCESS;
    failure = path + ": " + std::strerror(ok ? errno : cause);
    unlink(temporary.c_str());
    return ERROR_CANTWRITE;
}

}  // namespace

}  // namespace comrt::registry

using namespace comrt::registry;

COMRT_EXTERN_C LSTATUS ComRtRegExportKey(LPCWSTR fullKeyName, const char* path, char** error) {
    if (error) *error = nullptr;
    if (!fullKeyName) return ERROR_INVALID_PARAMETER;
    const std::string keyName = comrt::kernel::Utf16ToUtf8(fullKeyName);
    std::vector<std::u16string> names;
    RootKind root = RootKind::Machine;
    if (!SplitKeyPath(fullKeyName, names) || names.empty() || !RootFromName(names.front(), root)) {
        SetErrorText(error, "not a key of the registry: " + keyName);
        return ERROR_INVALID_PARAMETER;
    }
    names.erase(names.begin());

    std::string text;
    {
        Registry& registry = Registry::Instance();
        std::lock_guard lock(registry.Mutex());
        if (const LSTATUS status = registry.Refresh(root); status != ERROR_SUCCESS) {
            SetErrorText(error, registry.ErrorText(root));
            return status;
        }
        const auto keys = registry.FindKeys(root, names);
        if (keys.empty()) {
            SetErrorText(error, "no such key: " + keyName);
            return ERROR_FILE_NOT_FOUND;
        }
        std::u16string fullName = RootName(root);
        for (const auto& name : names) fullName += u"\\" + name;
        text = kRegTextHeader;
        text += "\n\n";
        FormatRegTree(text, fullName, *MergedTree(keys, names.empty() ? fullName : names.back()));
    }

    if (!path) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            SetErrorText(error, std::string("standard output: ") + std::strerror(errno));
            return ERROR_CANTWRITE;
        }
        return ERROR_SUCCESS;
    }
    std::string failure;
    const LSTATUS status = WriteReplacing(path, text, failure);
    if (status != ERROR_SUCCESS) SetErrorText(error, failure);
    return status;
}
