// CInfoObject: an RuduZadar object as the client works with it. It belongs to
// one collection, reports its property changes there so that the next commit
// picks them up, and produces its commit record (only the changes, or all
// properties for a new or replaced object).
//
// Locks: the object's lock is the wire bag's re-entrant lock. The order is
// the collection's (container before member; see info_collection.h): change
// reports (MarkParentDirty, MarkChildUpdate) reach the collection only after
// this lock is released, and an operation that changes properties while
// holding it (the commit record, the URL refresh, copies, the answer of
// LoadProperties) takes the collection's lock first. LoadProperties holds no
// lock while its query runs. Two objects' locks are never held together: a
// copy reads its source under the source's lock, then writes under its own.
#pragma once

#include <cstdint>

#include "kestrel/containers.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "ruduzadar/file_operations.h"
#include "ruduzadar/info_wire_object.h"
#include "ruduzadar/process_info.h"
#include "ruduzadar/schedule_info.h"
#include "ruduzadar/security_info.h"
#include "ruduzadar/security_info2.h"

class CInfoCollection;
class CRuduZadar;

class CInfoObject : public CInfoWireObject {
  public:
    // Property ids used by the commit record.
    static constexpr unsigned int kPropStampId = 23;
    static constexpr unsigned int kPropScheduleStampId = 171;
    static constexpr unsigned int kPropScheduleCondition = 500;
    // Properties flagged this way are secret: their values never reach a trace.
    static constexpr uint32_t kEncryptedPropertyFlag = 0x00800000;

    explicit CInfoObject(CInfoCollection* collection);
    ~CInfoObject() override;

    // The per-object information, made on first use. Once made, the schedule
    // and processing information are the object's scheduling and processing
    // bags. The security information is made only when create is true (null
    // otherwise); serverVersion chooses its access-level rules.
    CScheduleInfoPtr GetSchedulingInfo();
    CProcessInfoPtr GetProcessingInfo();
    CInfoObSecurityInfoPtr GetSecurityInfo(unsigned int serverVersion, bool create);
    CInfoObSecurityInfo2Ptr GetSecurityInfo2(bool create);
    CInfoObjFileOpInfoPtr GetFileOps();
    bool HasSchedulingInfo() const;
    bool HasProcessingInfo() const;

    Kestrel400::CSmartRefCountPtr<CInfoCollection> GetCollection() const;
    uint32_t GetTimeZoneId() const;
    bool IsLegacyFormat() const;
    void MarkChildUpdate();
    void SetUpdateScheduleFlag(bool update);
    bool GetUpdateScheduleFlag() const;
    void SetReplaced(bool replaced);
    bool IsReplaced() const;
    void DetachFromCollection();

    // The commit record: identity, then full bags or only the changes; the
    // record's bag bytes are added to byteCount.
    void CopyDirtyProperties(PLX_PLXi_info_wire_ob3& record, int& byteCount, bool schedule);
    // Fetches the named properties the object lacks with one query. Names must
    // be identifier-shaped (optionally qualified with an inner bag's name);
    // another name raises GenericClientException (E_INVALIDARG) before any query.
    void LoadProperties(const Kestrel400::SIArray<Kestrel400::SWCharString>& names);
    void GetObjectFilePath(Kestrel400::SWCharString& path, const Kestrel400::SWCharString& basePath) const;
    void AddName(const Kestrel400::SWCharString& name);
    void GetNames(Kestrel400::SIArray<Kestrel400::SWCharString>& names) const;
    void PrepareForSchedule();
    void CheckDestinationCleared();

    // --- overrides of the wire helper's callbacks
    void RemoveChildReferences() override;
    void CleanupDirtyProperties() override;
    void MarkParentDirty(unsigned int id) override;
    void SetSpecialProperties(unsigned int id, const VARIANT& value) override;
    void UpdateUrlProps() override;
    void CopyFromWithFlags(CInfoWireObjectPtr source, uint32_t excludeMask, uint32_t includeMask) override;
    void CopyFromWithOptions(CInfoWireObjectPtr source, Plxlibhelper400::EnumPropOptions options,
                             bool markDirty) override;

  private:
    // The helpers of source copied into this object's (taken under source's
    // lock, copied under this object's and its collection's).
    template <class TCopy>
    void CopyHelpersFrom(CInfoObject& source, TCopy copy);
    // The helpers stop pointing at this object.
    void DetachHelpers();

    Kestrel400::CSmartRefCountPtr<CRuduZadar> GetConnection() const;
    // The collection and the object id, read under the lock, for a change
    // report made after the lock is released.
    Kestrel400::CSmartRefCountPtr<CInfoCollection> CollectionToTell(unsigned int& id) const;
    void DumpBag(const char* bagName, const Plxlibhelper400::CWireObject& bag, int byteCount, bool schedule);

    Kestrel400::CSmartRefCountPtr<CInfoCollection> m_pInfoCollection;
    CScheduleInfoPtr m_pScheduleInfo;
    CProcessInfoPtr m_pProcessInfo;
    CInfoObSecurityInfoPtr m_pSecurityInfo;
    CInfoObSecurityInfo2Ptr m_pSecurityInfo2;
    CInfoObjFileOpInfoPtr m_pFileOps;
    Kestrel400::SIArray<Kestrel400::SWCharString> m_Names;
    bool m_bUpdateSchedule = true;
    bool m_bReplaced = false;
};

typedef Kestrel400::CSmartRefCountPtr<CInfoObject> CInfoObjectPtr;
