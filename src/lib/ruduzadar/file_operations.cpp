/*
 * Keeps the pending file operations of an object, one per position, next to the temporary files
 * that belong to them. AddEntry and AddTempFile fill two maps with the same position as key, and
 * ShiftDown moves both together so that they stay in step. Entries are handed out as clones or
 * shared pointers, temporary files always as shared pointers, and a file is deleted from disk when
 * its last holder lets go. Both maps are guarded by m_lock.
 */
#include "ruduzadar/file_operations.h"

#include <filesystem>
#include <system_error>

#include "kestrel/sassert.h"

using Kestrel400::CS_Lock;
using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;

namespace {

// These two are the pending operations that a later kOpRemove at the same position cancels instead
// of replacing.
constexpr uint32_t kOpAdd = 1;
constexpr uint32_t kOpAddCopy = 5;

// Gives the copy a bag of its own, so changing its options does not touch the original's. Null
// stays null.
CPropWireObjectPtr CopyOptions(const CPropWireObjectPtr& options) {
    if (!options) return CPropWireObjectPtr();
    CPropWireObjectPtr copy(new CPropWireObject(Plxlibhelper400::PLX_URL_VERSION_PLAIN));
    copy->Set(*options, Plxlibhelper400::ePropOptAll, false);
    return copy;
}

// An absolute path free of "." and ".." parts; empty for a relative path,
// whose file would depend on the working folder of the moment.
std::filesystem::path Normalised(const std::filesystem::path& path) {
    if (!path.is_absolute()) return std::filesystem::path();
    // Works on the text alone, so the file need not exist: "/tmp/a/../b" becomes "/tmp/b".
    return path.lexically_normal();
}

// Compares whole path parts, not characters, so "/tmpfoo/x" is not below "/tmp". For "/tmp/a.txt"
// the parts "/" and "tmp" match and "a.txt" is left over, which gives true; the folder itself has
// nothing left over and gives false.
bool LiesBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // the trailing separator of a folder
        if (p == path.end() || *p != *f) return false;
    }
    return p != path.end() && !p->empty();
}

}  // namespace

CInfoObjFileOpEntry::CInfoObjFileOpEntry(uint32_t operation, int32_t index, const VARIANT* optionalInfo,
                                         CPropWireObjectPtr options, const SWCharString& name)
    : m_Operation(operation), m_Index(index), m_pOptions(std::move(options)), m_Name(name) {
    // VariantCopy clears its target first, so the variant must be initialised before it; without
    // optional info it simply stays empty.
    VariantInit(&m_OptionalInfo);
    if (optionalInfo) VariantCopy(&m_OptionalInfo, optionalInfo);
}

CInfoObjFileOpEntry::~CInfoObjFileOpEntry() { VariantClear(&m_OptionalInfo); }

void CInfoObjFileOpEntry::Clone(CInfoObjFileOpEntryPtr& out) const {
    // The constructor copies the variant and CopyOptions the bag, so the clone can be changed
    // without affecting the pending entry.
    out = CInfoObjFileOpEntryPtr(
        new CInfoObjFileOpEntry(m_Operation, m_Index, &m_OptionalInfo, CopyOptions(m_pOptions), m_Name));
}

CInfoObjTempFile::~CInfoObjTempFile() {
    std::error_code error;
    if (std::filesystem::remove(std::filesystem::path(m_Path.toUTF8()), error)) return;
    // remove returns false without an error when the file did not exist; an error is filled in so
    // that the report has a reason to show.
    if (!error) error = std::make_error_code(std::errc::no_such_file_or_directory);
    Kestrel400::SAssert(SWCharString(__FILE__), __LINE__, SWCharString(u"false"),
                        SWCharString(u"Unable to remove file : ") + m_Path + SWCharString(u" : ") +
                            SWCharString(error.message()));
}

CInfoObjFileOpInfo::~CInfoObjFileOpInfo() {
    m_Entries.clear();
    m_TempFiles.clear();
}

SWCharString CInfoObjFileOpInfo::TemporaryFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    // The error_code overload does not throw when the folder cannot be determined; the fixed
    // folder takes over.
    if (error) folder = "/tmp";
    return SWCharString(Normalised(folder).string());
}

