/*
 * Holds the objects of a query result and tracks which of them the next commit must send. Objects
 * live in an id map and, in display order, in m_OrderedList; adding and removing keeps the two in
 * step under m_lock. Set decodes a batch and merges it, the Mark methods set flags and collect ids
 * in m_MarkedIds, and BuildCommit turns those ids into records. After the server has answered,
 * MergeCommitResults copies its values back, and AfterCommit clears the dirty state and takes out
 * deleted objects. New ids and time zone data come from the connection.
 */
#include "ruduzadar/info_collection.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "plxhelper/wire_value.h"
#include "ruduzadar/ruduzadar.h"
#include "ruduzadar/ruduzadar_trace.h"

using Kestrel400::CS_Lock;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Plxlibhelper400::CWireObject;
using Plxlibhelper400::CWireObjectPtr;
using Plxlibhelper400::CWireValue;
using Plxlibhelper400::ePropOptAll;

namespace {

// Gives null for a null pointer and for a wire object that is not a CInfoObject, so callers test
// the result.
CInfoObject* AsInfoObject(const CInfoWireObjectPtr& object) { return dynamic_cast<CInfoObject*>(object.get()); }

Plxlibhelper400::CWireDateTime CurrentDateTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Flooring to whole days splits the UTC time into a date and the rest of the day; at
    // 01:00:00.500 msInDay is 3600500.
    const auto day = floor<days>(now);
    const year_month_day date(day);
    Plxlibhelper400::CWireDateTime dt;
    dt.year = static_cast<int16_t>(static_cast<int>(date.year()));
    dt.month = static_cast<int16_t>(static_cast<unsigned>(date.month()));
    dt.day = static_cast<int16_t>(static_cast<unsigned>(date.day()));
    dt.msInDay = static_cast<int32_t>(duration_cast<milliseconds>(now - day).count());
    return dt;
}

}  // namespace

// --- ordering

less_compare_base::less_compare_base(const std::vector<CInfoSortKey>* keys) {
    // Without keys m_Keys stays empty, every comparison is false, and a stable sort leaves the
    // order alone.
    if (!keys) return;
    // Names are resolved to ids once here instead of at each comparison during the sort.
    for (const CInfoSortKey& key : *keys)
        m_Keys.push_back({CInfoWireObject::LookupQualifiedProperty(key.m_Name), key.m_bAscending});
}

// The first key on which the objects differ decides. A missing value ranks below any present one,
// so objects without it come first in ascending order and last in descending order.
bool less_compare_base::operator()(CInfoWireObject* a, CInfoWireObject* b) const {
    for (const Resolved& key : m_Keys) {
        // The two bag bits only say which bag holds the property; the lookup inside that bag needs
        // the bare id.
        const unsigned int id = key.qualifiedId & ~(CInfoWireObject::kSchedulingBagBit | CInfoWireObject::kProcessingBagBit);
        CWireObjectPtr bagA = a->GetBagForId(key.qualifiedId, true);
        CWireObjectPtr bagB = b->GetBagForId(key.qualifiedId, true);
        CWireValue valueA;
        CWireValue valueB;
        uint32_t flags = 0;
        const bool hasA = bagA && bagA->GetPropW(id, valueA, flags);
        const bool hasB = bagB && bagB->GetPropW(id, valueB, flags);
        if (hasA && hasB) {
            const int c = Plxlibhelper400::CompareWireValues(valueA, valueB);
            if (c != 0) return key.ascending ? c < 0 : c > 0;
        } else if (hasA) {
            // Only a has the value, so a is the greater one and comes first only when descending.
            return !key.ascending;
        } else if (hasB) {
            return key.ascending;
        }
    }
    // Equal on all keys, or absent from both: neither goes before the other, as a sort needs for
    // equal elements.
    return false;
}

// --- the collection

CInfoCollection::CInfoCollection(CRuduZadar* connection)
    : m_pRuduZadar(CSmartRefCountPtr<CRuduZadar>::AddRef(connection)) {}

CInfoCollection::~CInfoCollection() {
    // Child references are dropped while the list still holds the objects, since other holders may
    // keep an object alive beyond the collection.
    for (CInfoWireObjectPtr& object : m_OrderedList) {
        if (object) object->RemoveChildReferences();
    }
    m_OrderedList.clear();
    clear();
}

