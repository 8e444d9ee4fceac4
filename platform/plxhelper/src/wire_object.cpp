/*
 * Stores properties by id in a map of tagged values and converts them to and from CORBA sequences,
 * VARIANTs and URL-style text. Input is decoded into a separate PropMap first, then either swapped
 * in whole by SwapContent or stored entry by entry through Store and Remove. Those two mark the
 * entry as changed, and their callers then run Changed, which calls the hooks and passes the
 * change up the parent links. Deleted entries stay in the map as flagged, empty records until a
 * cleanup or a clearing Get erases them. m_lock guards a bag's map, while a separate mutex in each
 * child guards its link to the parent.
 */
#include "plxhelper/wire_object.h"

#include <mutex>
#include <ostream>

#include "any_codec.h"
#include "bag_text.h"
#include "broker/wide_string.h"
#include "comrt/bstr.h"
#include "comrt/variant.h"
#include "kestrel/swcharstring_conv.h"

using Kestrel400::CS_Lock;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;

namespace Plxlibhelper400 {

namespace {

// Bounds how deep nested sequences are turned into bags. Set starts at depth 0, so sequences met
// at depths 0 to 63 become bags and one met at depth 64 stays a raw Any. Passing this value as the
// starting depth therefore means "decode simple values only".
constexpr int kMaxSequenceDepth = 64;

// Only the lowest bit of the options is looked at; the other bits have no influence here.
bool OnlyChanged(EnumPropOptions options) { return (static_cast<unsigned int>(options) & 1u) != 0; }

// Splits the milliseconds since midnight by division and remainder: 45296789 gives 12 hours, 34
// minutes, 56 seconds and 789 milliseconds, printed as 12:34:56.789. No time zone is applied.
SWCharString DateTimeText(const CWireDateTime& dt) {
    char buf[64];
    const int32_t ms = dt.msInDay;
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", dt.year, dt.month, dt.day, ms / 3600000,
             ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return SWCharString(buf);
}

CWireValue FromAny(const CORBA::Any& a, unsigned int version, int depth);

// Declared ahead because FromAny and BagFromSequence call each other for nested sequences.
CSmartRefCountPtr<CPropWireObject> BagFromSequence(const PLX_SeqProperty& seq, unsigned int version,
                                                   int depth);

// Chooses the extraction by type code. A type it does not know, or an extraction that fails, ends
// at the last line, which wraps the Any itself, so the content is kept even when it cannot be
// decoded.
CWireValue FromAny(const CORBA::Any& a, unsigned int version, int depth) {
    CORBA::TypeCode_var tc = a.type();
    switch (tc->kind()) {
        case CORBA::tk_wstring: {
            // The extracted pointer refers to memory the Any still owns, so it must not be freed
            // here. The same holds for the two pointers in the default case.
            const CORBA::WChar* w = nullptr;
            if (a >>= w) return CWireValue(SWCharString(Broker::FromCorbaWString(w)));
            break;
        }
        case CORBA::tk_long: {
            CORBA::Long l;
            if (a >>= l) return CWireValue(static_cast<int32_t>(l));
            break;
        }
        case CORBA::tk_boolean: {
            // Boolean has to go through to_boolean, because the CORBA mapping does not promise it
            // a C++ type distinct from char and octet.
            CORBA::Boolean b;
            if (a >>= CORBA::Any::to_boolean(b)) return CWireValue(static_cast<bool>(b));
            break;
        }
        default: {
            const PLX_dateTime* dt = nullptr;
            if (a >>= dt) return CWireValue(CWireDateTime::FromWire(*dt));
            const PLX_SeqProperty* seq = nullptr;
            // The depth is tested before the extraction, so at the limit the sequence is left
            // alone and falls through to the raw Any.
            if (depth < kMaxSequenceDepth && (a >>= seq))
                return CWireValue(BagFromSequence(*seq, version, depth + 1));
            break;
        }
    }
    return CWireValue(a);
}

}  // namespace

// Conversions shared by the bag operations.
struct CWireConv {
    // A value of kind None gives an empty Any, which is how a deleted entry travels in a sequence.
    static CORBA::Any ToAny(const CWireValue& v) {
        CORBA::Any a;
        switch (v.kind()) {
            case EWirePropKind::String: {
                // The _var frees this string at the end of the case; inserting through in() makes
                // the Any take its own copy.
                CORBA::WString_var w = Broker::NewCorbaWString(v.string()->str());
                a <<= w.in();
                break;
            }
            case EWirePropKind::Long:
                a <<= static_cast<CORBA::Long>(*v.longValue());
                break;
            case EWirePropKind::Bool:
                a <<= CORBA::Any::from_boolean(*v.boolValue());
                break;
            case EWirePropKind::DateTime:
                a <<= v.dateTime()->ToWire();
                break;
            case EWirePropKind::Any:
                a = *v.any();
                break;
            case EWirePropKind::Bag: {
                PLX_SeqProperty seq;
                // Recurses by way of Get, which calls ToAny for each nested value. Passing false
                // leaves the nested bag's changed flags alone. When an outer Get is running, its
                // lock is still held here, so locks are taken from parent to child.
                v.bag()->Get(seq, ePropOptAll, false);
                a <<= seq;
                break;
            }
            case EWirePropKind::None:
                break;
        }
        return a;
    }

