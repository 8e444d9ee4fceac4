/*
 * Puts each rights question to the cache controller that the constructor takes from the session,
 * casting signed arguments to unsigned and the status back with its bits unchanged. Yes/no checks
 * fold their answer into the status through GrantedOrDenied, string checks fill a new iterator
 * through WithIterator, and the others answer through the caller's own parameters. The user id
 * comes from the session itself.
 */
#include "rights/get_rights.h"

#include "rights/rights_errors.h"
#include "rights/str_iterator.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;

namespace {

// A null session gives a null controller, and dynamic_cast answers null for that as well as for a
// controller of another class, so both cases end in the same raise.
CSmartRefCountPtr<IntCacheController_impl> ControllerOf(CRightsSecurityContext* clientSecurity) {
    CSmartRefCountPtr<CCacheController> controller(
        clientSecurity ? clientSecurity->GetCacheControllerForRights() : nullptr);
    auto* impl = dynamic_cast<IntCacheController_impl*>(controller.get());
    if (!impl) RIGHTS_RAISE(RightsErrors::kInvalidImplementation, 42196, u"Invalid internal implementation");
    // The reference moves to the returned pointer without a change of count. It is given up after
    // the check, so that on a raise controller still releases it.
    controller.Detach();
    return CSmartRefCountPtr<IntCacheController_impl>(impl);
}

// A status other than SI_S_OK wins and value is ignored: 0x80042A0B, for example, comes back as
// -2147210741.
int32_t GrantedOrDenied(uint32_t status, bool value) {
    if (status != SI_S_OK) return static_cast<int32_t>(status);
    return static_cast<int32_t>(value ? SI_S_GRANTED : SI_S_DENIED);
}

// Runs check on the strings of a new iterator, which goes to the caller.
template <class Check>
int32_t WithIterator(CStrIterator*& iterator, const Check& check) {
    // The smart pointer owns the iterator while check runs, so an exception frees it and leaves
    // the caller's pointer as it was.
    CSmartRefCountPtr<IntStrIterator> strings(new IntStrIterator);
    const uint32_t status = check(strings->m_Strings);
    // Handed over whatever the status is, so the caller has an iterator to release after a failing
    // status too.
    iterator = strings.Detach();
    return static_cast<int32_t>(status);
}

}  // namespace

// The controller is declared first and so initialised first: a null or unsuitable session raises
// before a reference to clientSecurity is taken.
IntGetRights_impl::IntGetRights_impl(CRightsSecurityContext* clientSecurity)
    : m_CacheController(ControllerOf(clientSecurity)),
      m_ClientSecurity(CSmartRefCountPtr<CRightsSecurityContext>::AddRef(clientSecurity)) {}

int32_t IntGetRights_impl::CheckBool(int32_t rightId, const char16_t* objectId, const char16_t* objectType) {
    bool value = false;
    const uint32_t status =
        m_CacheController->Check(static_cast<uint32_t>(rightId), objectId, objectType, value);
    return GrantedOrDenied(status, value);
}

int32_t IntGetRights_impl::CheckLong(int32_t rightId, const char16_t* objectId, const char16_t* objectType,
                                     int bound, int32_t& value) {
    // The number goes in as well as out, and is copied back under any status. The casts keep the
    // bits: -1 goes in as 4294967295 and, if the controller leaves it alone, comes back as -1.
    uint32_t v = static_cast<uint32_t>(value);
    const uint32_t status =
        m_CacheController->Check(static_cast<uint32_t>(rightId), objectId, objectType, bound != 0, v);
    value = static_cast<int32_t>(v);
    return static_cast<int32_t>(status);
}

int32_t IntGetRights_impl::CheckString(int32_t rightId, const char16_t* objectId, const char16_t* objectType,
                                       CStrIterator*& iterator) {
    return WithIterator(iterator, [&](RightStrings& strings) {
        return m_CacheController->Check(static_cast<uint32_t>(rightId), objectId, objectType, strings);
    });
}

int32_t IntGetRights_impl::AdmCheckBool(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                        const char16_t* objectType, int32_t aggregation) {
    bool value = false;
    const uint32_t status =
        m_CacheController->AdmCheck(static_cast<uint32_t>(rightId), groupId, objectId, objectType,
                                    static_cast<uint32_t>(aggregation), value);
    return GrantedOrDenied(status, value);
}

int32_t IntGetRights_impl::AdmCheckLong(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                        const char16_t* objectType, int32_t aggregation, int bound,
                                        int32_t& value) {
    // Goes in and comes back as in CheckLong, under any status.
    uint32_t v = static_cast<uint32_t>(value);
    const uint32_t status =
        m_CacheController->AdmCheck_(static_cast<uint32_t>(rightId), groupId, objectId, objectType,
                                     static_cast<uint32_t>(aggregation), bound != 0, v);
    value = static_cast<int32_t>(v);
    return static_cast<int32_t>(status);
}

int32_t IntGetRights_impl::AdmCheckString(int32_t rightId, const char16_t* groupId, const char16_t* objectId,
                                          const char16_t* objectType, int32_t aggregation,
                                          CStrIterator*& iterator) {
    return WithIterator(iterator, [&](RightStrings& strings) {
        return m_CacheController->AdmCheckx(static_cast<uint32_t>(rightId), groupId, objectId, objectType,
                                            static_cast<uint32_t>(aggregation), strings);
    });
}

int32_t IntGetRights_impl::GetPrincipals(const char16_t* objectId, const char16_t* objectType,
                                         SIArray<PrincipalItem>& principals) {
    return static_cast<int32_t>(m_CacheController->GetPrincipals(objectId, objectType, principals));
}

int32_t IntGetRights_impl::GetProgIds(const char16_t* objectId, const char16_t* objectType,
                                      SIArray<ProgIdItem>& progIds) {
    return static_cast<int32_t>(m_CacheController->GetProgIds(objectId, objectType, progIds));
}

// The answer is in denied; unlike CheckBool, the returned status is the controller's own and is
// not turned into granted or denied.
int32_t IntGetRights_impl::CheckExplicitDeny(int32_t rightId, const char16_t* objectId, bool& denied) {
    return static_cast<int32_t>(
        m_CacheController->CheckExplicitDeny(static_cast<uint32_t>(rightId), objectId, denied));
}

int32_t IntGetRights_impl::AdmGetExplicitRightsBool(const char16_t* objectId,
                                                    SIArray<ExplicitRightItem>& rights) {
    // The flag, true here and false in AdmGetExplicitRightsDWord, is the whole difference between
    // the two calls.
    return static_cast<int32_t>(m_CacheController->AdmGetExplicitRights(objectId, true, rights));
}

int32_t IntGetRights_impl::AdmGetExplicitRightsDWord(const char16_t* objectId,
                                                     SIArray<ExplicitRightItem>& rights) {
    return static_cast<int32_t>(m_CacheController->AdmGetExplicitRights(objectId, false, rights));
}

// Needs no null check, because the constructor raises on a null session.
Kestrel400::SWCharString IntGetRights_impl::GetUserId() { return m_ClientSecurity->GetUserId(); }