CInfoCollectionIterator CInfoCollection::GetIterator() const {
    CS_Lock lock(m_lock);
    // The iterator walks a copy of the list, so later additions, removals and sorts do not disturb
    // it. The objects themselves are shared.
    return CInfoCollectionIterator(std::make_shared<const std::vector<CInfoWireObjectPtr>>(m_OrderedList));
}

void CInfoCollection::Set(const PLX_PLXi_InfoWireObjects3& batch) { SetBatch(batch); }
void CInfoCollection::Set(const PLX_PLXi_InfoWireObjects& batch) { SetBatch(batch); }

// Fills keys from a query's order row and returns how many of the row's properties served the
// sorting: 0 without names, 1 with names only, 2 with names and directions. SetBatch compares this
// number with the size of the row.
int CInfoCollection::ReadSortKeys(CInfoObject& row, std::vector<CInfoSortKey>& keys) const {
    CORBA::Any namesAny;
    if (!row.GetPropAny(kPropSortNames, namesAny)) return 0;
    const PLX_SeqNames* names = nullptr;
    bool extracted = false;
    try {
        // The extracted sequence still belongs to namesAny, which must therefore outlive every use
        // of names.
        extracted = (namesAny >>= names) && names;
    } catch (const CORBA::Exception&) {
        extracted = false;  // the broker refused the value as it decoded it
    }
    if (!extracted) {
        RZ_THROW(Plxlibhelper400::PLX_E_MARSHALLING, u"The sort names of a query's order row are not a name list");
    }
    int k = 1;
    CWireObjectPtr directions;
    CWireValue directionValue;
    uint32_t flags = 0;
    if (row.GetPropW(kPropSortDirections, directionValue, flags)) {
        ++k;
        // Directions arrive either as text or as a bag; both are loaded into one object so that
        // the loop below has a single way to look them up.
        directions = CWireObjectPtr(new CWireObject(Plxlibhelper400::PLX_URL_VERSION_CURRENT));
        if (const SWCharString* text = directionValue.string()) {
            if (!text->isEmpty()) directions->Set(*text);
        } else if (const Plxlibhelper400::CPropWireObject* bag = directionValue.bag()) {
            directions->Set(*bag, ePropOptAll, false);
        }
    }
    // Declared outside the loop because a name without a direction takes over that of the name
    // before it. With three names and direction 1 given only for the second, the keys are
    // ascending, descending, descending.
    bool ascending = true;
    for (CORBA::ULong i = 0; i < names->length(); ++i) {
        CInfoSortKey key;
        key.m_Name = SWCharString(Broker::FromCorbaWString((*names)[i].in()));
        int32_t direction = 0;
        // Directions are keyed by the property id of the name, not by its place in the list; 0
        // means ascending.
        if (directions && directions->GetPropLong(CWireObject::LookupProperty(key.m_Name), direction))
            ascending = direction == 0;
        key.m_bAscending = ascending;
        keys.push_back(key);
    }
    return k;
}

