// The password logon through the method's authentication plug-in and the
// token logon, on the newest logon generation the CMS offers.
#include <cstring>
#include <new>

#include "broker/wide_string.h"
#include "kestrel/sassert.h"
#include "kestrel/sresmanager.h"
#include "plxhelper/exception_mapping.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/property_names.h"
#include "session/client_security.h"
#include "session/plugin_loader.h"
#include "session/proxy_factory.h"
#include "session/session_log.h"
#include "session/session_status.h"
#include "session/user_info.h"
#include "session/wire_call_failure.h"

using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;
using Plxlibhelper400::GenericClientException;
using Plxlibhelper400::SIMessageParams;

namespace {

constexpr HRESULT kLogonFailure = static_cast<HRESULT>(0x80042A01u);
constexpr unsigned int kPassThrough = 33000;
constexpr CORBA::Long kPluginFailure = 0x2909;
constexpr char16_t kNotSupported[] =
    u"Failed loading the authentication dll or this authentication method is not supported";

void Assert(const char* text, int line, const SWCharString& message = SWCharString()) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert(SWCharString(__FILE__), line, SWCharString(text), message);
}

[[noreturn]] void Fail(HRESULT code, unsigned int messageId, const SWCharString& text, int line,
                       const SIMessageParams& params = SIMessageParams()) {
    Plxlibhelper400::ThrowGenericClientException(code, messageId, params, text, __FILE__, line);
}

[[noreturn]] void FailOutOfMemory(int line) {
    Fail(static_cast<HRESULT>(0x8007000Eu), 42502, u"Out of memory", line);
}

SIMessageParams OneParam(const SWCharString& text) {
    SIMessageParams params;
    params.Add(text);
    return params;
}

// The logon generations a CMS offers, newest first.
struct LogonServices {
    explicit LogonServices(APSObjects& aps)
        : ex4(aps.GetLogonEx4()), ex3(aps.GetLogonEx3()), ex(aps.GetLogonEx()), base(aps.GetLogon()) {}
    PLX_PLXs_LogonEx4_var ex4;
    PLX_PLXs_LogonEx3_var ex3;
    PLX_PLXs_LogonEx_var ex;
    PLX_PLXs_Logon_var base;
};

CPropWireObjectPtr BagFromText(const char* text) {
    CPropWireObjectPtr bag(new CPropWireObject);
    bag->Set(std::string(text ? text : ""));
    return bag;
}

CPropWireObjectPtr BagFromProperties(const PLX_SeqProperty& properties) {
    CPropWireObjectPtr bag(new CPropWireObject);
    bag->Set(properties, Plxlibhelper400::ePropOptAll, false);
    return bag;
}

// A credential token or a challenge: octets that are secrets, wiped when
// they are dropped.
void Wipe(PLX_PLXs_Buffer& buffer) {
    if (buffer.length()) std::memset(buffer.get_buffer(), 0, buffer.length());
}

struct WipedBuffer {
    PLX_PLXs_Buffer octets;
    ~WipedBuffer() { Wipe(octets); }
};

struct WipedChallenge {
    PLX_PLXs_Buffer_var octets;
    void Drop() {
        if (PLX_PLXs_Buffer* held = octets.operator->()) Wipe(*held);
        octets = static_cast<PLX_PLXs_Buffer*>(nullptr);
    }
    ~WipedChallenge() { Drop(); }
};

// One run of the handshake on one CMS: the plug-in's answers become the
// credential octets of the logon calls, the CMS's challenges the plug-in's
// next input.
class Handshake {
  public:
    Handshake(PluginLoader& loader, DllInfoStruct& plugin, const SWCharString& method, LogonServices& logons,
              const std::string& clientInfo)
        : m_loader(loader), m_plugin(plugin), m_method(method), m_logons(logons), m_clientInfo(clientInfo) {}

    // The plug-in's answer code and buffer, checked and taken as the next
    // credential; the buffer goes back to the plug-in on every way out.
    void TakeCredential(int32_t code, uint8_t* buffer, int32_t length) {
        struct Release {
            DllInfoStruct& plugin;
            uint8_t* buffer;
            int32_t length;
            ~Release() {
                if (!buffer) return;
                if (length > 0) std::memset(buffer, 0, static_cast<size_t>(length));
                if (plugin.FreeBuffer) plugin.FreeBuffer(buffer);
            }
        } release{m_plugin, buffer, length};
        if (code >= 100) PluginFailure(code);
        if (code != 1 && code != 2)
            Fail(kLogonFailure, 46702, u"Unknown return status from the client authentication dll", __LINE__);
        if (!buffer || length < 0)
            Fail(kLogonFailure, 42252, u"Error getting security token on the client side", __LINE__);
        Wipe(m_credential.octets);
        m_credential.octets.length(static_cast<CORBA::ULong>(length));
        if (length > 0) std::memcpy(m_credential.octets.get_buffer(), buffer, static_cast<size_t>(length));
    }

