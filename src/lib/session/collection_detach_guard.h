// A query's collection and its objects hold references to each other; the
// guard breaks them when the collection goes out of use, so both are freed.
#pragma once

#include "ruduzadar/info_collection.h"

class CollectionDetachGuard {
  public:
    explicit CollectionDetachGuard(CInfoCollectionPtr& collection) : m_Collection(collection) {}
    ~CollectionDetachGuard() {
        if (m_Collection) m_Collection->DetachObjects();
    }
    CollectionDetachGuard(const CollectionDetachGuard&) = delete;
    CollectionDetachGuard& operator=(const CollectionDetachGuard&) = delete;

  private:
    CInfoCollectionPtr& m_Collection;
};