    // The target is initialised, not cleared, so it must not hold anything that still needs
    // releasing. On true the caller owns the result and must call VariantClear, since it may carry
    // a BSTR. On false it is left as VT_EMPTY.
    static bool ToVariant(const CWireValue& v, VARIANT* out) {
        VariantInit(out);
        switch (v.kind()) {
            case EWirePropKind::String:
                out->vt = VT_BSTR;
                out->bstrVal = SysAllocStringLen(v.string()->data(), static_cast<UINT>(v.string()->length()));
                return true;
            case EWirePropKind::Long:
                out->vt = VT_I4;
                out->lVal = *v.longValue();
                return true;
            case EWirePropKind::Bool:
                out->vt = VT_BOOL;
                out->boolVal = *v.boolValue() ? VARIANT_TRUE : VARIANT_FALSE;
                return true;
            case EWirePropKind::DateTime:
                // The type tag is set only after the conversion has worked, so a date that does
                // not fit leaves VT_EMPTY behind.
                if (!v.dateTime()->ToOleDate(out->date)) return false;
                out->vt = VT_DATE;
                return true;
            case EWirePropKind::Any: {
                // Starting at the depth limit keeps a sequence from being built into a bag just to
                // be printed. If a simple kind comes out, the call below recurses once and ends;
                // otherwise the Any is rendered as text.
                CWireValue basic = FromAny(*v.any(), PLX_URL_VERSION_PLAIN, kMaxSequenceDepth);
                if (basic.kind() != EWirePropKind::Any) return ToVariant(basic, out);
                const std::u16string text = CBagText::ValueText(v);
                out->vt = VT_BSTR;
                out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
                return true;
            }
            case EWirePropKind::Bag: {
                const SWCharString text = v.bag()->MakeURLW();
                out->vt = VT_BSTR;
                out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.length()));
                return true;
            }
            case EWirePropKind::None:
                break;
        }
        return false;
    }

    // Returns false for a type not listed, and for a date that cannot be converted, without
    // touching the output. Integer types of all the listed widths end up as one 32-bit signed
    // value.
    static bool FromVariant(const VARIANT& in, CWireValue& out) {
        const VARIANT* v = &in;
        // Unwraps a single level of reference to another VARIANT. The null check has to follow,
        // because the inner pointer may be null.
        if (v->vt == (VT_VARIANT | VT_BYREF)) v = v->pvarVal;
        if (!v) return false;
        const bool byref = (v->vt & VT_BYREF) != 0;
        switch (v->vt & ~VT_BYREF) {
            case VT_BSTR: {
                BSTR b = byref ? *v->pbstrVal : v->bstrVal;
                out = CWireValue(SWCharString::FromBSTR(b));
                return true;
            }
            case VT_BOOL:
                // Anything other than VARIANT_FALSE counts as true, so a caller passing 1 instead
                // of VARIANT_TRUE (-1) is understood too.
                out = CWireValue((byref ? *v->pboolVal : v->boolVal) != VARIANT_FALSE);
                return true;
            case VT_I4:
                out = CWireValue(static_cast<int32_t>(byref ? *v->plVal : v->lVal));
                return true;
            case VT_INT:
                out = CWireValue(static_cast<int32_t>(byref ? *v->pintVal : v->intVal));
                return true;
            case VT_UI4:
                // Values above 2147483647 wrap when stored as signed: 4294967295 becomes -1.
                // GetPropLong treats an unsigned long held in an Any the same way.
                out = CWireValue(static_cast<int32_t>(byref ? *v->pulVal : v->ulVal));
                return true;
            case VT_UINT:
                out = CWireValue(static_cast<int32_t>(byref ? *v->puintVal : v->uintVal));
                return true;
            case VT_I2:
                out = CWireValue(static_cast<int32_t>(byref ? *v->piVal : v->iVal));
                return true;
            case VT_UI2:
                out = CWireValue(static_cast<int32_t>(byref ? *v->puiVal : v->uiVal));
                return true;
            case VT_I1:
                out = CWireValue(static_cast<int32_t>(byref ? *v->pcVal : v->cVal));
                return true;
            case VT_UI1:
                out = CWireValue(static_cast<int32_t>(byref ? *v->pbVal : v->bVal));
                return true;
            case VT_DATE: {
                CWireDateTime dt;
                if (!CWireDateTime::FromOleDate(byref ? *v->pdate : v->date, dt)) return false;
                out = CWireValue(dt);
                return true;
            }
            default:
                return false;
        }
    }

    // Gives the readable form used by GetPropText and the name/value pairs. Returns false only
    // when there is no value, and then leaves the output as it was.
    static bool ToText(const CWireValue& v, SWCharString& out) {
        switch (v.kind()) {
            case EWirePropKind::String:
                out = *v.string();
                return true;
            case EWirePropKind::Long:
                out = Kestrel400::SWCharStringConv::ToString(*v.longValue());
                return true;
            case EWirePropKind::Bool:
                out = SWCharString(*v.boolValue() ? u"true" : u"false");
                return true;
            case EWirePropKind::DateTime:
                out = DateTimeText(*v.dateTime());
                return true;
            case EWirePropKind::Bag:
                out = v.bag()->MakeURLW();
                return true;
            case EWirePropKind::Any: {
                // As in ToVariant, the depth limit means only simple kinds are decoded, so the
                // recursion goes one step at most.
                CWireValue basic = FromAny(*v.any(), PLX_URL_VERSION_PLAIN, kMaxSequenceDepth);
                if (basic.kind() != EWirePropKind::Any) return ToText(basic, out);
                out = SWCharString(CBagText::ValueText(v));
                return true;
            }
            case EWirePropKind::None:
                break;
        }
        return false;
    }
};

namespace {

CSmartRefCountPtr<CPropWireObject> BagFromSequence(const PLX_SeqProperty& seq, unsigned int version,
                                                   int depth) {
    // The bag is filled through a separate map and adopted at the end, once Finish has closed the
    // series of Load calls.
    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(version));
    CWireObject::PropMap props;
    props.reserve(seq.length());
    for (CORBA::ULong i = 0; i < seq.length(); ++i) {
        const unsigned int id = LookupPropertyId(SWCharString(Broker::FromCorbaWString(seq[i].name.in())));
        // A name the lookup does not know yields id 0, and that entry is dropped without an error.
        if (id == 0) continue;
        CWireProp prop;
        prop.flags = static_cast<uint32_t>(seq[i].flag);
        // For a deleted entry the value on the wire is ignored, so that it looks the same as one
        // produced by Remove: flagged and empty.
        if (!(prop.flags & PLX_PROP_DELETED)) prop.value = FromAny(seq[i].value, version, depth);
        // A bag arriving in a sequence is complete, so it is marked as a replacement and not as
        // something to merge.
        prop.replaced = prop.value.bag() != nullptr;
        bool fresh = true;
        props.Load(id, fresh) = std::move(prop);  // the last of an id given twice
    }
    props.Finish();
    CBagText::Adopt(*bag, props);
    return bag;
}

}  // namespace

CWireObject::CWireObject(unsigned int urlVersion) : m_urlVersion(urlVersion), m_timeZone(0) {
    EnsureAnyCodeSets();
}
CWireObject::CWireObject(int timeZone, unsigned int urlVersion)
    : m_urlVersion(urlVersion), m_timeZone(timeZone) {
    EnsureAnyCodeSets();
}
CWireObject::CWireObject(const PLX_SeqNVPair& pairs, unsigned int urlVersion) : CWireObject(urlVersion) {
    // The delegated constructor has already finished, so if Set throws, the destructor still runs.
    // With false as the last argument no hooks are called during construction, and the entries
    // start out without the changed flag.
    Set(pairs, ePropOptAll, false);
}
CWireObject::CWireObject(const PLX_SeqProperty& props, unsigned int urlVersion) : CWireObject(urlVersion) {
    // The flags are taken over from the sequence as they are, so entries that arrive marked as
    // changed stay so.
    Set(props, ePropOptAll, false);
}

// Nested bags can outlive this object when someone else holds a reference, so their back pointers
// are cleared. DetachChildren takes each child's link mutex, which makes it wait for a ParentRef
// that is just looking at this object.
CWireObject::~CWireObject() { DetachChildren(m_props); }

// ---- internal machinery

void CWireObject::AttachChild(unsigned int id, CPropWireObject* child) {
    // The link is a plain pointer and takes no reference: the parent already holds the child, and
    // a counted link back would keep both alive forever. Callers hold the parent's m_lock, so the
    // order is m_lock first, then the child's link mutex.
    std::lock_guard<std::mutex> guard(child->m_parentLink.m);
    child->m_parentLink.parent = this;
    child->m_parentLink.id = id;
}

