// The registry key classes over the runtime's registry calls.
#include "kestrel/registry.h"

#include <cstring>

#include "kestrel/swcharstring_conv.h"

namespace Kestrel400 {
namespace {

// Keys and values are opened and closed around each operation.
class KeyHandle {
  public:
    // Takes ownership of the key. Null is allowed and stands for a failed open, so the result of
    // Open can be passed in directly.
    explicit KeyHandle(HKEY key) : m_key(key) {}
    ~KeyHandle() {
        if (m_key) RegCloseKey(m_key);
    }
    // A copy would close the same key twice.
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    HKEY get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }

  private:
    HKEY m_key;
};

// The stored size is in bytes and may count one terminating NUL, several or none, so all trailing
// ones are removed. An odd last byte is dropped: 7 bytes give 3 units.
SWCharString TextOf(const std::vector<BYTE>& data) {
    const size_t units = data.size() / sizeof(char16_t);
    std::u16string text(units, u'\0');
    if (units) std::memcpy(text.data(), data.data(), units * sizeof(char16_t));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return SWCharString(std::move(text));
}

// Collects the names an enumeration call hands out one index at a time,
// growing the buffer while a name does not fit (up to 64K characters).
template <typename EnumCall>
bool EnumNames(SIArray<SWCharString>& names, EnumCall enumAt) {
    std::vector<char16_t> buffer(256);
    // The index moves on only after a name was stored, so a name that did not fit is asked for
    // again with the larger buffer. The sizes run 256, 1024, 4096, 16384, 65536; a name too long
    // for the last one ends in false, with the names found so far left in the array.
    for (DWORD index = 0;;) {
        // Set anew in each round, because the call overwrites it with the length of the name it
        // returned.
        DWORD length = static_cast<DWORD>(buffer.size());
        const LSTATUS rc = enumAt(index, buffer.data(), &length);
        if (rc == ERROR_NO_MORE_ITEMS) return true;
        if (rc == ERROR_MORE_DATA && buffer.size() < 65536) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (rc != ERROR_SUCCESS) return false;
        names.Add(SWCharString(buffer.data(), length));
        ++index;
    }
}

const char16_t* RootName(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE) return u"HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER) return u"HKEY_CURRENT_USER";
    if (root == HKEY_CLASSES_ROOT) return u"HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS) return u"HKEY_USERS";
    return u"";
}

}  // namespace

Registry::Registry(const SWCharString& keyPath, HKEY root, int flag)
    : m_root(root), m_path(keyPath), m_flag(flag) {}

Registry::~Registry() = default;

void Registry::appendKey(const SWCharString& subKey) {
    if (subKey.isEmpty()) return;
    // A separator is added only where neither side brings one and the path is not empty: "A" and
    // "B" give "A\B", while an empty path and "B" give "B".
    if (!m_path.isEmpty() && !m_path.endsWith(u"\\") && !subKey.startsWith(u"\\")) m_path += u'\\';
    m_path += subKey;
}

SWCharString Registry::GetFullName() const {
    SWCharString name(RootName(m_root));
    if (!m_path.isEmpty()) {
        name += u'\\';
        name += m_path;
    }
    return name;
}

