/*
 * Holds a client-side object as a few identity members beside three property bags: the object
 * itself is the main bag, and the scheduling and processing bags hang off it as pointers that may
 * be null. Wire records are decoded and then passed through Init, which writes the members
 * directly, while the setters for id, parent, name and type write the member and the matching
 * main-bag property. Copies between two objects take the identity and inner bags first and the
 * main bag after that. The id-keyed map builds on this: an object arriving under a known id is
 * copied into the one already there, so pointers held elsewhere stay current.
 */
#include "ruduzadar/info_wire_object.h"

#include <ostream>

#include "broker/wide_string.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/sassert.h"
#include "plxhelper/property_names.h"
#include "ruduzadar/ruduzadar_trace.h"

using Kestrel400::CS_Lock;
using Kestrel400::SWCharString;
using Plxlibhelper400::CWireObject;
using Plxlibhelper400::CWireObjectPtr;
using Plxlibhelper400::EnumPropOptions;
using Plxlibhelper400::ePropOptAll;

namespace {

// Top bit of the 16-bit type, kept in m_Type beside the type number; SetType leaves it out of the
// type property.
constexpr uint16_t kTypeFlagBit = 0x8000;

CWireObjectPtr NewInnerBag() { return CWireObjectPtr(new CWireObject(Plxlibhelper400::PLX_URL_VERSION_CURRENT)); }

// A bag read from 8-bit text; the empty text is an empty bag.
CWireObjectPtr BagFromText(const char* text) {
    CWireObjectPtr bag = NewInnerBag();
    // Null and empty text both skip the parse, so the caller gets an empty bag, not a null
    // pointer.
    if (text && *text) bag->Set(text);
    return bag;
}

// Splits a qualified name: 1 scheduling bag, 2 processing bag, 0 the main bag.
int InnerBagOf(const SWCharString& name, SWCharString& inner) {
    // The split is at the first dot, so "SI_SCHEDULEINFO.a.b" gives the inner name "a.b". When the
    // answer is 0, inner is left untouched and the caller looks up the whole name, dots included.
    const SWCharString::size_type dot = name.find(u'.');
    if (dot == SWCharString::npos) return 0;
    const SWCharString bag = name.left(dot);
    if (bag == Plxlibhelper400::WP_SI_SCHEDULEINFO_T) {
        inner = name.substr(dot + 1);
        return 1;
    }
    if (bag == Plxlibhelper400::WP_SI_PROCESSINFO_T) {
        inner = name.substr(dot + 1);
        return 2;
    }
    return 0;
}

}  // namespace

CInfoWireObject::CInfoWireObject(int timeZone, unsigned int urlVersion) : CPropWireObject(timeZone, urlVersion) {}

CInfoWireObject::CInfoWireObject(const PLX_PLXi_info_wire_ob& wire)
    : CPropWireObject(0, Plxlibhelper400::PLX_URL_VERSION_CURRENT) {
    InitFromWire(wire, ePropOptAll, false);
}

CInfoWireObject::CInfoWireObject(const CInfoWireObjectPtr& source)
    : CPropWireObject(0, Plxlibhelper400::PLX_URL_VERSION_CURRENT) {
    // During construction this virtual call runs this class's version, even when a derived object
    // is being built; a derived override takes no part.
    CopyFromWithOptions(source, ePropOptAll, false);
}

// A null name or null bag means "keep what is there", which lets InitFromWire3 pass nulls and fill
// those parts itself. Members are written directly, so the id, parent, name and type properties of
// the main bag are not touched here.
void CInfoWireObject::Init(uint32_t id, uint32_t parentId, const char16_t* name, uint16_t type, uint32_t flags,
                           uint32_t timeStamp, const CWireObjectPtr& schedulingBag,
                           const CWireObjectPtr& processingBag) {
    CS_Lock lock(m_lock);
    m_ObjectId = id;
    m_ParentId = parentId;
    if (name) m_Name = SWCharString(name);
    m_Type = type;
    m_Flags = flags;
    m_TimeStamp = timeStamp;
    if (schedulingBag) GetSchedulingBag()->Set(*schedulingBag, ePropOptAll, false);
    if (processingBag) GetProcessingBag()->Set(*processingBag, ePropOptAll, false);
}

