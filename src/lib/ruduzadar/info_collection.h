// CInfoCollection: the InfoObjects of a query or made by the caller, keyed by
// object id and kept in an ordered list that follows the query's order. It
// records what the next commit is to do with each object, builds the commit
// sequence, merges the server's answer back and cleans up after a commit.
//
// A query batch is decoded whole before the collection changes: a record the
// collection cannot read raises GenericClientException and nothing of that
// batch stays.
//
// Lock order: the collection's lock before the lock of any of its objects.
// The collection calls into its objects while holding its lock (marks,
// commit records, clean-up after a commit, merges); an object tells the
// collection of a change (MarkUpdateProperty, MarkChildUpdate) only after
// releasing its own lock, and an object operation that must hold its lock
// across changes takes the collection's lock first. Both locks are
// re-entrant, so a report made while the collection's lock is held on the
// same thread comes straight back in. Merge takes the source's lock before
// this collection's.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"
#include "ruduzadar/info_object.h"
#include "ruduzadar/info_wire_object.h"

class CRuduZadar;

// One key of a query's ordering: a plain or qualified property name.
struct CInfoSortKey {
    Kestrel400::SWCharString m_Name;
    bool m_bAscending = true;
};

// The ordering of a query's objects by its sort keys; objects lacking a key's
// property come first in ascending and last in descending order.
class less_compare_base {
  public:
    explicit less_compare_base(const std::vector<CInfoSortKey>* keys);
    virtual ~less_compare_base() = default;
    virtual bool operator()(CInfoWireObject* a, CInfoWireObject* b) const;

  private:
    struct Resolved {
        unsigned int qualifiedId;
        bool ascending;
    };
    std::vector<Resolved> m_Keys;
};

class CInfoCollection : public CInfoWireObjects, public Kestrel400::CRefCount {
  public:
    // Property ids of the order row (object id 0) of a query result.
    static constexpr unsigned int kPropOrderExtra = 70;
    static constexpr unsigned int kPropSortNames = 71;
    static constexpr unsigned int kPropSortDirections = 74;
    static constexpr unsigned int kPropTotal = 501;
    static constexpr unsigned int kPropCommitMarker = 2882;
    static constexpr unsigned int kPropStampName = 12;
    static constexpr unsigned int kPropStampDate = 24;

    explicit CInfoCollection(CRuduZadar* connection);
    ~CInfoCollection() override;

    CInfoCollectionIterator GetIterator() const;
    void Set(const PLX_PLXi_InfoWireObjects3& batch);
    void Set(const PLX_PLXi_InfoWireObjects& batch);
    void Add(CInfoWireObjectPtr object, bool newId);
    void AddObjectCopy(CInfoObjectPtr& out, bool asNew, CInfoObject* source, bool keepAll, const CObjectID* id);
    void Merge(Kestrel400::CSmartRefCountPtr<CInfoCollection> source);
    void ReplaceObject(unsigned int id, CInfoWireObjectPtr source, const Kestrel400::SIArray<unsigned int>& keep);
    void Sort(const less_compare_base* compare);

    void MarkUpdate(unsigned int id);
    void MarkDelete(unsigned int id);
    void MarkSchedule(unsigned int id);
    void MarkSendTo(unsigned int id);
    void MarkDeliverToInbox(unsigned int id);
    void MarkUpdateProperty(unsigned int id, unsigned int propertyId);
    void MarkChildUpdate(unsigned int id);
    void MarkDirty(unsigned int id);
    void MarkScheduleAll();
    void MarkSendToAll();
    void MarkDeliverToInboxAll();
    void StampChanged();
    void UnmarkScheduleAll();
    void UnmarkSendToAll();
    void UnmarkStampedAll();
    void UnmarkDeliverToInboxAll();
    void PrepareSchedulesAll();

    // The marked objects' commit records in ascending id order; sizes holds
    // each record's bytes and then the total. ids (when given) the records' ids.
    void BuildCommit(PLX_PLXi_InfoWireObjects3& records, Kestrel400::SIArray<int>& sizes, bool schedule,
                     std::vector<unsigned int>* ids = nullptr);
    // Raises on an answer it cannot read, before any object changes.
    void MergeCommitResults(const PLX_PLXi_InfoWireObjects3& answer);
    // After a fully accepted commit: every marked object.
    void AfterCommit();
    // After a partly accepted one: only the given objects; the others keep their
    // changes and marks for the next commit.
    void AfterCommit(const std::vector<unsigned int>& committedIds);
    void DetachObjects();

    unsigned int get_ids();
    bool GetNewInfoObjectIDs(unsigned int& id, Kestrel400::SWCharString& cuid);
    bool GetNewObjectIDs(unsigned int count, Kestrel400::SIArray<CObjectID>& ids);
    bool GetGUIDs(unsigned int count, Kestrel400::SIArray<Kestrel400::SWCharString>& guids);

    Kestrel400::CSmartRefCountPtr<CRuduZadar> GetConnection() const;
    uint32_t GetTimeZoneId() const;
    int GetTimeZone() const;
    unsigned int GetUrlVersion() const;
    bool IsLegacyFormat() const;
    int32_t GetTotal() const;
    int32_t GetValidSize() const;
    // Objects in the map, under the lock.
    size_t GetObjectCount() const;
    std::vector<CInfoSortKey> GetSortKeys() const;
    std::set<unsigned int> GetMarkedIds() const;
    Kestrel400::CS_Wrapper& GetCollectionLock() const { return m_lock; }

  private:
    template <class Batch>
    void SetBatch(const Batch& batch);
    // Reads the order row's keys; answers how many of its properties were keys (k).
    int ReadSortKeys(CInfoObject& row, std::vector<CInfoSortKey>& keys) const;
    CInfoObjectPtr FindInfoObject(unsigned int id) const;
    void MarkById(unsigned int id, uint32_t flag, const char* operation);
    template <class Fn>
    void ForEachOrdered(Fn&& fn);
    void FinishCommitted(unsigned int id);
    void SortLocked();

    std::vector<CInfoWireObjectPtr> m_OrderedList;
    std::set<unsigned int> m_MarkedIds;
    std::atomic<int32_t> m_DeletedCount{0};
    Kestrel400::CSmartRefCountPtr<CRuduZadar> m_pRuduZadar;
    mutable Kestrel400::CS_Wrapper m_lock;
    std::vector<CInfoSortKey> m_SortKeys;
    int32_t m_Total = -1;
};

typedef Kestrel400::CSmartRefCountPtr<CInfoCollection> CInfoCollectionPtr;
