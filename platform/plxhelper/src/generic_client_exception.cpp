/*
 * Builds, describes and throws the exception that carries an HRESULT, a message id, message
 * parameters and a text. Both throw helpers end in one function, which adds the raising file and
 * line to a copy, traces it if tracing is on, and throws it. The reason a handler reads back is
 * worked out from the stored fields when it asks.
 */
#include "plxhelper/generic_client_exception.h"

#include "kestrel/slogger.h"
#include "kestrel/strace.h"
#include "kestrel/swcharstring_conv.h"
#include "plxhelper/hresults.h"

using Kestrel400::SWCharString;

namespace Plxlibhelper400 {

std::atomic<unsigned int> GenericClientException::m_ExceptionLocale{0};

GenericClientException::GenericClientException() : m_code(E_FAIL), m_messageId(0) {}

GenericClientException::GenericClientException(HRESULT code, unsigned int messageId,
                                               const SIMessageParams& params, const SWCharString& text)
    : m_code(code), m_messageId(messageId), m_params(params), m_text(text) {}

GenericClientException::GenericClientException(HRESULT code, unsigned int messageId, const SWCharString& text)
    : m_code(code), m_messageId(messageId), m_text(text) {}

// The text wins, then a pass-through message gives its first parameter; failing both, the reason
// is just the message id in decimal.
SWCharString GenericClientException::get_Reason() const {
    if (!m_text.isEmpty()) return m_text;
    if (m_messageId == PLX_MSG_PASSTHROUGH && !m_params.empty()) return m_params.front();
    return Kestrel400::SWCharStringConv::ToString(m_messageId);
}

// Positions add up: a second call appends after the first, giving "a.cpp(10) b.cpp(20) ".
void GenericClientException::add_SourcePosition(const char* file, int line) {
    m_detail.append(SWCharString(file ? file : "?"));
    m_detail.push_back(u'(');
    m_detail.append(Kestrel400::SWCharStringConv::ToString(line));
    m_detail.append(SWCharString(u") "));
}

const char* GenericClientException::what() const noexcept {
    try {
        // The returned pointer leads into m_what, so it holds until the next what() on this object
        // or the object's end. The conversion can throw, and noexcept would turn that into
        // std::terminate; hence the catch with a literal.
        m_what = get_Reason().toUTF8();
        return m_what.c_str();
    } catch (...) {
        return "GenericClientException";
    }
}

void ThrowGenericClientException(const GenericClientException& e, const char* file, int line) {
    GenericClientException copy(e);
    copy.add_SourcePosition(file, line);
    // a raise is a level-0 trace line of the raising source file
    if (Kestrel400::SLogger::ShouldTrace(0, file) && Kestrel400::ShouldTrace_slowpath(0, file, line))
        Kestrel400::STraceObj(0, file, line, 0)(u"%1", copy.get_Detail());
    throw copy;
}

void ThrowGenericClientException(HRESULT code, unsigned int messageId, const SIMessageParams& params,
                                 const SWCharString& text, const char* file, int line) {
    ThrowGenericClientException(GenericClientException(code, messageId, params, text), file, line);
}

}  // namespace Plxlibhelper400