// Returns an open key that the caller must close, which the callers here do through KeyHandle, or
// null for a remote registry or any failure. With create set, an existing key is simply opened,
// missing parents are made as well, and write has no effect because full access is requested
// anyway.
HKEY Registry::Open(bool create, bool write) const {
    if (IsRemote()) return nullptr;
    HKEY key = nullptr;
    LSTATUS rc;
    if (create)
        rc = RegCreateKeyExW(m_root, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr);
    else
        rc = RegOpenKeyExW(m_root, m_path.c_str(), 0, write ? KEY_ALL_ACCESS : KEY_READ, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

// False also covers a key that exists but cannot be opened for reading. The temporary handle
// closes the key at the end of the statement, after the comparison.
bool Registry::KeyExists() const { return KeyHandle(Open(false)).get() != nullptr; }

bool Registry::CreateKey() const { return KeyHandle(Open(true)).get() != nullptr; }

bool Registry::DeleteKey() const {
    if (IsRemote() || m_path.isEmpty()) return false;  // a root is never deleted
    // Removes the key with its values and all keys below it.
    return RegDeleteTreeW(m_root, m_path.c_str()) == ERROR_SUCCESS;
}

bool Registry::DeleteSubKey(const SWCharString& subKey) const {
    // An empty name would point at this key itself instead of one below it.
    if (subKey.isEmpty()) return false;
    // Opened for writing but not created, so a missing key gives false and is not made just to
    // delete from it.
    KeyHandle key(Open(false, true));
    return key && RegDeleteTreeW(key.get(), subKey.c_str()) == ERROR_SUCCESS;
}

bool Registry::QueryRaw(const SWCharString& name, DWORD& type, std::vector<BYTE>& data) const {
    KeyHandle key(Open(false));
    if (!key) return false;
    // The value is asked for its size first and read second, and another process may enlarge it
    // between the two calls. Four attempts keep a value that changes all the time from holding the
    // caller here forever.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        data.resize(size);
        const LSTATUS rc = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            // The second call reports the bytes really read, which can be fewer than the first one
            // announced.
            data.resize(size);
            return true;
        }
        if (rc != ERROR_MORE_DATA) return false;  // else it grew in between: ask again
    }
    return false;
}

bool Registry::SetRaw(const SWCharString& name, DWORD type, const BYTE* data, size_t size) const {
    // Opening with create means that each write also makes the key if it is missing.
    KeyHandle key(Open(true));
    return key &&
           RegSetValueExW(key.get(), name.c_str(), 0, type, data, static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

bool Registry::ReadValue(const SWCharString& name, SWCharString& value) const {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!QueryRaw(name, type, data)) return false;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        value = TextOf(data);
        return true;
    }
    // The size is checked because a value can carry this type with data of another length. The
    // number is written in decimal, so 255 is read as "255". Other types give false and leave
    // value untouched.
    if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        DWORD number;
        std::memcpy(&number, data.data(), sizeof number);
        value = SWCharStringConv::ToString(number);
        return true;
    }
    return false;
}

bool Registry::ReadValue(const SWCharString& name, SWCharString& value,
                         const SWCharString& defaultValue) const {
    // The result tells whether the value was read, so false still comes with a usable value, the
    // default.
    if (ReadValue(name, value)) return true;
    value = defaultValue;
    return false;
}

bool Registry::ReadDWORD(const SWCharString& name, DWORD& value) const {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!QueryRaw(name, type, data)) return false;
    if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        std::memcpy(&value, data.data(), sizeof value);
        return true;
    }
    // Text counts when all of it is a decimal number that fits: "42" gives 42, while "4294967296"
    // is one too large, returns false and leaves value as it was.
    if (type == REG_SZ || type == REG_EXPAND_SZ) return SWCharStringConv::FromString(TextOf(data), value);
    return false;
}

bool Registry::ReadMultiString(const SWCharString& name, SIArray<SWCharString>& values) const {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!QueryRaw(name, type, data)) return false;
    // A single string is returned as a list of one, even when it is empty.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        values.RemoveAll();
        values.Add(TextOf(data));
        return true;
    }
    if (type != REG_MULTI_SZ) return false;
    values.RemoveAll();
    const size_t units = data.size() / sizeof(char16_t);
    std::u16string all(units, u'\0');
    if (units) std::memcpy(all.data(), data.data(), units * sizeof(char16_t));
    // Strings, each ended by a NUL; an empty string (the second NUL) ends the list.
    size_t start = 0;
    // For a, NUL, b, NUL, NUL the starts are 0, 2 and 4; at 4 the end equals the start and the
    // list is complete. A last string without its NUL is taken up to the end of the data.
    while (start < all.size()) {
        size_t end = all.find(u'\0', start);
        if (end == std::u16string::npos) end = all.size();
        if (end == start) break;
        values.Add(SWCharString(all.substr(start, end - start)));
        start = end + 1;
    }
    return true;
}