void CInfoWireObject::InitFromWire(const PLX_PLXi_info_wire_ob& wire, EnumPropOptions options, bool markDirty) {
    // Decode into fresh bags first, so that a refused record changes nothing.
    CWireObjectPtr main(new CWireObject(m_urlVersion));
    // The options choose among the main bag's properties; the inner bags below are read whole.
    main->Set(wire.propBag, options, markDirty);
    CWireObjectPtr scheduling;
    CWireObjectPtr processing;
    // Zero length leaves the pointer null, and Init then keeps the inner bag the object already
    // has.
    if (wire.scheduleInfo.length() > 0) {
        scheduling = NewInnerBag();
        scheduling->Set(wire.scheduleInfo, ePropOptAll, false);
    }
    if (wire.processingInfo.length() > 0) {
        processing = NewInnerBag();
        processing->Set(wire.processingInfo, ePropOptAll, false);
    }
    // Held across Init and Set so that another thread does not see the new identity with the old
    // properties. The nested locking works because the lock is re-entrant.
    CS_Lock lock(m_lock);
    const std::u16string name = Broker::FromCorbaWString(wire.name.in());
    Init(wire.uid, wire.parentId, name.c_str(), wire.objType, wire.options, wire.lastTimeStamp, scheduling,
         processing);
    Set(*main, ePropOptAll, false);
}

void CInfoWireObject::InitFromWire3(const PLX_PLXi_info_wire_ob3& wire) {
    // The inner bags are read first; the main bag's Set takes the whole text or
    // nothing, so a refused record leaves the object as it was.
    CWireObjectPtr scheduling = *wire.scheduleInfo.in() ? BagFromText(wire.scheduleInfo.in()) : CWireObjectPtr();
    CWireObjectPtr processing =
        *wire.processingInfo.in() ? BagFromText(wire.processingInfo.in()) : CWireObjectPtr();
    std::u16string name = Broker::FromCorbaWString(wire.name.in());
    CS_Lock lock(m_lock);
    if (*wire.propBag.in()) {
        // Runs before Init because it can raise: at this point no identity member has changed.
        Set(wire.propBag.in());
    } else {
        Set(CWireObject(m_urlVersion), ePropOptAll, false);  // the empty text is an empty bag
    }
    Init(wire.uid, wire.parentId, nullptr, wire.objType, wire.options, wire.lastTimeStamp, nullptr, nullptr);
    m_Name = Kestrel400::SWCharStringCI(SWCharString(std::move(name)));
    // The decoded bag replaces the old one, unlike in InitFromWire, where Init copies into the
    // existing bag. A pointer obtained earlier from GetSchedulingBag therefore still refers to the
    // former bag. An empty text in the record keeps the present bag.
    if (scheduling) m_pSchedulingBag = std::move(scheduling);
    if (processing) m_pProcessingBag = std::move(processing);
}

// Here the options and clearDirty apply to all three bags, and the lock keeps the identity and the
// main bag of one record consistent.
void CInfoWireObject::ToWire(PLX_PLXi_info_wire_ob& wire, EnumPropOptions options, bool clearDirty) const {
    CS_Lock lock(m_lock);
    wire.uid = m_ObjectId;
    wire.parentId = m_ParentId;
    wire.name = Broker::NewCorbaWString(std::u16string_view(m_Name.str()));
    wire.objType = m_Type;
    wire.options = m_Flags;
    wire.lastTimeStamp = m_TimeStamp;
    Get(wire.propBag, options, clearDirty);
    // Emptied first so that a reused record does not carry an earlier object's bytes; length 0 is
    // also how InitFromWire recognises a missing inner bag.
    wire.scheduleInfo.length(0);
    wire.processingInfo.length(0);
    if (m_pSchedulingBag) m_pSchedulingBag->Get(wire.scheduleInfo, options, clearDirty);
    if (m_pProcessingBag) m_pProcessingBag->Get(wire.processingInfo, options, clearDirty);
}