void CWireObject::DetachChildren(PropMap& props) {
    for (auto& [id, prop] : props) {
        CPropWireObject* child = prop.value.bag();
        if (!child) continue;
        std::lock_guard<std::mutex> guard(child->m_parentLink.m);
        // The link is cleared only if it still names this object, because the child may have been
        // attached to another parent in the meantime.
        if (child->m_parentLink.parent == this) child->m_parentLink.parent = nullptr;
    }
}

// Returns a counted reference to the parent, or null if there is none or it can no longer be
// referenced. The link mutex stays held across tryAddRef so that the parent's destructor cannot
// get past DetachChildren in between. The id is written only on success.
CSmartRefCountPtr<CWireObject> CWireObject::ParentRef(unsigned int* id) const {
    std::lock_guard<std::mutex> guard(m_parentLink.m);
    CWireObject* parent = m_parentLink.parent;
    if (!parent || !parent->tryAddRef()) return nullptr;
    if (id) *id = m_parentLink.id;
    return CSmartRefCountPtr<CWireObject>(parent);
}

void CWireObject::SwapContent(PropMap& props) {
    {
        // Replaces the whole content in one step, so another thread sees either the old map or the
        // new one. New children are attached under the same lock.
        CS_Lock lock(m_lock);
        m_props.swap(props);
        for (auto& [id, prop] : m_props)
            if (CPropWireObject* child = prop.value.bag()) AttachChild(id, child);
    }
    // After the swap this map holds the old entries. They are detached and released outside
    // m_lock, so destroying a nested bag never happens while this bag is locked. The parent is not
    // told; callers who need that go through Changed.
    DetachChildren(props);  // the former content
    props.clear();
}

void CWireObject::PropagateToParent() {
    // Goes up one level; ChildChanged then calls this method on the parent, so a change climbs to
    // the top bag. No lock of the child may be held, since the parent's lock is taken next and
    // other paths lock from parent to child.
    unsigned int id = 0;
    if (const CSmartRefCountPtr<CWireObject> parent = ParentRef(&id)) parent->ChildChanged(id, this);
}

void CWireObject::ChildChanged(unsigned int id, const CWireObject* child) {
    {
        CS_Lock lock(m_lock);
        const auto it = m_props.find(id);
        // The child read its link before this lock was taken, so the entry may since have been
        // removed or given another bag. In that case the message is out of date and stops here.
        if (it == m_props.end() || it->second.value.bag() != child) return;
        it->second.flags |= PLX_PROP_CHANGED;
    }
    // The lock is released by now, so the hook and the climb to the next parent run with this bag
    // unlocked.
    MarkParentDirty(id);
    PropagateToParent();
}

void CWireObject::Changed(unsigned int id, const CWireValue* setValue, bool callbacks) {
    // The flag only decides about the hooks; the parent is told either way. A null value, as
    // passed for removals, skips SetSpecialProperties but still reaches MarkParentDirty.
    if (callbacks) {
        if (setValue) {
            VARIANT v;
            if (CWireConv::ToVariant(*setValue, &v)) {
                SetSpecialProperties(id, v);
                // Frees the BSTR that ToVariant may have allocated, so an override of the hook
                // must copy whatever it wants to keep.
                VariantClear(&v);
            } else {
                // A value with no VARIANT form is still announced, as VT_EMPTY.
                VariantInit(&v);
                SetSpecialProperties(id, v);
            }
        }
        MarkParentDirty(id);
    }
    PropagateToParent();
}

CSmartRefCountPtr<CPropWireObject> CWireObject::CopyBag(const CWireObject& source, unsigned int urlVersion) {
    // Makes a deep copy: CopyPropsFrom calls back here for each nested bag. The new bag has no
    // parent yet, so Store can attach it directly.
    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(urlVersion));
    PropMap props;
    source.CopyPropsFrom(source, props, false, 0, 0);
    bag->SwapContent(props);
    return bag;
}

void CWireObject::CopyPropsFrom(const CWireObject& source, PropMap& out, bool onlyChanged, uint32_t excl,
                                uint32_t incl) const {
    // An entry is skipped if it has any bit of excl, or if incl is non-zero and it has none of its
    // bits; zero for both lets everything pass, deleted entries included. The filters apply to
    // this level only, as nested bags are copied in full. The source stays locked while its nested
    // bags are locked in turn.
    CS_Lock lock(source.m_lock);
    for (const auto& [id, prop] : source.m_props) {
        if (onlyChanged && !(prop.flags & PLX_PROP_CHANGED)) continue;
        if ((prop.flags & excl) != 0) continue;
        if (incl != 0 && (prop.flags & incl) == 0) continue;
        CWireProp copy;
        copy.flags = prop.flags;
        copy.replaced = prop.replaced;
        if (const CPropWireObject* nested = prop.value.bag())
            copy.value = CWireValue(CopyBag(*nested, nested->m_urlVersion));
        else
            copy.value = prop.value;
        out.emplace(id, std::move(copy));
    }
}

bool CWireObject::Store(unsigned int id, const CWireValue& value, uint32_t flags, bool keepFlags,
                        bool markReplaced) {
    // Id 0 stands for an unknown name, and a value of kind None belongs to deleted entries only,
    // so neither can be stored. Store tells nobody about the change; the caller must run Changed
    // after a true result.
    if (id == 0 || id >= PLX_PROPID_LIMIT || value.isNone()) return false;
    CWireValue stored = value;
    if (CPropWireObject* bag = value.bag()) {
        // A bag belongs to one parent: one that has a parent already, or that
        // holds this bag somewhere above, is copied.
        bool copy = bag == this;
        {
            std::lock_guard<std::mutex> guard(bag->m_parentLink.m);
            copy = copy || bag->m_parentLink.parent != nullptr;
        }
        // Walks up from this object's parent looking for the bag. Storing an ancestor inside its
        // own descendant would form a ring, and recursive walks such as Equals or
        // CleanupDirtyProperties would never end.
        for (CSmartRefCountPtr<CWireObject> up = ParentRef(); up && !copy; up = up->ParentRef())
            copy = up.get() == bag;
        if (copy) stored = CWireValue(CopyBag(*bag, bag->m_urlVersion));
    }
    CWireValue old;
    {
        CS_Lock lock(m_lock);
        CWireProp& prop = m_props[id];
        old = std::move(prop.value);
        // With keepFlags the entry keeps its present flags and the argument is ignored. Either way
        // the deleted bit is cleared, so storing brings a removed property back, and the changed
        // bit is set.
        prop.flags = ((keepFlags ? prop.flags : flags) & ~PLX_PROP_DELETED) | PLX_PROP_CHANGED;
        if (stored.bag()) prop.flags |= PLX_PROP_MEMBERBAG;
        prop.value = stored;
        // A stored bag always counts as a replacement, since the whole bag was given.
        // CDeltaApplier merges an incoming bag only where this mark is missing.
        prop.replaced = markReplaced || stored.bag() != nullptr;
        if (CPropWireObject* child = stored.bag()) AttachChild(id, child);
    }
    // The displaced bag is detached after m_lock is released. It goes into a one-entry map because
    // DetachChildren works on maps.
    if (old.bag() && old.bag() != stored.bag()) {
        PropMap gone;
        gone[id].value = std::move(old);
        DetachChildren(gone);
    }
    return true;
}

