// A registration script as a tree, and its parser.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "comrt/registry.h"

namespace ATL::registrar {

struct ScriptValue {
    std::u16string name;  // empty for a key's default value
    DWORD type = REG_SZ;
    std::vector<BYTE> data;
};

enum class KeyFlag { Plain, NoRemove, ForceRemove, Delete };

struct ScriptKey {
    KeyFlag flag = KeyFlag::Plain;
    std::u16string name;
    bool hasDefault = false;
    ScriptValue defaultValue;
    std::vector<ScriptValue> values;
    std::vector<ScriptKey> children;
};

struct ScriptRoot {
    HKEY root = nullptr;
    std::u16string name;
    std::vector<ScriptValue> values;
    std::vector<ScriptKey> keys;
};

struct Script {
    std::vector<ScriptRoot> roots;
};

// Parses the text with %NAME% replaced from replacements (keys in upper
// case). false with *error ("line L, column C: ...") on a malformed script.
bool ParseScript(const std::u16string& text, const std::map<std::u16string, std::u16string>& replacements,
                 Script* script, std::string* error);

}  // namespace ATL::registrar
