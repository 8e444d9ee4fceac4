/*
 * Wraps the text as the sole parameter of a pass-through message and raises it as
 * GenericClientException; nothing returns.
 */
#include "ruduzadar/ruduzadar_trace.h"

void RaiseRuduZadarFailure(HRESULT code, const Kestrel400::SWCharString& text, const char* file, int line) {
    Plxlibhelper400::SIMessageParams params;
    params.Add(text);
    Plxlibhelper400::ThrowGenericClientException(code, Plxlibhelper400::PLX_MSG_PASSTHROUGH, params, text, file,
                                                 line);
}
