// The rights and cache interfaces of the session library: CGetRights (rights
// checks and queries), CSetRights (rights changes, batched or not),
// CCacheController (preloading and clearing the security cache) and CRights2
// (the second-generation rights administration), with the string iterator
// that string rights come back in.
//
// Statuses are library status values: 0 done, 1 granted, 2 denied, 3 does not
// exist, 4 batched (queued in an open batch), -1 unknown. Texts are wide,
// NUL-terminated strings; a null pointer means the empty string. Batch
// states: 0 BeginBatch, 1 CommitBatch, 2 RollbackBatch (the batch operation
// last started). Ids, counts and numeric right values are 32 bits wide, as
// the servers keep them.
#pragma once

#include <cstdint>

#include "kestrel/containers.h"
#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"

// Records and batches of the rights implementations.
struct PrincipalItem;
struct ProgIdItem;
struct ExplicitRightItem;
struct SecurityEntry;
struct SecurityRoleItem;
class SIBatch;
class SIBatch2;

// A list of strings and a position in it (0 in a new iterator).
class CStrIterator : public Kestrel400::CRefCount {
  public:
    virtual bool IsEmpty() = 0;
    virtual bool IsFirst() = 0;
    virtual bool IsLast() = 0;
    // Copies the current string and its terminating NUL into buffer, which
    // holds *size characters; false when there is no current string.
    virtual bool GetCurrent(char16_t* buffer, uint32_t* size) = 0;
    // The current string's length in characters (0 and false when there is none).
    virtual bool GetCurrentLength(uint32_t& length) = 0;
    virtual bool MoveNext() = 0;
    virtual bool MovePrevious() = 0;
};

class CGetRights : public Kestrel400::CRefCount {
  public:
    virtual int32_t CheckBool(int32_t rightId, const char16_t* objectId, const char16_t* objectType) = 0;
    // bound: 0 minimum, 1 maximum.
    virtual int32_t CheckLong(int32_t rightId, const char16_t* objectId, const char16_t* objectType,
                              int bound, int32_t& value) = 0;
    // iterator receives a new iterator holding one reference for the caller.
    virtual int32_t CheckString(int32_t rightId, const char16_t* objectId, const char16_t* objectType,
                                CStrIterator*& iterator) = 0;
    // aggregation: a VmRightAggregation value (1 to 31).
    virtual int32_t AdmCheckBool(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                 const char16_t* objectType, int32_t aggregation) = 0;
    virtual int32_t AdmCheckLong(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                 const char16_t* objectType, int32_t aggregation, int bound,
                                 int32_t& value) = 0;
    virtual int32_t AdmCheckString(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                   const char16_t* objectType, int32_t aggregation,
                                   CStrIterator*& iterator) = 0;
    virtual int32_t GetPrincipals(const char16_t* objectId, const char16_t* objectType,
                                  Kestrel400::SIArray<PrincipalItem>& principals) = 0;
    virtual int32_t GetProgIds(const char16_t* objectId, const char16_t* objectType,
                               Kestrel400::SIArray<ProgIdItem>& progIds) = 0;
    virtual int32_t CheckExplicitDeny(int32_t rightId, const char16_t* objectId, bool& denied) = 0;
    virtual int32_t AdmGetExplicitRightsBool(const char16_t* objectId,
                                             Kestrel400::SIArray<ExplicitRightItem>& rights) = 0;
    virtual int32_t AdmGetExplicitRightsDWord(const char16_t* objectId,
                                              Kestrel400::SIArray<ExplicitRightItem>& rights) = 0;
    virtual Kestrel400::SWCharString GetUserId() = 0;
};

class CSetRights : public Kestrel400::CRefCount {
  public:
    virtual int32_t BeginBatch() = 0;
    virtual int32_t CommitBatch() = 0;
    virtual int32_t RollbackBatch() = 0;
    virtual void RestoreBatchInfo(CSetRights* previous) = 0;
    virtual SIBatch* GetBatch() = 0;
    virtual int GetBatchState() = 0;
    virtual int32_t SetRightBool(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                 const char16_t* objectType, bool value) = 0;
    virtual int32_t SetRightLong(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                 const char16_t* objectType, int32_t value) = 0;
    virtual int32_t SetRightString(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                   const char16_t* objectType, const char16_t* value) = 0;
    virtual int32_t RemoveRight(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                const char16_t* objectType) = 0;
};

