/*
 * Answers questions about the logged-on user from two sources: a property bag handed in at
 * construction and the remote session service. The user's strings, password expiry, locale and
 * time zone are taken from the bag where possible, which saves a remote call. Changes go to the
 * service, and the locale and time zone settings are mirrored in the bag so that later reads
 * agree. Remote calls sit in try blocks whose catch (...) hands over to MapCaughtWireException,
 * which does not return. The methods here release m_bagLock before a remote call starts.
 */
#include "session/user_info.h"

#include <new>
#include <utility>

#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "kestrel/slocale.h"
#include "kestrel/swcharstring_ci.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/property_names.h"
#include "session/session_log.h"
#include "session/session_status.h"
#include "session/wire_call_failure.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;

namespace {

constexpr unsigned int kPropUserName = 197;
constexpr unsigned int kPropDescription = 1;
constexpr unsigned int kPropUserId = 273;
constexpr unsigned int kPropAuthMethod = 387;
constexpr unsigned int kPropPasswordExpiry = 2034;
constexpr unsigned int kPropPersonalObjects = 2035;
// The ids from here to kPropTimeZone come from the shared property names. kPropKind and
// kPropObjectId are read from the members of the personal objects bag, not from the user's bag
// itself.
constexpr unsigned int kPropKind = Plxlibhelper400::WP_SI_KIND_ID;
constexpr unsigned int kPropObjectId = Plxlibhelper400::WP_SI_ID_ID;
constexpr unsigned int kPropLocale = Plxlibhelper400::WP_SI_LOCALE_ID;
constexpr unsigned int kPropTimeZone = Plxlibhelper400::WP_SI_TIMEZONE_ID;
// Serves twice: as the profile name sent to the service and as the property name from which
// ViewingLocalePropertyId gets the bag's id.
constexpr char16_t kViewingLocaleName[] = u"DOCUMENT_KXUserContentLocale";
// Put before the name of a secondary credential, because credentials and profile strings go
// through the same pair of remote calls. Credentials stored under this prefix are no longer found
// if it changes.
constexpr char16_t kCredentialPrefix[] = u"__VM2CRED_";
// Konkani is handled by hand in both directions, 1111 to "kok-IN" and back, without asking
// SLocale.
constexpr int32_t kLcidKonkani = 1111;
// Stands for an empty locale text, that is, no preferred viewing locale. It is 0x0400, which
// Windows uses for the user default locale.
constexpr int32_t kLcidNoViewingLocale = 1024;

// Takes the line from the caller, so that the report points at the place of the call and not at
// this helper.
void Assert(const char* text, int line) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(__FILE__, line, text);
}

// For calls where a status other than OK is unexpected: it raises an assertion and still returns
// the mapped value. A wire status of 4 is reported and comes back as 3. The profile string calls
// use MapSessionStatus directly, so a name that does not exist raises no assertion there.
int32_t Checked(CORBA::ULong status, int line) {
    if (status != PLX_PLXs_S_OK) Assert("retStatus == SI_S_OK", line);
    return MapSessionStatus(status);
}

SWCharString Text(const CORBA::WChar* text) { return SWCharString(Broker::FromCorbaWString(text)); }

// Works on its own copy, since text is passed by value; the caller's string stays as it was. Each
// occurrence is replaced: "a_b_c" with "_" to "-" gives "a-b-c".
SWCharString Replaced(SWCharString text, char16_t from, char16_t to) {
    for (char16_t& c : text.str())
        if (c == from) c = to;
    return text;
}

SWCharString Decimal(int32_t value) { return SWCharString(std::to_string(value)); }

}  // namespace