bool Registry::ReadBinary(const SWCharString& name, std::vector<BYTE>& data) const {
    DWORD type = REG_NONE;
    // The type is not checked, so the raw bytes of any value are returned, strings with their
    // terminators included.
    return QueryRaw(name, type, data);
}

bool Registry::ValueExists(const SWCharString& name) const {
    KeyHandle key(Open(false));
    return key &&
           RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool Registry::WriteValue(const SWCharString& name, const SWCharString& value) const {
    // The terminating NUL is stored too, so "ab" takes 3 units or 6 bytes. The size is in bytes,
    // not characters.
    return SetRaw(name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  (value.length() + 1) * sizeof(char16_t));
}

bool Registry::WriteExpandValue(const SWCharString& name, const SWCharString& value) const {
    return SetRaw(name, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  (value.length() + 1) * sizeof(char16_t));
}

bool Registry::WriteDWORD(const SWCharString& name, DWORD value) const {
    return SetRaw(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool Registry::WriteMultiString(const SWCharString& name, const SIArray<SWCharString>& values) const {
    std::u16string all;
    for (const SWCharString& v : values) {
        // A NUL inside a string would end the list early: keep what comes before it.
        all.append(v.str().substr(0, v.find(u'\0')));
        all.push_back(u'\0');
    }
    // The extra NUL closes the list: "a" and "bc" are stored as 6 units with 3 NULs. An empty list
    // becomes a single NUL, which ReadMultiString reads as no strings.
    all.push_back(u'\0');
    return SetRaw(name, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(all.data()),
                  all.size() * sizeof(char16_t));
}

bool Registry::WriteBinary(const SWCharString& name, const std::vector<BYTE>& data) const {
    return SetRaw(name, REG_BINARY, data.data(), data.size());
}

bool Registry::DeleteValue(const SWCharString& name) const {
    // Deleting a value needs write access. A missing key or value gives false.
    KeyHandle key(Open(false, true));
    return key && RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

bool Registry::EnumSubKeys(SIArray<SWCharString>& names) const {
    // Cleared before the key is opened, so a failed call never leaves names from an earlier one.
    names.RemoveAll();
    KeyHandle key(Open(false));
    return key && EnumNames(names, [&](DWORD index, char16_t* buffer, DWORD* length) {
               return RegEnumKeyExW(key.get(), index, buffer, length, nullptr, nullptr, nullptr, nullptr);
           });
}

bool Registry::EnumValues(SIArray<SWCharString>& names) const {
    names.RemoveAll();
    KeyHandle key(Open(false));
    return key && EnumNames(names, [&](DWORD index, char16_t* buffer, DWORD* length) {
               return RegEnumValueW(key.get(), index, buffer, length, nullptr, nullptr, nullptr, nullptr);
           });
}

const SWCharString& CompanyRegistry::CompanyKeyPath() {
    // Created on first use, so it is ready even for a static object built in another source file,
    // and never deleted, so the reference stays valid during shutdown.
    static const SWCharString* path = new SWCharString(u"Software\\Korvane\\Suite 12.0");
    return *path;
}

CompanyRegistry::CompanyRegistry(const SWCharString& companyKey, int flag)
    : CompanyRegistry(HKEY_LOCAL_MACHINE, companyKey, flag) {}

CompanyRegistry::CompanyRegistry(HKEY root, const SWCharString& companyKey, int flag)
    : Registry(CompanyKeyPath(), root, flag) {
    // The base starts at the common path and the given key goes below it; an empty one leaves the
    // object on the common path.
    appendKey(companyKey);
}

UserCompanyRegistry::UserCompanyRegistry(const SWCharString& companyKey, int flag)
    : CompanyRegistry(HKEY_CURRENT_USER, companyKey, flag) {}

MeridorRegistry::MeridorRegistry(int flag, const SWCharString& subKey) : CompanyRegistry(u"Meridor", flag) {
    // The base constructor has already set the product's key, so subKey lands beneath it.
    appendKey(subKey);
}

}  // namespace Kestrel400
