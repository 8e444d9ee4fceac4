// Property bags: CWireObject keeps typed properties by numeric id, each with
// its 32-bit flag word; CPropWireObject adds member-managed and mapped bags.
//
// Setting, removing and dirty marks:
// - Every change of a property sets its changed flag (PLX_PROP_CHANGED) and
//   marks the property that holds this bag in its parent bag changed too, up
//   to the outermost bag, calling MarkParentDirty of each of those parents
//   with the id of its property that holds the changed bag.
// - The editing operations (SetProperty, AddProperty, AddPropertyBag,
//   RemoveProperty, MarkPropertyDirty, UpdateProp, the member operations and
//   the bag copies with markDirty set) call SetSpecialProperties(id, value)
//   after every set and MarkParentDirty(id) after every change of this bag.
//   The store primitives (SetPropW, the SetPropXxx family, RemovePropW,
//   MarkPropDeleted) do neither: derived classes keep their own fields in step
//   through them without coming back into their own callbacks.
// - Removing a property keeps it as a removed entry (PLX_PROP_DELETED, no
//   value) so that the delta text carries the removal; it reads as absent.
//   CleanupDirtyProperties drops removed entries and clears every changed
//   flag, in nested bags too.
// - Bulk loads (Set from text, from a property or name/value sequence, from
//   another bag without markDirty) replace the whole content and call nothing.
// SetSpecialProperties and MarkParentDirty run with no lock of the bags held,
// so they may change, remove or replace any bag, the reporting one included.
//
// Locks: each bag has its own re-entrant lock (m_lock), which derived classes
// use as theirs. An operation that reaches into nested bags takes their locks
// after its own (outer before inner); the change of a nested bag reaches its
// parent with no lock held, through a counted reference to the parent taken
// under the nested bag's link mutex. Equals holds one bag's lock at a time.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"
#include "plxhelper/property_names.h"
#include "plxhelper/wire_prop_store.h"
#include "plxhelper/wire_value.h"

namespace Plxlibhelper400 {

// Which properties Get and the copies take: ePropOptAll every property (removed
// entries included, with their flag), ePropOptChanged those with the changed
// flag. Any value with bit 0x01 set counts as "changed ones"; other bits have no
// further meaning here.
enum EnumPropOptions : unsigned int { ePropOptAll = 16, ePropOptChanged = 29 };

// GetPropertyBag status.
inline constexpr int PLX_BAG_FOUND = 0;
inline constexpr int PLX_BAG_NOT_A_BAG = 1;
inline constexpr int PLX_BAG_MISSING = 2;

// URL versions: 3 the current form (its 8-bit text is plain ASCII, the form
// of the third-generation RuduZadar objects), 1 the legacy form, 0 a plain bag.
inline constexpr unsigned int PLX_URL_VERSION_PLAIN = 0;
inline constexpr unsigned int PLX_URL_VERSION_LEGACY = 1;
inline constexpr unsigned int PLX_URL_VERSION_CURRENT = 3;

class CWireObject;

// The back reference of a nested bag to the bag that holds it. The parent sets
// it when it takes the nested bag and clears it (under m) when it lets the
// nested bag go or is destroyed. m is held only to read or write the two
// fields and to add a reference to the parent, never while taking another
// lock or calling out.
struct CParentLink {
    std::mutex m;
    CWireObject* parent = nullptr;
    unsigned int id = 0;
};

class CWireObject : public Kestrel400::CRefCount {
  public:
    explicit CWireObject(unsigned int urlVersion = PLX_URL_VERSION_PLAIN);
    CWireObject(int timeZone, unsigned int urlVersion);
    // Loads of name/value pairs (string values) and of property sequences.
    CWireObject(const PLX_SeqNVPair& pairs, unsigned int urlVersion);
    CWireObject(const PLX_SeqProperty& props, unsigned int urlVersion);
    CWireObject(const CWireObject&) = delete;
    CWireObject& operator=(const CWireObject&) = delete;
    ~CWireObject() override;