// _duplicate takes a reference of its own, so the caller keeps and releases the one it passed in.
// The status starts as OK but is not evaluated before FetchUserInfo has completed a request.
IntUserInfo_impl::IntUserInfo_impl(PLX_PLXs_Session_ptr session, Kestrel400::CRefCount* owner,
                                   CPropWireObjectPtr userInfoBag)
    : m_pISession(PLX_PLXs_Session::_duplicate(session)),
      m_owner(Kestrel400::CSmartRefCountPtr<Kestrel400::CRefCount>::AddRef(owner)),
      m_LastUserInfoRetStatus(PLX_PLXs_S_OK),
      m_userInfoBag(std::move(userInfoBag)) {}

// Members are released in reverse order of declaration: the bag first, then the owner, and the
// session proxy last.
IntUserInfo_impl::~IntUserInfo_impl() = default;

// The size counts the terminator: a text of 4 characters needs a size of 5, and the empty text
// needs 1. The check comes before the first write, so the buffer is untouched when this throws.
void IntUserInfo_impl::CopyStringToBuffer(const SWCharString& text, char16_t* buffer, int32_t size) {
    // The negative size must be tested first, because the cast would turn it into a huge unsigned
    // number that passes the comparison. A size of 0 throws even for the empty text, as 0 >= 0
    // holds.
    if (size < 0 || text.length() >= static_cast<size_t>(size))
        THROW_GENERIC_CLIENT_EXCEPTION(static_cast<HRESULT>(0x80042A09u), 46701,
                                       Plxlibhelper400::SIMessageParams(), u"The buffer is too small.");
    text.str().copy(buffer, text.length());
    buffer[text.length()] = u'\0';
}

// Both spellings are brought to "-" before the look-up, so "de_DE" and "de-DE" give the same LCID.
// The return value is 0 in every case; the result is in lcid.
int IntUserInfo_impl::LocaleNameToLcid(const SWCharString& text, int32_t& lcid) {
    const SWCharString name = Replaced(text, u'_', u'-');
    if (name == SWCharString(u"kok-IN"))
        lcid = kLcidKonkani;
    else if (name.isEmpty())
        lcid = kLcidNoViewingLocale;
    else
        lcid = static_cast<int32_t>(Kestrel400::SLocale::LanguageIdToLCID(Kestrel400::SWCharStringCI(name)));
    return 0;
}

// The viewing locale has no fixed id among the constants above; its id is looked up by name at
// each use.
unsigned int IntUserInfo_impl::ViewingLocalePropertyId() {
    return Plxlibhelper400::CWireObject::LookupProperty(SWCharString(kViewingLocaleName));
}

// The lock covers the reading of the pointer. The caller gets the same bag, not a copy of its
// content, so values that the setters store later show up there too. The result is null when no
// bag was handed in.
CPropWireObjectPtr IntUserInfo_impl::GetUserInfoBag() {
    std::lock_guard<std::mutex> guard(m_bagLock);
    return m_userInfoBag;
}

// ---- the user's strings ----

int32_t IntUserInfo_impl::FetchUserInfo() {
    // Double-checked: once the flag is set, callers pass without taking the lock. The acquire
    // pairs with the release store below, so whoever sees true also sees the finished strings and
    // status.
    if (!m_fetched.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(m_fetchLock);
        // Tested again under the lock, because another thread may have finished the fetch while
        // this one waited. Relaxed order is enough here, as the mutex already orders the accesses.
        if (!m_fetched.load(std::memory_order_relaxed)) {
            try {
                CORBA::WString_var name, description, id, method;
                m_LastUserInfoRetStatus =
                    m_pISession->GetUserInfo(name.out(), description.out(), id.out(), method.out());
                // The strings are taken over for OK alone. NOTEXIST is an expected answer and
                // leaves them empty; other statuses raise an assertion.
                if (m_LastUserInfoRetStatus == PLX_PLXs_S_OK) {
                    m_userName = Text(name.in());
                    m_description = Text(description.in());
                    m_userId = Text(id.in());
                    m_authMethod = Text(method.in());
                } else if (m_LastUserInfoRetStatus != PLX::PLXs::S_NOTEXIST) {
                    Assert(
                        "(m_LastUserInfoRetStatus == SI_S_OK) || (m_LastUserInfoRetStatus == SI_S_NOTEXIST)",
                        __LINE__);
                }
                // Must stay after the strings and the status are written, or a reader could see
                // half-filled members. It is set for a refusing status as well, so that answer is
                // kept for the life of the object.
                m_fetched.store(true, std::memory_order_release);
            } catch (...) {
                // An exception skips the store above, so the flag stays false and the next call
                // asks the service again.
                MapCaughtWireException(__FILE__, __LINE__);
            }
        }
    }
    return MapSessionStatus(m_LastUserInfoRetStatus);
}

