#include "plxhelper/exception_mapping.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "broker/wide_string.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/hresults.h"

using Kestrel400::SWCharString;
using Kestrel400::SWCharStringConv;

namespace Plxlibhelper400 {
namespace {

// Each broker system exception and the transport code whose name and meaning
// fit it. Connection loss, unreachable servers and time-outs are
// communication failures, on which a session reconnects.
constexpr CORBASystemExceptionMapping kSystemExceptions[] = {
    {"COMM_FAILURE", PLX_E_COMMUNICATION_FAILURE},
    {"TRANSIENT", PLX_E_COMMUNICATION_FAILURE},
    {"TIMEOUT", PLX_E_COMMUNICATION_FAILURE},
    {"IMP_LIMIT", PLX_E_IMPLEMENTATION_LIMIT},
    {"INTERNAL", PLX_E_INTERNAL},
    {"MARSHAL", PLX_E_MARSHALLING},
    {"INITIALIZE", PLX_E_MARSHALLING},
    {"BAD_TYPECODE", PLX_E_INVALID_TYPE},
    {"DATA_CONVERSION", PLX_E_INVALID_TYPE},
    {"CODESET_INCOMPATIBLE", PLX_E_INVALID_TYPE},
    {"BAD_OPERATION", PLX_E_INVALID_OPERATION},
    {"BAD_INV_ORDER", PLX_E_INVALID_OPERATION},
    {"NO_RESOURCES", PLX_E_NO_RESOURCES},
    {"NO_MEMORY", PLX_E_NO_RESOURCES},
    {"NO_RESPONSE", PLX_E_NO_RESPONSE},
    {"PERSIST_STORE", PLX_E_PERSISTENT_STORAGE},
    {"FREE_MEM", PLX_E_FREE_MEMORY},
    {"INV_OBJREF", PLX_E_OBJECT_REFERENCE},
    {"OBJECT_NOT_EXIST", PLX_E_OBJECT_NOT_EXIST},
    {"NO_IMPLEMENT", PLX_E_NOT_IMPLEMENTED},
    {"NO_PERMISSION", PLX_E_ACCESS_DENIED},
    {"BAD_PARAM", PLX_E_INVALID_ARGUMENT},
    {"UNKNOWN", PLX_E_TRANSPORT_UNKNOWN},
};

std::atomic<PLXMessageTextResolver> g_resolver{nullptr};

GenericClientException Passthrough(HRESULT code, const SWCharString& text) {
    return GenericClientException(code, PLX_MSG_PASSTHROUGH, SIMessageParams{text}, text);
}

SWCharString Fill(const SWCharString& pattern, const SIMessageParams& params) {
    SWCharString out;
    out.reserve(pattern.length());
    for (size_t i = 0; i < pattern.length(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.length() && pattern[i + 1] >= u'1' &&
            pattern[i + 1] <= u'9') {
            size_t j = i + 1;
            size_t n = 0;
            while (j < pattern.length() && pattern[j] >= u'0' && pattern[j] <= u'9' && n < 1000)
                n = n * 10 + (pattern[j++] - u'0');
            if (n >= 1 && n <= params.size()) {
                out.append(params[n - 1]);
                i = j - 1;
                continue;
            }
        }
        out.push_back(pattern[i]);
    }
    return out;
}

// The numbered message at pos with its parameters; pos advanced.
void ReadNumbered(const PLX_MessageSeq& seq, CORBA::ULong& pos, unsigned int& id, SIMessageParams& params) {
    const PLX::message_id& m = seq[pos].msgId();
    id = static_cast<unsigned int>(m.msgId);
    ++pos;
    for (int k = 0; k < m.num_strings && pos < seq.length() && seq[pos]._d() == PLX::mt_string; ++k, ++pos)
        params.Add(SWCharString(Broker::FromCorbaWString(seq[pos].msgString())));
}

}  // namespace

HRESULT Map_Server_ErrorCode(long serverErrorCode) {
    return static_cast<HRESULT>(PLX_SERVER_ERROR_BASE +
                                (static_cast<unsigned long>(serverErrorCode) & 0xFFFFu));
}

PLXMessageTextResolver SetPLXMessageTextResolver(PLXMessageTextResolver resolver) {
    return g_resolver.exchange(resolver);
}

SWCharString buildPLXExceptionMsg(const PLX_MessageSeq& seq, CORBA::ULong& pos) {
    if (pos >= seq.length()) return SWCharString();
    const PLX::message_type kind = seq[pos]._d();
    if (kind == PLX::mt_string) return SWCharString(Broker::FromCorbaWString(seq[pos++].msgString()));
    if (kind != PLX::mt_id) {
        ++pos;
        return SWCharString();
    }
    unsigned int id;
    SIMessageParams params;
    ReadNumbered(seq, pos, id, params);
    SWCharString pattern;
    if (const PLXMessageTextResolver resolver = g_resolver.load();
        resolver && resolver(id, GenericClientException::m_ExceptionLocale.load(), pattern))
        return Fill(pattern, params);
    SWCharString text(u"Message ");
    text.append(SWCharStringConv::ToString(id));
    for (size_t i = 0; i < params.size(); ++i) {
        text.append(SWCharString(i == 0 ? u": " : u", "));
        text.append(params[i]);
    }
    return text;
}

SWCharString buildPLXExceptionText(const PLX_MessageSeq& seq) {
    SWCharString text;
    for (CORBA::ULong pos = 0; pos < seq.length();) {
        const SWCharString part = buildPLXExceptionMsg(seq, pos);
        if (part.isEmpty()) continue;
        if (!text.isEmpty()) text.push_back(u' ');
        text.append(part);
    }
    return text;
}

const CORBASystemExceptionMapping* GetCORBASystemExceptionTable(size_t& count) {
    count = std::size(kSystemExceptions);
    return kSystemExceptions;
}

HRESULT MapCORBASystemExceptionCode(const char* name) {
    if (name)
        for (const auto& m : kSystemExceptions)
            if (std::strcmp(m.name, name) == 0) return m.code;
    return PLX_E_TRANSPORT_UNKNOWN;
}

void MapCORBASystemException(const CORBA::SystemException& se, GenericClientException& e, const char* file,
                             int line) {
    const char* name = se._name();
    char buf[96];
    std::snprintf(buf, sizeof buf, ", minor code 0x%08lx", static_cast<unsigned long>(se.minor()));
    SWCharString text(u"CORBA system exception ");
    text.append(SWCharString(name ? name : "?"));
    text.append(SWCharString(buf));
    if (const char* minor = se.NP_minorString()) {
        text.append(SWCharString(u" ("));
        text.append(SWCharString(minor));
        text.push_back(u')');
    }
    const CORBA::CompletionStatus done = se.completed();
    text.append(SWCharString(done == CORBA::COMPLETED_YES  ? u", completed: yes"
                             : done == CORBA::COMPLETED_NO ? u", completed: no"
                                                           : u", completed: maybe"));
    e = Passthrough(MapCORBASystemExceptionCode(name), text);
    if (file) e.add_SourcePosition(file, line);
}

void MapServerException(const PLX_plx_abuse& abuse, GenericClientException& e, const char* file, int line) {
    const SWCharString details(Broker::FromCorbaWString(abuse.details.in()));
    SWCharString text = buildPLXExceptionText(abuse.messages);
    if (text.isEmpty()) text = details;
    CORBA::ULong pos = 0;
    while (pos < abuse.messages.length() && abuse.messages[pos]._d() != PLX::mt_id) ++pos;
    if (pos < abuse.messages.length()) {
        unsigned int id;
        SIMessageParams params;
        ReadNumbered(abuse.messages, pos, id, params);
        e = GenericClientException(Map_Server_ErrorCode(abuse.errCode), id, params, text);
    } else {
        e = Passthrough(Map_Server_ErrorCode(abuse.errCode), text);
    }
    if (!details.isEmpty()) {
        e.add_Detail(details);
        e.add_Detail(SWCharString(u" "));
    }
    if (file) e.add_SourcePosition(file, line);
}

void MapThrowServer(const PLX_plx_abuse& abuse, const char* file, int line) {
    GenericClientException e;
    MapServerException(abuse, e);
    ThrowGenericClientException(e, file, line);
}

void MapThrowCORBASystem(const CORBA::SystemException& se, const char* file, int line) {
    GenericClientException e;
    MapCORBASystemException(se, e);
    ThrowGenericClientException(e, file, line);
}

void MapThrowCORBAUser(const CORBA::UserException& ue, const char* file, int line) {
    if (const auto* abuse = PLX_plx_abuse::_downcast(&ue)) MapThrowServer(*abuse, file, line);
    SWCharString text(u"CORBA user exception ");
    const char* id = ue._rep_id();
    text.append(SWCharString(id ? id : "?"));
    GenericClientException e = Passthrough(PLX_E_SESSION_UNKNOWN, text);
    ThrowGenericClientException(e, file, line);
}

void MapThrowCORBAException(const CORBA::Exception& ce, const char* file, int line) {
    if (const auto* se = CORBA::SystemException::_downcast(&ce)) MapThrowCORBASystem(*se, file, line);
    if (const auto* ue = CORBA::UserException::_downcast(&ce)) MapThrowCORBAUser(*ue, file, line);
    SWCharString text(u"CORBA exception ");
    const char* name = ce._name();
    text.append(SWCharString(name ? name : "?"));
    GenericClientException e = Passthrough(PLX_E_SESSION_UNKNOWN, text);
    ThrowGenericClientException(e, file, line);
}

}  // namespace Plxlibhelper400
