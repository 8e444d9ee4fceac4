// The steps that both security models take over their entry lists: collect
// the changed entries, and let the removed ones go after a commit. TList is a
// counted pointer to a list of counted entries with GetFlags() and
// ReleaseRights(); the list has its own lock (m_lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestrel/containers.h"
#include "kestrel/cs_wrapper.h"

template <class TList, class TItemPtr>
void CollectFlaggedEntries(const TList& list, uint32_t flag, Kestrel400::SIArray<TItemPtr>& out) {
    if (!list) return;
    Kestrel400::CS_Lock lock(list->m_lock);
    for (const TItemPtr& item : *list)
        if (item && (item->GetFlags() & flag)) out.push_back(item);
}

template <class TList>
void DropRemovedEntries(const TList& list, uint32_t removedFlag) {
    if (!list) return;
    Kestrel400::CS_Lock lock(list->m_lock);
    auto& items = *list;
    for (size_t i = items.size(); i-- > 0;) {
        if (!items[i] || !(items[i]->GetFlags() & removedFlag)) continue;
        items[i]->ReleaseRights();
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