    // The first logon call; the status it answers.
    CORBA::ULong First() {
        m_challenge.Drop();
        const CORBA::WString_var method = Broker::NewCorbaWString(m_method.str());
        try {
            if (!CORBA::is_nil(m_logons.ex4)) {
                CORBA::String_var text;
                const CORBA::ULong status =
                    m_logons.ex4->UserLogonEx4(IntProxyFactory_impl::kClientVersion, m_clientInfo.c_str(),
                                               m_credential.octets, method.in(), text.out(), m_challenge.octets.out());
                m_bag = BagFromText(text.in());
                return status;
            }
            if (!CORBA::is_nil(m_logons.ex3)) {
                CORBA::String_var text;
                const CORBA::ULong status =
                    m_logons.ex3->UserLogonEx3(IntProxyFactory_impl::kClientVersion, m_credential.octets, method.in(),
                                               text.out(), m_challenge.octets.out());
                m_bag = BagFromText(text.in());
                return status;
            }
            PLX_SeqProperty_var properties;
            const CORBA::ULong status =
                m_logons.base->UserLogon(m_credential.octets, method.in(), properties.out(), m_challenge.octets.out());
            m_bag = BagFromProperties(properties.in());
            return status;
        } catch (const PLX_plx_abuse& e) {
            ServerFailure(e);
        }
    }

    // One continuation step; the status it answers.
    CORBA::ULong Next() {
        const PLX_PLXs_Buffer& challenge = m_challenge.octets.in();
        if (challenge.length() > IntProxyFactory_impl::kMaxChallengeBytes)
            Fail(kLogonFailure, 42252, u"Error getting security token on the client side", __LINE__);
        uint8_t* buffer = nullptr;
        int32_t length = 0;
        const int32_t code = m_plugin.ContinueLogin(challenge.get_buffer(), static_cast<int32_t>(challenge.length()),
                                                    &buffer, &length);
        TakeCredential(code, buffer, length);
        m_challenge.Drop();
        m_bag = nullptr;
        const CORBA::WString_var method = Broker::NewCorbaWString(m_method.str());
        try {
            if (!CORBA::is_nil(m_logons.ex4)) {
                CORBA::String_var text;
                const CORBA::ULong status = m_logons.ex4->ContinueLogonEx4(
                    IntProxyFactory_impl::kClientVersion, m_clientInfo.c_str(), m_credential.octets, method.in(),
                    text.out(), m_challenge.octets.out());
                m_bag = BagFromText(text.in());
                return status;
            }
            if (!CORBA::is_nil(m_logons.ex3)) {
                CORBA::String_var text;
                const CORBA::ULong status =
                    m_logons.ex3->ContinueLogonEx3(IntProxyFactory_impl::kClientVersion, m_credential.octets,
                                                   method.in(), text.out(), m_challenge.octets.out());
                m_bag = BagFromText(text.in());
                return status;
            }
            PLX_SeqProperty_var properties;
            const CORBA::ULong status = m_logons.base->ContinueLogon(m_credential.octets, method.in(),
                                                                     properties.out(), m_challenge.octets.out());
            m_bag = BagFromProperties(properties.in());
            return status;
        } catch (const PLX_plx_abuse& e) {
            ServerFailure(e);
        }
    }

    CPropWireObjectPtr Bag() const { return m_bag; }

  private:
    // The plug-in's error code resolved to its message and default text.
    [[noreturn]] void PluginFailure(int32_t code) {
        SWCharString pattern, defaultText;
        Kestrel400::SIArray<SWCharString> params;
        m_loader.GetPluginError(m_method, code, pattern, params, defaultText);
        Fail(kLogonFailure, kPassThrough, defaultText, __LINE__,
             OneParam(Kestrel400::SResManager::FillMessage(pattern, params)));
    }

