// Info wire objects: the client-side form of an RuduZadar object (identity,
// flags, main bag and the lazily made scheduling and processing bags), the
// id-keyed object map, the id list, the id with its CUID, and the snapshot
// iterator over a collection's ordered objects.
//
// Qualified property names: "SI_SCHEDULEINFO.<name>" and "SI_PROCESSINFO.<name>"
// address a property of the scheduling or processing bag; any other name, dotted
// or not, one of the main bag. Qualified ids carry 0x20000000 (scheduling) or
// 0x40000000 (processing) above the id inside that bag.
//
// These classes take no lock of their own beyond the base bag's: the collection
// and the InfoObject lock around them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "kestrel/containers.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "kestrel/swcharstring_ci.h"
#include "names.h"
#include "plxhelper/wire_object.h"

class CInfoWireObject;
typedef Kestrel400::CSmartRefCountPtr<CInfoWireObject> CInfoWireObjectPtr;

class CInfoWireObject : public Plxlibhelper400::CPropWireObject {
  public:
    // State bits (they travel in the wire field options).
    enum EFlags : uint32_t {
        eTypeFlag = 0x100,
        eNoCommit = 0x200,
        eMergeable = 0x40000,
        eUpdate = 0x80000,
        eCreate = 0x100000,
        eDelete = 0x200000,
        eChildUpdate = 0x800000,
        eSchedule = 0x1000000,
        eSendTo = 0x4000000,
        eParentByRef = 0x8000000,
        eStamped = 0x20000000,
        eDeliverToInbox = 0x40000000,
    };
    // What clearing the dirty state after a commit keeps.
    static constexpr uint32_t kCleanupKeepMask = 0xF727FFFF;
    static constexpr unsigned int kSchedulingBagBit = 0x20000000;
    static constexpr unsigned int kProcessingBagBit = 0x40000000;

    // Property ids set directly.
    static constexpr unsigned int kPropId = 2;
    static constexpr unsigned int kPropName = 3;
    static constexpr unsigned int kPropType = 7;
    static constexpr unsigned int kPropRUID = 10;
    static constexpr unsigned int kPropGUID = 18;
    static constexpr unsigned int kPropTypeFlag = 19;
    static constexpr unsigned int kPropCUID = 20;
    static constexpr unsigned int kPropParentId = 21;
    static constexpr unsigned int kPropParentByRef = 28;

    CInfoWireObject(int timeZone, unsigned int urlVersion);
    explicit CInfoWireObject(const PLX_PLXi_info_wire_ob& wire);
    explicit CInfoWireObject(const CInfoWireObjectPtr& source);

    // Identity; each given bag is copied into this object's own bag (made first).
    void Init(uint32_t id, uint32_t parentId, const char16_t* name, uint16_t type, uint32_t flags,
              uint32_t timeStamp, const Plxlibhelper400::CWireObjectPtr& schedulingBag,
              const Plxlibhelper400::CWireObjectPtr& processingBag);
    // Loads from a wire record. A malformed bag raises GenericClientException
    // and leaves the object as it was.
    void InitFromWire(const PLX_PLXi_info_wire_ob& wire, Plxlibhelper400::EnumPropOptions options, bool markDirty);
    void InitFromWire3(const PLX_PLXi_info_wire_ob3& wire);
    void ToWire(PLX_PLXi_info_wire_ob& wire, Plxlibhelper400::EnumPropOptions options, bool clearDirty) const;

    uint32_t GetObjectId() const;
    uint32_t GetParentId() const;
    Kestrel400::SWCharStringCI GetName() const;
    uint16_t GetType() const;
    uint32_t GetFlags() const;
    uint32_t GetTimeStamp() const;

    void SetObjectId(uint32_t id);
    bool SetParentId(uint32_t parentId);
    bool SetName(const Kestrel400::SWCharString& name);
    // Bit 15 of the type, once set, stays set.
    bool SetType(uint16_t type);
    void SetTypeFlag(bool on);
    bool SetCUID(const Kestrel400::SWCharString& cuid);
    bool SetRUID(const Kestrel400::SWCharString& ruid);
    bool SetGUID(const Kestrel400::SWCharString& guid);

    void SetFlag(uint32_t bits);
    void ClearFlag(uint32_t bits);
    void SetFlags(uint32_t flags);
    bool IsFlagSet(uint32_t bits) const;

