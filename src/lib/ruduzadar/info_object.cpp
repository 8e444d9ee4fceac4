/*
 * Ties an info object to its scheduling, processing, security and file-operation helpers, which
 * are made on first use, and to the collection that records what has to be committed. The
 * scheduling and processing helpers double as the object's inner bags, so a change made through a
 * helper shows up in the bag text that CopyDirtyProperties writes into a commit record. Changes
 * travel upwards as reports to the collection, and properties the object lacks are fetched through
 * the collection's connection. Operations that change properties while holding the object's lock
 * take the collection's lock first. An object without a collection still works on its own data,
 * but it reports to nobody and cannot load anything.
 */
#include "ruduzadar/info_object.h"

#include <sstream>

#include "broker/wide_string.h"
#include "comrt/variant.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/sassert.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/property_names.h"
#include "ruduzadar/info_collection.h"
#include "ruduzadar/query_text.h"
#include "ruduzadar/ruduzadar.h"
#include "ruduzadar/ruduzadar_trace.h"

using Kestrel400::CS_Lock;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Plxlibhelper400::CWireObject;
using Plxlibhelper400::CWireObjectPtr;
using Plxlibhelper400::CWireValue;

namespace {

constexpr unsigned int kPropFileList = 50;
constexpr unsigned int kPropFileUrl = 30;

// The URL (property 30) of the file list (nested bag 50) of bag.
SWCharString FileListUrl(const CWireObject& bag) {
    Plxlibhelper400::CPropWireObjectPtr files;
    // Stays empty when the bag has no file list, so the prefix searches in UpdateUrlProps then
    // find nothing.
    SWCharString url;
    if (bag.GetPropertyBag(kPropFileList, files) == Plxlibhelper400::PLX_BAG_FOUND && files)
        files->GetPropString(kPropFileUrl, url);
    return url;
}

// A copy of a bag without its secret properties (nested bags alike), for dumps.
CWireObjectPtr WithoutSecrets(const CWireObject& bag) {
    CWireObjectPtr copy(new CWireObject(bag.GetUrlVersion()));
    Kestrel400::SIArray<unsigned int> ids;
    bag.GetPropertyIds(ids);
    for (unsigned int id : ids) {
        CWireValue value;
        uint32_t flags = 0;
        if (!bag.GetProperty(id, value, flags)) continue;
        // The flag is tested before the value is opened, so a nested bag that is itself marked
        // secret is left out whole instead of being filtered.
        if (flags & CInfoObject::kEncryptedPropertyFlag) continue;
        if (const Plxlibhelper400::CPropWireObject* nested = value.bag()) {
            CWireObjectPtr inner = WithoutSecrets(*nested);
            // The recursion returns a plain bag while a property value holds a nested one, so the
            // filtered content is moved into a new nested bag of the same URL version.
            Plxlibhelper400::CPropWireObjectPtr innerBag(new Plxlibhelper400::CPropWireObject(nested->GetUrlVersion()));
            innerBag->Set(*inner, Plxlibhelper400::ePropOptAll, false);
            copy->SetPropW(id, CWireValue(innerBag), flags);
        } else {
            copy->SetPropW(id, value, flags);
        }
    }
    return copy;
}

// Three decimal digits, zero-padded.
SWCharString ThreeDigits(unsigned int value) {
    // 7 becomes "007" and 183 stays "183". A number above 999 would keep its full length, but the
    // caller passes single bytes, at most 255.
    SWCharString text = Kestrel400::SWCharStringConv::ToString(value);
    while (text.length() < 3) text.insert(0, SWCharString(u"0"));
    return text;
}

// The locks of an operation whose changes the object reports to its
// collection: the collection's first, then the object's, so that the reports
// (which take the collection's lock) keep the order of container before member.
class CChangeLocks {
  public:
    // The collection arrives as a counted pointer that the caller fetched before this runs, so the
    // object's lock is not kept from that lookup while waiting for the collection's. Without a
    // collection only the object's lock is taken.
    CChangeLocks(CSmartRefCountPtr<CInfoCollection> collection, const Kestrel400::CS_Wrapper& objectLock)
        : m_Collection(std::move(collection)) {
        if (m_Collection) m_Collection->GetCollectionLock().Lock();
        objectLock.Lock();
        m_pObjectLock = &objectLock;
    }
    ~CChangeLocks() {
        // Released in reverse order. The collection reference is a member and is dropped after
        // this body, so the lock being released here still exists.
        m_pObjectLock->Unlock();
        if (m_Collection) m_Collection->GetCollectionLock().Unlock();
    }
    CChangeLocks(const CChangeLocks&) = delete;
    CChangeLocks& operator=(const CChangeLocks&) = delete;