bool CWireObject::Remove(unsigned int id) {
    CWireValue old;
    {
        CS_Lock lock(m_lock);
        const auto it = m_props.find(id);
        // Removing an absent or already deleted property returns false, so callers do not report a
        // change twice.
        if (it == m_props.end() || (it->second.flags & PLX_PROP_DELETED)) return false;
        old = std::move(it->second.value);
        it->second.value = CWireValue();
        // The entry is kept, empty and flagged, so that a later changed-only export can pass the
        // deletion on. CleanupDirtyProperty, CleanupDirtyProperties or a clearing Get erases it.
        it->second.flags |= PLX_PROP_DELETED | PLX_PROP_CHANGED;
        it->second.replaced = false;
    }
    if (old.bag()) {
        PropMap gone;
        gone[id].value = std::move(old);
        DetachChildren(gone);
    }
    return true;
}

bool CWireObject::FindPresent(unsigned int id, CWireValue& value, uint32_t& flags) const {
    // Looks in this bag first and then in the mapped one. A deleted entry here does not hide a
    // value in the mapped bag; the search goes on as if there were no entry.
    CSmartRefCountPtr<CPropWireObject> mapped;
    {
        CS_Lock lock(m_lock);
        const auto it = m_props.find(id);
        if (it != m_props.end() && !(it->second.flags & PLX_PROP_DELETED)) {
            value = it->second.value;
            flags = it->second.flags;
            return true;
        }
        mapped = m_mapped;
    }
    // The reference was copied under the lock, so the mapped bag is searched with this one
    // unlocked. The comparison with this stops a bag mapped to itself from recursing without end.
    return mapped && mapped.get() != this && mapped->FindPresent(id, value, flags);
}

// ---- virtual operations

void CWireObject::Set(const SWCharString& text) {
    // Parsing fills a local map before the object is touched. The text replaces the entire
    // content, whereas ApplyDelta works on top of it.
    PropMap parsed;
    CBagText::Parse(std::u16string_view(text.str()), m_urlVersion, parsed);
    SwapContent(parsed);
}

void CWireObject::MergeObjectTo(CWireObject& target, bool markDirty) const {
    if (&target == this) return;
    // Working from a deep copy means the two bags are never locked together, so merges running in
    // opposite directions cannot block each other.
    PropMap copy;
    CopyPropsFrom(*this, copy, false, 0, 0);
    for (auto& [id, prop] : copy) {
        bool skip;
        {
            CS_Lock lock(target.m_lock);
            const auto it = target.m_props.find(id);
            // The hook runs under the target's lock and gets a pointer to the present entry, or
            // null if there is none. That pointer is valid only during the call.
            skip =
                target.PropertyMergeShouldFail(id, it == target.m_props.end() ? nullptr : &it->second, prop);
        }
        if (skip) continue;
        // A deletion in the source deletes in the target as well. Bags are stored as replacements
        // and not merged with the one already there. Target entries the source does not have are
        // left alone.
        const bool done = (prop.flags & PLX_PROP_DELETED)
                              ? target.Remove(id)
                              : target.Store(id, prop.value, prop.flags, false, false);
        if (done) target.Changed(id, prop.value.isNone() ? nullptr : &prop.value, markDirty);
    }
}

bool CWireObject::PropertyMergeShouldFail(unsigned int, const CWireProp*, const CWireProp&) const {
    // The default lets each property through; an override returns true to keep the target's entry.
    return false;
}

bool CWireObject::RemovePropW(unsigned int id) {
    if (!Remove(id)) return false;
    // Passes false, so no hooks run. RemoveProperty does the same removal with hooks.
    Changed(id, nullptr, false);
    return true;
}

bool CWireObject::MarkPropDeleted(unsigned int id) { return RemovePropW(id); }

void CWireObject::RemoveAll() {
    SIArray<unsigned int> ids;
    // This list leaves out computed properties, so those survive RemoveAll. The ids are collected
    // first because Remove takes the lock itself, and the parent is told once at the end instead
    // of once per id.
    GetPropertyArray(ids);
    for (unsigned int id : ids) Remove(id);
    if (!ids.empty()) PropagateToParent();
}

SWCharString CWireObject::MakeURLW() const {
    // The lock is held for the whole write so that the text reflects a single state of the bag.
    // The other text writers do likewise.
    CS_Lock lock(m_lock);
    return SWCharString(CBagText::WriteWide(*this, m_urlVersion, CBagText::eFull, 0, 0));
}

std::string CWireObject::MakeURLA(uint32_t excludeMask, uint32_t includeMask) const {
    CS_Lock lock(m_lock);
    return CBagText::WriteNarrow(*this, m_urlVersion, CBagText::eFull, excludeMask, includeMask);
}

std::string CWireObject::MakeURLADelta() const {
    CS_Lock lock(m_lock);
    return CBagText::WriteNarrow(*this, m_urlVersion, CBagText::eDelta, 0, 0);
}

// With both masks zero the list includes deleted and computed entries, unlike GetPropertyArray.
void CWireObject::GetPropertyIds(SIArray<unsigned int>& ids) const { GetPropertyArrayHelper(ids, 0, 0); }

// The size is the byte length of the narrow text, which is built in full on each call, so this is
// costly for large bags.
size_t CWireObject::GetTotalSize() const { return MakeURLA().size(); }

bool CWireObject::SetPropW(unsigned int id, const CWireValue& value, uint32_t flags) {
    if (!Store(id, value, flags, false, false)) return false;
    Changed(id, nullptr, false);
    return true;
}

CWireProp* CWireObject::GetWriteProp(unsigned int id) {
    // The lock ends on return while the pointer still leads into the map, so the caller must hold
    // m_lock for as long as the pointer is used. Deleted entries are returned too.
    CS_Lock lock(m_lock);
    const auto it = m_props.find(id);
    return it == m_props.end() ? nullptr : &it->second;
}

bool CWireObject::GetPropW(unsigned int id, CWireValue& value, uint32_t& flags) const {
    // Reads this bag alone and does not fall back to the mapped one, in contrast to the typed
    // reads below.
    CS_Lock lock(m_lock);
    const auto it = m_props.find(id);
    if (it == m_props.end() || (it->second.flags & PLX_PROP_DELETED)) return false;
    value = it->second.value;
    flags = it->second.flags;
    return true;
}

bool CWireObject::GetPropDeleted(unsigned int id) const {
    CS_Lock lock(m_lock);
    const auto it = m_props.find(id);
    return it != m_props.end() && (it->second.flags & PLX_PROP_DELETED);
}

