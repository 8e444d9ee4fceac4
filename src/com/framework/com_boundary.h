// The boundary of a COM method: no exception crosses it. The body runs inside
// a try block; a library exception is traced (level 0, kind 2) and reported
// for the class and interface, any other exception is reported as message
// 42253 with 0x80042A71. The body's own result is returned otherwise.
//
//   HRESULT hr = SDK_COM_BOUNDARY(CLSID_Foo, IID_ISFoo, [&]() -> HRESULT {
//       ... the library call ...
//       return S_OK;
//   });
#pragma once

#include "error_reporting.h"
#include "trace_macros.h"

template <class Body>
HRESULT SdkComBoundary(REFCLSID clsid, REFIID iid, const char* file, int line, Body&& body) {
    try {
        return body();
    } catch (const Plxlibhelper400::GenericClientException& e) {
        try {
            SdkTraceCaughtException(e, file, line);
            return Plxlibhelper400::ReportPelloranError(clsid, iid, e);
        } catch (...) {
            return e.get_ErrorCode();
        }
    } catch (...) {
        try {
            return SdkReportUnknownException(clsid, iid, file, line);
        } catch (...) {
            return SDK_E_UNKNOWN_EXCEPTION;
        }
    }
}

#define SDK_COM_BOUNDARY(clsid, iid, body) ::SdkComBoundary((clsid), (iid), __FILE__, __LINE__, body)
