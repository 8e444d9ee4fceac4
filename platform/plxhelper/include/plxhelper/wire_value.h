// One typed value of a property bag, and the date-time record it may hold.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "comrt/types.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"

namespace Plxlibhelper400 {

class CPropWireObject;

// Property flags (the 32-bit flag word of every property). The low bits are the
// caller's and travel unchanged.
inline constexpr uint32_t PLX_PROP_DELETED = 0x04000000u;    // removed; kept so that a delta carries it
inline constexpr uint32_t PLX_PROP_MEMBERBAG = 0x08000000u;  // the value is a (member) bag
inline constexpr uint32_t PLX_PROP_CHANGED = 0x20000000u;    // dirty: changed since the last clean-up
inline constexpr uint32_t PLX_PROP_COMPUTED = 0x80000000u;   // computed on the client

// A date and a time of day, as the wire's dateTime record carries it.
struct CWireDateTime {
    int16_t year = 0;
    int16_t month = 0;
    int16_t day = 0;
    int32_t msInDay = 0;

    friend bool operator==(const CWireDateTime&, const CWireDateTime&) = default;
    friend auto operator<=>(const CWireDateTime&, const CWireDateTime&) = default;

    static CWireDateTime FromWire(const PLX_dateTime& dt) { return {dt.year, dt.month, dt.day, dt.msInDay}; }
    PLX_dateTime ToWire() const;
    // OLE Automation dates (days since 30 December 1899); false when the
    // record is not a valid date or the value is out of range.
    bool ToOleDate(DATE& out) const;
    static bool FromOleDate(DATE value, CWireDateTime& out);
};

// The kinds of value. GetType answers the broker's type-code kind of the value
// as it travels in a wire property (wide string 27, long 3, boolean 8, struct
// 15 for a date-time, sequence 19 for a bag, the held type's kind for an any).
enum class EWirePropKind : uint8_t { None, String, Long, Bool, DateTime, Any, Bag };

class CWireValue {
  public:
    CWireValue();
    CWireValue(const Kestrel400::SWCharString& s);
    CWireValue(Kestrel400::SWCharString&& s) noexcept;
    CWireValue(const char16_t* s);
    CWireValue(const char* s) = delete;  // no narrow text (it would turn into a boolean)
    CWireValue(int32_t l);
    CWireValue(bool b);
    CWireValue(const CWireDateTime& dt);
    CWireValue(const CORBA::Any& any);
    CWireValue(const Kestrel400::CSmartRefCountPtr<CPropWireObject>& bag);
    CWireValue(const CWireValue&);
    CWireValue(CWireValue&&) noexcept;
    CWireValue& operator=(const CWireValue&);
    CWireValue& operator=(CWireValue&&) noexcept;
    ~CWireValue();

    EWirePropKind kind() const { return static_cast<EWirePropKind>(m_v.index()); }
    bool isNone() const { return m_v.index() == 0; }
    const Kestrel400::SWCharString* string() const { return std::get_if<Kestrel400::SWCharString>(&m_v); }
    const int32_t* longValue() const { return std::get_if<int32_t>(&m_v); }
    const bool* boolValue() const { return std::get_if<bool>(&m_v); }
    const CWireDateTime* dateTime() const { return std::get_if<CWireDateTime>(&m_v); }
    const CORBA::Any* any() const {
        const auto* p = std::get_if<std::shared_ptr<const CORBA::Any>>(&m_v);
        return p ? p->get() : nullptr;
    }
    CPropWireObject* bag() const {
        const auto* p = std::get_if<Kestrel400::CSmartRefCountPtr<CPropWireObject>>(&m_v);
        return p ? p->get() : nullptr;
    }
    unsigned int GetType() const;

    // Deep comparison: same kind and equal content (anys by their encoding,
    // bags property by property, flags included).
    bool Equals(const CWireValue& other) const;

  private:
    std::variant<std::monostate, Kestrel400::SWCharString, int32_t, bool, CWireDateTime,
                 std::shared_ptr<const CORBA::Any>, Kestrel400::CSmartRefCountPtr<CPropWireObject>>
        m_v;
};

// The value comparison used for sorting: negative, 0 or positive. Values of
// one kind compare by content (strings by code unit, booleans false first,
// date-times by date then time); different kinds by kind.
int CompareWireValues(const CWireValue& a, const CWireValue& b);

// One property as a bag keeps it.
struct CWireProp {
    uint32_t flags = 0;
    CWireValue value;       // empty (None) for a removed property
    bool replaced = false;  // a bag value set as a whole since the last clean-up
};

}  // namespace Plxlibhelper400