    // --- virtual operations, in their order (after addRef, release, destructor)
    // Replaces the content with the bag that the text describes (wide form; the
    // 8-bit form has its overloads below); the empty text is the empty bag.
    // Malformed text raises GenericClientException naming the position and
    // leaves the bag unchanged.
    virtual void Set(const Kestrel400::SWCharString& text);
    // Copies every property of this bag into target (a merge: target keeps its
    // other properties), except where target's PropertyMergeShouldFail says so.
    virtual void MergeObjectTo(CWireObject& target, bool markDirty) const;
    // Whether merging incoming over existing (null when target lacks the id)
    // must leave the target's property alone; false here.
    virtual bool PropertyMergeShouldFail(unsigned int id, const CWireProp* existing,
                                         const CWireProp& incoming) const;
    virtual bool RemovePropW(unsigned int id);
    virtual bool MarkPropDeleted(unsigned int id);
    // Every property becomes a removed entry (the count property of a
    // member-managed bag included).
    virtual void RemoveAll();
    virtual Kestrel400::SWCharString MakeURLW() const;
    // The 8-bit text of the properties whose flags carry no bit of excludeMask
    // and, when includeMask is not 0, some bit of includeMask.
    virtual std::string MakeURLA(uint32_t excludeMask = 0, uint32_t includeMask = 0) const;
    // The 8-bit text of the changes: changed properties, removals, and the
    // changes inside nested bags. The dirty marks stay until
    // CleanupDirtyProperties, so a failed commit can be sent again.
    virtual std::string MakeURLADelta() const;
    // Every id, removed entries included, in ascending order.
    virtual void GetPropertyIds(Kestrel400::SIArray<unsigned int>& ids) const;
    // Bytes of the 8-bit text (MakeURLA).
    virtual size_t GetTotalSize() const;
    // Store primitive: the value with flags | PLX_PROP_CHANGED; no callbacks.
    virtual bool SetPropW(unsigned int id, const CWireValue& value, uint32_t flags);
    // The stored entry, for in-place changes by a caller that holds m_lock;
    // null when absent.
    virtual CWireProp* GetWriteProp(unsigned int id);
    // Value and flags of a present property (not of a removed one).
    virtual bool GetPropW(unsigned int id, CWireValue& value, uint32_t& flags) const;
    virtual bool GetPropDeleted(unsigned int id) const;
    // Appends the 8-bit text (of the bag's URL version) to out.
    virtual void EncodeAndAppendToString(std::string& out, uint32_t excludeMask, uint32_t includeMask) const;
    // Appends the 8-bit text in the legacy form (version 1) to out.
    virtual void EncodeAndAppendToString_V1(std::string& out) const;
    virtual std::string MakeURLADeltaKeepDirtyFlag() const;
    // Ids of the present properties (not removed, not computed).
    virtual void GetPropertyArray(Kestrel400::SIArray<unsigned int>& ids) const;
    // Ids of the removed entries and the computed properties.
    virtual void GetHiddenPropertyArray(Kestrel400::SIArray<unsigned int>& ids) const;
    // Ids of the entries whose flags carry every bit of mustHave and no bit of mustNotHave.
    virtual void GetPropertyArrayHelper(Kestrel400::SIArray<unsigned int>& ids, uint32_t mustHave,
                                        uint32_t mustNotHave) const;
    // PLX_BAG_FOUND (0) with the nested bag, PLX_BAG_MISSING (2) when absent,
    // PLX_BAG_NOT_A_BAG (1) when the property holds another kind of value.
    virtual int GetPropertyBag(unsigned int id, Kestrel400::CSmartRefCountPtr<CPropWireObject>& bag) const;
    virtual int GetPropertyBag(const Kestrel400::SWCharString& name,
                               Kestrel400::CSmartRefCountPtr<CPropWireObject>& bag) const;
    virtual bool RemoveProperty(const Kestrel400::SWCharString& name);
    virtual bool RemoveProperty(unsigned int id);
    virtual bool MarkPropertyDirty(unsigned int id);
    // Clears the changed flag of one property (a removed entry is dropped).
    virtual bool CleanupDirtyProperty(unsigned int id);
    // Drops the references this bag holds beyond its own properties (the
    // mapped bag); derived classes drop their helpers.
    virtual void RemoveChildReferences();
    virtual void CleanupDirtyProperties();
    // Called with the id of a property of this bag that changed; nothing here.
    virtual void MarkParentDirty(unsigned int id);
    // Called with the id and value of every property an editing operation
    // sets; nothing here.
    virtual void SetSpecialProperties(unsigned int id, const VARIANT& value);
    // Lets derived classes refresh the properties they derive; nothing here.
    virtual void UpdateUrlProps();

