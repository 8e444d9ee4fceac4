// SIArray, SIMap and SISet: the library's array, ordered map and ordered set.
// They are the standard containers (all of whose members stay available) with
// the member names the library's callers use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Kestrel400 {

template <class T>
class SIArray : public std::vector<T> {
  public:
    typedef std::vector<T> Base;
    using Base::Base;

    int GetSize() const { return static_cast<int>(this->size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return this->empty(); }
    void SetSize(int n) { this->resize(n < 0 ? 0 : static_cast<size_t>(n)); }
    // Appends; answers the new element's index.
    int Add(const T& value) {
        this->push_back(value);
        return GetSize() - 1;
    }
    int Add(T&& value) {
        this->push_back(std::move(value));
        return GetSize() - 1;
    }
    T& GetAt(int i) { return this->at(static_cast<size_t>(i)); }
    const T& GetAt(int i) const { return this->at(static_cast<size_t>(i)); }
    void SetAt(int i, const T& value) { this->at(static_cast<size_t>(i)) = value; }
    // Inserts before position i (at the end for i at or past the size).
    void InsertAt(int i, const T& value) {
        const size_t at = std::min(static_cast<size_t>(i < 0 ? 0 : i), this->size());
        this->insert(this->begin() + at, value);
    }
    // Removes count elements from i; positions outside the array are ignored.
    void RemoveAt(int i, int count = 1) {
        if (i < 0 || count <= 0 || static_cast<size_t>(i) >= this->size()) return;
        const size_t end = std::min(this->size(), static_cast<size_t>(i) + static_cast<size_t>(count));
        this->erase(this->begin() + i, this->begin() + end);
    }
    void RemoveAll() { this->clear(); }
    // Index of the first element equal to value, or -1.
    int Find(const T& value) const {
        const auto it = std::find(this->begin(), this->end(), value);
        return it == this->end() ? -1 : static_cast<int>(it - this->begin());
    }
    // Removes the first element equal to value; answers whether there was one.
    bool Remove(const T& value) {
        const int i = Find(value);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }
};

template <class K, class V, class Compare = std::less<K>>
class SIMap : public std::map<K, V, Compare> {
  public:
    typedef std::map<K, V, Compare> Base;
    using Base::Base;

    int GetCount() const { return static_cast<int>(this->size()); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return this->empty(); }
    // Copies the value of key into value; false (value untouched) when absent.
    bool Lookup(const K& key, V& value) const {
        const auto it = this->find(key);
        if (it == this->end()) return false;
        value = it->second;
        return true;
    }
    // The value of key, or null when absent.
    V* Lookup(const K& key) {
        const auto it = this->find(key);
        return it == this->end() ? nullptr : &it->second;
    }
    const V* Lookup(const K& key) const {
        const auto it = this->find(key);
        return it == this->end() ? nullptr : &it->second;
    }
    bool Contains(const K& key) const { return this->find(key) != this->end(); }
    void SetAt(const K& key, const V& value) { this->insert_or_assign(key, value); }
    bool RemoveKey(const K& key) { return this->erase(key) != 0; }
    void RemoveAll() { this->clear(); }
};

template <class T, class Compare = std::less<T>>
class SISet : public std::set<T, Compare> {
  public:
    typedef std::set<T, Compare> Base;
    using Base::Base;

    int GetCount() const { return static_cast<int>(this->size()); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return this->empty(); }
    // Answers whether value was new.
    bool Add(const T& value) { return this->insert(value).second; }
    bool Contains(const T& value) const { return this->find(value) != this->end(); }
    bool Lookup(const T& value) const { return Contains(value); }
    bool Remove(const T& value) { return this->erase(value) != 0; }
    void RemoveAll() { this->clear(); }
    // The element at position i in set order (linear), or null.
    const T* GetAt(int i) const {
        if (i < 0 || static_cast<size_t>(i) >= this->size()) return nullptr;
        return &*std::next(this->begin(), i);
    }
};

}  // namespace Kestrel400