// With a bag the answer is OK at once, and no remote call is made. Without one the cached strings
// are handed out if the fetch gave OK; otherwise the four arguments stay as the caller passed
// them.
int32_t IntUserInfo_impl::GetUserInfoStrings(SWCharString& name, SWCharString& description, SWCharString& id,
                                             SWCharString& method) {
    {
        std::lock_guard<std::mutex> guard(m_bagLock);
        if (const CPropWireObjectPtr& bag = m_userInfoBag) {
            SWCharString digits;
            // Cleared first, so that a property missing from the bag does not leave an old text of
            // the caller in place.
            name = description = method = SWCharString();
            bag->GetPropString(kPropUserName, name);
            bag->GetPropString(kPropDescription, description);
            bag->GetPropString(kPropUserId, digits);
            bag->GetPropString(kPropAuthMethod, method);
            // The bag holds the id without its marker: "12" becomes "#12". The id fetched from the
            // service is passed on as it came.
            id = u"#" + digits;
            return MdrSession::SESSION_STATUS_OK;
        }
    }
    // Reached after the block above has released m_bagLock, since this may wait for a remote call.
    const int32_t status = FetchUserInfo();
    if (m_LastUserInfoRetStatus == PLX_PLXs_S_OK) {
        name = m_userName;
        description = m_description;
        id = m_userId;
        method = m_authMethod;
    }
    return status;
}

// The buffers are written for status OK alone, in the order name, description, id, method. If one
// is too small, the exception leaves the earlier ones filled and the later ones untouched.
int32_t IntUserInfo_impl::GetUserInfo(char16_t* name, int32_t nameSize, char16_t* description,
                                      int32_t descriptionSize, char16_t* id, int32_t idSize, char16_t* method,
                                      int32_t methodSize) {
    SWCharString n, d, i, m;
    const int32_t status = GetUserInfoStrings(n, d, i, m);
    if (status == MdrSession::SESSION_STATUS_OK) {
        CopyStringToBuffer(n, name, nameSize);
        CopyStringToBuffer(d, description, descriptionSize);
        CopyStringToBuffer(i, id, idSize);
        CopyStringToBuffer(m, method, methodSize);
    }
    return status;
}

// Searches the bag and does not ask the service: without a bag, or without personal objects in it,
// the answer is NOTEXIST.
int32_t IntUserInfo_impl::GetPersonalObjectID(const SWCharString& kind, int32_t& id) {
    id = -1;
    std::lock_guard<std::mutex> guard(m_bagLock);
    const CPropWireObjectPtr& bag = m_userInfoBag;
    if (!bag) return MdrSession::SESSION_STATUS_NOTEXIST;
    try {
        CPropWireObjectPtr objects;
        if (bag->GetPropertyBag(kPropPersonalObjects, objects) != Plxlibhelper400::PLX_BAG_FOUND || !objects)
            return MdrSession::SESSION_STATUS_NOTEXIST;
        const int count = objects->GetMemberCount();
        // Converted once before the loop, so that each member's kind is compared without regard to
        // case.
        const Kestrel400::SWCharStringCI wanted(kind);
        // Members are numbered from 1, so the last one is count itself. A member that cannot be
        // read is passed over, and the search goes on.
        for (int i = 1; i <= count; ++i) {
            CPropWireObjectPtr member;
            if (!objects->GetMemberBag(i, member) || !member) continue;
            SWCharString memberKind;
            if (!member->GetPropString(kPropKind, memberKind) ||
                !(Kestrel400::SWCharStringCI(memberKind) == wanted))
                continue;
            if (member->GetPropLong(kPropObjectId, id)) return MdrSession::SESSION_STATUS_OK;
            // A member of the right kind without an id does not end the search. The result is put
            // back to -1 and later members still get their chance.
            id = -1;
            Assert("IntUserInfo_impl::GetPersonalObjectID - couldn't find id!", __LINE__);
        }
    } catch (const Plxlibhelper400::GenericClientException&) {
        // a bag that cannot be walked holds no such object
    }
    return MdrSession::SESSION_STATUS_NOTEXIST;
}