uint32_t CInfoWireObject::GetObjectId() const {
    CS_Lock lock(m_lock);
    return m_ObjectId;
}
uint32_t CInfoWireObject::GetParentId() const {
    CS_Lock lock(m_lock);
    return m_ParentId;
}
// Returned by value under the lock, so the caller's copy is unaffected by a later SetName.
Kestrel400::SWCharStringCI CInfoWireObject::GetName() const {
    CS_Lock lock(m_lock);
    return m_Name;
}
uint16_t CInfoWireObject::GetType() const {
    CS_Lock lock(m_lock);
    return m_Type;
}
uint32_t CInfoWireObject::GetFlags() const {
    CS_Lock lock(m_lock);
    return m_Flags;
}
uint32_t CInfoWireObject::GetTimeStamp() const {
    CS_Lock lock(m_lock);
    return m_TimeStamp;
}

void CInfoWireObject::SetObjectId(uint32_t id) {
    CS_Lock lock(m_lock);
    m_ObjectId = id;
    // Member and property change under one lock so that they agree. The property is a signed
    // 32-bit value: id 0xFFFFFFFF is stored as -1, with the same bits.
    SetPropLong(kPropId, static_cast<int32_t>(id));
}

bool CInfoWireObject::SetParentId(uint32_t parentId) {
    CS_Lock lock(m_lock);
    m_ParentId = parentId;
    // An explicit parent id ends the by-reference state; the mask 0xF7FFFFFF leaves the other
    // flags as they are.
    m_Flags &= ~static_cast<uint32_t>(eParentByRef);
    return SetPropLong(kPropParentId, static_cast<int32_t>(parentId));
}

bool CInfoWireObject::SetName(const SWCharString& name) {
    CS_Lock lock(m_lock);
    m_Name = name;
    return SetPropString(kPropName, name);
}

bool CInfoWireObject::SetType(uint16_t type) {
    {
        CS_Lock lock(m_lock);
        // The new number is joined with the old top bit: with m_Type 0x8002, SetType(5) gives
        // 0x8005, while the property below receives plain 5.
        m_Type = static_cast<uint16_t>(type | (m_Type & kTypeFlagBit));
    }
    // Called after the block has released the lock, because an override may report to the
    // collection, whose lock must be taken before the object's.
    MarkParentDirty(kPropType);
    RemovePropW(kPropType);
    return SetPropLong(kPropType, type, 0xA0000000u);
}

// This can clear the top bit that SetType carries over: with on false, 0x8005 becomes 0x0005.
void CInfoWireObject::SetTypeFlag(bool on) {
    CS_Lock lock(m_lock);
    if (on) {
        m_Type |= kTypeFlagBit;
        m_Flags |= eTypeFlag;
    } else {
        m_Type &= static_cast<uint16_t>(~kTypeFlagBit);
    }
}

namespace {
// Shared by the three setters below. Empty text is refused before the object is touched, so an
// existing value survives; other text goes to the main bag alone, as these ids have no member of
// their own.
bool SetIdentityText(CInfoWireObject& object, unsigned int id, const SWCharString& text, const char* what) {
    if (text.isEmpty()) {
        RZ_TRACE(3, "Try to set an emty %1", what);
        return false;
    }
    return object.SetProperty(id, text);
}
}  // namespace

bool CInfoWireObject::SetCUID(const SWCharString& cuid) { return SetIdentityText(*this, kPropCUID, cuid, "CUID"); }
bool CInfoWireObject::SetRUID(const SWCharString& ruid) { return SetIdentityText(*this, kPropRUID, ruid, "RUID"); }
bool CInfoWireObject::SetGUID(const SWCharString& guid) { return SetIdentityText(*this, kPropGUID, guid, "GUID"); }