  private:
    CSmartRefCountPtr<CInfoCollection> m_Collection;
    // Borrowed, not counted: the object must outlive the guard.
    const Kestrel400::CS_Wrapper* m_pObjectLock = nullptr;
};

}  // namespace

// A null collection is allowed and gives time zone 0 and the current URL version. Otherwise the
// object holds a counted pointer to the collection, whose list in turn holds counted pointers to
// its objects; DetachFromCollection breaks that cycle.
CInfoObject::CInfoObject(CInfoCollection* collection)
    : CInfoWireObject(collection ? collection->GetTimeZone() : 0,
                      collection ? collection->GetUrlVersion() : Plxlibhelper400::PLX_URL_VERSION_CURRENT),
      m_pInfoCollection(CSmartRefCountPtr<CInfoCollection>::AddRef(collection)) {}

CInfoObject::~CInfoObject() {
    // Has to come first: the helpers are reached through the pointers cleared below, and one that
    // somebody else still holds must not keep a link to a destroyed parent.
    DetachHelpers();
    m_Names.clear();
    m_pFileOps = nullptr;
    m_pSecurityInfo2 = nullptr;
    m_pSecurityInfo = nullptr;
    m_pProcessInfo = nullptr;
    m_pScheduleInfo = nullptr;
    m_pInfoCollection = nullptr;
}

CScheduleInfoPtr CInfoObject::GetSchedulingInfo() {
    // Asked before the lock is taken, because it calls into the collection and this object's lock
    // must not be held first.
    const bool legacy = IsLegacyFormat();
    CS_Lock lock(m_lock);
    if (!m_pScheduleInfo) {
        m_pScheduleInfo = CScheduleInfoPtr(new CScheduleInfo(this, legacy));
        // From here on the bag and the helper are the same object. Code that goes through the bag
        // pointer, such as clean-up and commit text, therefore sees what the helper changes.
        m_pSchedulingBag = m_pScheduleInfo;
    }
    KESTREL_ASSERT_MSG(m_pScheduleInfo != nullptr, "m_pScheduleInfo");
    return m_pScheduleInfo;
}

CProcessInfoPtr CInfoObject::GetProcessingInfo() {
    CS_Lock lock(m_lock);
    if (!m_pProcessInfo) {
        m_pProcessInfo = CProcessInfoPtr(new CProcessInfo(this));
        m_pProcessingBag = m_pProcessInfo;
    }
    KESTREL_ASSERT_MSG(m_pProcessInfo != nullptr, "m_pProcessInfo");
    return m_pProcessInfo;
}

// The server version matters only to the call that creates the information; later calls get the
// existing one whatever version they pass. With create false the result may be null.
CInfoObSecurityInfoPtr CInfoObject::GetSecurityInfo(unsigned int serverVersion, bool create) {
    CS_Lock lock(m_lock);
    if (!m_pSecurityInfo && create) {
        m_pSecurityInfo = CInfoObSecurityInfoPtr(new CInfoObSecurityInfo(serverVersion));
        KESTREL_ASSERT_MSG(m_pSecurityInfo != nullptr, "m_pSecurityInfo");
    }
    return m_pSecurityInfo;
}

CInfoObSecurityInfo2Ptr CInfoObject::GetSecurityInfo2(bool create) {
    CS_Lock lock(m_lock);
    if (!m_pSecurityInfo2 && create) {
        m_pSecurityInfo2 = CInfoObSecurityInfo2Ptr(new CInfoObSecurityInfo2());
        KESTREL_ASSERT_MSG(m_pSecurityInfo2 != nullptr, "m_pSecurityInfo2");
    }
    return m_pSecurityInfo2;
}