// ---- password ----

int32_t IntUserInfo_impl::GetPasswordExpiry(uint32_t& expiry) {
    int32_t value = 0;
    // BagLong has released the bag lock by the time it returns, so the remote call below runs
    // without it. The service is asked when there is no bag, and also when the bag lacks this
    // property.
    if (BagLong(kPropPasswordExpiry, value)) {
        expiry = static_cast<uint32_t>(value);
        return MdrSession::SESSION_STATUS_OK;
    }
    try {
        CORBA::ULong answer = 0;
        const CORBA::ULong status = m_pISession->GetPasswordExpiry(answer);
        // Written before the status is checked, so expiry changes even when the service refuses;
        // the caller has to look at the status. An exception from the call leaves it as it was.
        expiry = answer;
        return Checked(status, __LINE__);
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}

int32_t IntUserInfo_impl::ChangePassword(const char16_t* oldPassword, const char16_t* newPassword) {
    try {
        // The _var types own the converted texts and free them when the block is left, also when
        // the call throws.
        CORBA::WString_var oldText = Broker::NewCorbaWString(oldPassword);
        CORBA::WString_var newText = Broker::NewCorbaWString(newPassword);
        return Checked(m_pISession->ChangePassword(oldText.in(), newText.in()), __LINE__);
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}

// ---- administrative look-ups ----

namespace {

// Two texts in, two texts out: call(first, second, out1, out2) → wire status.
template <class Call>
int32_t LookUpPair(Call call, const char16_t* first, const char16_t* second, char16_t* out1, int32_t size1,
                   char16_t* out2, int32_t size2, int line) {
    // Declared outside the try block because they are copied to the buffers after it. A status
    // other than OK leaves them empty, so the caller then finds empty texts and not old content.
    SWCharString answer1, answer2;
    int32_t status;
    try {
        CORBA::WString_var a = Broker::NewCorbaWString(first), b = Broker::NewCorbaWString(second);
        CORBA::WString_var r1, r2;
        const CORBA::ULong wire = call(a.in(), b.in(), r1.out(), r2.out());
        if (wire == PLX_PLXs_S_OK) {
            answer1 = Text(r1.in());
            answer2 = Text(r2.in());
        }
        status = Checked(wire, line);
    } catch (...) {
        // Does not return, so status has a value at every use below.
        MapCaughtWireException(__FILE__, line);
    }
    // Outside the try block, since this error concerns the caller's buffer and not the remote
    // call. Both buffers need room for at least the terminator, whatever the status is.
    IntUserInfo_impl::CopyStringToBuffer(answer1, out1, size1);
    IntUserInfo_impl::CopyStringToBuffer(answer2, out2, size2);
    return status;
}

// Two texts in, one text out: call(first, second, out) → wire status.
template <class Call>
int32_t Validate(Call call, const char16_t* first, const char16_t* second, char16_t* out, int32_t size,
                 int line) {
    // Same scheme as LookUpPair with a single answer: empty unless the service says OK, and copied
    // to the buffer in either case.
    SWCharString answer;
    int32_t status;
    try {
        CORBA::WString_var a = Broker::NewCorbaWString(first), b = Broker::NewCorbaWString(second);
        CORBA::WString_var result;
        const CORBA::ULong wire = call(a.in(), b.in(), result.out());
        if (wire == PLX_PLXs_S_OK) answer = Text(result.in());
        status = Checked(wire, line);
    } catch (...) {
        MapCaughtWireException(__FILE__, line);
    }
    IntUserInfo_impl::CopyStringToBuffer(answer, out, size);
    return status;
}

}  // namespace

int32_t IntUserInfo_impl::AdmGetUserId(const char16_t* first, const char16_t* second, char16_t* out1,
                                       int32_t size1, char16_t* out2, int32_t size2) {
    // A borrowed pointer: m_pISession keeps the proxy alive, and the lambda is finished before
    // this method returns. The lambda forwards its arguments unchanged, so the out-parameter
    // helpers reach the remote method as they were made. The line passed along makes assertions
    // and mapped exceptions point here and not into the shared template.
    PLX_PLXs_Session_ptr session = m_pISession.in();
    return LookUpPair(
        [session](auto&&... args) { return session->AdmGetUserId(std::forward<decltype(args)>(args)...); },
        first, second, out1, size1, out2, size2, __LINE__);
}

int32_t IntUserInfo_impl::AdmGetUserName(const char16_t* first, const char16_t* second, char16_t* out1,
                                         int32_t size1, char16_t* out2, int32_t size2) {
    PLX_PLXs_Session_ptr session = m_pISession.in();
    return LookUpPair(
        [session](auto&&... args) { return session->AdmGetUserName(std::forward<decltype(args)>(args)...); },
        first, second, out1, size1, out2, size2, __LINE__);
}

int32_t IntUserInfo_impl::AdmValidateUser(const char16_t* first, const char16_t* second, char16_t* out,
                                          int32_t size) {
    PLX_PLXs_Session_ptr session = m_pISession.in();
    return Validate(
        [session](auto&&... args) { return session->AdmValidateUser(std::forward<decltype(args)>(args)...); },
        first, second, out, size, __LINE__);
}

int32_t IntUserInfo_impl::AdmValidateGroup(const char16_t* first, const char16_t* second, char16_t* out,
                                           int32_t size) {
    PLX_PLXs_Session_ptr session = m_pISession.in();
    return Validate(
        [session](auto&&... args) {
            return session->AdmValidateGroup(std::forward<decltype(args)>(args)...);
        },
        first, second, out, size, __LINE__);
}

// ---- profile strings and secondary credentials ----

int32_t IntUserInfo_impl::SetProfileString(const char16_t* name, const char16_t* value) {
    // A profile string travels through the service's secondary credential call, with its name
    // unchanged. SetSecondaryCredential comes through here too, but adds its prefix first.
    try {
        CORBA::WString_var wireName = Broker::NewCorbaWString(name),
                           wireValue = Broker::NewCorbaWString(value);
        return MapSessionStatus(m_pISession->SetSecondaryCredential(wireName.in(), wireValue.in()));
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}

int32_t IntUserInfo_impl::GetProfileString(const SWCharString& name, SWCharString& value) {
    try {
        CORBA::WString_var wireName = Broker::NewCorbaWString(name.str()), answer;
        const CORBA::ULong status = m_pISession->GetSecondaryCredential(wireName.in(), answer.out());
        // value is overwritten whatever the status is, so callers test the status before they use
        // the text.
        value = Text(answer.in());
        return MapSessionStatus(status);
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}

int32_t IntUserInfo_impl::SetProfileStringFromStrings(const SWCharString& name, const SWCharString& value) {
    return SetProfileString(name.c_str(), value.c_str());
}

int32_t IntUserInfo_impl::SetSecondaryCredential(const char16_t* name, const char16_t* value) {
    // The temporary string that holds the prefixed name lives until the end of the full
    // expression, so its c_str() is valid throughout the call. A name "X" is sent as
    // "__VM2CRED_X".
    return SetProfileString((kCredentialPrefix + SWCharString(name)).c_str(), value);
}

int32_t IntUserInfo_impl::GetSecondaryCredential(const SWCharString& name, SWCharString& value) {
    return GetProfileString(kCredentialPrefix + name, value);
}

int32_t IntUserInfo_impl::GetSecondaryCredential(const char16_t* name, char16_t* buffer, int32_t size) {
    SWCharString value;
    // The explicit SWCharString selects the overload with two strings, which adds the prefix. The
    // result is copied whatever the status is, so the buffer needs room for at least the
    // terminator.
    const int32_t status = GetSecondaryCredential(SWCharString(name), value);
    CopyStringToBuffer(value, buffer, size);
    return status;
}

// ---- locale, time zone, preferred viewing locale ----

bool IntUserInfo_impl::BagLong(unsigned int id, int32_t& value) {
    // A missing bag and a missing property both give false, which callers take as a reason to look
    // elsewhere.
    std::lock_guard<std::mutex> guard(m_bagLock);
    return m_userInfoBag && m_userInfoBag->GetPropLong(id, value);
}

void IntUserInfo_impl::SetBagLong(unsigned int id, int32_t value) {
    std::lock_guard<std::mutex> guard(m_bagLock);
    if (m_userInfoBag) m_userInfoBag->SetProperty(id, value);
}

int32_t IntUserInfo_impl::SetNumberProfile(unsigned int bagId, const char16_t* profileName, int32_t value) {
    // The bag is updated as well because GetNumberProfile prefers it and would otherwise go on
    // answering with the old number. Without a bag this does nothing, and the number lives in the
    // service alone.
    SetBagLong(bagId, value);
    return SetProfileString(profileName, Decimal(value).c_str());
}

int32_t IntUserInfo_impl::GetNumberProfile(unsigned int bagId, const char16_t* profileName, int32_t& value) {
    // -1 means not set. It is what the caller gets for an empty text, a text that is not a number,
    // or a refusing status from the service.
    value = -1;
    // Remembers that there was a bag, so that the lock can be released before the remote call
    // further down.
    bool haveBag = false;
    {
        std::lock_guard<std::mutex> guard(m_bagLock);
        if (m_userInfoBag) {
            haveBag = true;
            m_userInfoBag->GetPropLong(bagId, value);
        }
    }
    // A bag settles the question even when it lacks the property: the status is OK and the service
    // is not asked.
    if (haveBag) return MdrSession::SESSION_STATUS_OK;
    SWCharString text;
    const int32_t status = GetProfileString(profileName, text);
    int32_t number = 0;
    // The text is read as a decimal number, the form SetNumberProfile writes: "1031" gives 1031. A
    // text that cannot be read leaves -1, while the status stays OK.
    if (status == MdrSession::SESSION_STATUS_OK && !text.isEmpty() &&
        Kestrel400::SWCharStringConv::FromString(text, number, 10))
        value = number;
    return status;
}

int32_t IntUserInfo_impl::SetLocale(int32_t lcid) {
    return SetNumberProfile(kPropLocale, Plxlibhelper400::WP_SI_LOCALE_W, lcid);
}

int32_t IntUserInfo_impl::GetLocale(int32_t& lcid) {
    return GetNumberProfile(kPropLocale, Plxlibhelper400::WP_SI_LOCALE_W, lcid);
}

int32_t IntUserInfo_impl::SetTimeZone(int32_t timeZone) {
    return SetNumberProfile(kPropTimeZone, Plxlibhelper400::WP_SI_TIMEZONE_W, timeZone);
}

int32_t IntUserInfo_impl::GetTimeZone(int32_t& timeZone) {
    return GetNumberProfile(kPropTimeZone, Plxlibhelper400::WP_SI_TIMEZONE_W, timeZone);
}

int32_t IntUserInfo_impl::SetPreferredViewingLocale(int32_t lcid) {
    constexpr int32_t kLcidEnglishUS = 1033;
    SWCharString text;
    // 1111 is set by hand, and 1024 leaves the text empty on purpose, which stores "no
    // preference". Other LCIDs get their text from SLocale.
    if (lcid == kLcidKonkani)
        text = u"kok-IN";
    else if (lcid != kLcidNoViewingLocale)
        text = Kestrel400::SLocale::LcidToRfc1766(static_cast<LCID>(lcid), true);
    // An LCID without a locale text would clear the viewing locale instead of
    // setting it.
    const bool unknown = text.isEmpty() && lcid != kLcidNoViewingLocale;
    // Plain English texts are accepted for 1033 alone. If another LCID comes back as "en" or
    // "en-US", it is refused, so that English is not stored for it; a text such as "en-GB" is not
    // affected.
    const bool english = text.equalsNoCase(SWCharString(u"en")) || text.equalsNoCase(SWCharString(u"en-US"));
    if (unknown || (english && lcid != kLcidEnglishUS)) {
        SESSION_TRACE("IntUserInfo_impl::SetPreferredViewingLocale: Invalide locale lcid");
        return MdrSession::SESSION_STATUS_UNKNOWN;
    }
    // Stored with "_", so "de-DE" is sent as "de_DE". The comparisons above need the "-" form and
    // therefore come first.
    text = Replaced(text, u'-', u'_');
    const int32_t status = SetProfileString(kViewingLocaleName, text.c_str());
    // The order differs from SetNumberProfile: the bag follows after the service has accepted the
    // text, so a refused locale does not appear in it.
    if (status == MdrSession::SESSION_STATUS_OK) {
        std::lock_guard<std::mutex> guard(m_bagLock);
        if (m_userInfoBag) m_userInfoBag->SetProperty(ViewingLocalePropertyId(), text);
    }
    return status;
}

int32_t IntUserInfo_impl::GetPreferredViewingLocale(int32_t& lcid) {
    SWCharString text;
    const int32_t status = GetProfileString(kViewingLocaleName, text);
    // Reads from the service even when there is a bag. An empty text gives 1024; with a status
    // other than OK, lcid keeps the caller's value.
    if (status == MdrSession::SESSION_STATUS_OK) LocaleNameToLcid(text, lcid);
    return status;
}

int32_t IntUserInfo_impl::RemovePreferredViewingLocale() {
    {
        std::lock_guard<std::mutex> guard(m_bagLock);
        if (m_userInfoBag) m_userInfoBag->RemoveProperty(ViewingLocalePropertyId());
    }
    // Removal on the service means storing an empty text, which GetPreferredViewingLocale then
    // reads as 1024.
    return SetProfileString(kViewingLocaleName, u"");
}

void IntUserInfo_impl::FillUserPreferences(const CPropWireObjectPtr& target) {
    if (!target) return;
    // Locale and time zone are written to the target whatever the status of their look-up, with -1
    // for "not set". The viewing locale below is written for status OK alone.
    int32_t locale = -1, timeZone = -1;
    GetLocale(locale);
    target->SetProperty(kPropLocale, locale);
    // The viewing locale as the CMS keeps it, with "-" in place of "_".
    SWCharString text;
    if (GetProfileString(kViewingLocaleName, text) == MdrSession::SESSION_STATUS_OK) {
        int32_t lcid = 0;
        LocaleNameToLcid(text, lcid);
        // Three cases: 1111 is written as "kok_IN", the one text that keeps its "_"; 0 (no LCID
        // found) and 1024 (empty text) give an empty text; the rest is rewritten, so "de_DE"
        // becomes "de-DE".
        const SWCharString written =
            lcid == kLcidKonkani
                ? SWCharString(u"kok_IN")
                : (lcid == 0 || lcid == kLcidNoViewingLocale ? SWCharString() : Replaced(text, u'_', u'-'));
        target->SetProperty(ViewingLocalePropertyId(), written);
    }
    GetTimeZone(timeZone);
    target->SetProperty(kPropTimeZone, timeZone);
}
