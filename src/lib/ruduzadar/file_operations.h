// File operations of an InfoObject: what is to happen to each of its files in
// the file repository at the next commit (one entry per file position), and
// the local temporary files those operations produced, which are deleted when
// the last holder lets them go.
//
// Temporary files live in the temporary folder (TMPDIR, else /tmp): a path
// that leaves it is refused, so that letting an entry go can delete nothing
// else.
#pragma once

#include <cstdint>

#include "comrt/variant.h"
#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "plxhelper/wire_object.h"

class CInfoObjFileOpEntry : public Kestrel400::CRefCount {
  public:
    // Operation 3 cancels a pending 1 or 5 at the same position.
    static constexpr uint32_t kOpRemove = 3;

    CInfoObjFileOpEntry(uint32_t operation, int32_t index, const VARIANT* optionalInfo,
                        Plxlibhelper400::CPropWireObjectPtr options,
                        const Kestrel400::SWCharString& name = Kestrel400::SWCharString());
    ~CInfoObjFileOpEntry() override;

    void Clone(Kestrel400::CSmartRefCountPtr<CInfoObjFileOpEntry>& out) const;

    uint32_t GetOperation() const { return m_Operation; }
    int32_t GetIndex() const { return m_Index; }
    void SetIndex(int32_t index) { m_Index = index; }
    const VARIANT& GetOptionalInfo() const { return m_OptionalInfo; }
    const Plxlibhelper400::CPropWireObjectPtr& GetOptions() const { return m_pOptions; }
    const Kestrel400::SWCharString& GetName() const { return m_Name; }

  private:
    uint32_t m_Operation;
    int32_t m_Index;
    VARIANT m_OptionalInfo;
    Plxlibhelper400::CPropWireObjectPtr m_pOptions;
    Kestrel400::SWCharString m_Name;
};
typedef Kestrel400::CSmartRefCountPtr<CInfoObjFileOpEntry> CInfoObjFileOpEntryPtr;

class CInfoObjTempFile : public Kestrel400::CRefCount {
  public:
    explicit CInfoObjTempFile(const Kestrel400::SWCharString& path) : m_Path(path) {}
    // Deletes the file; a failure is reported as an assertion.
    ~CInfoObjTempFile() override;
    const Kestrel400::SWCharString& GetPath() const { return m_Path; }

  private:
    Kestrel400::SWCharString m_Path;
};
typedef Kestrel400::CSmartRefCountPtr<CInfoObjTempFile> CInfoObjTempFilePtr;

class CInfoObjFileOpInfo : public Kestrel400::CRefCount {
  public:
    typedef Kestrel400::SIMap<long, CInfoObjFileOpEntryPtr> CEntries;
    typedef Kestrel400::SIMap<long, CInfoObjTempFilePtr> CTempFiles;

    CInfoObjFileOpInfo() = default;
    ~CInfoObjFileOpInfo() override;

    void AddEntry(uint32_t operation, int32_t index, const VARIANT* optionalInfo,
                  const Plxlibhelper400::CPropWireObjectPtr& options, const Kestrel400::SWCharString& name);
    // Records the temporary file of a position, replacing an older one. A path
    // outside the temporary folder is refused (false, nothing recorded).
    bool AddTempFile(long index, const Kestrel400::SWCharString& path);
    void RemoveTempFile(long index);
    void CollectEntries(uint32_t operation, CEntries& out) const;
    // Closes the gap left at position from: from + 1 .. to move one down.
    void ShiftDown(long from, long to);
    // Clones of the entries in index order.
    void GetEntries(Kestrel400::SIArray<CInfoObjFileOpEntryPtr>& out) const;
    void GetTempFiles(CTempFiles& out) const;
    // Adds this object's entries (options copied) and temporary files (shared)
    // to target, made when empty.
    void CopyTo(Kestrel400::CSmartRefCountPtr<CInfoObjFileOpInfo>& target) const;

    // The folder temporary files must lie in.
    static Kestrel400::SWCharString TemporaryFolder();

  private:
    CEntries m_Entries;
    CTempFiles m_TempFiles;
    mutable Kestrel400::CS_Wrapper m_lock;
};
typedef Kestrel400::CSmartRefCountPtr<CInfoObjFileOpInfo> CInfoObjFileOpInfoPtr;
