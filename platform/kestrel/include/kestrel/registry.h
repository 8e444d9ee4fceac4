// The registry key classes.
//
// A Registry names a key (a root and a path below it) and opens it for each
// operation: reads open it for reading and fail when it is missing, writes
// create it (and the keys above it) when missing. The company key of the
// product suite is "Software\Korvane\Suite 12.0": CompanyRegistry places a key
// below it on the machine (HKEY_LOCAL_MACHINE), UserCompanyRegistry below it
// for the current user (HKEY_CURRENT_USER), MeridorRegistry below its product
// key "Meridor" on the machine.
//
// The integer flag of the constructors is kept (GetFlag) for callers written
// for the platform this came from; it selects nothing here: there is one view
// of the registry. A remote machine (SetRemoteMachine) cannot be reached on
// this platform: every operation on such a key fails.
#pragma once

#include <vector>

#include "comrt/registry.h"
#include "kestrel/containers.h"
#include "kestrel/swcharstring.h"

namespace Kestrel400 {

class Registry {
  public:
    explicit Registry(const SWCharString& keyPath = SWCharString(), HKEY root = HKEY_LOCAL_MACHINE,
                      int flag = 0);
    virtual ~Registry();
    Registry(const Registry&) = default;
    Registry& operator=(const Registry&) = default;

    // The root under which the company's keys lie.
    static HKEY CompanyRoot() { return HKEY_LOCAL_MACHINE; }

    // Appends "\" and subKey to the path; an empty subKey changes nothing.
    void appendKey(const SWCharString& subKey);
    const SWCharString& GetKeyPath() const { return m_path; }
    HKEY GetRootKey() const { return m_root; }
    int GetFlag() const { return m_flag; }
    // The path with the root's name in front ("HKEY_LOCAL_MACHINE\...").
    SWCharString GetFullName() const;

    void SetRemoteMachine(const SWCharString& machine) { m_remoteMachine = machine; }
    const SWCharString& GetRemoteMachine() const { return m_remoteMachine; }
    bool IsRemote() const { return !m_remoteMachine.isEmpty(); }

    bool KeyExists() const;
    bool CreateKey() const;
    // Deletes the key with everything below it.
    bool DeleteKey() const;
    bool DeleteSubKey(const SWCharString& subKey) const;

    // Text values (an empty name is the key's default value). REG_SZ and
    // REG_EXPAND_SZ (not expanded) give their text, REG_DWORD its decimal
    // text; false for a missing key or value or another type.
    bool ReadValue(const SWCharString& name, SWCharString& value) const;
    // The same, with value set to defaultValue when nothing could be read.
    bool ReadValue(const SWCharString& name, SWCharString& value, const SWCharString& defaultValue) const;
    // REG_DWORD, or a text value holding an unsigned decimal number.
    bool ReadDWORD(const SWCharString& name, DWORD& value) const;
    // REG_MULTI_SZ (a REG_SZ value gives a list of one).
    bool ReadMultiString(const SWCharString& name, SIArray<SWCharString>& values) const;
    bool ReadBinary(const SWCharString& name, std::vector<BYTE>& data) const;
    bool ValueExists(const SWCharString& name) const;

    bool WriteValue(const SWCharString& name, const SWCharString& value) const;
    bool WriteExpandValue(const SWCharString& name, const SWCharString& value) const;
    bool WriteDWORD(const SWCharString& name, DWORD value) const;
    bool WriteMultiString(const SWCharString& name, const SIArray<SWCharString>& values) const;
    bool WriteBinary(const SWCharString& name, const std::vector<BYTE>& data) const;
    bool DeleteValue(const SWCharString& name) const;

    // Names of the subkeys and of the values, in the registry's order; false
    // when the key is missing (names then empty).
    bool EnumSubKeys(SIArray<SWCharString>& names) const;
    bool EnumValues(SIArray<SWCharString>& names) const;

  protected:
    // Opens the key; 0 when it cannot be opened (or created, with create).
    // Without create, write opens an existing key for changes.
    HKEY Open(bool create, bool write = false) const;
    bool QueryRaw(const SWCharString& name, DWORD& type, std::vector<BYTE>& data) const;
    bool SetRaw(const SWCharString& name, DWORD type, const BYTE* data, size_t size) const;

    HKEY m_root;
    SWCharString m_path;
    SWCharString m_remoteMachine;
    int m_flag;
};

class CompanyRegistry : public Registry {
  public:
    // "Software\Korvane\Suite 12.0".
    static const SWCharString& CompanyKeyPath();

    // The company key, and companyKey below it when not empty, on the machine.
    explicit CompanyRegistry(const SWCharString& companyKey = SWCharString(), int flag = 0);

  protected:
    CompanyRegistry(HKEY root, const SWCharString& companyKey, int flag);
};

class UserCompanyRegistry : public CompanyRegistry {
  public:
    // The company key, and companyKey below it when not empty, for the current user.
    explicit UserCompanyRegistry(const SWCharString& companyKey = SWCharString(), int flag = 0);
};

class MeridorRegistry : public CompanyRegistry {
  public:
    // The company key's "Meridor", and subKey below it when not empty, on the machine.
    explicit MeridorRegistry(int flag = 0, const SWCharString& subKey = SWCharString());
};

}  // namespace Kestrel400
