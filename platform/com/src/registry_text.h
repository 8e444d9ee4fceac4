// The text form of the registry: a ".reg" file ("Windows Registry Editor
// Version 5.00", UTF-8), as hives are stored and as files are imported and
// exported.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "comrt/registry.h"
#include "registry_hive.h"

namespace comrt::registry {

extern const char kRegTextHeader[];  // "Windows Registry Editor Version 5.00"

// A value line: "name"=data, @=data, or "name"=- (remove).
struct RegTextValue {
    std::u16string name;  // empty: the default value
    bool remove = false;
    DWORD type = 0;
    std::vector<BYTE> data;
    size_t line = 0;
};

// A key line, [PATH] or [-PATH] (remove the key and everything below it),
// with the value lines that follow it.
struct RegTextKey {
    std::u16string path;  // full path, starting with the root key's name
    bool remove = false;
    size_t line = 0;
    std::vector<RegTextValue> values;
};

class RegTextError : public std::runtime_error {
  public:
    RegTextError(size_t line, const std::string& message) : std::runtime_error(message), m_Line(line) {}
    size_t Line() const { return m_Line; }

  private:
    size_t m_Line;
};

// Parses a whole file; throws RegTextError naming the line of the first fault.
// UTF-8 (with or without a byte-order mark) and UTF-16LE with its byte-order
// mark are read; lines end with LF or CR LF.
std::vector<RegTextKey> ParseRegText(std::string_view text);

// The lines of one key: "[path]", its values, a blank line.
void FormatRegKey(std::string& out, std::u16string_view fullPath, const RegKey& key);
// The key and everything below it, in creation order.
void FormatRegTree(std::string& out, std::u16string_view fullPath, const RegKey& key);
// A whole hive: the header, then every key below the root (the root itself
// only when it has values).
std::string FormatRegHive(const RegKey& root);

}  // namespace comrt::registry
