// User information: CUserInfo, the interface through which a session answers
// for its logged-on user, and IntUserInfo_impl, which answers from the
// user-information bag the CMS returned at logon where it can and otherwise
// asks the CMS's session service: the user's name, description, id and
// authentication method, password expiry and change, personal objects,
// profile strings and secondary credentials, locale, preferred viewing locale
// and time zone, and administrative look-ups of other users and groups.
//
// Results are library status values (MapSessionStatus), -1 for a failure
// without a CMS status. Buffers are wide-character buffers with their size in
// characters; a text that does not fit with its terminator raises 0x80042A09
// "The buffer is too small.".
//
// The user-information bag is read and written under the object's bag lock
// (never held across a remote call); the fetch of the user's strings from the
// CMS runs once, under a lock of its own. Passwords and credentials are never
// traced.
#pragma once

#include <omniORB4/CORBA.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"
#include "plxhelper/wire_object.h"

class CUserInfo : public Kestrel400::CRefCount {
  public:
    virtual int32_t GetUserInfo(char16_t* name, int32_t nameSize, char16_t* description,
                                int32_t descriptionSize, char16_t* id, int32_t idSize, char16_t* method,
                                int32_t methodSize) = 0;
    virtual int32_t GetPasswordExpiry(uint32_t& expiry) = 0;
    virtual int32_t ChangePassword(const char16_t* oldPassword, const char16_t* newPassword) = 0;
    virtual int32_t AdmGetUserId(const char16_t* first, const char16_t* second, char16_t* out1, int32_t size1,
                                 char16_t* out2, int32_t size2) = 0;
    virtual int32_t AdmGetUserName(const char16_t* first, const char16_t* second, char16_t* out1,
                                   int32_t size1, char16_t* out2, int32_t size2) = 0;
    virtual int32_t SetSecondaryCredential(const char16_t* name, const char16_t* value) = 0;
    virtual int32_t GetSecondaryCredential(const char16_t* name, char16_t* buffer, int32_t size) = 0;
    virtual int32_t AdmValidateUser(const char16_t* first, const char16_t* second, char16_t* out,
                                    int32_t size) = 0;
    virtual int32_t AdmValidateGroup(const char16_t* first, const char16_t* second, char16_t* out,
                                     int32_t size) = 0;
    virtual Plxlibhelper400::CPropWireObjectPtr GetUserInfoBag() = 0;
    virtual void FillUserPreferences(const Plxlibhelper400::CPropWireObjectPtr& target) = 0;

    int32_t SetSecondaryCredential(const Kestrel400::SWCharString& name,
                                   const Kestrel400::SWCharString& value) {
        return SetSecondaryCredential(name.c_str(), value.c_str());
    }
};

class IntUserInfo_impl : public CUserInfo {
  public:
    // session: the user's session service (duplicated); owner: the client
    // security the user belongs to, kept referenced while this object lives
    // (may be null); userInfoBag: the bag the CMS returned at logon (may be
    // null).
    IntUserInfo_impl(PLX_PLXs_Session_ptr session, Kestrel400::CRefCount* owner,
                     Plxlibhelper400::CPropWireObjectPtr userInfoBag);
    ~IntUserInfo_impl() override;
    IntUserInfo_impl(const IntUserInfo_impl&) = delete;
    IntUserInfo_impl& operator=(const IntUserInfo_impl&) = delete;

    using CUserInfo::SetSecondaryCredential;