    // The inner bags, made on first use unless doNotCreate (then null when missing).
    Plxlibhelper400::CWireObjectPtr GetSchedulingBag(bool doNotCreate = false);
    Plxlibhelper400::CWireObjectPtr GetProcessingBag(bool doNotCreate = false);
    // The bag that holds the named (or qualified-id) property and its id there;
    // null for the empty name, for id 0 and for a missing inner bag with doNotCreate.
    Plxlibhelper400::CWireObjectPtr GetBagForName(const Kestrel400::SWCharString& name, unsigned int& id,
                                                  bool doNotCreate);
    Plxlibhelper400::CWireObjectPtr GetBagForId(unsigned int qualifiedId, bool doNotCreate);
    static unsigned int LookupQualifiedProperty(const Kestrel400::SWCharString& name);

    void Dump(std::ostream& out, bool mainBag, bool schedulingBag, bool processingBag, int level) const;

    // --- virtual operations added here (after the wire helper's)
    virtual void CopyFromWithFlags(CInfoWireObjectPtr source, uint32_t excludeMask, uint32_t includeMask);
    virtual void CopyFromWithOptions(CInfoWireObjectPtr source, Plxlibhelper400::EnumPropOptions options,
                                     bool markDirty);

  protected:
    // Identity of the source, its inner bags copied; under both locks.
    void CopyIdentityFrom(CInfoWireObject& source);

    uint32_t m_ObjectId = 0;
    uint32_t m_ParentId = 0;
    uint32_t m_Flags = 0;
    Kestrel400::SWCharStringCI m_Name;
    uint16_t m_Type = 0;
    uint32_t m_TimeStamp = 0;
    Plxlibhelper400::CWireObjectPtr m_pSchedulingBag;
    Plxlibhelper400::CWireObjectPtr m_pProcessingBag;
};

// A visitor of the objects of a map.
class CInfoWireObjectVisitor {
  public:
    virtual void Visit(CInfoWireObject* object) = 0;
    virtual ~CInfoWireObjectVisitor() = default;
};

// The object map, keyed by object id.
class CInfoWireObjects : public Kestrel400::SIMap<unsigned int, CInfoWireObjectPtr> {
  public:
    virtual ~CInfoWireObjects() = default;
    virtual void ForEach(CInfoWireObjectVisitor& visitor) const;
    virtual void ForEachOther(CInfoWireObjectVisitor& visitor) const;

    bool Find(unsigned int id, CInfoWireObjectPtr& out) const;
    // A present object of the same id takes the new one's content and stays.
    // Answers true when the object was inserted as a new entry.
    bool AddOrMerge(CInfoWireObjectPtr object);
    bool Remove(unsigned int id);
    void Clear() { clear(); }
    void ToWireSequence(PLX_PLXi_InfoWireObjects& out) const;
    // Every record is decoded before the map changes: a malformed one raises and
    // leaves the map as it was.
    void FromWireSequence(const PLX_PLXi_InfoWireObjects& in);
    void AddAllTo(CInfoWireObjects& target) const;
    void AddFlaggedTo(CInfoWireObjects& target, unsigned int bitNumber) const;
    void Dump(std::ostream& out, bool mainBag, bool schedulingBag, bool processingBag) const;
};

// A list of object ids.
class CInfoWireObjectIDs : public Kestrel400::SIArray<unsigned int> {
  public:
    virtual ~CInfoWireObjectIDs() = default;
    int AddID(unsigned int id) { return SIArray::Add(id); }
    int GetIDs(Kestrel400::SIArray<unsigned int>& out) const;
    void Dump(std::ostream& out) const;
};

// A new object id with its CUID.
struct CObjectID {
    unsigned int m_Id = 0;
    Kestrel400::SWCharString m_CUID;
};

// A snapshot of a collection's ordered objects with a position in it.
class CInfoCollectionIterator {
  public:
    CInfoCollectionIterator() = default;
    explicit CInfoCollectionIterator(std::shared_ptr<const std::vector<CInfoWireObjectPtr>> objects);

    // The object at the current position (null past the end).
    CInfoWireObjectPtr GetCurrent() const;
    // The state before advancing.
    CInfoCollectionIterator PostIncrement();
    size_t Position() const { return m_Current; }

    bool m_bAtEnd = true;

  private:
    std::shared_ptr<const std::vector<CInfoWireObjectPtr>> m_Objects;
    size_t m_First = 0;
    size_t m_Last = 0;
    size_t m_Current = 0;
};
