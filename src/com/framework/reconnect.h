// Reconnect-and-retry for the child objects of a user session.
//
// A child derives from CCOMReconnect<T, I, IID of I, CLSID of T>: T is the
// child's class, I the interface it registers with its session. The session
// attaches the child with SetSession when it first hands it out; the child's
// final release calls ReleaseSession. A method that follows the retry rule
// runs its body through CallWithReconnect:
//
//   HRESULT hr = SDK_CALL_WITH_RECONNECT(IID_ISUserInfo, [&]() -> HRESULT {
//       CSmartRefCountPtr<...> impl = Impl();    // fetched anew on every run
//       ...
//       return S_OK;
//   });
//
// A library exception whose code is a communication failure makes the session
// reconnect (the session throttles and coalesces reconnects); when that
// succeeds the body runs once more. Every other outcome is reported.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/com_ptr.h"
#include "com_boundary.h"
#include "error_reporting.h"
#include "plxhelper/communication_error.h"

// The library exception codes on which a child reconnects.
using Plxlibhelper400::IsCommunicationError;

template <class T, class I, const IID& iidI, const CLSID& clsidT>
class CCOMReconnect {
  public:
    // Attaches the owner to its session, once: only while none is held and
    // pSession answers ISInternalSession; the session then registers the owner
    // (Initializing with the owner's I pointer). Later calls do nothing.
    void SetSession(IUnknown* pSession) {
        if (m_spSession || !pSession) return;
        m_spSession = pSession;
        if (m_spSession) m_spSession->Initializing(OwnerInterface());
    }

    // Unregisters the owner from its session (Terminating); the reference is
    // kept until the owner is destroyed.
    void ReleaseSession() {
        if (m_spSession) m_spSession->Terminating(OwnerInterface());
    }

    // A communication failure with a session held: the result of the
    // session's Reconnect. Anything else: the exception reported for the
    // owner's class and iid.
    HRESULT HandleException(const Plxlibhelper400::GenericClientException& e, REFIID iid) {
        if (IsCommunicationError(e) && m_spSession) return m_spSession->Reconnect(OwnerInterface());
        return Plxlibhelper400::ReportPelloranError(clsidT, iid, e);
    }

    // The retry rule: the body runs, and on a library exception that made the
    // session reconnect successfully it runs once more; a second library
    // exception is reported as it is. A failed reconnect ends the call with
    // its result; any other exception is reported as an unknown one (no retry).
    template <class Body>
    HRESULT CallWithReconnect(REFIID iid, const char* file, int line, Body&& body) {
        bool retried = false;
        for (;;) {
            try {
                return body();
            } catch (const Plxlibhelper400::GenericClientException& e) {
                SdkTraceCaughtException(e, file, line);
                if (retried || !IsCommunicationError(e) || !m_spSession)
                    return Plxlibhelper400::ReportPelloranError(clsidT, iid, e);
                const HRESULT hr = HandleException(e, iid);
                if (FAILED(hr)) return hr;
                retried = true;
            } catch (...) {
                return SdkReportUnknownException(clsidT, iid, file, line);
            }
        }
    }

    // The owning session's internal interface; null until attached.
    ATL::CComQIPtr<ISInternalSession> m_spSession;

  private:
    IUnknown* OwnerInterface() { return static_cast<I*>(static_cast<T*>(this)); }
};

#define SDK_CALL_WITH_RECONNECT(iid, body) this->CallWithReconnect((iid), __FILE__, __LINE__, body)
