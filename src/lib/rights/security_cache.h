// The security cache of one session: answers of the CMS to rights questions,
// kept under a CacheKey so that the same question asked again within a short
// time is answered without a round trip.
//
// Keys hold the object, group and object-type texts exactly as the caller
// gave them, so that two objects never share an answer. An entry is stamped
// with a 64-bit monotonic millisecond clock when its answer is stored: it is
// valid (answers a check) while younger than 60,000 ms and recent (a preload
// under the batch option skips it) while younger than 50,000 ms. Nothing
// leaves the map by time: an old entry is merely not used until replaced.
//
// The cache has no lock of its own: its controller's locks guard it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "kestrel/containers.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "rights/rights_items.h"

// The clock of the entries' stamps, in milliseconds; never goes back.
class RightsClock {
  public:
    virtual ~RightsClock() = default;
    virtual uint64_t NowMs() const = 0;
};

// The process's monotonic clock (the steady clock).
std::shared_ptr<const RightsClock> SteadyRightsClock();

// The number of an id text as the batch inputs carry it: the text from its
// second character on, read as a base-10 signed 32-bit number (leading white
// space and a sign accepted, reading stops at the first non-digit, no digits
// give 0, a value out of range gives the nearest bound). A text shorter than
// two characters (or null) gives 0.
int32_t ObjectIdFromText(std::u16string_view text);

// Which question an entry answers.
enum CacheKeyKind : uint32_t {
    kKeyRight = 0,          // a right of the session's user on an object
    kKeyAdmComponent = 1,   // one aggregation component of a principal's right
    kKeyPrincipals = 2,     // the principals with rights on an object
    kKeyProgIds = 3,        // the prog ids with custom rights on an object
    kKeyExplicitBool = 4,   // the explicit boolean rights on an object
    kKeyExplicitDWord = 5,  // the explicit numeric rights on an object
    kKeyExplicitDeny = 6,   // whether a right is explicitly denied on an object
};

// A key whose texts are views of the caller's: for a lookup without copying.
struct CacheKeyRef {
    uint32_t m_RightId = 0;
    std::u16string_view m_GroupId;
    std::u16string_view m_ObjectId;
    std::u16string_view m_ObjectType;
    bool m_AggregateParentObject = false;
    bool m_AggregateParentGroup = false;
    uint32_t m_KeyKind = kKeyRight;

    static CacheKeyRef Right(uint32_t rightId, const char16_t* objectId, const char16_t* objectType);
    // Component flags: from the object's parents, from the principal's groups.
    static CacheKeyRef AdmComponent(uint32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                    const char16_t* objectType, bool parentObject, bool parentGroup);
    // principals: kKeyPrincipals, else kKeyProgIds.
    static CacheKeyRef ObjectList(const char16_t* objectId, const char16_t* objectType, bool principals);
    // booleans: kKeyExplicitBool, else kKeyExplicitDWord.
    static CacheKeyRef ExplicitRights(const char16_t* objectId, bool booleans);
    static CacheKeyRef ExplicitDeny(uint32_t rightId, const char16_t* objectId);

    auto Fields() const {
        return std::tie(m_KeyKind, m_RightId, m_AggregateParentObject, m_AggregateParentGroup, m_GroupId,
                        m_ObjectId, m_ObjectType);
    }
};

// The key the map keeps (its own copies of the texts).
struct CacheKey {
    CacheKey() = default;
    explicit CacheKey(const CacheKeyRef& ref);
    // A view of this key's texts.
    CacheKeyRef Ref() const;

    uint32_t m_RightId = 0;
    Kestrel400::SWCharString m_GroupId;
    Kestrel400::SWCharString m_ObjectId;
    Kestrel400::SWCharString m_ObjectType;
    bool m_AggregateParentObject = false;
    bool m_AggregateParentGroup = false;
    uint32_t m_KeyKind = kKeyRight;