// The flag calls change m_Flags alone: they set no property and report nothing to a parent. This
// one adds bits, whereas SetFlags replaces the whole word.
void CInfoWireObject::SetFlag(uint32_t bits) {
    CS_Lock lock(m_lock);
    m_Flags |= bits;
}
void CInfoWireObject::ClearFlag(uint32_t bits) {
    CS_Lock lock(m_lock);
    m_Flags &= ~bits;
}
void CInfoWireObject::SetFlags(uint32_t flags) {
    CS_Lock lock(m_lock);
    m_Flags = flags;
}
bool CInfoWireObject::IsFlagSet(uint32_t bits) const {
    CS_Lock lock(m_lock);
    // True when at least one of the bits is set: with flags 0x80000, asking for eCreate | eUpdate
    // answers true. Asking for 0 answers false.
    return (m_Flags & bits) != 0;
}

CWireObjectPtr CInfoWireObject::GetSchedulingBag(bool doNotCreate) {
    CS_Lock lock(m_lock);
    // Test and creation share one lock, so two threads asking at once get the same bag rather than
    // one each.
    if (!m_pSchedulingBag && !doNotCreate) m_pSchedulingBag = NewInnerBag();
    return m_pSchedulingBag;
}

CWireObjectPtr CInfoWireObject::GetProcessingBag(bool doNotCreate) {
    CS_Lock lock(m_lock);
    if (!m_pProcessingBag && !doNotCreate) m_pProcessingBag = NewInnerBag();
    return m_pProcessingBag;
}

CWireObjectPtr CInfoWireObject::GetBagForName(const SWCharString& name, unsigned int& id, bool doNotCreate) {
    // The id is left unset for the empty name. For a missing inner bag it is filled in although
    // the answer is null, so callers should test the pointer, not the id.
    if (name.isEmpty()) return CWireObjectPtr();
    SWCharString inner;
    switch (InnerBagOf(name, inner)) {
        case 1:
            id = LookupProperty(inner);
            return GetSchedulingBag(doNotCreate);
        case 2:
            id = LookupProperty(inner);
            return GetProcessingBag(doNotCreate);
        default:
            id = LookupProperty(name);
            // The main bag is this object, so the answer is a counted reference to the object
            // itself and keeps it alive.
            return CWireObjectPtr::AddRef(this);
    }
}

// Chooses by the high bits and does not strip them: 0x20000017 selects the scheduling bag, and the
// caller removes the bit to get id 23 inside it. The scheduling bit is tested first and wins if
// both are set.
CWireObjectPtr CInfoWireObject::GetBagForId(unsigned int qualifiedId, bool doNotCreate) {
    if (qualifiedId == 0) return CWireObjectPtr();
    if (qualifiedId & kSchedulingBagBit) return GetSchedulingBag(doNotCreate);
    if (qualifiedId & kProcessingBagBit) return GetProcessingBag(doNotCreate);
    return CWireObjectPtr::AddRef(this);
}

unsigned int CInfoWireObject::LookupQualifiedProperty(const SWCharString& name) {
    SWCharString inner;
    switch (InnerBagOf(name, inner)) {
        case 1:
            // Adding equals setting the bit as long as the inner id is below 0x20000000: id 500
            // (0x1F4) becomes 0x200001F4, which GetBagForId maps back to the scheduling bag.
            return LookupProperty(inner) + kSchedulingBagBit;
        case 2:
            return LookupProperty(inner) + kProcessingBagBit;
        default:
            return LookupProperty(name);
    }
}

void CInfoWireObject::Dump(std::ostream& out, bool mainBag, bool schedulingBag, bool processingBag,
                           int level) const {
    CS_Lock lock(m_lock);
    if (mainBag) {
        out << "Main properties:\n";
        // Qualified because this class's own Dump hides the base one; this prints the object's
        // main bag.
        CWireObject::Dump(out, level);
    }
    if (schedulingBag && m_pSchedulingBag) {
        out << "Scheduling info:\n";
        m_pSchedulingBag->Dump(out, level);
    }
    if (processingBag && m_pProcessingBag) {
        out << "Processing info\n";
        m_pProcessingBag->Dump(out, level);
    }
}

