// CSecurityOwnerLink: the back link from the members of a security entry's
// sets (rights, limits, roles) to the entry. The entry holds one link and
// every member it hands out holds the same one, so a member that has left its
// set, or outlives the entry, still sees when the entry has gone: the entry
// breaks the link when it releases its rights and when it is destroyed.
//
// A member reaches the entry only through Owner(), which hands out a
// reference of its own (never one on an entry already being destroyed), so
// no lock of the link is held while the entry is used.
#pragma once

#include "kestrel/cs_wrapper.h"
#include "kestrel/refcount.h"

template <class Entry>
class CSecurityOwnerLink : public Kestrel400::CRefCount {
  public:
    explicit CSecurityOwnerLink(Entry* entry) : m_entry(entry) {}

    // The entry with a reference added; null once the link is broken.
    Kestrel400::CSmartRefCountPtr<Entry> Owner() const {
        Kestrel400::CS_Lock lock(m_lock);
        if (!m_entry || !m_entry->tryAddRef()) return Kestrel400::CSmartRefCountPtr<Entry>();
        return Kestrel400::CSmartRefCountPtr<Entry>(m_entry);
    }
    void Break() {
        Kestrel400::CS_Lock lock(m_lock);
        m_entry = nullptr;
    }

  private:
    mutable Kestrel400::CS_Wrapper m_lock;
    Entry* m_entry;
};