void CWireObject::EncodeAndAppendToString(std::string& out, uint32_t excludeMask,
                                          uint32_t includeMask) const {
    CS_Lock lock(m_lock);
    CBagText::AppendNarrow(out, *this, m_urlVersion, CBagText::eFull, excludeMask, includeMask);
}

void CWireObject::EncodeAndAppendToString_V1(std::string& out) const {
    CS_Lock lock(m_lock);
    // Writes the legacy text version whatever version the object was created with.
    CBagText::AppendNarrow(out, *this, PLX_URL_VERSION_LEGACY, CBagText::eFull, 0, 0);
}

std::string CWireObject::MakeURLADeltaKeepDirtyFlag() const { return MakeURLADelta(); }

void CWireObject::GetPropertyArray(SIArray<unsigned int>& ids) const {
    GetPropertyArrayHelper(ids, 0, PLX_PROP_DELETED | PLX_PROP_COMPUTED);
}

void CWireObject::GetHiddenPropertyArray(SIArray<unsigned int>& ids) const {
    // The exact counterpart of GetPropertyArray: each id is in one list or the other. The helper
    // cannot be used, because its mustHave mask asks for all bits while here either bit is enough.
    ids.clear();
    CS_Lock lock(m_lock);
    for (const auto& [id, prop] : m_props)
        if (prop.flags & (PLX_PROP_DELETED | PLX_PROP_COMPUTED)) ids.push_back(id);
}

void CWireObject::GetPropertyArrayHelper(SIArray<unsigned int>& ids, uint32_t mustHave,
                                         uint32_t mustNotHave) const {
    ids.clear();
    CS_Lock lock(m_lock);
    ids.reserve(m_props.size());
    // All bits of mustHave are required and none of mustNotHave is allowed; a zero mask sets no
    // condition.
    for (const auto& [id, prop] : m_props)
        if ((prop.flags & mustHave) == mustHave && (prop.flags & mustNotHave) == 0) ids.push_back(id);
}

int CWireObject::GetPropertyBag(unsigned int id, CSmartRefCountPtr<CPropWireObject>& bag) const {
    // The output is null unless PLX_BAG_FOUND is returned. What comes back is the live bag with
    // its own reference, not a copy, so editing it changes this object's content and it stays
    // valid if the entry is removed.
    bag = nullptr;
    CWireValue value;
    uint32_t flags;
    if (!FindPresent(id, value, flags)) return PLX_BAG_MISSING;
    if (!value.bag()) return PLX_BAG_NOT_A_BAG;
    bag = CSmartRefCountPtr<CPropWireObject>::AddRef(value.bag());
    return PLX_BAG_FOUND;
}

int CWireObject::GetPropertyBag(const SWCharString& name, CSmartRefCountPtr<CPropWireObject>& bag) const {
    return GetPropertyBag(LookupPropertyId(name), bag);
}

bool CWireObject::RemoveProperty(const SWCharString& name) { return RemoveProperty(LookupPropertyId(name)); }

bool CWireObject::RemoveProperty(unsigned int id) {
    if (!Remove(id)) return false;
    Changed(id, nullptr, true);
    return true;
}

bool CWireObject::MarkPropertyDirty(unsigned int id) {
    {
        CS_Lock lock(m_lock);
        const auto it = m_props.find(id);
        if (it == m_props.end()) return false;
        // Deleted entries can be marked as well; false means there is no entry at all.
        it->second.flags |= PLX_PROP_CHANGED;
    }
    Changed(id, nullptr, true);
    return true;
}

bool CWireObject::CleanupDirtyProperty(unsigned int id) {
    CS_Lock lock(m_lock);
    const auto it = m_props.find(id);
    if (it == m_props.end()) return false;
    // For a deleted entry the cleanup drops the record altogether. For others only the marks go,
    // and a nested bag's own entries keep theirs.
    if (it->second.flags & PLX_PROP_DELETED) {
        m_props.erase(it);
    } else {
        it->second.flags &= ~PLX_PROP_CHANGED;
        it->second.replaced = false;
    }
    return true;
}

void CWireObject::RemoveChildReferences() {
    CS_Lock lock(m_lock);
    // Lets go of the mapped bag only; nested bags in m_props stay where they are.
    m_mapped = nullptr;
}

void CWireObject::CleanupDirtyProperties() {
    // The children are collected with references and cleaned after the lock is released, so one
    // bag is locked at a time and a child removed meanwhile stays alive.
    SIArray<CSmartRefCountPtr<CPropWireObject>> nested;
    {
        CS_Lock lock(m_lock);
        erase_if(m_props, [](const PropMap::value_type& entry) { return entry.second.flags & PLX_PROP_DELETED; });
        for (auto& [id, prop] : m_props) {
            prop.flags &= ~PLX_PROP_CHANGED;
            prop.replaced = false;
            if (CPropWireObject* child = prop.value.bag())
                nested.push_back(CSmartRefCountPtr<CPropWireObject>::AddRef(child));
        }
    }
    for (auto& child : nested) child->CleanupDirtyProperties();
}

// Empty hooks for derived classes. Changed calls this one and SetSpecialProperties, and
// ChildChanged also calls this one.
void CWireObject::MarkParentDirty(unsigned int) {}
void CWireObject::SetSpecialProperties(unsigned int, const VARIANT&) {}
void CWireObject::UpdateUrlProps() {}

// ---- text

void CWireObject::Set(const std::string& text8) { SetNarrow(text8); }

// A null pointer is treated as empty text, since building a string_view from null is undefined.
void CWireObject::Set(const char* text8) { SetNarrow(text8 ? std::string_view(text8) : std::string_view()); }

void CWireObject::SetNarrow(std::string_view text8) {
    PropMap parsed;
    CBagText::Parse(text8, m_urlVersion, parsed);
    SwapContent(parsed);
}

struct CDeltaApplier {
    // Applies each parsed entry in one of three ways: remove it, merge it into a bag already
    // present, or store it. Entries the delta does not mention are left alone. The recursion
    // follows the nesting of the bags.
    static void Apply(CWireObject& bag, CWireObject::PropMap& parsed) {
        for (auto& [id, prop] : parsed) {
            if (prop.flags & PLX_PROP_DELETED) {
                if (!bag.Remove(id)) continue;
                {
                    CS_Lock lock(bag.m_lock);
                    // Remove has just set flags of its own; they are overwritten so that the entry
                    // carries those of the delta. GetWriteProp locks m_lock a second time here, so
                    // that lock has to be re-entrant.
                    if (CWireProp* p = bag.GetWriteProp(id)) p->flags = prop.flags;
                }
                bag.Changed(id, nullptr, false);
                continue;
            }
            // A bag not marked as replaced holds only differences, so it is applied to the
            // existing bag. If there is none to apply it to, it is stored like any other value.
            if (CPropWireObject* incoming = prop.value.bag(); incoming && !prop.replaced) {
                CSmartRefCountPtr<CPropWireObject> present;
                if (bag.GetPropertyBag(id, present) == PLX_BAG_FOUND) {
                    CWireObject::PropMap inner;
                    {
                        CS_Lock lock(incoming->m_lock);
                        inner.swap(incoming->m_props);
                    }
                    // The inner bags still point at the incoming bag. Without this, Store would
                    // see a parent and deep-copy each of them, and their links would dangle once
                    // the incoming bag is gone.
                    incoming->DetachChildren(inner);
                    Apply(*present, inner);
                    CS_Lock lock(bag.m_lock);
                    if (CWireProp* p = bag.GetWriteProp(id)) p->flags = prop.flags;
                    continue;
                }
            }
            if (bag.Store(id, prop.value, prop.flags, false, prop.replaced)) {
                CS_Lock lock(bag.m_lock);
                // Puts the delta's flags in place of those computed by Store, which would
                // otherwise leave the property marked as changed.
                if (CWireProp* p = bag.GetWriteProp(id)) p->flags = prop.flags;
            }
        }
    }
};