CInfoObjFileOpInfoPtr CInfoObject::GetFileOps() {
    CS_Lock lock(m_lock);
    // This helper gets no link back to the object, so DetachHelpers has nothing to undo for it.
    if (!m_pFileOps) m_pFileOps = CInfoObjFileOpInfoPtr(new CInfoObjFileOpInfo());
    KESTREL_ASSERT_MSG(m_pFileOps != nullptr, "m_pFileOps");
    return m_pFileOps;
}

// Answers for the helper only: a processing bag that merely came with the object does not count
// until GetProcessingInfo has run.
bool CInfoObject::HasProcessingInfo() const {
    CS_Lock lock(m_lock);
    return m_pProcessInfo != nullptr;
}

// A current helper is reached twice, by its own pointer and again as a bag, so DetachParent must
// tolerate a second call. Plain bags fail the cast and are passed over.
void CInfoObject::DetachHelpers() {
    CS_Lock lock(m_lock);
    if (m_pScheduleInfo) m_pScheduleInfo->DetachParent();
    if (m_pProcessInfo) m_pProcessInfo->DetachParent();
    // The bags may still be helpers that RemoveChildReferences let go of.
    for (const CWireObjectPtr& bag : {m_pSchedulingBag, m_pProcessingBag})
        if (auto* link = dynamic_cast<CInfoObjectLink*>(bag.get())) link->DetachParent();
}

bool CInfoObject::HasSchedulingInfo() const {
    CS_Lock lock(m_lock);
    return m_pScheduleInfo != nullptr;
}

// Returns a counted copy, so the collection stays alive for the caller even if the object is
// detached right afterwards.
CSmartRefCountPtr<CInfoCollection> CInfoObject::GetCollection() const {
    CS_Lock lock(m_lock);
    return m_pInfoCollection;
}

CSmartRefCountPtr<CRuduZadar> CInfoObject::GetConnection() const {
    CSmartRefCountPtr<CInfoCollection> collection = GetCollection();
    return collection ? collection->GetConnection() : CSmartRefCountPtr<CRuduZadar>();
}

uint32_t CInfoObject::GetTimeZoneId() const {
    CSmartRefCountPtr<CInfoCollection> collection = GetCollection();
    return collection ? collection->GetTimeZoneId() : 0;
}

// Without a collection the answer is false, so GetSchedulingInfo and GetObjectFilePath then take
// the non-legacy way.
bool CInfoObject::IsLegacyFormat() const {
    CSmartRefCountPtr<CInfoCollection> collection = GetCollection();
    return collection && collection->IsLegacyFormat();
}

void CInfoObject::MarkChildUpdate() {
    unsigned int id = 0;
    CSmartRefCountPtr<CInfoCollection> collection = CollectionToTell(id);
    // Callers are expected to have a collection here, whereas MarkParentDirty accepts that there
    // is none.
    KESTREL_ASSERT(collection != nullptr);
    if (collection) collection->MarkChildUpdate(id);
}

// Reads the id and the collection under one lock so that they belong together. The caller reports
// after this lock is released, which keeps the order of collection before object.
CSmartRefCountPtr<CInfoCollection> CInfoObject::CollectionToTell(unsigned int& id) const {
    CS_Lock lock(m_lock);
    id = m_ObjectId;
    return m_pInfoCollection;
}

// While set, UpdateUrlProps does not skip the schedule, and it hands the flag on to
// UpdateScheduleProps.
void CInfoObject::SetUpdateScheduleFlag(bool update) {
    CS_Lock lock(m_lock);
    m_bUpdateSchedule = update;
}
bool CInfoObject::GetUpdateScheduleFlag() const {
    CS_Lock lock(m_lock);
    return m_bUpdateSchedule;
}
// A replaced object is committed with its full text, like a newly created one.
void CInfoObject::SetReplaced(bool replaced) {
    CS_Lock lock(m_lock);
    m_bReplaced = replaced;
}
bool CInfoObject::IsReplaced() const {
    CS_Lock lock(m_lock);
    return m_bReplaced;
}

void CInfoObject::DetachFromCollection() {
    // Declared before the lock so that it is destroyed after it. If this was the last reference,
    // the collection is torn down without this object's lock being held.
    CSmartRefCountPtr<CInfoCollection> dropped;
    CS_Lock lock(m_lock);
    dropped = std::move(m_pInfoCollection);
}