// Decodes a batch of either record type and merges it into the collection. A record with uid 0 is
// the order row, which carries sort keys and total. Decoding runs without the lock; the collection
// changes only in the second half.
template <class Batch>
void CInfoCollection::SetBatch(const Batch& batch) {
    // Decode the whole batch first: a refused record leaves the collection as it was.
    std::vector<CInfoWireObjectPtr> decoded;
    decoded.reserve(batch.length());
    std::vector<CInfoSortKey> keys;
    bool haveOrderRow = false;
    int32_t total = -1;
    for (CORBA::ULong i = 0; i < batch.length(); ++i) {
        CInfoObjectPtr object(new CInfoObject(this));
        if constexpr (std::is_same_v<Batch, PLX_PLXi_InfoWireObjects3>) {
            object->InitFromWire3(batch[i]);
        } else {
            object->InitFromWire(batch[i], ePropOptAll, false);
        }
        if (batch[i].uid == 0) {
            haveOrderRow = true;
            keys.clear();
            const int k = ReadSortKeys(*object, keys);
            // The row holds nothing beyond its sort properties, so it is not kept. With names and
            // directions alone both k and the count are 2; a total makes the count 3 and the row
            // is read further.
            if (k >= object->GetCount()) {
                // The object was created with this collection as its owner, so it is detached
                // before being discarded.
                object->DetachFromCollection();
                continue;
            }
            // A total of -1 stands for a row that did not state one.
            int32_t value = -1;
            total = object->GetPropLong(kPropTotal, value) ? value : -1;
            // The query's own data is taken out, both value and dirty state, before the row may be
            // kept as an object.
            object->RemovePropW(kPropTotal);
            object->RemovePropW(kPropSortNames);
            object->RemovePropW(kPropSortDirections);
            object->CleanupDirtyProperty(kPropTotal);
            object->CleanupDirtyProperty(kPropSortNames);
            object->CleanupDirtyProperty(kPropSortDirections);
            Plxlibhelper400::CPropWireObjectPtr extra;
            // Only a row with this extra bag stays in the collection as an object with id 0.
            if (object->GetPropertyBag(kPropOrderExtra, extra) != Plxlibhelper400::PLX_BAG_FOUND) {
                object->DetachFromCollection();
                continue;
            }
        }
        decoded.emplace_back(std::move(object));
    }

    CS_Lock lock(m_lock);
    // A batch without an order row keeps the earlier keys and total, and the sort below still uses
    // those keys.
    if (haveOrderRow) {
        m_SortKeys = std::move(keys);
        m_Total = total;
    }
    for (CInfoWireObjectPtr& object : decoded) {
        // An id already present takes the new content in place; the ordered
        // list keeps its one entry for it.
        const CInfoWireObjectPtr keep = object;
        if (AddOrMerge(keep)) {
            m_OrderedList.push_back(keep);
        } else if (CInfoObject* dropped = AsInfoObject(keep)) {
            // Its content was merged into the object already present, so this copy no longer
            // belongs to the collection.
            dropped->DetachFromCollection();
        }
    }
    // Sorts the whole list, not just the new objects, so that a later batch is interleaved with
    // earlier ones.
    if (!m_SortKeys.empty()) SortLocked();
}

// Expects m_lock to be held. The sort is stable, so objects with equal keys keep the order in
// which they arrived.
void CInfoCollection::SortLocked() {
    less_compare_base compare(&m_SortKeys);
    std::stable_sort(m_OrderedList.begin(), m_OrderedList.end(),
                     [&compare](const CInfoWireObjectPtr& a, const CInfoWireObjectPtr& b) {
                         return compare(a.get(), b.get());
                     });
}

// A one-time order: m_SortKeys is not changed, so the next batch sorts by the stored keys again if
// there are any.
void CInfoCollection::Sort(const less_compare_base* compare) {
    KESTREL_ASSERT(compare != nullptr);
    if (!compare) return;
    CS_Lock lock(m_lock);
    std::stable_sort(m_OrderedList.begin(), m_OrderedList.end(),
                     [compare](const CInfoWireObjectPtr& a, const CInfoWireObjectPtr& b) {
                         return (*compare)(a.get(), b.get());
                     });
}

// Takes the object itself into the collection, not a copy. If its id is taken, newId decides:
// false leaves the collection unchanged, true gives the object a fresh identity. With a free id
// the object keeps its own, whatever newId says.
void CInfoCollection::Add(CInfoWireObjectPtr object, bool newId) {
    CInfoObject* infoObject = AsInfoObject(object);
    if (!infoObject) return;
    CS_Lock lock(m_lock);
    if (find(infoObject->GetObjectId()) != end()) {
        if (!newId) return;
        unsigned int id = 0;
        SWCharString cuid;
        if (!GetNewInfoObjectIDs(id, cuid)) {
            // Without a fresh id the object would collide with the present one, so it is not
            // added.
            KESTREL_ASSERT_MSG(false, "GetNewInfoObjectIDs() return false");
            return;
        }
        infoObject->SetObjectId(id);
        // One new identifier serves all three fields, and eCreate makes the object count as new.
        infoObject->SetRUID(cuid);
        infoObject->SetCUID(cuid);
        infoObject->SetGUID(cuid);
        infoObject->SetFlag(CInfoWireObject::eCreate);
    }
    if (AddOrMerge(object)) m_OrderedList.push_back(object);
    // Property 0 stands for no particular property; the call puts the id among those to commit and
    // adds eUpdate unless the object is new.
    MarkUpdateProperty(infoObject->GetObjectId(), 0);
}

