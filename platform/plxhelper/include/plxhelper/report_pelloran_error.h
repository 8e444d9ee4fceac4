// The error reporter: turns a failure into the calling thread's COM error
// object and answers the HRESULT the failing method returns.
//
// The message text is the resource manager's text of the message id in the
// calling thread's locale (the per-call frame installs the object's locale),
// with %1, %2, ... filled from the parameters. The error object carries that
// text as its description, the interface's IID as its GUID and, as source,
// the ProgID registered for the class (the class identifier's text when none
// is registered; "VantixMeridor" for GUID_NULL). A message id without a text
// leaves the exception's text, or a text naming the message id and HRESULT.
// A failure to build the error object never changes the returned HRESULT.
#pragma once

#include "comrt/types.h"
#include "plxhelper/generic_client_exception.h"

namespace Plxlibhelper400 {

HRESULT ReportPelloranError(REFCLSID clsid, REFIID iid, unsigned int messageId, const SIMessageParams& params,
                            HRESULT hr);
// From the exception's code, message id, parameters and text; answers its code.
HRESULT ReportPelloranError(REFCLSID clsid, REFIID iid, const GenericClientException& e);

// The description the reporter produces for a message (exposed for callers
// that need the same text without an error object).
Kestrel400::SWCharString FormatPelloranMessage(unsigned int messageId, const SIMessageParams& params,
                                               HRESULT hr, const Kestrel400::SWCharString& fallbackText);

}  // namespace Plxlibhelper400