// The parameter is the property's id; the object's own id is fetched together with the collection.
void CInfoObject::MarkParentDirty(unsigned int id) {
    unsigned int objectId = 0;
    if (CSmartRefCountPtr<CInfoCollection> collection = CollectionToTell(objectId))
        collection->MarkUpdateProperty(objectId, id);
}

void CInfoObject::SetSpecialProperties(unsigned int id, const VARIANT& value) {
    VARIANT converted;
    VariantInit(&converted);
    // Gives the caller's value when the type already fits, otherwise a converted copy, or null
    // when the conversion fails. On null the case changes nothing.
    auto as = [&](VARTYPE type) -> const VARIANT* {
        if (value.vt == type) return &value;
        if (FAILED(VariantChangeType(&converted, &value, 0, type))) return nullptr;
        return &converted;
    };
    switch (id) {
        case kPropName:
            if (const VARIANT* v = as(VT_BSTR)) SetName(SWCharString::FromBSTR(v->bstrVal));
            break;
        case kPropType:
            // Only the low 16 bits are kept: 65537 becomes type 1.
            if (const VARIANT* v = as(VT_I4)) SetType(static_cast<uint16_t>(v->lVal & 0xFFFF));
            break;
        case kPropTypeFlag:
            if (const VARIANT* v = as(VT_BOOL)) SetTypeFlag(v->boolVal == VARIANT_TRUE);
            break;
        case kPropParentId:
            if (const VARIANT* v = as(VT_I4)) SetParentId(static_cast<uint32_t>(v->lVal));
            break;
        case kPropParentByRef:
            SetFlag(eParentByRef);
            break;
        default:
            break;
    }
    // Frees a string the conversion may have allocated, so it has to follow the setters that read
    // it. The caller's value is not touched.
    VariantClear(&converted);
}

void CInfoObject::RemoveChildReferences() {
    CInfoWireObject::RemoveChildReferences();
    // The helpers are let go under this object's lock and told without it:
    // a helper reports its changes here while it holds its own lock.
    CProcessInfoPtr process;
    CScheduleInfoPtr schedule;
    {
        CS_Lock lock(m_lock);
        DetachHelpers();
        // Only the helper pointers are emptied here, not the bag pointers. A bag may thus go on as
        // a detached helper with its data, until the next GetSchedulingInfo or GetProcessingInfo
        // puts a new helper in its place.
        process = std::move(m_pProcessInfo);
        schedule = std::move(m_pScheduleInfo);
    }
    if (process) process->RemoveChildReferences();
    if (schedule) schedule->RemoveChildReferences();
}

void CInfoObject::CleanupDirtyProperties() {
    ClearFlag(~kCleanupKeepMask);
    CInfoWireObject::CleanupDirtyProperties();
    CS_Lock lock(m_lock);
    // Goes through the bag pointers rather than the helpers, which covers bags that never became
    // helpers as well.
    if (m_pSchedulingBag) m_pSchedulingBag->CleanupDirtyProperties();
    if (m_pProcessingBag) m_pProcessingBag->CleanupDirtyProperties();
}

void CInfoObject::UpdateUrlProps() {
    CInfoWireObject::UpdateUrlProps();
    const CChangeLocks locks(GetCollection(), m_lock);
    bool typeFlag = false;
    // The schedule is left alone only if three things hold together: no update was asked for, the
    // type flag is present and true, and the object carries the parent condition. If one fails, an
    // existing schedule helper is updated.
    const bool skipSchedule = !m_bUpdateSchedule && GetPropBool(kPropTypeFlag, typeFlag) && typeFlag &&
                              IsPresent(ScheduleProps::kParentCondition);
    if (!skipSchedule && m_pScheduleInfo) m_pScheduleInfo->UpdateScheduleProps(m_bUpdateSchedule);
    // Creates the helper if there is none, so an object has processing information after this
    // call. The lock is re-entrant, which is why the getter may take it again here.
    CProcessInfoPtr processing = GetProcessingInfo();
    if (!processing) {
        KESTREL_ASSERT_MSG(false, "FALSE");
        return;
    }
    processing->UpdateUrlProps();
    // An output file list stays with the processing information while that
    // still reads its input; otherwise it follows the object's own.
    if (FileListUrl(*this).find(SWCharString(u"frs://Output")) != SWCharString::npos &&
        FileListUrl(*processing).find(SWCharString(u"frs://Input")) != SWCharString::npos)
        return;
    SWCharString own, theirs;
    // Copies the list when the processing information has none or a different one. If the object
    // itself has none, the processing information keeps what it has.
    if (GetPropText(kPropFileList, own) && (!processing->GetPropText(kPropFileList, theirs) || own != theirs))
        processing->UpdateProp(kPropFileList, *this);
}