// Makes a copy owned by this collection but does not insert it; that is left to the caller. With
// asNew it receives a new identity, and without a source it starts blank. Otherwise it keeps the
// source's id, and out stays null if that id is already present.
void CInfoCollection::AddObjectCopy(CInfoObjectPtr& out, bool asNew, CInfoObject* source, bool keepAll,
                                    const CObjectID* objectId) {
    CInfoObjectPtr copy(new CInfoObject(this));
    out = nullptr;
    if (source) {
        const unsigned int sourceId = source->GetObjectId();
        CS_Lock lock(m_lock);
        if (!asNew && find(sourceId) != end()) {
            copy->DetachFromCollection();
            return;
        }
        // Remembered because preparing and copying the source may mark it; the erase further down
        // undoes that, so copying alone does not put the source into the next commit.
        const bool wasMarked = m_MarkedIds.count(sourceId) > 0;
        if (asNew) source->UpdateUrlProps();
        copy->CopyFromWithFlags(CInfoWireObjectPtr::AddRef(source), keepAll ? 0 : 0x2080000u, 0);
        if (!asNew) {
            // A copy under the same id counts as new exactly when its source does, so the flag is
            // cleared first and then taken from the source.
            copy->ClearFlag(CInfoWireObject::eCreate);
            if (source->IsFlagSet(CInfoWireObject::eCreate)) copy->SetFlag(CInfoWireObject::eCreate);
            copy->SetObjectId(sourceId);
        }
        if (asNew && !wasMarked) m_MarkedIds.erase(sourceId);
    }
    if (asNew) {
        unsigned int id = 0;
        SWCharString cuid;
        // An id prepared by the caller is used as it is; only a missing one, or one with id 0,
        // leads to a request through the connection.
        if (objectId && objectId->m_Id >= 1) {
            id = objectId->m_Id;
            cuid = objectId->m_CUID;
        } else if (!GetNewInfoObjectIDs(id, cuid)) {
            KESTREL_ASSERT_MSG(false, "GetNewInfoObjectIDs() return false");
        }
        copy->SetObjectId(id);
        copy->SetGUID(cuid);
        copy->SetCUID(cuid);
        copy->SetRUID(cuid);
        copy->SetFlag(CInfoWireObject::eCreate);
        // New objects carry the stamp name and id of the connection they were made under.
        if (m_pRuduZadar) {
            copy->SetPropString(kPropStampName, m_pRuduZadar->GetStampName());
            copy->SetPropLong(CInfoObject::kPropStampId, m_pRuduZadar->GetStampId());
        }
    }
    out = copy;
}

// Copies the source's mergeable objects into this collection and leaves the source as it is. The
// walk follows the id map and no sort comes after it, so new objects are appended at the end.
void CInfoCollection::Merge(CSmartRefCountPtr<CInfoCollection> source) {
    KESTREL_ASSERT(source != nullptr);
    if (!source || source.get() == this) return;
    // Both locks are held for the whole merge, the source's first; merging a collection into
    // itself has already returned.
    CS_Lock sourceLock(source->m_lock);
    CS_Lock lock(m_lock);
    for (const auto& [id, object] : *source) {
        if (!object || !object->IsFlagSet(CInfoWireObject::eMergeable)) continue;
        CInfoObjectPtr copy(new CInfoObject(this));
        copy->CopyFromWithOptions(object, ePropOptAll, false);
        // Only the objects this merge inserted join the ordered list.
        if (AddOrMerge(copy)) {
            m_OrderedList.push_back(copy);
        } else {
            copy->DetachFromCollection();
        }
    }
}

// Overwrites the object with this id by the content of source, except for the properties listed in
// keep. The object itself stays in place, so pointers to it and its position in the list remain
// valid. An unknown id or null source changes nothing.
void CInfoCollection::ReplaceObject(unsigned int id, CInfoWireObjectPtr source, const SIArray<unsigned int>& keep) {
    CS_Lock lock(m_lock);
    CInfoWireObjectPtr present;
    if (!Find(id, present) || !present || !source) return;
    // The old state has to be saved before the copy below, as the kept properties are restored
    // from it.
    CInfoWireObjectPtr kept(new CInfoWireObject(present));
    present->CopyFromWithOptions(source, ePropOptAll, true);
    // The copy may have brought along the source's id, while the map still files the object under
    // id.
    present->SetObjectId(id);
    for (unsigned int propertyId : keep) {
        // Name, type and parent are put back through their setters, everything else as a plain
        // property. With only kPropName in keep, the object ends up with the source's content
        // under its old name.
        switch (propertyId) {
            case CInfoWireObject::kPropName:
                present->SetName(kept->GetName());
                break;
            case CInfoWireObject::kPropType:
                present->SetType(kept->GetType());
                break;
            case CInfoWireObject::kPropParentId:
                present->SetParentId(kept->GetParentId());
                break;
            default:
                present->UpdateProp(propertyId, *kept);
                break;
        }
    }
    if (CInfoObject* infoObject = AsInfoObject(present)) infoObject->SetReplaced(true);
    MarkUpdateProperty(id, 0);
}

