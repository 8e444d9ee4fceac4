// IntGetRights_impl: the rights questions of one COM rights object, each
// forwarded to the session's cache controller. Boolean answers become
// granted (1) or denied (2); string answers come back in a new IntStrIterator
// holding one reference for the caller.
#pragma once

#include "kestrel/refcount.h"
#include "rights/cache_controller.h"
#include "session/rights_interfaces.h"

class IntGetRights_impl : public CGetRights {
  public:
    // Takes the session's cache controller from clientSecurity and a
    // reference to clientSecurity; raises 0x80042A0B "Invalid internal
    // implementation" when the session has no cache controller of this
    // library.
    explicit IntGetRights_impl(CRightsSecurityContext* clientSecurity);

    int32_t CheckBool(int32_t rightId, const char16_t* objectId, const char16_t* objectType) override;
    int32_t CheckLong(int32_t rightId, const char16_t* objectId, const char16_t* objectType, int bound,
                      int32_t& value) override;
    int32_t CheckString(int32_t rightId, const char16_t* objectId, const char16_t* objectType,
                        CStrIterator*& iterator) override;
    int32_t AdmCheckBool(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                         const char16_t* objectType, int32_t aggregation) override;
    int32_t AdmCheckLong(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                         const char16_t* objectType, int32_t aggregation, int bound, int32_t& value) override;
    int32_t AdmCheckString(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                           const char16_t* objectType, int32_t aggregation, CStrIterator*& iterator) override;
    int32_t GetPrincipals(const char16_t* objectId, const char16_t* objectType,
                          Kestrel400::SIArray<PrincipalItem>& principals) override;
    int32_t GetProgIds(const char16_t* objectId, const char16_t* objectType,
                       Kestrel400::SIArray<ProgIdItem>& progIds) override;
    int32_t CheckExplicitDeny(int32_t rightId, const char16_t* objectId, bool& denied) override;
    int32_t AdmGetExplicitRightsBool(const char16_t* objectId,
                                     Kestrel400::SIArray<ExplicitRightItem>& rights) override;
    int32_t AdmGetExplicitRightsDWord(const char16_t* objectId,
                                      Kestrel400::SIArray<ExplicitRightItem>& rights) override;
    Kestrel400::SWCharString GetUserId() override;

  private:
    // released after the client security
    Kestrel400::CSmartRefCountPtr<IntCacheController_impl> m_CacheController;
    Kestrel400::CSmartRefCountPtr<CRightsSecurityContext> m_ClientSecurity;
};
