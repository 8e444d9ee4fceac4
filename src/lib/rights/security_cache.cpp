/*
 * Builds the keys of the security cache, stores and reads one answer per entry, and judges an
 * entry's age. A look-up makes a CacheKeyRef of views through one of its factories, and CacheKey
 * copies those views when the key has to stay. The setters of CacheData stamp the entry with the
 * caller's time, and the getters pass through Expect before they touch a value. The freshness
 * tests compare that stamp with a time the caller supplies, so both times must come from the same
 * clock.
 */
#include "rights/security_cache.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "rights/rights_errors.h"

namespace {

class SteadyClock : public RightsClock {
  public:
    uint64_t NowMs() const override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
};

std::u16string_view View(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Takes the space and the range from tab (9) to carriage return (13). Any other character, a
// no-break space for example, ends the number before it begins.
bool IsWideSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The stamp is compared first, so the unsigned subtraction cannot wrap. With the limit 59999, an
// entry stamped at 1000 is fresh at 60999 and stale at 61000.
bool IsFresh(const CacheData* entry, uint64_t now, uint64_t limit) {
    if (!entry || now < entry->m_TimeStamp) return false;
    return now - entry->m_TimeStamp <= limit;
}

}  // namespace

std::shared_ptr<const RightsClock> SteadyRightsClock() {
    // Built on the first call, once even when threads race for it, and then shared by the callers.
    static const std::shared_ptr<const RightsClock> clock = std::make_shared<SteadyClock>();
    return clock;
}

// The first character is skipped whatever it is: "x-12b" gives -12, and "12" gives 2.
int32_t ObjectIdFromText(std::u16string_view text) {
    if (text.size() < 2) return 0;
    size_t i = 1;
    while (i < text.size() && IsWideSpace(text[i])) ++i;
    bool negative = false;
    // Takes one sign at most: after "x+" a further "-" is no digit, so "x+-5" gives 0.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // the magnitude is capped just past the 32-bit range, so it cannot overflow
    constexpr int64_t kCap = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    // At the cap of 2147483648 one more digit makes at most 21474836489, which fits in 64 bits
    // before min brings it back to the cap.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min<int64_t>(kCap, magnitude * 10 + (text[i] - u'0'));
    const int64_t value = negative ? -magnitude : magnitude;
    // The cap is one past the positive bound but exactly the negative one, so "x2147483648" gives
    // 2147483647 while "x-2147483648" keeps its value.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The key only views the texts, so they must outlive it. A null text makes the same key as an
// empty one. The kind stays kKeyRight unless another factory changes it.
CacheKeyRef CacheKeyRef::Right(uint32_t rightId, const char16_t* objectId, const char16_t* objectType) {
    CacheKeyRef key;
    key.m_RightId = rightId;
    key.m_ObjectId = View(objectId);
    key.m_ObjectType = View(objectType);
    return key;
}

CacheKeyRef CacheKeyRef::AdmComponent(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                      const char16_t* objectType, bool parentObject, bool parentGroup) {
    CacheKeyRef key = Right(rightId, objectId, objectType);
    key.m_GroupId = View(groupId);
    key.m_AggregateParentObject = parentObject;
    key.m_AggregateParentGroup = parentGroup;
    key.m_KeyKind = kKeyAdmComponent;
    return key;
}

// The right id is 0 here, and the kind alone keeps this key apart from a question about a right
// numbered 0.
CacheKeyRef CacheKeyRef::ObjectList(const char16_t* objectId, const char16_t* objectType, bool principals) {
    CacheKeyRef key = Right(0, objectId, objectType);
    key.m_KeyKind = principals ? kKeyPrincipals : kKeyProgIds;
    return key;
}

// No object type enters the key, so one entry holds the object's explicit rights of whatever type.
CacheKeyRef CacheKeyRef::ExplicitRights(const char16_t* objectId, bool booleans) {
    CacheKeyRef key = Right(0, objectId, nullptr);
    key.m_KeyKind = booleans ? kKeyExplicitBool : kKeyExplicitDWord;
    return key;
}

CacheKeyRef CacheKeyRef::ExplicitDeny(uint32_t rightId, const char16_t* objectId) {
    CacheKeyRef key = Right(rightId, objectId, nullptr);
    key.m_KeyKind = kKeyExplicitDeny;
    return key;
}

size_t CacheKeyHash::operator()(const CacheKeyRef& key) const {
    const std::hash<std::u16string_view> text;
    // With a 64-bit size_t the parts do not overlap: flags in bits 0 and 1, right id in bits 2 to
    // 33, kind from bit 34. Kind 0, right 5 and both flags give 20 + 3 = 23.
    size_t h = (static_cast<size_t>(key.m_KeyKind) << 34) ^ (static_cast<size_t>(key.m_RightId) << 2) ^
               (key.m_AggregateParentObject ? 1u : 0u) ^ (key.m_AggregateParentGroup ? 2u : 0u);
    // Each step mixes in the hash so far, so the same text as object or as type counts
    // differently. Hash only fields that Fields() also compares, or equal keys could hash apart.
    for (const std::u16string_view part : {key.m_ObjectId, key.m_ObjectType, key.m_GroupId})
        h ^= text(part) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

CacheKey::CacheKey(const CacheKeyRef& ref)
    : m_RightId(ref.m_RightId),
      m_GroupId(ref.m_GroupId),
      m_ObjectId(ref.m_ObjectId),
      m_ObjectType(ref.m_ObjectType),
      m_AggregateParentObject(ref.m_AggregateParentObject),
      m_AggregateParentGroup(ref.m_AggregateParentGroup),
      m_KeyKind(ref.m_KeyKind) {}

// The views point into this key's own strings and hold only while the key lives unchanged.
CacheKeyRef CacheKey::Ref() const {
    CacheKeyRef ref;
    ref.m_RightId = m_RightId;
    ref.m_GroupId = m_GroupId;
    ref.m_ObjectId = m_ObjectId;
    ref.m_ObjectType = m_ObjectType;
    ref.m_AggregateParentObject = m_AggregateParentObject;
    ref.m_AggregateParentGroup = m_AggregateParentGroup;
    ref.m_KeyKind = m_KeyKind;
    return ref;
}

// A setter leaves the values of other kinds in place; the kind keeps the getters from handing them
// out.
void CacheData::SetBool(bool value, uint64_t now) {
    m_Kind = kBool;
    m_BoolValue = value;
    m_TimeStamp = now;
}

void CacheData::SetDWord(uint32_t minRight, uint32_t maxRight, uint64_t now) {
    m_Kind = kDWord;
    m_MinRight = minRight;
    m_MaxRight = maxRight;
    m_TimeStamp = now;
}

void CacheData::SetStrings(RightStrings strings, uint64_t now) {
    m_Kind = kStrings;
    m_Strings = std::move(strings);
    m_TimeStamp = now;
}

void CacheData::SetPrincipals(Kestrel400::SIArray<PrincipalItem> principals, uint64_t now) {
    m_Kind = kPrincipals;
    m_Principals = std::move(principals);
    m_TimeStamp = now;
}

void CacheData::SetProgIds(Kestrel400::SIArray<ProgIdItem> progIds, uint64_t now) {
    m_Kind = kProgIds;
    m_ProgIds = std::move(progIds);
    m_TimeStamp = now;
}

void CacheData::SetExplicitRights(Kestrel400::SIArray<ExplicitRightItem> rights, uint64_t now) {
    m_Kind = kExplicit;
    m_ExplicitRights = std::move(rights);
    m_TimeStamp = now;
}

// A missing right is an answer too: it is stamped like a value and ages like one.
void CacheData::SetNotExist(uint64_t now) {
    m_Kind = kNotExist;
    m_TimeStamp = now;
}

uint32_t CacheData::Expect(uint32_t kind, const char16_t* text) const {
    // Must come before the comparison of kinds: no getter asks for kNotExist, so a missing right
    // would otherwise raise as a wrong type.
    if (m_Kind == kNotExist) return SI_S_NOTEXIST;
    if (m_Kind != kind) RIGHTS_RAISE(RightsErrors::kBatchWrongType, 42019, text);
    return SI_S_OK;
}

uint32_t CacheData::GetBool(bool& value) const {
    const uint32_t status = Expect(kBool, u"Wrong type for Right.");
    if (status == SI_S_OK) value = m_BoolValue;
    return status;
}

uint32_t CacheData::GetDWord(bool maximum, uint32_t& value) const {
    const uint32_t status = Expect(kDWord, u"Wrong type for Right.");
    if (status == SI_S_OK) value = maximum ? m_MaxRight : m_MinRight;
    return status;
}

uint32_t CacheData::GetStrings(RightStrings& strings) const {
    const uint32_t status = Expect(kStrings, u"Wrong type for Right.");
    if (status == SI_S_OK) strings = m_Strings;
    return status;
}

uint32_t CacheData::GetPrincipals(Kestrel400::SIArray<PrincipalItem>& principals) const {
    const uint32_t status = Expect(kPrincipals, u"Wrong type for Principals.");
    if (status == SI_S_OK) principals = m_Principals;
    return status;
}

uint32_t CacheData::GetProgIds(Kestrel400::SIArray<ProgIdItem>& progIds) const {
    const uint32_t status = Expect(kProgIds, u"Wrong type for ProgIds.");
    if (status == SI_S_OK) progIds = m_ProgIds;
    return status;
}

uint32_t CacheData::GetExplicitRights(Kestrel400::SIArray<ExplicitRightItem>& rights) const {
    const uint32_t status = Expect(kExplicit, u"Wrong type for explicit rights.");
    if (status == SI_S_OK) rights = m_ExplicitRights;
    return status;
}

bool IsCacheEntryValid(const CacheData* entry, uint64_t now) { return IsFresh(entry, now, kCacheValidMs); }

// Stricter than the valid test: at an age of 55000 ms an entry still answers checks but no longer
// counts as recent.
bool IsCacheEntryRecent(const CacheData* entry, uint64_t now) { return IsFresh(entry, now, kCacheRecentMs); }