CInfoObjectPtr CInfoCollection::FindInfoObject(unsigned int id) const {
    CInfoWireObjectPtr object;
    // An id that is not in the collection gives a null pointer, which callers must test.
    if (!Find(id, object)) return CInfoObjectPtr();
    return CInfoObjectPtr::AddRef(AsInfoObject(object));
}

// Common path of the Mark methods that take an id. The flag eUpdate is only set on the object,
// whereas the others also enter the id in m_MarkedIds and thereby in the next commit.
void CInfoCollection::MarkById(unsigned int id, uint32_t flag, const char* operation) {
    CS_Lock lock(m_lock);
    if (flag != CInfoWireObject::eUpdate) m_MarkedIds.insert(id);
    CInfoObjectPtr object = FindInfoObject(id);
    if (!object) {
        KESTREL_ASSERT(false);
        RZ_TRACE(0, SWCharString("CInfoCollection::") + SWCharString(operation) +
                        SWCharString(u" - Object %1 not found.\n"),
                 static_cast<int32_t>(id));
        return;
    }
    // Counted only on the change to deleted, so marking twice counts once; GetValidSize and
    // FinishCommitted rely on this number.
    if (flag == CInfoWireObject::eDelete && !object->IsFlagSet(CInfoWireObject::eDelete)) ++m_DeletedCount;
    object->SetFlag(flag);
}

void CInfoCollection::MarkUpdate(unsigned int id) { MarkById(id, CInfoWireObject::eUpdate, "MarkUpdate"); }
void CInfoCollection::MarkDelete(unsigned int id) { MarkById(id, CInfoWireObject::eDelete, "MarkDelete"); }
void CInfoCollection::MarkSchedule(unsigned int id) { MarkById(id, CInfoWireObject::eSchedule, "MarkSchedule"); }
void CInfoCollection::MarkSendTo(unsigned int id) { MarkById(id, CInfoWireObject::eSendTo, "MarkSendTo"); }
void CInfoCollection::MarkDeliverToInbox(unsigned int id) {
    MarkById(id, CInfoWireObject::eDeliverToInbox, "MarkDeliverToInbox");
}

// Called after a property change to enter the object in the next commit. Add calls it with m_lock
// already held, so the lock must allow the same thread to enter again.
void CInfoCollection::MarkUpdateProperty(unsigned int id, unsigned int propertyId) {
    CS_Lock lock(m_lock);
    m_MarkedIds.insert(id);
    CInfoWireObjectPtr object;
    if (!Find(id, object) || !object) return;
    // A new object is already flagged eCreate and needs no update flag on top.
    if (!object->IsFlagSet(CInfoWireObject::eCreate)) object->SetFlag(CInfoWireObject::eUpdate);
    // A parent is given either by id or by reference, never both: setting the id clears
    // eParentByRef, and setting the reference resets the id to 0.
    if (propertyId == CInfoWireObject::kPropParentId) {
        object->ClearFlag(CInfoWireObject::eParentByRef);
        int32_t parent = 0;
        if (object->GetPropLong(CInfoWireObject::kPropParentId, parent))
            object->SetParentId(static_cast<uint32_t>(parent));
    } else if (propertyId == CInfoWireObject::kPropParentByRef) {
        object->SetParentId(0);
        object->SetFlag(CInfoWireObject::eParentByRef);
    }
}

void CInfoCollection::MarkChildUpdate(unsigned int id) {
    CS_Lock lock(m_lock);
    m_MarkedIds.insert(id);
    CInfoWireObjectPtr object;
    // Uses a flag of its own, so a change below the object can be told from a change to the
    // object.
    if (Find(id, object) && object && !object->IsFlagSet(CInfoWireObject::eCreate))
        object->SetFlag(CInfoWireObject::eChildUpdate);
}