template <class TCopy>
void CInfoObject::CopyHelpersFrom(CInfoObject& source, TCopy copy) {
    // The source's helpers are taken under its lock and copied under this
    // object's: the two objects' locks are never held together, so copies
    // between two objects in both directions cannot wait on each other.
    CScheduleInfoPtr schedule;
    CProcessInfoPtr process;
    CInfoObjFileOpInfoPtr fileOps;
    {
        CS_Lock sourceLock(source.m_lock);
        schedule = source.m_pScheduleInfo;
        process = source.m_pProcessInfo;
        fileOps = source.m_pFileOps;
    }
    const CChangeLocks locks(GetCollection(), m_lock);
    // The getters create this object's helper only when the source has one to copy. A helper that
    // the source lacks is left here as it was.
    if (schedule) copy(*schedule, *GetSchedulingInfo());
    if (process) copy(*process, *GetProcessingInfo());
    // CopyTo is given the pointer member itself, which may still be empty, rather than the result
    // of GetFileOps.
    if (fileOps) fileOps->CopyTo(m_pFileOps);
}

void CInfoObject::CopyFromWithFlags(CInfoWireObjectPtr source, uint32_t excludeMask, uint32_t includeMask) {
    CInfoWireObject::CopyFromWithFlags(source, excludeMask, includeMask);
    auto* from = dynamic_cast<CInfoObject*>(source.get());
    // A source that is not a CInfoObject has no helpers to offer, and copying from itself would
    // gain nothing, so the main bag's copy is all that happens.
    if (!from || from == this) return;
    CopyHelpersFrom(*from, [&](const CWireObject& s, CWireObject& t) { t.Set(s, excludeMask, includeMask); });
}

void CInfoObject::CopyFromWithOptions(CInfoWireObjectPtr source, Plxlibhelper400::EnumPropOptions options,
                                      bool markDirty) {
    CInfoWireObject::CopyFromWithOptions(source, options, markDirty);
    auto* from = dynamic_cast<CInfoObject*>(source.get());
    if (!from || from == this) return;
    CopyHelpersFrom(*from, [&](const CWireObject& s, CWireObject& t) { t.Set(s, options, markDirty); });
}

void CInfoObject::DumpBag(const char* bagName, const CWireObject& bag, int byteCount, bool schedule) {
    const bool atZero = Kestrel400::SLogger::ShouldTrace(0, __FILE__);
    // Leaves before the bag is copied and rendered, as that work is wasted when neither trace
    // level is on.
    if (!atZero && !Kestrel400::SLogger::ShouldTrace(3, __FILE__)) return;
    std::ostringstream text;
    WithoutSecrets(bag)->Dump(text);
    const SWCharString rendered(text.str());
    const int32_t id = static_cast<int32_t>(GetObjectId());
    if (atZero) {
        RZ_TRACE(0, SWCharString("Dump object id %1 ") + SWCharString(bagName) + SWCharString(u":\n%2"), id,
                 rendered);
    } else {
        // The bag's name and the object's address are built into the format itself, so the
        // numbered places serve only the remaining values.
        const SWCharString format = SWCharString(bagName) + SWCharString(u":\t[CopyDirtyProperties]\t[") +
                                    Kestrel400::SWCharStringConv::ToString(static_cast<const void*>(this)) +
                                    SWCharString(u"]\t[%1]\t[%2] [%3] [%4]");
        RZ_TRACE(3, format, byteCount, static_cast<int32_t>(schedule), id, rendered);
    }
}