void CWireObject::ApplyDelta(const SWCharString& text) {
    PropMap parsed;
    CBagText::Parse(std::u16string_view(text.str()), m_urlVersion, parsed);
    CDeltaApplier::Apply(*this, parsed);
    // Stored entries are not reported one by one, so the parent is told once here, even if the
    // delta had no effect.
    PropagateToParent();
}

void CWireObject::ApplyDelta(const std::string& text8) {
    PropMap parsed;
    CBagText::Parse(std::string_view(text8), m_urlVersion, parsed);
    CDeltaApplier::Apply(*this, parsed);
    PropagateToParent();
}

// ---- sequences and copies

void CWireObject::Set(const PLX_SeqProperty& props, EnumPropOptions options, bool markDirty) {
    CSmartRefCountPtr<CPropWireObject> loaded = BagFromSequence(props, m_urlVersion, 0);
    PropMap taken;
    {
        CS_Lock lock(loaded->m_lock);
        taken.swap(loaded->m_props);
    }
    // The entries have moved out, so the temporary bag's destructor can no longer reach these
    // children; their links to it are cleared here.
    loaded->DetachChildren(taken);
    // Filters the incoming entries only. SwapContent still replaces everything, so properties the
    // object held before are gone even if they are not among the changed ones.
    if (OnlyChanged(options))
        erase_if(taken, [](const auto& entry) { return !(entry.second.flags & PLX_PROP_CHANGED); });
    if (markDirty)
        for (auto& [id, prop] : taken) prop.flags |= PLX_PROP_CHANGED;
    // The values are noted before SwapContent empties the map, and the hooks run after it, so that
    // they already find the new content in place.
    std::vector<std::pair<unsigned int, CWireValue>> set;
    if (markDirty)
        for (const auto& [id, prop] : taken) set.emplace_back(id, prop.value);
    SwapContent(taken);
    for (const auto& [id, value] : set) Changed(id, value.isNone() ? nullptr : &value, true);
}

void CWireObject::Get(PLX_SeqProperty& props, EnumPropOptions options, bool clearDirty) const {
    CS_Lock lock(m_lock);
    props.length(0);
    CORBA::ULong n = 0;
    // Sized for the largest possible result and cut to the number written at the end: with five
    // entries of which two are changed, the length goes from 5 to 2.
    props.length(static_cast<CORBA::ULong>(m_props.size()));
    for (const auto& [id, prop] : m_props) {
        // Deleted entries are exported as well, with an empty value and their flag, so the
        // receiver can repeat the deletion.
        if (OnlyChanged(options) && !(prop.flags & PLX_PROP_CHANGED)) continue;
        PLX_property& out = props[n++];
        out.name = Broker::NewCorbaWString(LookupPropertyName(id).str());
        out.value = CWireConv::ToAny(prop.value);
        out.flag = static_cast<CORBA::Long>(prop.flags);
    }
    props.length(n);
    // The clearing happens under the same lock as the export, so a change made by another thread
    // cannot lose its mark without having been sent. Only exported entries are affected: deleted
    // ones are erased, others lose the changed flag.
    if (clearDirty) {
        auto& self = const_cast<CWireObject&>(*this);
        const auto taken = [&options](const CWireProp& prop) {
            return !OnlyChanged(options) || (prop.flags & PLX_PROP_CHANGED);
        };
        erase_if(self.m_props, [&taken](const PropMap::value_type& entry) {
            return taken(entry.second) && (entry.second.flags & PLX_PROP_DELETED);
        });
        for (auto& [id, prop] : self.m_props)
            if (taken(prop)) prop.flags &= ~PLX_PROP_CHANGED;
    }
}

void CWireObject::Set(const PLX_SeqNVPair& pairs, EnumPropOptions, bool markDirty) {
    // Each value is stored as a string, since the pairs carry no type. The options argument is not
    // used.
    PropMap taken;
    for (CORBA::ULong i = 0; i < pairs.length(); ++i) {
        const unsigned int id = LookupPropertyId(SWCharString(Broker::FromCorbaWString(pairs[i].name.in())));
        if (id == 0) continue;
        bool fresh = true;
        CWireProp& prop = taken.Load(id, fresh);  // the last of an id given twice
        prop.value = CWireValue(SWCharString(Broker::FromCorbaWString(pairs[i].value.in())));
        prop.flags = markDirty ? PLX_PROP_CHANGED : 0;
    }
    taken.Finish();
    std::vector<std::pair<unsigned int, CWireValue>> set;
    if (markDirty)
        for (const auto& [id, prop] : taken) set.emplace_back(id, prop.value);
    SwapContent(taken);
    for (const auto& [id, value] : set) Changed(id, &value, true);
}

void CWireObject::Get(PLX_SeqNVPair& pairs, EnumPropOptions options) const {
    CS_Lock lock(m_lock);
    CORBA::ULong n = 0;
    pairs.length(static_cast<CORBA::ULong>(m_props.size()));
    for (const auto& [id, prop] : m_props) {
        // Pairs have no flags and could not express a deletion, so deleted entries are left out.
        if (prop.flags & PLX_PROP_DELETED) continue;
        if (OnlyChanged(options) && !(prop.flags & PLX_PROP_CHANGED)) continue;
        SWCharString text;
        CWireConv::ToText(prop.value, text);
        pairs[n].name = Broker::NewCorbaWString(LookupPropertyName(id).str());
        pairs[n].value = Broker::NewCorbaWString(text.str());
        ++n;
    }
    pairs.length(n);
}

void CWireObject::Set(const CWireObject& source, EnumPropOptions options, bool markDirty) {
    // Setting an object from itself changes nothing, not even the flags when markDirty is given.
    if (&source == this) return;
    PropMap taken;
    CopyPropsFrom(source, taken, OnlyChanged(options), 0, 0);
    std::vector<std::pair<unsigned int, CWireValue>> set;
    if (markDirty)
        for (auto& [id, prop] : taken) {
            prop.flags |= PLX_PROP_CHANGED;
            set.emplace_back(id, prop.value);
        }
    SwapContent(taken);
    for (const auto& [id, value] : set) Changed(id, value.isNone() ? nullptr : &value, true);
}