void CInfoCollection::MarkDirty(unsigned int id) {
    CS_Lock lock(m_lock);
    // Only the id is recorded: no flag is set and the object need not be present.
    m_MarkedIds.insert(id);
}

template <class Fn>
void CInfoCollection::ForEachOrdered(Fn&& fn) {
    // The objects' calls back into the collection (marks) leave the ordered list as it is.
    CS_Lock lock(m_lock);
    // fn must not add or remove objects, since a change to the vector would invalidate this loop.
    // An entry that is not a CInfoObject trips the assertion and is skipped.
    for (const CInfoWireObjectPtr& object : m_OrderedList) {
        CInfoObject* infoObject = AsInfoObject(object);
        KESTREL_ASSERT(infoObject != nullptr);
        if (infoObject) fn(*infoObject);
    }
}

void CInfoCollection::MarkScheduleAll() {
    // Marks directly in one pass, with neither the lookup nor the trace of MarkById, as each
    // object is already at hand.
    ForEachOrdered([this](CInfoObject& o) {
        m_MarkedIds.insert(o.GetObjectId());
        o.SetFlag(CInfoWireObject::eSchedule);
    });
}
void CInfoCollection::MarkSendToAll() {
    ForEachOrdered([this](CInfoObject& o) {
        m_MarkedIds.insert(o.GetObjectId());
        o.SetFlag(CInfoWireObject::eSendTo);
    });
}
void CInfoCollection::MarkDeliverToInboxAll() {
    ForEachOrdered([this](CInfoObject& o) {
        m_MarkedIds.insert(o.GetObjectId());
        o.SetFlag(CInfoWireObject::eDeliverToInbox);
    });
}
void CInfoCollection::StampChanged() {
    ForEachOrdered([this](CInfoObject& o) {
        // Objects with none of these flags set get neither a stamp nor a mark.
        if ((o.GetFlags() & 0x7FFF0100u) == 0) return;
        m_MarkedIds.insert(o.GetObjectId());
        // A date that is already there keeps its value and is only marked dirty so that it is
        // sent; the current time is used only where none exists.
        if (!o.IsPresent(kPropStampDate)) {
            o.SetProperty(kPropStampDate, CWireValue(CurrentDateTime()));
        } else {
            o.MarkPropertyDirty(kPropStampDate);
        }
        o.SetFlag(CInfoWireObject::eStamped);
    });
}
// Clears only the flag. The id remains in m_MarkedIds, so the object still takes part in the next
// commit; the other Unmark methods work the same way.
void CInfoCollection::UnmarkScheduleAll() {
    ForEachOrdered([](CInfoObject& o) { o.ClearFlag(CInfoWireObject::eSchedule); });
}
void CInfoCollection::UnmarkSendToAll() {
    ForEachOrdered([](CInfoObject& o) { o.ClearFlag(CInfoWireObject::eSendTo); });
}
void CInfoCollection::UnmarkStampedAll() {
    ForEachOrdered([](CInfoObject& o) { o.ClearFlag(CInfoWireObject::eStamped); });
}
void CInfoCollection::UnmarkDeliverToInboxAll() {
    ForEachOrdered([](CInfoObject& o) { o.ClearFlag(CInfoWireObject::eDeliverToInbox); });
}
void CInfoCollection::PrepareSchedulesAll() {
    ForEachOrdered([](CInfoObject& o) {
        // Objects without scheduling information are left as they are.
        if (o.HasSchedulingInfo()) o.PrepareForSchedule();
    });
}

