// The properties of one bag: entries (id, property) kept sorted by id in one
// contiguous block, so that a bag of n properties costs one allocation rather
// than one per property, and letting it go frees one block. The operations
// are those of an ordered map that the bags use; unlike a map's, iterators
// and references are valid only until the next insertion or removal.
#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plxhelper/wire_value.h"

namespace Plxlibhelper400 {

class CWirePropStore {
  public:
    typedef std::pair<unsigned int, CWireProp> value_type;
    typedef std::vector<value_type>::iterator iterator;
    typedef std::vector<value_type>::const_iterator const_iterator;

    CWirePropStore() = default;
    // A copy takes the entries (of a finished load).
    CWirePropStore(const CWirePropStore& other) : m_entries(other.m_entries) {}
    CWirePropStore& operator=(const CWirePropStore& other) {
        if (this != &other) {
            m_entries = other.m_entries;
            m_loadIndex.reset();
        }
        return *this;
    }
    CWirePropStore(CWirePropStore&&) noexcept = default;
    CWirePropStore& operator=(CWirePropStore&&) noexcept = default;

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    void swap(CWirePropStore& other) noexcept {
        m_entries.swap(other.m_entries);
        m_loadIndex.swap(other.m_loadIndex);
    }
    void reserve(size_t n) { m_entries.reserve(n); }

    iterator lower_bound(unsigned int id) {
        return std::lower_bound(m_entries.begin(), m_entries.end(), id, KeyBelow);
    }
    const_iterator lower_bound(unsigned int id) const {
        return std::lower_bound(m_entries.begin(), m_entries.end(), id, KeyBelow);
    }
    iterator upper_bound(unsigned int id) {
        return std::upper_bound(m_entries.begin(), m_entries.end(), id, KeyAbove);
    }
    const_iterator upper_bound(unsigned int id) const {
        return std::upper_bound(m_entries.begin(), m_entries.end(), id, KeyAbove);
    }
    iterator find(unsigned int id) {
        const iterator it = lower_bound(id);
        return it != end() && it->first == id ? it : end();
    }
    const_iterator find(unsigned int id) const {
        const const_iterator it = lower_bound(id);
        return it != end() && it->first == id ? it : end();
    }

    // The entry of id, made empty when absent; whether it was made.
    std::pair<iterator, bool> try_emplace(unsigned int id) {
        if (m_entries.empty() || m_entries.back().first < id)
            return {m_entries.emplace(m_entries.end(), id, CWireProp()), true};
        const iterator it = lower_bound(id);
        if (it != end() && it->first == id) return {it, false};
        return {m_entries.emplace(it, id, CWireProp()), true};
    }
    // Stores prop under id unless id is present already.
    std::pair<iterator, bool> emplace(unsigned int id, CWireProp&& prop) {
        auto [it, made] = try_emplace(id);
        if (made) it->second = std::move(prop);
        return {it, made};
    }
    CWireProp& operator[](unsigned int id) { return try_emplace(id).first->second; }

    iterator erase(const_iterator it) { return m_entries.erase(it); }
    // Removes the entries for which pred(entry) holds, in one pass.
    template <class Pred>
    friend size_t erase_if(CWirePropStore& store, Pred pred) {
        return std::erase_if(store.m_entries, pred);
    }

    // Bulk loading from a reader that meets the ids in any order: entries are
    // appended as they come, then Finish sorts them once, so that a load of n
    // entries costs n log n whatever their order (in ascending order, as
    // writers put them, no index is made at all). Load answers the entry of
    // id, fresh when the load had no entry of id yet.
    CWireProp& Load(unsigned int id, bool& fresh) {
        if (!m_loadIndex) {
            if (m_entries.empty()) m_entries.reserve(kFirstLoadCapacity);
            fresh = m_entries.empty() || m_entries.back().first < id;
            if (fresh) return m_entries.emplace_back(id, CWireProp()).second;
            if (m_entries.back().first == id) return m_entries.back().second;
            m_loadIndex = std::make_unique<std::unordered_map<unsigned int, size_t>>();
            m_loadIndex->reserve(m_entries.size() * 2);
            for (size_t i = 0; i < m_entries.size(); ++i) m_loadIndex->emplace(m_entries[i].first, i);
        }
        const auto [place, made] = m_loadIndex->try_emplace(id, m_entries.size());
        fresh = made;
        if (!made) return m_entries[place->second].second;
        return m_entries.emplace_back(id, CWireProp()).second;
    }
    void Finish() {
        if (!m_loadIndex) return;
        m_loadIndex.reset();
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const value_type& a, const value_type& b) { return a.first < b.first; });
    }

  private:
    // A load starts with room for this many entries, so a bag of a server's
    // object (some twenty properties) grows twice rather than five times.
    static constexpr size_t kFirstLoadCapacity = 8;

    static bool KeyBelow(const value_type& entry, unsigned int id) { return entry.first < id; }
    static bool KeyAbove(unsigned int id, const value_type& entry) { return id < entry.first; }

    std::vector<value_type> m_entries;
    // Where each id of an unordered load lies, until Finish.
    std::unique_ptr<std::unordered_map<unsigned int, size_t>> m_loadIndex;
};

}  // namespace Plxlibhelper400
