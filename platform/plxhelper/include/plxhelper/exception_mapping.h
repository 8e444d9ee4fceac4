// Broker and server exceptions as GenericClientException.
//
// Every mapped exception carries message id 33000 (PLX_MSG_PASSTHROUGH) with
// the formatted text as its one parameter, unless the server named a message
// of its own (MapThrowServer), and gets the source position of the catch as
// detail ("file(line) "). A raise is a level-0 trace line of the raising
// source file, written only when that file is traced (the detail may hold what
// the server said).
//
// - Server exceptions (PLX_plx_abuse): the HRESULT is Map_Server_ErrorCode of
//   errCode; the first numbered message (wherever it stands in the sequence)
//   gives the message id, and the string messages that belong to it are the
//   parameters; the text is the whole message sequence rendered by
//   buildPLXExceptionMsg (the server's details when that is empty); the
//   detail begins with the server's details.
// - Broker system exceptions: the HRESULT of the table below (by exception
//   name; CORBA system exceptions not in it give vmErrorFrameworkUnknown); the
//   text names the exception, its minor code and its completion status.
// - Other broker user exceptions and other broker exceptions:
//   vmErrorSessionUnknown (0x80042A00), the text naming the exception.
#pragma once

#include <cstddef>

#include "comrt/types.h"
#include "kestrel/swcharstring.h"
#include "names.h"
#include "plxhelper/generic_client_exception.h"

namespace Plxlibhelper400 {

// 0x80040000 + the server error number (taken as 16 bits without sign).
HRESULT Map_Server_ErrorCode(long serverErrorCode);

// The text of the message at pos of a server's message sequence, advancing pos
// past what it used: a string message is its text; a numbered message takes
// the string messages after it (as many as its count says, while they are
// strings) as parameters %1..%n of its pattern, the pattern coming from the
// resolver installed below in GenericClientException::m_ExceptionLocale; without
// a pattern the text is "Message <id>" followed by ": " and the parameters
// joined by ", ". An element without an arm gives the empty text. At or past
// the end: the empty text, pos unchanged.
Kestrel400::SWCharString buildPLXExceptionMsg(const PLX_MessageSeq& messages, CORBA::ULong& pos);
// The whole sequence, messages joined by a blank.
Kestrel400::SWCharString buildPLXExceptionText(const PLX_MessageSeq& messages);

// Where buildPLXExceptionMsg finds message patterns (the resource manager's
// message tables); true with the pattern when the id is known. Null: none.
typedef bool (*PLXMessageTextResolver)(unsigned int messageId, LCID locale,
                                       Kestrel400::SWCharString& pattern);
PLXMessageTextResolver SetPLXMessageTextResolver(PLXMessageTextResolver resolver);

// The table of broker system exceptions: name as the broker gives it, HRESULT.
struct CORBASystemExceptionMapping {
    const char* name;
    HRESULT code;
};
const CORBASystemExceptionMapping* GetCORBASystemExceptionTable(size_t& count);
HRESULT MapCORBASystemExceptionCode(const char* exceptionName);

// Fills e from the system exception without raising (source position added
// when file is given).
void MapCORBASystemException(const CORBA::SystemException& se, GenericClientException& e,
                             const char* file = nullptr, int line = 0);
void MapServerException(const PLX_plx_abuse& abuse, GenericClientException& e, const char* file = nullptr,
                        int line = 0);

[[noreturn]] void MapThrowServer(const PLX_plx_abuse& abuse, const char* file, int line);
[[noreturn]] void MapThrowCORBASystem(const CORBA::SystemException& se, const char* file, int line);
[[noreturn]] void MapThrowCORBAUser(const CORBA::UserException& ue, const char* file, int line);
// Any broker exception: system and server exceptions go to their own mapping.
[[noreturn]] void MapThrowCORBAException(const CORBA::Exception& ce, const char* file, int line);

}  // namespace Plxlibhelper400