// Writes one record per marked object, in ascending id order. sizes receives the size of each
// record and then their sum, so records of 120 and 80 give 120, 80, 200. ids, if wanted, is
// extended in the same order and can later be passed to AfterCommit.
void CInfoCollection::BuildCommit(PLX_PLXi_InfoWireObjects3& records, SIArray<int>& sizes, bool schedule,
                                  std::vector<unsigned int>* ids) {
    CS_Lock lock(m_lock);
    records.length(0);
    sizes.clear();
    int total = 0;
    // The records are fixed from this snapshot; ids marked while they are being built are not part
    // of them.
    const std::set<unsigned int> marked = m_MarkedIds;
    std::vector<CInfoObjectPtr> objects;
    for (unsigned int id : marked) {
        CInfoObjectPtr object = FindInfoObject(id);
        KESTREL_ASSERT(object != nullptr);
        // Such objects are left out of the records but stay marked.
        if (!object || object->IsFlagSet(CInfoWireObject::eNoCommit)) continue;
        objects.push_back(object);
    }
    records.length(static_cast<CORBA::ULong>(objects.size()));
    CORBA::ULong n = 0;
    for (const CInfoObjectPtr& object : objects) {
        int32_t marker = 0;
        // The marker must travel with every record, so a missing one is created as 0 and the
        // property is made dirty even if its value did not change. A non-zero marker keeps its
        // value.
        if (!object->GetPropLong(kPropCommitMarker, marker) || marker == 0)
            object->SetPropLong(kPropCommitMarker, 0);
        object->MarkPropertyDirty(kPropCommitMarker);
        if (schedule) KESTREL_ASSERT(object->HasSchedulingInfo());
        object->SetUpdateScheduleFlag(schedule);
        // The schedule flag and these properties must be settled before the dirty properties are
        // copied, or the record would lack them.
        object->UpdateUrlProps();
        int size = 0;
        object->CopyDirtyProperties(records[n++], size, schedule);
        sizes.Add(size);
        total += size;
        if (ids) ids->push_back(object->GetObjectId());
    }
    sizes.Add(total);
}

// Takes over the values the server returned for committed objects, matched by uid. All answers are
// parsed before any is applied, so an exception during parsing leaves the objects untouched. Call
// it before AfterCommit, which removes deleted objects from the map.
void CInfoCollection::MergeCommitResults(const PLX_PLXi_InfoWireObjects3& answer) {
    struct Parsed {
        CInfoWireObjectPtr object;
        CWireObjectPtr bags[3];
    };
    std::vector<Parsed> parsed;
    {
        CS_Lock lock(m_lock);
        for (CORBA::ULong i = 0; i < answer.length(); ++i) {
            Parsed p;
            if (!Find(answer[i].uid, p.object) || !p.object) {
                KESTREL_ASSERT_MSG(false, "a committed object the collection does not hold");
                continue;
            }
            const char* texts[3] = {answer[i].propBag.in(), answer[i].scheduleInfo.in(), answer[i].processingInfo.in()};
            for (int b = 0; b < 3; ++b) {
                p.bags[b] = CWireObjectPtr(new CWireObject(Plxlibhelper400::PLX_URL_VERSION_CURRENT));
                // Empty text leaves an empty bag, which later updates nothing.
                if (texts[b] && *texts[b]) p.bags[b]->Set(texts[b]);
            }
            parsed.push_back(std::move(p));
        }
    }
    // The lock was released after parsing; the counted pointers in parsed keep the objects alive
    // even if they left the collection in between.
    CS_Lock lock(m_lock);
    for (Parsed& p : parsed) {
        // Same order as the three texts: the object itself, its scheduling bag, its processing
        // bag.
        CWireObjectPtr targets[3] = {CWireObjectPtr::AddRef(p.object.get()), p.object->GetSchedulingBag(),
                                     p.object->GetProcessingBag()};
        for (int b = 0; b < 3; ++b) {
            SIArray<unsigned int> ids;
            p.bags[b]->GetPropertyArray(ids);
            // Only properties named in the answer are replaced; the rest keep their local values.
            for (unsigned int id : ids) targets[b]->UpdateProp(id, *p.bags[b]);
        }
    }
}

// Closes the commit for one object; both callers hold m_lock and have already taken the id out of
// m_MarkedIds. A surviving object only loses its dirty state, a deleted one leaves the list and
// the map.
void CInfoCollection::FinishCommitted(unsigned int id) {
    CInfoWireObjectPtr object;
    if (!Find(id, object) || !object) {
        KESTREL_ASSERT(false);
        return;
    }
    if (!object->IsFlagSet(CInfoWireObject::eDelete)) {
        object->CleanupDirtyProperties();
        return;
    }
    // The local pointer keeps the object alive until the end, although the list and the map both
    // let go of it below.
    object->RemoveChildReferences();
    m_OrderedList.erase(std::remove(m_OrderedList.begin(), m_OrderedList.end(), object), m_OrderedList.end());
    if (CInfoObject* infoObject = AsInfoObject(object)) infoObject->DetachFromCollection();
    Remove(id);
    // Each removal balances one count from MarkById; the test keeps the number from dropping below
    // 0.
    if (m_DeletedCount.load() < 1) {
        KESTREL_ASSERT_MSG(false, "Deleted object count is incorrect");
    } else {
        --m_DeletedCount;
    }
}

