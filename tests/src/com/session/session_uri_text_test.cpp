// The session URI as the user session hands it out: its buffer is sized
// from the URI, so a long URI is handed out whole; as trace lines show it,
// its session handle masked.
#include <gtest/gtest.h>

#include "session/info_session.h"
// (the COM layer's headers after it)

#include "comrt/comrt.h"
#include "session_uri_text.h"

namespace {

// A library session that knows only its URI.
class UriSession : public IMdrSession {
  public:
    explicit UriSession(std::u16string uri) : m_uri(std::move(uri)) {}
    bool CopyAPSName(char16_t*, int) override { return false; }
    CGetRights* CreateGetRights() override { return nullptr; }
    CSetRights* CreateSetRights() override { return nullptr; }
    CRights2* CreateRights2() override { return nullptr; }
    CCacheController* GetCacheController() override { return nullptr; }
    CLogonTokenMgr* CreateLogonTokenMgr() override { return nullptr; }
    CUserInfo* GetUserInfo() override { return nullptr; }
    bool GetServiceURI(char16_t* buffer, int size) override {
        if (!buffer || size < 1) return false;
        if (m_uri.size() + 1 > static_cast<size_t>(size)) {
            buffer[0] = u'\0';
            return false;
        }
        std::copy(m_uri.begin(), m_uri.end(), buffer);
        buffer[m_uri.size()] = u'\0';
        return true;
    }
    Kestrel400::SWCharString GetSystemInfo() override { return Kestrel400::SWCharString(); }
    void SetSystemInfoDirty() override {}

  private:
    std::u16string m_uri;
};

TEST(SessionUriText, ShortAndLongUrisAreHandedOutWhole) {
    for (const size_t length : {size_t(0), size_t(10), size_t(1023), size_t(1024), size_t(5000)}) {
        const std::u16string uri(length, u'u');
        Kestrel400::CSmartRefCountPtr<UriSession> session(new UriSession(uri));
        EXPECT_EQ(uri, SessionURIText(*session).str()) << length;
    }
}

TEST(SessionUriText, TraceLinesShowTheHandleMasked) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"cms:6400?SI_SESSIONID=4021ab", u"cms:6400?SI_SESSIONID=4021**"},
        {u"cms?SI_SESSIONID=4021ab&SI_SERVER_LOGON_SESSION=1", u"cms?SI_SESSIONID=4021**&SI_SERVER_LOGON_SESSION=1"},
        {u"cms?SI_SESSIONID=secret", u"cms?SI_SESSIONID=******"},
        {u"cms?SI_SESSIONID=", u"cms?SI_SESSIONID="},
        {u"cms?OTHER=4021ab", u"cms?OTHER=4021ab"},  // no handle to mask
        {u"cms?SI_SESSIONID=40%zz", u"********"},      // no object URL: nothing of it
        {u"", u""},
    };
    for (const auto& [uri, traced] : cases) {
        BSTR text = SysAllocString(uri);
        EXPECT_EQ(Kestrel400::SWCharString(traced), TraceStringFromOutSessionURI(&text))
            << Kestrel400::SWCharString(uri).toUTF8();
        SysFreeString(text);
    }
    BSTR none = nullptr;
    EXPECT_EQ(Kestrel400::SWCharString(), TraceStringFromOutSessionURI(&none));
    EXPECT_EQ(Kestrel400::SWCharString(), TraceStringFromOutSessionURI(nullptr));
}

}  // namespace