// The loads report failure only by exception.
class CCacheController : public Kestrel400::CRefCount {
  public:
    // noStatusWanted: the COM caller passed no status pointer.
    virtual int32_t BeginBatch(bool noStatusWanted) = 0;
    virtual int32_t CommitBatch() = 0;
    virtual int32_t RollbackBatch() = 0;
    virtual void RestoreBatchInfo(CCacheController* previous) = 0;
    virtual SIBatch* GetBatch() = 0;
    virtual int GetBatchState() = 0;
    virtual void LoadCacheBool(int32_t rightId, const char16_t* objectId, const char16_t* objectType) = 0;
    virtual void LoadCacheDWord(int32_t rightId, const char16_t* objectId, const char16_t* objectType) = 0;
    virtual void LoadCacheString(int32_t rightId, const char16_t* objectId, const char16_t* objectType) = 0;
    virtual void AdmLoadCacheBool(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                  const char16_t* objectType) = 0;
    virtual void AdmLoadCacheDWord(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                   const char16_t* objectType) = 0;
    virtual void AdmLoadCacheString(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                    const char16_t* objectType) = 0;
    virtual void LoadCachePrincipals(const char16_t* objectId, const char16_t* objectType) = 0;
    virtual void LoadCacheProgIds(const char16_t* objectId, const char16_t* objectType) = 0;
    virtual void LoadCheckExplicitRightDeny(int32_t rightId, const char16_t* objectId) = 0;
    virtual void LoadCacheExplicitBool(const char16_t* objectId) = 0;
    virtual void LoadCacheExplicitDWord(const char16_t* objectId) = 0;
    virtual void Clean() = 0;
    // The controller's half of breaking the reference cycle with its client
    // security: when only that client security still holds this controller,
    // the controller gives up its reference to the client security.
    virtual void ReleaseClientSecurityIfLast() = 0;
};

// What the rights implementations use of the client security of their
// session. The client security and its cache controller hold a reference to
// each other; each side's release breaks the cycle through the other's
// ...IfLast operation once only the other still holds it.
class CRightsSecurityContext : public Kestrel400::CRefCount {
  public:
    // The session user's id.
    virtual Kestrel400::SWCharString GetUserId() = 0;
    // The session's cache controller with one reference added for the
    // caller; null when the session has none.
    virtual CCacheController* GetCacheControllerForRights() = 0;
    // When only the cache controller still holds this context, gives up the
    // context's reference to the cache controller.
    virtual void ReleaseCacheControllerIfLast() = 0;
};

// Requests return 4 when queued in an open batch, else the outcome of their
// round trip.
class CRights2 : public Kestrel400::CRefCount {
  public:
    typedef Kestrel400::SIArray<SecurityEntry> Entries;
    typedef Kestrel400::SIArray<int32_t> Ids;

    virtual int32_t BeginBatch() = 0;
    virtual int32_t CommitBatch() = 0;
    virtual int32_t RollbackBatch() = 0;
    virtual void RestoreBatchInfo(CRights2* previous) = 0;
    virtual SIBatch2* GetBatch() = 0;
    virtual int GetBatchState() = 0;
    virtual int32_t GetExplicitRights(int32_t objectId, Entries& rights) = 0;
    virtual int32_t GetExplicitLimits(int32_t objectId, Entries& limits) = 0;
    virtual int32_t GetExplicitRoles(int32_t objectId, Entries& roles) = 0;
    virtual int32_t SetRight(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                             const char16_t* objectType, bool value) = 0;
    virtual int32_t SetLimit(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                             const char16_t* objectType, int32_t value) = 0;
    virtual int32_t SetRole(int32_t roleId, int32_t principalId, int32_t objectId) = 0;
    virtual int32_t RemoveRight(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                                const char16_t* objectType) = 0;
    virtual int32_t RemoveLimit(int32_t rightId, int32_t principalId, int32_t objectId, const char16_t* scope,
                                const char16_t* objectType) = 0;
    virtual int32_t RemoveRole(int32_t roleId, int32_t principalId, int32_t objectId) = 0;
    virtual int32_t RemoveRights(int32_t principalId, int32_t objectId) = 0;
    virtual int32_t RemoveLimits(int32_t principalId, int32_t objectId) = 0;
    virtual int32_t RemoveRoles(int32_t principalId, int32_t objectId) = 0;
    virtual int32_t GetKnownRightsAndLimits(int32_t objectId, Ids& rights, Ids& limits) = 0;
    virtual int32_t GetKnownRoles(Kestrel400::SIArray<SecurityRoleItem>& roles) = 0;
    virtual int32_t GetSecurityInfoForPrincipal(int32_t objectId, int32_t principalId, Entries& rights,
                                                Entries& limits, Entries& roles) = 0;
    virtual void DoNothing() = 0;
};