    // The server's authentication-plug-in failure in the plug-in's own words;
    // any other server error goes on as it is.
    [[noreturn]] void ServerFailure(const PLX_plx_abuse& e) {
        if (e.errCode != kPluginFailure) throw;
        const PLX_MessageSeq& messages = e.messages;
        SWCharString pattern;
        if (messages.length() > 0 && messages[0]._d() == PLX_mt_id)
            m_loader.GetMsgContent(m_method, static_cast<uint32_t>(messages[0].msgId().msgId), pattern);
        else {
            Assert("0", __LINE__);
            pattern = Kestrel400::SResManager::LoadStringW(kPassThrough);
        }
        Kestrel400::SIArray<SWCharString> params;
        for (CORBA::ULong pos = 1; pos < messages.length();) {
            if (messages[pos]._d() == PLX_mt_string) {
                params.Add(SWCharString(Broker::FromCorbaWString(messages[pos].msgString())));
                ++pos;
            } else if (messages[pos]._d() == PLX_mt_id) {
                const CORBA::ULong before = pos;
                params.Add(Plxlibhelper400::buildPLXExceptionMsg(messages, pos));
                if (pos == before) ++pos;
            } else {
                Assert("0", __LINE__);
                ++pos;
            }
        }
        Fail(Plxlibhelper400::Map_Server_ErrorCode(e.errCode), kPassThrough,
             SWCharString(Broker::FromCorbaWString(e.details.in())), __LINE__,
             OneParam(Kestrel400::SResManager::FillMessage(pattern, params)));
    }

    PluginLoader& m_loader;
    DllInfoStruct& m_plugin;
    const SWCharString& m_method;
    LogonServices& m_logons;
    const std::string& m_clientInfo;
    WipedBuffer m_credential;
    WipedChallenge m_challenge;
    CPropWireObjectPtr m_bag;
};

// The plug-in's parameter-name list, given back to it on every way out.
struct ParameterNames {
    explicit ParameterNames(DllInfoStruct& plugin) : plugin(plugin) {
        if (plugin.GetParasSeq) plugin.GetParasSeq(&first);
    }
    ~ParameterNames() {
        if (plugin.FreeParasSeq) plugin.FreeParasSeq(first);
    }
    DllInfoStruct& plugin;
    ParasSeqNode* first = nullptr;
};

}  // namespace