void CInfoObject::CopyDirtyProperties(PLX_PLXi_info_wire_ob3& record, int& byteCount, bool schedule) {
    // Setting the stamp below is a change the object may report to its collection while its own
    // lock is held, hence both locks.
    const CChangeLocks locks(GetCollection(), m_lock);
    record.uid = m_ObjectId;
    record.parentId = m_ParentId;
    record.name = Broker::NewCorbaWString(std::u16string_view(m_Name.str()));
    record.objType = m_Type;
    record.options = m_Flags;
    record.lastTimeStamp = m_TimeStamp;
    // A new or replaced object sends its whole bags; otherwise the text holds just the changes.
    const bool full = (m_Flags & eCreate) != 0 || m_bReplaced;
    // The stamp ids of a scheduled commit go with this record's main bag.
    if (m_pScheduleInfo) {
        // The stamp and condition work must be finished before any text is made, because a stamp
        // set later would miss the main bag's text. An object without a connection is stamped with
        // 0.
        const bool hasCondition = m_pScheduleInfo->IsPresent(kPropScheduleCondition);
        if (schedule) {
            CSmartRefCountPtr<CRuduZadar> connection = GetConnection();
            const int32_t stamp = connection ? connection->GetStampId() : 0;
            SetProperty(kPropScheduleStampId, stamp);
            if (!hasCondition)
                m_pScheduleInfo->SetParentStampId(stamp);
            else
                m_pScheduleInfo->CleanupDirtyProperty(kPropScheduleCondition);
        } else if (hasCondition) {
            m_pScheduleInfo->CleanupDirtyProperty(kPropScheduleCondition);
        }
    }
    auto text = [full](const CWireObject& bag) { return full ? bag.MakeURLA(0x2000000, 0) : bag.MakeURLADelta(); };

    std::string main = text(*this);
    // Adds to the caller's running count. Starting from 0, texts of 120, 30 and 50 bytes for the
    // main, scheduling and processing bags leave 200, and the three dumps show 120, 150 and 200.
    // The name and the fixed fields are not counted.
    byteCount += static_cast<int>(main.size());
    record.propBag = CORBA::string_dup(main.c_str());
    DumpBag("MAIN BAG", *this, byteCount, schedule);

    // The inner bags: the schedule and processing information once made,
    // the bags as they came until then.
    auto inner = [&](const CWireObjectPtr& bag, const char* name) -> CORBA::String_var {
        // A missing bag is sent as an empty string, since a CORBA string may not be null when the
        // record is marshalled.
        if (!bag) return CORBA::string_dup("");
        std::string t = text(*bag);
        byteCount += static_cast<int>(t.size());
        DumpBag(name, *bag, byteCount, schedule);
        return CORBA::string_dup(t.c_str());
    };
    // Without schedule information the record carries no scheduling text,
    // whatever bag the object came with.
    record.scheduleInfo = inner(m_pScheduleInfo ? m_pSchedulingBag : CWireObjectPtr(), "SCHEDULING BAG");
    // Unlike the scheduling text, this goes out even if the bag only came with the object and no
    // helper was made.
    record.processingInfo = inner(m_pProcessingBag, "PROCESSING BAG");
}