void CInfoWireObject::CopyIdentityFrom(CInfoWireObject& source) {
    // Passing true avoids creating empty bags in the source just by copying from it. A null result
    // leaves the target's own bag in place.
    const CWireObjectPtr scheduling = source.GetSchedulingBag(true);
    const CWireObjectPtr processing = source.GetProcessingBag(true);
    uint32_t id, parentId, flags, timeStamp;
    uint16_t type;
    SWCharString name;
    {
        // Read under the source's lock, written under this object's: never both.
        CS_Lock sourceLock(source.m_lock);
        id = source.m_ObjectId;
        parentId = source.m_ParentId;
        name = source.m_Name;
        type = source.m_Type;
        flags = source.m_Flags;
        timeStamp = source.m_TimeStamp;
    }
    // The flag word comes over whole, state bits such as eCreate included. Init copies the bags'
    // content, so the two objects do not share an inner bag afterwards. The main bag is left to
    // the caller.
    Init(id, parentId, name.c_str(), type, flags, timeStamp, scheduling, processing);
}

void CInfoWireObject::CopyFromWithFlags(CInfoWireObjectPtr source, uint32_t excludeMask, uint32_t includeMask) {
    // Null and self are quiet no-ops.
    if (!source || source.get() == this) return;
    CopyIdentityFrom(*source);
    // The masks select main-bag properties; the inner bags were already copied in full by
    // CopyIdentityFrom.
    Set(*source, excludeMask, includeMask);
}

void CInfoWireObject::CopyFromWithOptions(CInfoWireObjectPtr source, EnumPropOptions options, bool markDirty) {
    if (!source || source.get() == this) return;
    CopyIdentityFrom(*source);
    // As with the masks above, options and markDirty reach the main bag only; Init copies the
    // inner bags unmarked.
    Set(*source, options, markDirty);
}

// --- the object map

void CInfoWireObjects::ForEach(CInfoWireObjectVisitor& visitor) const {
    for (const auto& [id, object] : *this) {
        KESTREL_ASSERT(object != nullptr);
        // The visitor gets a plain pointer while the map keeps its reference. Visit must not
        // remove the entry being visited, since the loop still stands on it.
        if (object) visitor.Visit(object.get());
    }
}

// Goes through the virtual ForEach, so a class that overrides ForEach changes this walk too unless
// it overrides both.
void CInfoWireObjects::ForEachOther(CInfoWireObjectVisitor& visitor) const { ForEach(visitor); }

// On a miss, out keeps its former value. A hit can still yield null if the entry holds a null
// pointer.
bool CInfoWireObjects::Find(unsigned int id, CInfoWireObjectPtr& out) const {
    const auto it = find(id);
    if (it == end()) return false;
    out = it->second;
    return true;
}

bool CInfoWireObjects::AddOrMerge(CInfoWireObjectPtr object) {
    if (!object) return false;
    // The key is the id at this moment; a later SetObjectId on the object does not move its entry.
    const unsigned int id = object->GetObjectId();
    const auto it = find(id);
    if (it == end()) {
        emplace(id, std::move(object));
        return true;
    }
    KESTREL_ASSERT(it->second != nullptr);
    if (!it->second) {
        // Filling an empty slot answers false, since the number of entries does not grow.
        it->second = std::move(object);
        return false;
    }
    KESTREL_ASSERT(!it->second->IsFlagSet(CInfoWireObject::eCreate));
    // With A stored under 12, adding B with id 12 copies B into A and leaves B out of the map.
    // Adding A itself again copies nothing.
    if (it->second.get() != object.get()) it->second->CopyFromWithOptions(object, ePropOptAll, false);
    return false;
}

bool CInfoWireObjects::Remove(unsigned int id) { return erase(id) > 0; }