int32_t IntProxyFactory_impl::UserLogon(const SWCharString& user, const SWCharString& password,
                                        const SWCharString& cmsName, const SWCharString& clusterName, SWCharString method,
                                        const APSObjectsPtr& aps, const std::string& clientInfo,
                                        IntClientSecurity_impl*& clientSecurity, bool& serverLogon) {
    clientSecurity = nullptr;
    serverLogon = false;
    try {
        if (!m_pPluginLoader) FailOutOfMemory(__LINE__);
        LogonServices logons(*aps);
        if (CORBA::is_nil(logons.base)) Fail(kLogonFailure, 46702, kNotSupported, __LINE__);
        PluginLoader& loader = *m_pPluginLoader;
        DllInfoStruct* plugin = loader.GetAuthPlugin(cmsName, aps->GetFactory(), method);
        if (!plugin) Fail(kLogonFailure, 46702, kNotSupported, __LINE__);

        bool updateCredentials = false;
        try {
            CInfoWireObjectPtr object;
            if (loader.HasClientParas(method)) {
                const ParameterNames names(*plugin);
                object = QueryAuthenticationObject(aps, method, names.first, true);
                if (!object) Fail(kLogonFailure, 46702, kNotSupported, __LINE__);
                loader.SetClientParasFromWireObject(method, object.get(), aps->GetVersion());
            } else {
                object = QueryAuthenticationObject(aps, method, nullptr, false);
                if (!object) Fail(kLogonFailure, 46702, kNotSupported, __LINE__);
            }
            object->GetPropBool(Plxlibhelper400::WP_SI_UPDATE_DB_CREDENTIAL_ID, updateCredentials);
        } catch (const GenericClientException& e) {
            SESSION_TRACE(u"Query for authentication %1 failed.  Reason: %2", method, e.get_Reason());
            const auto code = static_cast<unsigned int>(e.get_ErrorCode());
            if (code != 0x80041E01u && code != 0x80041E03u) throw;
            if (loader.HasClientParas(method)) {
                const CORBA::WString_var name = Broker::NewCorbaWString(method.str());
                PLX_SeqProperty_var params;
                logons.base->GetParams(name.in(), params.out());
                loader.SetClientParasFromProperties(method, &params.in(), aps->GetVersion());
            }
        }

        Handshake handshake(loader, *plugin, method, logons, clientInfo);
        uint8_t* buffer = nullptr;
        int32_t length = 0;
        const int32_t code = plugin->StartLogin(user.c_str(), password.c_str(), cmsName.c_str(), &buffer, &length);
        handshake.TakeCredential(code, buffer, length);
        SESSION_TRACE(u"UserLogon: method %1 on %2", method, cmsName);
        CORBA::ULong status = handshake.First();
        for (int rounds = 0; status == PLX_PLXs_S_CONTINUE_NEEDED; ++rounds) {
            // The CMS and the plug-in end the exchange; one that does not end
            // is a failed logon, not a loop.
            if (rounds == kMaxContinuationRounds)
                Fail(kLogonFailure, kPassThrough, u"The logon handshake did not end", __LINE__,
                     OneParam(u"The logon handshake did not end within 32 rounds"));
            status = handshake.Next();
        }
        const int32_t result =
            MakeClientSecurity(cmsName, clusterName, handshake.Bag(), aps, status, clientSecurity, serverLogon);
        if (result == MdrSession::SESSION_STATUS_GRANTED && updateCredentials && clientSecurity) {
            SESSION_TRACE("Propagating logon credentials to data source credentials.");
            IntUserInfo_impl* info = clientSecurity->GetUserInfo();
            if (!info) Assert("pUserInfo", __LINE__);
            try {
                if (info) {
                    info->SetProfileStringFromStrings(u"DBUSER", user);
                    info->SetSecondaryCredential(SWCharString(u"DBPASS"), password);
                }
            } catch (const GenericClientException& e) {
                // The logon stands; the data-source credentials stay as they were.
                SESSION_TRACE(u"Propagating logon credentials failed: %1", e.get_Reason());
            }
            if (info) info->release();
        }
        return result;
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}

int32_t IntProxyFactory_impl::LogonWithToken(const SWCharString& token, const SWCharString& cmsName,
                                             const SWCharString& clusterName, const APSObjectsPtr& aps,
                                             const std::string& clientInfo, IntClientSecurity_impl*& clientSecurity,
                                             bool& serverLogon) {
    clientSecurity = nullptr;
    serverLogon = false;
    if (token.isEmpty()) {
        if (SessionLoggingOn())
            Assert("false", __LINE__, u"IntProxyFactory_impl::LogonWithToken - IDS_ERR_S_INVALID_TOKEN");
        Fail(kLogonFailure, 42010, u"logon token is invalid on the client side", __LINE__);
    }
    int generation = 0;
    try {
        LogonServices logons(*aps);
        const CORBA::WString_var wide = Broker::NewCorbaWString(token.str());
        CPropWireObjectPtr bag;
        CORBA::ULong status = PLX_PLXs_S_DENIED;
        if (!CORBA::is_nil(logons.ex4)) {
            generation = 4;
            CORBA::String_var text;
            status = logons.ex4->LogonWithTokenEx4(kClientVersion, clientInfo.c_str(), wide.in(), text.out());
            bag = BagFromText(text.in());
        } else if (!CORBA::is_nil(logons.ex3)) {
            generation = 3;
            CORBA::String_var text;
            status = logons.ex3->LogonWithTokenEx3(kClientVersion, wide.in(), text.out());
            bag = BagFromText(text.in());
        } else if (!CORBA::is_nil(logons.ex)) {
            generation = 2;
            PLX_SeqProperty_var properties;
            status = logons.ex->LogonWithTokenEx(wide.in(), properties.out());
            bag = BagFromProperties(properties.in());
        } else {
            if (CORBA::is_nil(logons.base)) Fail(kLogonFailure, 46702, kNotSupported, __LINE__);
            generation = 1;
            const std::string bytes = token.toUTF8();
            WipedBuffer octets;
            octets.octets.length(static_cast<CORBA::ULong>(bytes.size()));
            if (!bytes.empty()) std::memcpy(octets.octets.get_buffer(), bytes.data(), bytes.size());
            PLX_SeqProperty_var properties;
            status = logons.base->LogonWithToken(octets.octets, properties.out());
            bag = BagFromProperties(properties.in());
        }
        return MakeClientSecurity(cmsName, clusterName, bag, aps, status, clientSecurity, serverLogon);
    } catch (const PLX_plx_abuse& e) {
        if (SessionLoggingOn()) {
            SIMessageParams params;
            params.Add(SWCharString(std::u16string(token.length(), u'*')));
            params.Add(SWCharString(std::to_string(e.errCode)));
            const SWCharString pattern = u"IntProxyFactory_impl::LogonWithToken (" +
                                         SWCharString(std::to_string(generation)) +
                                         u") - for %1 with error code %2";
            Assert("false", __LINE__, Kestrel400::SResManager::FillMessage(pattern, params));
        }
        MapCaughtWireException(__FILE__, __LINE__);
    } catch (...) {
        MapCaughtWireException(__FILE__, __LINE__);
    }
}
