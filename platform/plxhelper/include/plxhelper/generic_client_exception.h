// GenericClientException: the one failure that travels below the COM boundary.
//
// It carries
// - an HRESULT (get_ErrorCode), the code the COM method finally returns;
// - a message id and its parameters: the id is resolved against the resource
//   manager's message tables in m_ExceptionLocale (or the calling thread's
//   locale) and parameter n replaces the placeholder %n; message id 33000
//   (PLX_MSG_PASSTHROUGH) is the pass-through id whose one parameter is the
//   complete, already formatted text;
// - a text (get_Text): the English wording the raiser gave, used where no
//   message table is at hand;
// - a detail (get_Detail, add_Detail): where and why, appended to piece by
//   piece; the raise helpers append the source position "file(line) ".
// get_Reason is the text of the failure for traces and error objects: the
// text when one was given, else the pass-through parameter, else the message
// id in decimal.
//
// The class is copyable; raising throws a copy. The error reporter and the
// COM-boundary catch build on the accessors below and on m_ExceptionLocale.
#pragma once

#include <atomic>
#include <exception>
#include <string>

#include "comrt/types.h"
#include "kestrel/containers.h"
#include "kestrel/swcharstring.h"

namespace Plxlibhelper400 {

typedef Kestrel400::SIArray<Kestrel400::SWCharString> SIMessageParams;

class GenericClientException : public std::exception {
  public:
    GenericClientException();
    GenericClientException(HRESULT code, unsigned int messageId, const SIMessageParams& params,
                           const Kestrel400::SWCharString& text);
    GenericClientException(HRESULT code, unsigned int messageId, const Kestrel400::SWCharString& text);
    GenericClientException(const GenericClientException&) = default;
    GenericClientException& operator=(const GenericClientException&) = default;
    ~GenericClientException() override = default;

    HRESULT get_ErrorCode() const { return m_code; }
    unsigned int get_MessageId() const { return m_messageId; }
    const SIMessageParams& get_MessageParams() const { return m_params; }
    const Kestrel400::SWCharString& get_Text() const { return m_text; }
    const Kestrel400::SWCharString& get_Detail() const { return m_detail; }
    Kestrel400::SWCharString get_Reason() const;

    void put_ErrorCode(HRESULT code) { m_code = code; }
    void put_MessageId(unsigned int id) { m_messageId = id; }
    void add_Param(const Kestrel400::SWCharString& param) { m_params.Add(param); }
    void put_Text(const Kestrel400::SWCharString& text) { m_text = text; }
    void add_Detail(const Kestrel400::SWCharString& detail) { m_detail.append(detail); }
    // Appends the source position: file, "(", line in decimal, ") ".
    void add_SourcePosition(const char* file, int line);

    // UTF-8 of the reason, for std::exception users.
    const char* what() const noexcept override;

    // The locale (LCID) in which texts of messages made from exceptions are
    // produced; set by the logon and by a successful change of the user's
    // locale. One process-wide value; the last writer wins.
    static std::atomic<unsigned int> m_ExceptionLocale;

  private:
    HRESULT m_code;
    unsigned int m_messageId;
    SIMessageParams m_params;
    Kestrel400::SWCharString m_text;
    Kestrel400::SWCharString m_detail;
    mutable std::string m_what;
};

// Raising with the source position: the exception gets "file(line) " appended
// to its detail, the detail is traced at level 0 when the logger runs, and a
// copy is thrown.
[[noreturn]] void ThrowGenericClientException(const GenericClientException& e, const char* file, int line);
[[noreturn]] void ThrowGenericClientException(HRESULT code, unsigned int messageId,
                                              const SIMessageParams& params,
                                              const Kestrel400::SWCharString& text, const char* file,
                                              int line);

}  // namespace Plxlibhelper400

// THROW_GENERIC_CLIENT_EXCEPTION(code, msgId, params, text) raises with the
// position of the line that uses it.
#define THROW_GENERIC_CLIENT_EXCEPTION(code, msgId, params, text) \
    ::Plxlibhelper400::ThrowGenericClientException((code), (msgId), (params), (text), __FILE__, __LINE__)