void CInfoObjFileOpInfo::AddEntry(uint32_t operation, int32_t index, const VARIANT* optionalInfo,
                                  const CPropWireObjectPtr& options, const SWCharString& name) {
    CS_Lock lock(m_lock);
    // Removing a file that is only pending leaves nothing to do: operation 1 at position 4
    // followed by 3 at position 4 ends with neither an entry nor a temporary file there. Over any
    // other entry the removal is recorded.
    if (operation == CInfoObjFileOpEntry::kOpRemove) {
        const CInfoObjFileOpEntryPtr* pending = m_Entries.Lookup(index);
        if (pending && *pending &&
            ((*pending)->GetOperation() == kOpAdd || (*pending)->GetOperation() == kOpAddCopy)) {
            m_Entries.RemoveKey(index);
            m_TempFiles.RemoveKey(index);
            return;
        }
    }
    m_Entries.SetAt(index, CInfoObjFileOpEntryPtr(new CInfoObjFileOpEntry(operation, index, optionalInfo, options, name)));
}

bool CInfoObjFileOpInfo::AddTempFile(long index, const SWCharString& path) {
    const std::filesystem::path normalised = Normalised(std::filesystem::path(path.toUTF8()));
    const std::filesystem::path folder(TemporaryFolder().toUTF8());
    // The check comes before a CInfoObjTempFile exists, because that object would delete its path
    // on destruction.
    if (path.isEmpty() || normalised.empty() || !LiesBelow(normalised, folder)) return false;
    CS_Lock lock(m_lock);
    m_TempFiles.SetAt(index, CInfoObjTempFilePtr(new CInfoObjTempFile(SWCharString(normalised.string()))));
    return true;
}

void CInfoObjFileOpInfo::RemoveTempFile(long index) {
    CInfoObjTempFilePtr dropped;  // deleted after the lock is left
    CS_Lock lock(m_lock);
    // The reference is moved out first, so RemoveKey only drops an empty pointer while the lock is
    // held.
    if (CInfoObjTempFilePtr* file = m_TempFiles.Lookup(index)) dropped = std::move(*file);
    m_TempFiles.RemoveKey(index);
}

void CInfoObjFileOpInfo::CollectEntries(uint32_t operation, CEntries& out) const {
    // Matches are shared, not cloned, and are added to whatever out already holds.
    CS_Lock lock(m_lock);
    for (const auto& [index, entry] : m_Entries)
        if (entry && entry->GetOperation() == operation) out.SetAt(index, entry);
}

void CInfoObjFileOpInfo::ShiftDown(long from, long to) {
    if (from >= to) return;
    CS_Lock lock(m_lock);
    // Goes upwards so that each target slot has already been vacated: with from 2 and to 5, 3
    // moves to 2, then 4 to 3, then 5 to 4. Positions without an entry are passed over.
    for (long i = from + 1; i <= to; ++i) {
        if (CInfoObjFileOpEntryPtr* entry = m_Entries.Lookup(i)) {
            CInfoObjFileOpEntryPtr moved = std::move(*entry);
            m_Entries.RemoveKey(i);
            // The entry carries its position too, and it must agree with its key in the map.
            if (moved) moved->SetIndex(static_cast<int32_t>(i - 1));
            m_Entries.SetAt(i - 1, moved);
        }
        if (CInfoObjTempFilePtr* file = m_TempFiles.Lookup(i)) {
            // Holding the reference across RemoveKey keeps the file on disk while it changes
            // position.
            CInfoObjTempFilePtr moved = std::move(*file);
            m_TempFiles.RemoveKey(i);
            m_TempFiles.SetAt(i - 1, moved);
        }
    }
}

void CInfoObjFileOpInfo::GetEntries(Kestrel400::SIArray<CInfoObjFileOpEntryPtr>& out) const {
    CS_Lock lock(m_lock);
    out.clear();
    out.reserve(m_Entries.size());
    for (const auto& [index, entry] : m_Entries) {
        CInfoObjFileOpEntryPtr clone;
        if (entry) entry->Clone(clone);
        // A null entry yields a null element, so the array is as long as the map.
        out.push_back(clone);
    }
}

void CInfoObjFileOpInfo::GetTempFiles(CTempFiles& out) const {
    CS_Lock lock(m_lock);
    out = m_TempFiles;
}

void CInfoObjFileOpInfo::CopyTo(CInfoObjFileOpInfoPtr& target) const {
    CS_Lock lock(m_lock);
    if (!target) target = CInfoObjFileOpInfoPtr(new CInfoObjFileOpInfo());
    if (target.get() == this) return;
    for (const auto& [index, entry] : m_Entries) {
        if (!entry) continue;
        // Going through AddEntry applies the cancelling rule to target as well: a removal here
        // wipes out a pending add there.
        target->AddEntry(entry->GetOperation(), entry->GetIndex(), &entry->GetOptionalInfo(),
                         CopyOptions(entry->GetOptions()), entry->GetName());
    }
    CS_Lock targetLock(target->m_lock);
    // Files follow the entries, because AddEntry may drop target's file at a cancelled position.
    for (const auto& [index, file] : m_TempFiles) target->m_TempFiles.SetAt(index, file);
}