void CInfoWireObjects::ToWireSequence(PLX_PLXi_InfoWireObjects& out) const {
    out.length(static_cast<CORBA::ULong>(size()));
    CORBA::ULong i = 0;
    for (const auto& [id, object] : *this) {
        KESTREL_ASSERT(object != nullptr);
        if (object) object->ToWire(out[i], ePropOptAll, false);
        // Advances for null entries too, which keeps later records in step with the length set
        // above.
        ++i;
    }
}

void CInfoWireObjects::FromWireSequence(const PLX_PLXi_InfoWireObjects& in) {
    std::vector<CInfoWireObjectPtr> decoded;
    decoded.reserve(in.length());
    for (CORBA::ULong i = 0; i < in.length(); ++i) decoded.emplace_back(new CInfoWireObject(in[i]));
    // Entries whose ids are not in the sequence stay. If an id occurs twice in it, the later
    // record is merged into the earlier one.
    for (CInfoWireObjectPtr& object : decoded) AddOrMerge(std::move(object));
}

void CInfoWireObjects::AddAllTo(CInfoWireObjects& target) const {
    // New ids share the same object between both maps, so a change made through one shows in the
    // other. Null entries are turned away by AddOrMerge.
    for (const auto& [id, object] : *this) target.AddOrMerge(object);
}

void CInfoWireObjects::AddFlaggedTo(CInfoWireObjects& target, unsigned int bitNumber) const {
    // The argument is a bit position, not a mask: 20 tests 1 << 20 = 0x100000, which is eCreate.
    // Shifting a 32-bit value by 32 or more is undefined, hence the limit.
    if (bitNumber >= 32) return;
    for (const auto& [id, object] : *this) {
        if (object && object->IsFlagSet(1u << bitNumber)) target.AddOrMerge(object);
    }
}

void CInfoWireObjects::Dump(std::ostream& out, bool mainBag, bool schedulingBag, bool processingBag) const {
    out << "Dump Sequence of Info Wire Objects..\n";
    for (const auto& [id, object] : *this) {
        if (!object) continue;
        out << "ID=" << object->GetObjectId() << "\n";
        out << "Name=" << object->GetName().toUTF8() << "\n";
        out << "Type=" << object->GetType() << "\n";
        object->Dump(out, mainBag, schedulingBag, processingBag, 0);
    }
}

// --- the id list

int CInfoWireObjectIDs::GetIDs(Kestrel400::SIArray<unsigned int>& out) const {
    // Replaces the previous content of out rather than appending to it.
    out.assign(begin(), end());
    return static_cast<int>(size());
}

void CInfoWireObjectIDs::Dump(std::ostream& out) const {
    out << "Dump Sequence of Info Wire Objects..\n";
    for (unsigned int id : *this) out << "ID=" << id << "\n";
}

// --- the iterator

CInfoCollectionIterator::CInfoCollectionIterator(std::shared_ptr<const std::vector<CInfoWireObjectPtr>> objects)
    : m_Objects(std::move(objects)) {
    // Reads the member because the parameter has been moved from. A null list counts as empty, and
    // the iterator then starts at its end.
    m_Last = m_Objects ? m_Objects->size() : 0;
    m_bAtEnd = m_Current == m_Last;
}

CInfoWireObjectPtr CInfoCollectionIterator::GetCurrent() const {
    KESTREL_ASSERT(m_Current >= m_First);
    KESTREL_ASSERT(m_Current < m_Last);
    if (!m_Objects || m_Current >= m_Last) return CInfoWireObjectPtr();
    return (*m_Objects)[m_Current];
}

CInfoCollectionIterator CInfoCollectionIterator::PostIncrement() {
    // The copy shares the list and duplicates only the position. With two objects and position 1,
    // the answer still stands at 1 while this iterator moves to 2 and sets m_bAtEnd; a further
    // call stays at 2.
    CInfoCollectionIterator before(*this);
    if (m_Current < m_Last) ++m_Current;
    m_bAtEnd = m_Current == m_Last;
    return before;
}