void CInfoCollection::AfterCommit() {
    CS_Lock lock(m_lock);
    const std::set<unsigned int> marked = std::move(m_MarkedIds);
    // A moved-from set has no guaranteed content, so it is emptied explicitly. Marks made while
    // finishing land in the empty set and wait for the next commit.
    m_MarkedIds.clear();
    for (unsigned int id : marked) FinishCommitted(id);
}

// Finishes only the ids given, such as those BuildCommit reported. Objects marked since then, or
// left out through eNoCommit, keep their marks.
void CInfoCollection::AfterCommit(const std::vector<unsigned int>& committedIds) {
    CS_Lock lock(m_lock);
    for (unsigned int id : committedIds) {
        // An id that is no longer marked, or that appears a second time in the list, is skipped.
        if (m_MarkedIds.erase(id) == 0) continue;
        FinishCommitted(id);
    }
}

void CInfoCollection::DetachObjects() {
    // The objects stay in the list and the map; only their tie back to the collection is cut.
    ForEachOrdered([](CInfoObject& o) { o.DetachFromCollection(); });
}

unsigned int CInfoCollection::get_ids() { return m_pRuduZadar ? m_pRuduZadar->get_ids() : 0; }
// Without a connection the calls that hand out ids report failure, and get_ids returns 0.
bool CInfoCollection::GetNewInfoObjectIDs(unsigned int& id, SWCharString& cuid) {
    return m_pRuduZadar && m_pRuduZadar->GetNewInfoObjectIDs(id, cuid);
}
bool CInfoCollection::GetNewObjectIDs(unsigned int count, SIArray<CObjectID>& ids) {
    return m_pRuduZadar && m_pRuduZadar->GetNewObjectIDs(count, ids);
}
bool CInfoCollection::GetGUIDs(unsigned int count, SIArray<SWCharString>& guids) {
    return m_pRuduZadar && m_pRuduZadar->GetGUIDs(count, guids);
}

CSmartRefCountPtr<CRuduZadar> CInfoCollection::GetConnection() const { return m_pRuduZadar; }
uint32_t CInfoCollection::GetTimeZoneId() const { return m_pRuduZadar ? m_pRuduZadar->GetTimeZoneId() : 0; }
int CInfoCollection::GetTimeZone() const { return m_pRuduZadar ? m_pRuduZadar->GetTimeZone() : 0; }
bool CInfoCollection::IsLegacyFormat() const { return m_pRuduZadar && m_pRuduZadar->IsLegacyFormat(); }
unsigned int CInfoCollection::GetUrlVersion() const {
    // Without a connection IsLegacyFormat is false, so the current version is used.
    return IsLegacyFormat() ? Plxlibhelper400::PLX_URL_VERSION_LEGACY : Plxlibhelper400::PLX_URL_VERSION_CURRENT;
}
int32_t CInfoCollection::GetTotal() const {
    CS_Lock lock(m_lock);
    return m_Total;
}
size_t CInfoCollection::GetObjectCount() const {
    CS_Lock lock(m_lock);
    // Counts the id map, including objects marked deleted but not yet committed.
    return size();
}

int32_t CInfoCollection::GetValidSize() const {
    CS_Lock lock(m_lock);
    // Leaves out objects waiting for deletion: of 10 with 2 marked deleted, 8 are valid. After the
    // commit the list holds 8 and the count is 0, so the answer stays 8.
    return static_cast<int32_t>(m_OrderedList.size()) - m_DeletedCount.load();
}
std::vector<CInfoSortKey> CInfoCollection::GetSortKeys() const {
    CS_Lock lock(m_lock);
    return m_SortKeys;
}
std::set<unsigned int> CInfoCollection::GetMarkedIds() const {
    CS_Lock lock(m_lock);
    // Returned as a copy, so the caller can walk it while marking goes on.
    return m_MarkedIds;
}