    // --- text form (see bag_text.cpp for the format)
    void Set(const std::string& text8);
    void Set(const char* text8);
    // Applies a delta text (or a full text, as a merge): entries are set,
    // removal entries remove, nested changes merge into nested bags. Malformed
    // text raises and changes nothing.
    void ApplyDelta(const Kestrel400::SWCharString& text);
    void ApplyDelta(const std::string& text8);

    // --- sequences and copies
    void Set(const PLX_SeqProperty& props, EnumPropOptions options, bool markDirty);
    void Get(PLX_SeqProperty& props, EnumPropOptions options, bool clearDirty) const;
    void Set(const PLX_SeqNVPair& pairs, EnumPropOptions options, bool markDirty);
    void Get(PLX_SeqNVPair& pairs, EnumPropOptions options) const;
    // Replaces the content with a deep copy of source's properties (those the
    // options take); with markDirty every property taken is changed and the
    // callbacks run for it.
    void Set(const CWireObject& source, EnumPropOptions options, bool markDirty);
    // The same with the masks of MakeURLA; no callbacks.
    void Set(const CWireObject& source, uint32_t excludeMask, uint32_t includeMask);
    // One wire property (its name looked up); callbacks run.
    bool Set(const PLX_property& prop);

    // --- typed reads: non-zero when the property is present (and holds, or
    // converts to, the type asked for). A property this bag lacks is read from
    // the mapped bag, when there is one.
    int GetPropString(unsigned int id, Kestrel400::SWCharString& out) const;
    int GetPropLong(unsigned int id, int32_t& out) const;
    int GetPropLong(unsigned int id, long& out) const;
    int GetPropBool(unsigned int id, bool& out) const;
    int GetPropDateTime(unsigned int id, CWireDateTime& out) const;
    int GetPropAny(unsigned int id, CORBA::Any& out) const;
    int GetPropVARIANT(unsigned int id, VARIANT* out) const;  // out cleared first
    int GetPropWireProp(unsigned int id, PLX_property& out) const;
    // Value and flags, removed entries included (with PLX_PROP_DELETED).
    bool GetProperty(unsigned int id, CWireValue& value, uint32_t& flags) const;
    bool GetProperty(unsigned int id, Kestrel400::SWCharString& value) const;
    bool GetProperty(unsigned int id, Kestrel400::SWCharString& value, uint32_t& flags) const;
    // The value as text: strings as they are, numbers in decimal, booleans
    // "true"/"false", date-times "yyyy-mm-dd hh:mm:ss.mmm", bags their wide text.
    bool GetPropText(unsigned int id, Kestrel400::SWCharString& out) const;
    bool IsPresent(unsigned int id) const;
    int GetCount() const;  // present properties

    // --- store primitives (no callbacks)
    bool SetPropString(unsigned int id, const Kestrel400::SWCharString& value, uint32_t flags = 0);
    bool SetPropLong(unsigned int id, int32_t value, uint32_t flags = 0);
    bool SetPropBool(unsigned int id, bool value, uint32_t flags = 0);
    bool SetPropDateTime(unsigned int id, const CWireDateTime& value, uint32_t flags = 0);
    bool SetPropAny(unsigned int id, const CORBA::Any& value, uint32_t flags = 0);
    bool SetPropVARIANT(unsigned int id, const VARIANT& value, uint32_t flags = 0);

