// Logon tokens: CLogonTokenMgr, the interface through which a session hands
// out and releases tokens, and IntLogonToken_impl, which asks the CMS for them.
//
// A token string is the CMS name, "@" and the token text the CMS issued, so
// the string alone says where to log on again. The CMS name may carry a port
// after a ":"; the token text is opaque here. Every token made here is joined
// with "@" (older tokens joined with ":" are still split).
//
// Tokens are secrets: no trace shows one (a token is written as asterisks).
#pragma once

#include <omniORB4/CORBA.h>

#include <cstdint>

#include "kestrel/refcount.h"
#include "kestrel/swcharstring.h"
#include "names.h"

class CLogonTokenMgr : public Kestrel400::CRefCount {
  public:
    // Buffers are wide-character buffers with their size in characters;
    // results are library status values (MapSessionStatus), or -1.
    virtual int32_t GetLogonToken(const char16_t* clientComputer, int32_t validDays, int32_t validLogons,
                                  char16_t* buffer, int32_t size) = 0;
    virtual int32_t GetLogonTokenEx(const char16_t* clientComputer, int32_t validMinutes, int32_t validLogons,
                                    char16_t* buffer, int32_t size) = 0;
    virtual int32_t GetV7LogonToken(const char16_t* clientComputer, char16_t* buffer, int32_t size) = 0;
    virtual int32_t ReleaseToken(const char16_t* token) = 0;
};

class IntLogonToken_impl : public CLogonTokenMgr {
  public:
    // cmsName: the prefix of every token made here; session: the user's
    // session service (duplicated); sessionEx: its newer token operations
    // (duplicated; nil when the CMS does not offer them); owner: the client
    // security the tokens belong to, kept referenced while this object lives
    // (may be null).
    IntLogonToken_impl(const Kestrel400::SWCharString& cmsName, PLX_PLXs_Session_ptr session,
                       PLX_PLXs_SessionEx_ptr sessionEx, Kestrel400::CRefCount* owner);
    ~IntLogonToken_impl() override;
    IntLogonToken_impl(const IntLogonToken_impl&) = delete;
    IntLogonToken_impl& operator=(const IntLogonToken_impl&) = delete;

    // A negative validity is refused (E_INVALIDARG, 42503); days beyond what
    // the CMS's 32-bit count of minutes holds ask for the longest validity.
    int32_t GetLogonToken(const char16_t* clientComputer, int32_t validDays, int32_t validLogons,
                          char16_t* buffer, int32_t size) override;
    int32_t GetLogonTokenEx(const char16_t* clientComputer, int32_t validMinutes, int32_t validLogons,
                            char16_t* buffer, int32_t size) override;
    int32_t GetV7LogonToken(const char16_t* clientComputer, char16_t* buffer, int32_t size) override;
    int32_t ReleaseToken(const char16_t* token) override;

    // CMS name + "@" + token text.
    static Kestrel400::SWCharString MakeLogonToken(const Kestrel400::SWCharString& cmsName,
                                                   const Kestrel400::SWCharString& tokenText);
    // Splits at the first "@" or, when there is none, at the first ":"; with
    // neither the name is empty and the text is the whole token.
    static void SplitLogonToken(const Kestrel400::SWCharString& token, Kestrel400::SWCharString& cmsName,
                                Kestrel400::SWCharString& tokenText);

    // The days of a validity as minutes: days x 1440, clamped to the largest
    // count the CMS takes. Negative days are refused.
    static CORBA::ULong ValidityMinutes(int32_t validDays);

  private:
    // Writes CMS name + "@" + text into the buffer; throws when it does not fit
    // with two characters to spare.
    bool CopyLogonTokenToBuffer(const CORBA::WChar* tokenText, char16_t* buffer, int32_t size) const;
    int32_t RequestTokenEx(const char16_t* clientComputer, CORBA::ULong validMinutes, int32_t validLogons,
                           char16_t* buffer, int32_t size);

    PLX_PLXs_Session_var m_pISession;
    PLX_PLXs_SessionEx_var m_pISessionEx;
    Kestrel400::CSmartRefCountPtr<Kestrel400::CRefCount> m_owner;
    Kestrel400::SWCharString m_cmsName;
};