void CInfoObject::LoadProperties(const SIArray<SWCharString>& names) {
    // The names go into the query text as they stand, so the whole list is checked first. One bad
    // name raises before anything is loaded, while empty names are skipped.
    for (const SWCharString& name : names) {
        if (!name.isEmpty() && !IsQueryPropertyName(name)) {
            RZ_THROW(Plxlibhelper400::PLX_E_INVALID_ARGUMENT,
                     SWCharString(u"Not a property name: ") + name);
        }
    }
    // What the query needs is read under the lock; the query itself runs
    // without it, so the object stays readable while the server answers.
    SIArray<SWCharString> missing;
    uint32_t objectId = 0;
    {
        CS_Lock lock(m_lock);
        for (const SWCharString& name : names) {
            if (name.isEmpty()) continue;
            unsigned int id = 0;
            CWireObjectPtr bag = GetBagForName(name, id, false);
            // A name is asked for only if a bag was found for it and the property is not there
            // yet.
            if (bag && !bag->IsPresent(id)) missing.Add(name);
        }
        objectId = m_ObjectId;
    }
    // With nothing missing, the server is not asked at all.
    if (missing.empty()) return;
    CSmartRefCountPtr<CRuduZadar> connection = GetConnection();
    if (!connection) return;

    SWCharString query(u"SELECT ");
    // For missing names A and B of object 42 the text reads "SELECT A, B FROM ...", ending in the
    // id property's name and " = 42".
    for (size_t i = 0; i < missing.size(); ++i) {
        if (i) query += u", ";
        query += missing[i];
    }
    query += u" FROM CI_INFOOBJECTS,CI_SYSTEMOBJS, CI_APPOBJECTS WHERE ";
    query += Plxlibhelper400::WP_SI_ID_W;
    query += u" = ";
    query += Kestrel400::SWCharStringConv::ToString(objectId);

    CInfoCollectionPtr found = connection->NewCollection();
    if (!found) return;
    // The objects found point back at their collection, so that link must be cut on each way out,
    // early returns and exceptions included. Being declared after the collection pointer, the
    // guard runs while the collection is still alive.
    struct Detach {
        CInfoCollection* c;
        ~Detach() { c->DetachObjects(); }
    } detach{found.get()};
    // Unless exactly one object came back, this object is left unchanged.
    if (!connection->Query(0, query, found) || found->GetValidSize() != 1) return;
    CInfoCollectionIterator it = found->GetIterator();
    CInfoWireObjectPtr source = it.GetCurrent();
    if (!source) return;
    auto copyAll = [](const CWireObject& from, CWireObject& to) {
        SIArray<unsigned int> ids;
        from.GetPropertyArray(ids);
        for (unsigned int id : ids) {
            CWireValue value;
            uint32_t flags = 0;
            if (from.GetProperty(id, value, flags)) to.AddProperty(id, value, flags);
        }
    };
    // Taken only now that the answer has arrived, so neither lock was held by this method during
    // the query.
    const CChangeLocks locks(GetCollection(), m_lock);
    copyAll(*source, *this);
    if (CWireObjectPtr s = source->GetSchedulingBag(true)) copyAll(*s, *GetSchedulingBag());
    if (CWireObjectPtr p = source->GetProcessingBag(true)) copyAll(*p, *GetProcessingBag());
}

void CInfoObject::GetObjectFilePath(SWCharString& path, const SWCharString& basePath) const {
    const uint32_t id = GetObjectId();
    const SWCharString idText = Kestrel400::SWCharStringConv::ToString(id);
    if (IsLegacyFormat()) {
        // The folder is the id's last two digits: id 1207 under base "x" gives "x/07/1207/". A
        // separator is added only if the base is not empty and does not already end in one.
        const unsigned int bucket = id % 100;
        SWCharString folder = (bucket < 10 ? SWCharString(u"0") : SWCharString()) +
                              Kestrel400::SWCharStringConv::ToString(bucket) + u"/" + idText + u"/";
        path = basePath;
        if (!path.isEmpty() && !path.endsWith(SWCharString(u"/")) && !path.endsWith(SWCharString(u"\\")))
            path += u"/";
        path += folder;
        return;
    }
    path = basePath + u"a_";
    // The three folders are the id's low bytes, lowest first: 1207 is 0x4B7 and gives
    // "a_183/004/000/1207/". Ids that differ only above 24 bits, such as 1207 and 16778423, share
    // these folders, and the full id at the end keeps them apart. The base is used as given, with
    // no separator added.
    for (int shift = 0; shift < 24; shift += 8) path += ThreeDigits((id >> shift) & 0xFF) + u"/";
    path += idText + u"/";
}

void CInfoObject::AddName(const SWCharString& name) {
    CS_Lock lock(m_lock);
    m_Names.Add(name);
}

// Replaces whatever the caller's array held with a copy taken under the lock.
void CInfoObject::GetNames(SIArray<SWCharString>& names) const {
    CS_Lock lock(m_lock);
    names.assign(m_Names.begin(), m_Names.end());
}

// Does nothing without a schedule helper and does not create one. The helper is called after the
// lock is released, because it may hold its own lock while it reports changes back to this object.
void CInfoObject::PrepareForSchedule() {
    CScheduleInfoPtr schedule;
    {
        CS_Lock lock(m_lock);
        schedule = m_pScheduleInfo;
    }
    if (schedule) schedule->PrepareForSchedule();
}

// Follows the same pattern as PrepareForSchedule: the counted pointer keeps the helper alive
// during the call even if the object lets go of it meanwhile.
void CInfoObject::CheckDestinationCleared() {
    CScheduleInfoPtr schedule;
    {
        CS_Lock lock(m_lock);
        schedule = m_pScheduleInfo;
    }
    if (schedule) schedule->CheckDestinationCleared();
}