void CWireObject::Set(const CWireObject& source, uint32_t excludeMask, uint32_t includeMask) {
    if (&source == this) return;
    PropMap taken;
    // The masks choose which source properties come over, but the old content is replaced in full.
    // Flags are kept as they are, and neither hooks nor parent are called.
    CopyPropsFrom(source, taken, false, excludeMask, includeMask);
    SwapContent(taken);
}

bool CWireObject::Set(const PLX_property& wire) {
    const unsigned int id = LookupPropertyId(SWCharString(Broker::FromCorbaWString(wire.name.in())));
    if (id == 0) return false;
    const uint32_t flags = static_cast<uint32_t>(wire.flag);
    // Unlike the other Set overloads, this one changes a single property. A wire entry flagged as
    // deleted removes it, and the result is false if there was nothing to remove.
    if (flags & PLX_PROP_DELETED) return RemoveProperty(id);
    const CWireValue value = FromAny(wire.value, m_urlVersion, 0);
    if (!Store(id, value, flags, false, false)) return false;
    Changed(id, &value, true);
    return true;
}

// ---- typed reads

int CWireObject::GetPropString(unsigned int id, SWCharString& out) const {
    // The typed reads work on a value fetched by FindPresent, so they see the mapped bag and run
    // after the lock is released. They return 1 on success; on 0 the output keeps its former
    // content unless a method says otherwise.
    CWireValue v;
    uint32_t flags;
    if (!FindPresent(id, v, flags)) return 0;
    // Accepts strings only, with no conversion: a stored number gives 0 here, while GetPropText
    // would return it as text.
    if (const SWCharString* s = v.string()) {
        out = *s;
        return 1;
    }
    if (const CORBA::Any* a = v.any()) {
        const CORBA::WChar* w = nullptr;
        if (*a >>= w) {
            out = SWCharString(Broker::FromCorbaWString(w));
            return 1;
        }
    }
    return 0;
}

int CWireObject::GetPropLong(unsigned int id, int32_t& out) const {
    CWireValue v;
    uint32_t flags;
    if (!FindPresent(id, v, flags)) return 0;
    if (const int32_t* l = v.longValue()) {
        out = *l;
        return 1;
    }
    if (const bool* b = v.boolValue()) {
        out = *b ? 1 : 0;
        return 1;
    }
    if (const CORBA::Any* a = v.any()) {
        // FromAny decodes just the signed long, so the other integer types stay inside an Any and
        // are unpacked here. An unsigned value above 2147483647 wraps to a negative number.
        CORBA::Long l;
        CORBA::ULong ul;
        CORBA::Short s;
        CORBA::UShort us;
        if (*a >>= l) return out = l, 1;
        if (*a >>= ul) return out = static_cast<int32_t>(ul), 1;
        if (*a >>= s) return out = s, 1;
        if (*a >>= us) return out = us, 1;
    }
    return 0;
}

int CWireObject::GetPropLong(unsigned int id, long& out) const {
    int32_t v;
    if (!GetPropLong(id, v)) return 0;
    out = v;
    return 1;
}

int CWireObject::GetPropBool(unsigned int id, bool& out) const {
    CWireValue v;
    uint32_t flags;
    if (!FindPresent(id, v, flags)) return 0;
    if (const bool* b = v.boolValue()) return out = *b, 1;
    // Any non-zero number reads as true, -1 included.
    if (const int32_t* l = v.longValue()) return out = *l != 0, 1;
    if (const CORBA::Any* a = v.any()) {
        CORBA::Boolean b;
        if (*a >>= CORBA::Any::to_boolean(b)) return out = b, 1;
    }
    return 0;
}

int CWireObject::GetPropDateTime(unsigned int id, CWireDateTime& out) const {
    CWireValue v;
    uint32_t flags;
    if (!FindPresent(id, v, flags)) return 0;
    if (const CWireDateTime* dt = v.dateTime()) return out = *dt, 1;
    if (const CORBA::Any* a = v.any()) {
        const PLX_dateTime* dt = nullptr;
        if (*a >>= dt) return out = CWireDateTime::FromWire(*dt), 1;
    }
    return 0;
}

int CWireObject::GetPropAny(unsigned int id, CORBA::Any& out) const {
    CWireValue v;
    uint32_t flags;
    if (!FindPresent(id, v, flags)) return 0;
    out = CWireConv::ToAny(v);
    return 1;
}

int CWireObject::GetPropVARIANT(unsigned int id, VARIANT* out) const {
    if (!out) return 0;
    // Clears what the VARIANT held, so the caller must pass an initialised one. It is emptied even
    // if the property turns out to be missing.
    VariantClear(out);
    CWireValue v;
    uint32_t flags;
    if (!FindPresent(id, v, flags)) return 0;
    return CWireConv::ToVariant(v, out) ? 1 : 0;
}

int CWireObject::GetPropWireProp(unsigned int id, PLX_property& out) const {
    CWireValue v;
    uint32_t flags;
    if (!FindPresent(id, v, flags)) return 0;
    out.name = Broker::NewCorbaWString(LookupPropertyName(id).str());
    out.value = CWireConv::ToAny(v);
    out.flag = static_cast<CORBA::Long>(flags);
    return 1;
}

bool CWireObject::GetProperty(unsigned int id, CWireValue& value, uint32_t& flags) const {
    {
        // A deleted entry counts as found here and is returned with its flags, hiding any value in
        // the mapped bag. Only an id without an entry goes on to FindPresent.
        CS_Lock lock(m_lock);
        const auto it = m_props.find(id);
        if (it != m_props.end()) {
            value = it->second.value;
            flags = it->second.flags;
            return true;
        }
    }
    return FindPresent(id, value, flags);
}

bool CWireObject::GetProperty(unsigned int id, SWCharString& value) const {
    uint32_t flags;
    return GetProperty(id, value, flags);
}

bool CWireObject::GetProperty(unsigned int id, SWCharString& value, uint32_t& flags) const {
    CWireValue v;
    if (!GetProperty(id, v, flags)) return false;
    // Deleted gives true with empty text, so the caller has to test the flags to tell it from a
    // property that is really empty.
    if (flags & PLX_PROP_DELETED) {
        value.clear();
        return true;
    }
    return CWireConv::ToText(v, value);
}

bool CWireObject::GetPropText(unsigned int id, SWCharString& out) const {
    CWireValue v;
    uint32_t flags;
    return FindPresent(id, v, flags) && CWireConv::ToText(v, out);
}

bool CWireObject::IsPresent(unsigned int id) const {
    CWireValue v;
    uint32_t flags;
    return FindPresent(id, v, flags);
}

