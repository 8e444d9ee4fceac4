// The process-wide property-name table.
#include "plxhelper/property_names.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "kestrel/swcharstring_conv.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"

using Kestrel400::SWCharString;

namespace Plxlibhelper400 {
namespace {

struct FixedEntry {
    const char16_t* name;
    unsigned int id;
};

// The list header expands PLX_PROPERTY into pairs of name and id; the u"" in front joins with the
// text literal and makes it UTF-16.
constexpr FixedEntry kFixed[] = {
#define PLX_PROPERTY(symbol, text, id) {u"" text, id},
#include "plxhelper/property_name_list.h"
#undef PLX_PROPERTY
};

constexpr unsigned int kRegisteredMax = 1u << 20;  // names a process may register

// Hashing and comparing without regard to case, on views, so that a lookup
// makes no copy of the name.
inline char16_t Fold(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    return Kestrel400::FoldCase(c);
}
// Hash and equality must fold in the same way, or two spellings that compare equal could land in
// different buckets. is_transparent on both lets find take a string view.
struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const {
        uint64_t h = 1469598103934665603ull;  // FNV-1a over the folded code units
        for (char16_t c : s) h = (h ^ Fold(c)) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && Fold(a[i]) != Fold(b[i])) return false;
        return true;
    }
};
typedef std::unordered_map<std::u16string, unsigned int, NoCaseHash, NoCaseEqual> NameMap;

// Three kinds of name share one id space: fixed names, names made from a number, and names
// registered at run time. The maps of fixed names are filled in the constructor and only read
// afterwards, so they need no lock.
class PropertyTable {
  public:
    PropertyTable() {
        m_byName.reserve(std::size(kFixed) * 2);
        for (const FixedEntry& e : kFixed) {
            // emplace keeps the first entry for a key. If two names share an id, both can be
            // looked up, but Name returns the one listed first.
            m_byName.emplace(std::u16string(e.name), e.id);
            m_byId.emplace(e.id, e.name);
        }
    }

    // An unknown name is registered by the mere look-up. Registered names are never removed, so an
    // id stays valid as long as the table. If "Foo" is registered first, "FOO" gives the same id
    // and Name returns "Foo".
    unsigned int Lookup(const SWCharString& name) {
        if (name.isEmpty()) return 0;
        const std::u16string_view key(name.str());
        if (const auto it = m_byName.find(key); it != m_byName.end()) return it->second;
        if (const unsigned int id = Synthetic(name)) return id;
        {
            std::shared_lock lock(m_lock);
            if (const auto it = m_registered.find(key); it != m_registered.end()) return it->second;
        }
        std::unique_lock lock(m_lock);
        // Another thread may have registered the name between the two locks; without this second
        // search it would get two ids.
        if (const auto it = m_registered.find(key); it != m_registered.end()) return it->second;
        if (m_registeredNames.size() >= kRegisteredMax)
            throw GenericClientException(PLX_E_NO_RESOURCES, PLX_MSG_PASSTHROUGH,
                                         SIMessageParams{SWCharString(u"Too many property names")},
                                         SWCharString(u"Too many property names"));
        const unsigned int id =
            PLX_PROPID_REGISTERED_BASE + static_cast<unsigned int>(m_registeredNames.size());
        // The index in m_registeredNames must equal the id minus the base, because Name finds the
        // text by that index.
        m_registeredNames.push_back(name);
        m_registered.emplace(name.str(), id);
        return id;
    }

    SWCharString Name(unsigned int id) const {
        if (id == 0 || id >= PLX_PROPID_LIMIT) return SWCharString();
        if (const auto it = m_byId.find(id); it != m_byId.end()) return SWCharString(it->second);
        if (const unsigned int n = MemberNumber(id)) return Kestrel400::SWCharStringConv::ToString(n);
        if (IsRegisteredPropertyId(id)) {
            std::shared_lock lock(m_lock);
            const size_t i = id - PLX_PROPID_REGISTERED_BASE;
            return i < m_registeredNames.size() ? m_registeredNames[i] : SWCharString();
        }
        // An id in this range without a name of its own gets the form that Synthetic reads back:
        // 77 gives "#77", and "#77" gives 77.
        if (id < PLX_PROPID_MEMBER_BASE)
            return SWCharString(u"#") + Kestrel400::SWCharStringConv::ToString(id);
        return SWCharString();
    }

    // Unlike Lookup this registers nothing, so asking uses up no id.
    bool Exists(const SWCharString& name) const {
        if (name.isEmpty()) return false;
        const std::u16string_view key(name.str());
        if (m_byName.find(key) != m_byName.end() || Synthetic(name)) return true;
        std::shared_lock lock(m_lock);
        return m_registered.find(key) != m_registered.end();
    }

    bool Fixed(unsigned int id) const { return m_byId.count(id) != 0; }

  private:
    // "#<id>" for a fixed-range id, or the decimal number of a member.
    static unsigned int Synthetic(const SWCharString& name) {
        // Reads the first character unchecked, so the name must not be empty; Lookup and Exists
        // both test that beforehand.
        const bool hash = name[0] == u'#';
        const size_t start = hash ? 1 : 0;
        // Ten digits at most keep value far below the 64-bit limit, so it cannot wrap before the
        // range checks.
        if (name.length() == start || name.length() - start > 10) return 0;
        // Refusing a leading zero gives each number one spelling: "12" stands for member 12, while
        // "012" is left to be an ordinary name.
        if (name[start] == u'0') return 0;
        uint64_t value = 0;
        for (size_t i = start; i < name.length(); ++i) {
            if (name[i] < u'0' || name[i] > u'9') return 0;
            value = value * 10 + static_cast<unsigned>(name[i] - u'0');
        }
        if (hash) return value < PLX_PROPID_MEMBER_BASE ? static_cast<unsigned int>(value) : 0;
        return value <= PLX_PROPID_MEMBER_MAX ? MemberPropertyId(static_cast<unsigned int>(value)) : 0;
    }

    NameMap m_byName;
    std::unordered_map<unsigned int, const char16_t*> m_byId;
    mutable std::shared_mutex m_lock;  // guards the registered names
    NameMap m_registered;
    std::vector<SWCharString> m_registeredNames;
};

PropertyTable& Table() {
    // Built on first use, and by one thread only, as the language guarantees for a local static.
    // Look-ups therefore work without a call to InitializeStaticPropertyMap.
    static PropertyTable table;
    return table;
}

std::atomic<int> g_users{0};

}  // namespace

void InitializeStaticPropertyMap() {
    Table();
    g_users.fetch_add(1);
}

// Lowers the user count but never below zero: a failed exchange reloads users, and the loop ends
// once it reads 0. The table itself stays in place.
void TerminateStaticPropertyMap() {
    int users = g_users.load();
    while (users > 0 && !g_users.compare_exchange_weak(users, users - 1)) {
    }
}

int StaticPropertyMapUsers() { return g_users.load(); }

unsigned int LookupPropertyId(const SWCharString& name) { return Table().Lookup(name); }
SWCharString LookupPropertyName(unsigned int id) { return Table().Name(id); }
bool isExistingPropName(const SWCharString& name) { return Table().Exists(name); }
bool HasFixedPropertyName(unsigned int id) { return Table().Fixed(id); }

}  // namespace Plxlibhelper400