    // --- editing operations (callbacks run). SetProperty keeps the present
    // flags; AddProperty sets the given ones. A string added with
    // PLX_PROP_MEMBERBAG becomes a nested bag read from that text (empty text:
    // an empty bag). A VARIANT is stored by its type: VT_BSTR string, VT_BOOL,
    // VT_DATE, VT_I4 and the other integer types as long; false for others.
    bool SetProperty(unsigned int id, const CWireValue& value);
    bool SetProperty(unsigned int id, const Kestrel400::SWCharString& value) {
        return SetProperty(id, CWireValue(value));
    }
    bool SetProperty(unsigned int id, const char16_t* value) { return SetProperty(id, CWireValue(value)); }
    bool SetProperty(unsigned int id, const char* value) = delete;
    bool SetProperty(unsigned int id, int32_t value) { return SetProperty(id, CWireValue(value)); }
    bool SetProperty(unsigned int id, bool value) { return SetProperty(id, CWireValue(value)); }
    bool SetProperty(unsigned int id, const CWireDateTime& value) {
        return SetProperty(id, CWireValue(value));
    }
    bool SetProperty(unsigned int id, const VARIANT& value);
    bool AddProperty(unsigned int id, const CWireValue& value, uint32_t flags);
    bool AddProperty(unsigned int id, const Kestrel400::SWCharString& value, uint32_t flags);
    bool AddProperty(unsigned int id, const char16_t* value, uint32_t flags) {
        return AddProperty(id, Kestrel400::SWCharString(value), flags);
    }
    bool AddProperty(unsigned int id, const char* value, uint32_t flags) = delete;
    bool AddProperty(unsigned int id, int32_t value, uint32_t flags) {
        return AddProperty(id, CWireValue(value), flags);
    }
    bool AddProperty(unsigned int id, bool value, uint32_t flags) {
        return AddProperty(id, CWireValue(value), flags);
    }
    bool AddProperty(unsigned int id, const VARIANT& value, uint32_t flags);
    bool AddPropertyBag(unsigned int id, uint32_t flags = 0);
    // Takes property id (value and flags) from another bag; false when it lacks it.
    bool UpdateProp(unsigned int id, const CWireObject& from);

    // --- names
    static unsigned int LookupProperty(const Kestrel400::SWCharString& name) {
        return LookupPropertyId(name);
    }
    static Kestrel400::SWCharString LookupProperty(unsigned int id) { return LookupPropertyName(id); }
    static void InitializeStaticPropertyMap() { Plxlibhelper400::InitializeStaticPropertyMap(); }
    static void TerminateStaticPropertyMap() { Plxlibhelper400::TerminateStaticPropertyMap(); }

    // --- other
    unsigned int GetUrlVersion() const { return m_urlVersion; }
    void SetUrlVersion(unsigned int v) { m_urlVersion = v; }
    int GetTimeZone() const { return m_timeZone; }
    void SetTimeZone(int tz) { m_timeZone = tz; }
    // Same properties with the same flags and values, nested bags alike.
    bool Equals(const CWireObject& other) const;
    // One line per property: name, id, flags and value text; nested bags indented.
    void Dump(std::ostream& out, int level = 0) const;
    Kestrel400::CS_Wrapper& GetLock() const { return m_lock; }

    typedef CWirePropStore PropMap;

  protected:
    friend class CBagText;
    friend struct CDeltaApplier;
    friend class CPropWireObject;