    int32_t GetUserInfo(char16_t* name, int32_t nameSize, char16_t* description, int32_t descriptionSize,
                        char16_t* id, int32_t idSize, char16_t* method, int32_t methodSize) override;
    int32_t GetPasswordExpiry(uint32_t& expiry) override;
    int32_t ChangePassword(const char16_t* oldPassword, const char16_t* newPassword) override;
    int32_t AdmGetUserId(const char16_t* first, const char16_t* second, char16_t* out1, int32_t size1,
                         char16_t* out2, int32_t size2) override;
    int32_t AdmGetUserName(const char16_t* first, const char16_t* second, char16_t* out1, int32_t size1,
                           char16_t* out2, int32_t size2) override;
    int32_t SetSecondaryCredential(const char16_t* name, const char16_t* value) override;
    int32_t GetSecondaryCredential(const char16_t* name, char16_t* buffer, int32_t size) override;
    int32_t AdmValidateUser(const char16_t* first, const char16_t* second, char16_t* out,
                            int32_t size) override;
    int32_t AdmValidateGroup(const char16_t* first, const char16_t* second, char16_t* out,
                             int32_t size) override;
    Plxlibhelper400::CPropWireObjectPtr GetUserInfoBag() override;
    // Locale (1755), preferred viewing locale ("DOCUMENT_KXUserContentLocale")
    // and time zone (503) into target; -1 for a locale or time zone not set.
    void FillUserPreferences(const Plxlibhelper400::CPropWireObjectPtr& target) override;

    // Name, description, "#" + id and authentication method: from the bag
    // when there is one, else asked from the CMS once for the object's life
    // (a failed request is not repeated).
    int32_t GetUserInfoStrings(Kestrel400::SWCharString& name, Kestrel400::SWCharString& description,
                               Kestrel400::SWCharString& id, Kestrel400::SWCharString& method);
    // The id of the user's personal object of the kind (compared without
    // regard to case); 3 and -1 when there is none.
    int32_t GetPersonalObjectID(const Kestrel400::SWCharString& kind, int32_t& id);
    int32_t SetProfileString(const char16_t* name, const char16_t* value);
    int32_t GetProfileString(const Kestrel400::SWCharString& name, Kestrel400::SWCharString& value);
    int32_t SetProfileStringFromStrings(const Kestrel400::SWCharString& name,
                                        const Kestrel400::SWCharString& value);
    int32_t GetSecondaryCredential(const Kestrel400::SWCharString& name, Kestrel400::SWCharString& value);
    int32_t SetLocale(int32_t lcid);
    int32_t GetLocale(int32_t& lcid);
    // The locale text of the LCID with "_" ("kok_IN" for 1111, the empty
    // text for 1024) on the CMS and in the bag; -1 and nothing written for an
    // LCID that has no locale text or whose text is English other than 1033.
    int32_t SetPreferredViewingLocale(int32_t lcid);
    int32_t GetPreferredViewingLocale(int32_t& lcid);
    int32_t RemovePreferredViewingLocale();
    int32_t SetTimeZone(int32_t timeZone);
    int32_t GetTimeZone(int32_t& timeZone);

    // Copies text with its terminator; throws when it does not fit.
    static void CopyStringToBuffer(const Kestrel400::SWCharString& text, char16_t* buffer, int32_t size);
    // RFC 1766 text ("_" or "-") to LCID: "kok_IN" 1111, the empty text 1024.
    static int LocaleNameToLcid(const Kestrel400::SWCharString& text, int32_t& lcid);

  private:
    // A long property of the bag (false without a bag or property).
    bool BagLong(unsigned int id, int32_t& value);
    void SetBagLong(unsigned int id, int32_t value);
    int32_t SetNumberProfile(unsigned int bagId, const char16_t* profileName, int32_t value);
    int32_t GetNumberProfile(unsigned int bagId, const char16_t* profileName, int32_t& value);
    int32_t FetchUserInfo();
    static unsigned int ViewingLocalePropertyId();

    PLX_PLXs_Session_var m_pISession;
    Kestrel400::CSmartRefCountPtr<Kestrel400::CRefCount> m_owner;
    std::atomic<bool> m_fetched{false};
    Kestrel400::SWCharString m_userName, m_description, m_userId, m_authMethod;
    std::mutex m_fetchLock;
    CORBA::ULong m_LastUserInfoRetStatus;
    std::mutex m_bagLock;
    Plxlibhelper400::CPropWireObjectPtr m_userInfoBag;
};