    auto Fields() const {
        return std::make_tuple(m_KeyKind, m_RightId, m_AggregateParentObject, m_AggregateParentGroup,
                               std::u16string_view(m_GroupId), std::u16string_view(m_ObjectId),
                               std::u16string_view(m_ObjectType));
    }
};

// Orders keys and key views alike, field by field.
struct CacheKeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return a.Fields() < b.Fields();
    }
};

// Hashes and compares keys and key views alike (a look-up by view copies
// nothing); the numbers and flags are compared before the texts. The hash is
// deliberately not noexcept: the standard map then keeps each entry's hash
// beside it and compares hashes before texts, so a look-up in a large cache
// reads no other entry's texts.
struct CacheKeyHash {
    using is_transparent = void;
    size_t operator()(const CacheKeyRef& key) const;
    size_t operator()(const CacheKey& key) const { return (*this)(key.Ref()); }
};
struct CacheKeyEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return a.Fields() == b.Fields();
    }
};

typedef std::vector<Kestrel400::SWCharString> RightStrings;

// One cached answer. Getters return SI_S_NOTEXIST (writing nothing) for an
// answer that the right does not exist, SI_S_OK with the value for their own
// kind, and raise 0x80042A06 (message 42019) for another kind.
class CacheData : public Kestrel400::CRefCount {
  public:
    enum Kind : uint32_t {
        kBool = 0,
        kDWord = 1,
        kStrings = 2,
        kPrincipals = 3,
        kProgIds = 4,
        kExplicit = 5,
        kNotExist = 6
    };

    explicit CacheData(uint64_t now) : m_TimeStamp(now) {}

    // Each setter sets the kind, the value and the stamp.
    void SetBool(bool value, uint64_t now);
    void SetDWord(uint32_t minRight, uint32_t maxRight, uint64_t now);
    void SetStrings(RightStrings strings, uint64_t now);
    void SetPrincipals(Kestrel400::SIArray<PrincipalItem> principals, uint64_t now);
    void SetProgIds(Kestrel400::SIArray<ProgIdItem> progIds, uint64_t now);
    void SetExplicitRights(Kestrel400::SIArray<ExplicitRightItem> rights, uint64_t now);
    void SetNotExist(uint64_t now);

    uint32_t GetBool(bool& value) const;
    // maximum: the upper value of the right, else the lower.
    uint32_t GetDWord(bool maximum, uint32_t& value) const;
    // The getters of lists replace the caller's contents.
    uint32_t GetStrings(RightStrings& strings) const;
    uint32_t GetPrincipals(Kestrel400::SIArray<PrincipalItem>& principals) const;
    uint32_t GetProgIds(Kestrel400::SIArray<ProgIdItem>& progIds) const;
    uint32_t GetExplicitRights(Kestrel400::SIArray<ExplicitRightItem>& rights) const;

    uint32_t m_Kind = kNotExist;
    bool m_BoolValue = false;
    uint32_t m_MinRight = 0;
    uint32_t m_MaxRight = 0;
    RightStrings m_Strings;
    Kestrel400::SIArray<PrincipalItem> m_Principals;
    Kestrel400::SIArray<ProgIdItem> m_ProgIds;
    Kestrel400::SIArray<ExplicitRightItem> m_ExplicitRights;
    uint64_t m_TimeStamp;

  private:
    // SI_S_NOTEXIST for kNotExist, SI_S_OK for kind; raises with text otherwise.
    uint32_t Expect(uint32_t kind, const char16_t* text) const;
};

// Nothing walks the map in key order: a look-up is a hash look-up.
typedef std::unordered_map<CacheKey, Kestrel400::CSmartRefCountPtr<CacheData>, CacheKeyHash, CacheKeyEqual>
    CacheMap;

// Age limits (inclusive) of a valid and of a recent entry.
inline constexpr uint64_t kCacheValidMs = 59999;
inline constexpr uint64_t kCacheRecentMs = 49999;

// False for no entry and for a stamp ahead of now.
bool IsCacheEntryValid(const CacheData* entry, uint64_t now);
bool IsCacheEntryRecent(const CacheData* entry, uint64_t now);