int CWireObject::GetCount() const {
    // Counts this bag's own entries. Computed ones are included, so the number can be higher than
    // the length of GetPropertyArray.
    CS_Lock lock(m_lock);
    int n = 0;
    for (const auto& [id, prop] : m_props)
        if (!(prop.flags & PLX_PROP_DELETED)) ++n;
    return n;
}

// ---- store primitives

bool CWireObject::SetPropString(unsigned int id, const SWCharString& value, uint32_t flags) {
    // The setters of this group go through SetPropW, which tells the parent but calls no hooks.
    // The editing operations further down call both.
    return SetPropW(id, CWireValue(value), flags);
}
bool CWireObject::SetPropLong(unsigned int id, int32_t value, uint32_t flags) {
    return SetPropW(id, CWireValue(value), flags);
}
bool CWireObject::SetPropBool(unsigned int id, bool value, uint32_t flags) {
    return SetPropW(id, CWireValue(value), flags);
}
bool CWireObject::SetPropDateTime(unsigned int id, const CWireDateTime& value, uint32_t flags) {
    return SetPropW(id, CWireValue(value), flags);
}
bool CWireObject::SetPropAny(unsigned int id, const CORBA::Any& value, uint32_t flags) {
    // The Any is decoded first, so a string or long inside it is stored as that kind and the typed
    // reads find it directly.
    return SetPropW(id, FromAny(value, m_urlVersion, 0), flags);
}
bool CWireObject::SetPropVARIANT(unsigned int id, const VARIANT& value, uint32_t flags) {
    CWireValue v;
    return CWireConv::FromVariant(value, v) && SetPropW(id, v, flags);
}

// ---- editing operations

bool CWireObject::SetProperty(unsigned int id, const CWireValue& value) {
    // Existing flags are kept and the 0 is ignored, apart from the deleted and changed bits that
    // Store adjusts. AddProperty differs in that it replaces the flags with those given.
    if (!Store(id, value, 0, true, false)) return false;
    Changed(id, &value, true);
    return true;
}

bool CWireObject::SetProperty(unsigned int id, const VARIANT& value) {
    CWireValue v;
    return CWireConv::FromVariant(value, v) && SetProperty(id, v);
}

bool CWireObject::AddProperty(unsigned int id, const CWireValue& value, uint32_t flags) {
    if (!Store(id, value, flags, false, false)) return false;
    Changed(id, &value, true);
    return true;
}

bool CWireObject::AddProperty(unsigned int id, const SWCharString& value, uint32_t flags) {
    // With the member-bag flag the string is taken as the text of a nested bag. Empty text gives
    // an empty bag, so the property exists either way.
    if (!(flags & PLX_PROP_MEMBERBAG)) return AddProperty(id, CWireValue(value), flags);
    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(m_urlVersion));
    if (!value.isEmpty()) bag->Set(value);
    return AddProperty(id, CWireValue(bag), flags);
}

bool CWireObject::AddProperty(unsigned int id, const VARIANT& value, uint32_t flags) {
    CWireValue v;
    if (!CWireConv::FromVariant(value, v)) return false;
    // Sends a string meant as a bag to the overload that parses it; without this it would be
    // stored as plain text.
    if (v.string() && (flags & PLX_PROP_MEMBERBAG)) return AddProperty(id, *v.string(), flags);
    return AddProperty(id, v, flags);
}

bool CWireObject::AddPropertyBag(unsigned int id, uint32_t flags) {
    return AddProperty(id, CWireValue(CSmartRefCountPtr<CPropWireObject>(new CPropWireObject(m_urlVersion))),
                       flags | PLX_PROP_MEMBERBAG);
}

bool CWireObject::UpdateProp(unsigned int id, const CWireObject& from) {
    if (&from == this) return false;
    CWireValue value;
    uint32_t flags;
    {
        CS_Lock lock(from.m_lock);
        const auto it = from.m_props.find(id);
        if (it == from.m_props.end()) return false;
        flags = it->second.flags;
        // The nested bag is copied while the source is locked, and the lock is released before
        // this object is changed, so the two are not locked together.
        if (const CPropWireObject* nested = it->second.value.bag())
            value = CWireValue(CopyBag(*nested, nested->m_urlVersion));
        else
            value = it->second.value;
    }
    // A deletion in the source is carried over as a deletion here; the result is false if this
    // object has no such property.
    if (flags & PLX_PROP_DELETED) return RemoveProperty(id);
    return AddProperty(id, value, flags);
}

// ---- other

bool CWireObject::Equals(const CWireObject& other) const {
    if (&other == this) return true;
    // One bag's lock at a time: this bag's properties are copied, the other's
    // compared with the copy under its lock, nested bags after that.
    PropMap mine;
    {
        CS_Lock lock(m_lock);
        mine = m_props;
    }
    std::vector<std::pair<CSmartRefCountPtr<CPropWireObject>, CSmartRefCountPtr<CPropWireObject>>> nested;
    {
        CS_Lock lock(other.m_lock);
        // Deleted entries count too, so a bag with a leftover deletion record differs from one
        // that never had the property.
        if (mine.size() != other.m_props.size()) return false;
        auto b = other.m_props.begin();
        for (auto a = mine.begin(); a != mine.end(); ++a, ++b) {
            // Both maps are walked in step, which depends on equal sets of ids coming in the same
            // order. Flags are part of the comparison: equal values with different changed marks
            // are unequal.
            if (a->first != b->first || a->second.flags != b->second.flags) return false;
            const CWireValue& x = a->second.value;
            const CWireValue& y = b->second.value;
            // Pairs of bags are put aside with references and compared after the lock is released.
            // A bag against a non-bag goes to the plain comparison below.
            if (x.bag() && y.bag())
                nested.emplace_back(CSmartRefCountPtr<CPropWireObject>::AddRef(x.bag()),
                                    CSmartRefCountPtr<CPropWireObject>::AddRef(y.bag()));
            else if (!x.Equals(y))
                return false;
        }
    }
    for (const auto& [x, y] : nested)
        if (!x->Equals(*y)) return false;
    return true;
}

void CWireObject::Dump(std::ostream& out, int level) const {
    // The lock stays held while nested bags are dumped, again from parent to child. Each level
    // indents by two spaces, so level 2 starts at column 4; the level must not be negative.
    CS_Lock lock(m_lock);
    const std::string indent(static_cast<size_t>(level) * 2, ' ');
    for (const auto& [id, prop] : m_props) {
        // Only the flags are printed in hexadecimal; the stream is set back to decimal so the next
        // id is readable.
        out << indent << LookupPropertyName(id).toUTF8() << " (" << id << ") flags 0x" << std::hex
            << prop.flags << std::dec;
        if (prop.flags & PLX_PROP_DELETED) {
            out << " removed\n";
        } else if (const CPropWireObject* nested = prop.value.bag()) {
            out << " bag\n";
            nested->Dump(out, level + 1);
        } else {
            out << " = " << SWCharString(CBagText::ValueText(prop.value)).toUTF8() << '\n';
        }
    }
}

}  // namespace Plxlibhelper400