    // A read that falls back to the mapped bag.
    bool FindPresent(unsigned int id, CWireValue& value, uint32_t& flags) const;
    // Stores under the lock; answers whether it was stored. Nested bags are
    // attached to this bag; a bag that belongs to another parent is copied.
    bool Store(unsigned int id, const CWireValue& value, uint32_t flags, bool keepFlags, bool markReplaced);
    bool Remove(unsigned int id);
    // Takes the content of a bag that nothing else knows (parse results).
    void SwapContent(PropMap& props);
    // Set from an 8-bit text, read where it lies.
    void SetNarrow(std::string_view text8);
    // After a change of property id of this bag: the parent chain learns of it;
    // with callbacks, SetSpecialProperties (when value) and MarkParentDirty first.
    void Changed(unsigned int id, const CWireValue* setValue, bool callbacks);
    void PropagateToParent();
    void ChildChanged(unsigned int id, const CWireObject* child);
    // The bag that holds this one (with a reference of its own) and the id it
    // holds it under; null when none holds it or it is being destroyed.
    Kestrel400::CSmartRefCountPtr<CWireObject> ParentRef(unsigned int* id = nullptr) const;
    void AttachChild(unsigned int id, CPropWireObject* child);
    // The nested bags among props (this bag's former content) forget this bag.
    void DetachChildren(PropMap& props);
    static Kestrel400::CSmartRefCountPtr<CPropWireObject> CopyBag(const CWireObject& source,
                                                                  unsigned int urlVersion);
    void CopyPropsFrom(const CWireObject& source, PropMap& out, bool onlyChanged, uint32_t excl,
                       uint32_t incl) const;

    mutable Kestrel400::CS_Wrapper m_lock;
    PropMap m_props;
    unsigned int m_urlVersion;
    int m_timeZone;
    mutable CParentLink m_parentLink;  // parent set while a parent holds this bag
    Kestrel400::CSmartRefCountPtr<CPropWireObject> m_mapped;
};

// A bag with member bags (numbered 1..n, property ids MemberPropertyId(n)) and
// a mapped bag of computed properties.
//
// A member-managed bag (SetMemberManagedProperties) keeps its member count in
// the count property; AddMemberBag gives each new member a copy of the
// template: the nested bag that this bag holds under the template's name, when
// it holds one (an empty member otherwise), under the number above the count
// and above every member present, so that no member is overwritten.
// RemoveMember renumbers the members present above the removed one, so numbers
// stay 1..count. With management the count is the count property's value, but
// no more than the highest member number present (the property may come from
// a server); without, the number of member bags present.
class CPropWireObject : public CWireObject {
  public:
    explicit CPropWireObject(unsigned int urlVersion = PLX_URL_VERSION_PLAIN) : CWireObject(urlVersion) {}
    CPropWireObject(int timeZone, unsigned int urlVersion) : CWireObject(timeZone, urlVersion) {}
    CPropWireObject(const PLX_SeqNVPair& pairs, unsigned int urlVersion) : CWireObject(pairs, urlVersion) {}
    CPropWireObject(const PLX_SeqProperty& props, unsigned int urlVersion) : CWireObject(props, urlVersion) {}

    void SetMemberManagedProperties(unsigned int countPropId, const Kestrel400::SWCharString& templateName);
    unsigned int GetMemberCountPropId() const { return m_countPropId; }
    int GetMemberCount() const;
    bool GetMemberBag(int n, Kestrel400::CSmartRefCountPtr<CPropWireObject>& bag) const;
    // The new member's number (the new count), 0 when it could not be added.
    int AddMemberBag(Kestrel400::CSmartRefCountPtr<CPropWireObject>* bag = nullptr);
    bool RemoveMember(int n);

    void GetMappedProperties(Kestrel400::CSmartRefCountPtr<CPropWireObject>& bag) const;
    void SetMappedProperties(const Kestrel400::CSmartRefCountPtr<CPropWireObject>& bag);

  private:
    // The highest member number with a present entry (0 when none).
    unsigned int HighestMember() const;

    unsigned int m_countPropId = 0;
    Kestrel400::SWCharString m_templateName;
};

typedef Kestrel400::CSmartRefCountPtr<CWireObject> CWireObjectPtr;
typedef Kestrel400::CSmartRefCountPtr<CPropWireObject> CPropWireObjectPtr;

}  // namespace Plxlibhelper400
