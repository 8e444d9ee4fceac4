// The batch methods (Batch, Commit, Rollback) of the session's children that
// keep a client batch in their library implementation. They follow the
// reconnect rule with one addition: after the session has reconnected and
// attached a new implementation, that implementation takes over the batch
// situation of the one it replaces (RestoreBatchInfo) before the operation
// runs again, so a commit that failed on the lost session is sent on the new
// one.
#pragma once

#include "error_reporting.h"
#include "kestrel/refcount.h"
#include "reconnect.h"
#include "trace_macros.h"

// owner: the child (its CCOMReconnect part); fetch(): the current
// implementation with a reference, raising when there is none; op(impl): the
// operation's result. At most two runs.
template <class Owner, class Impl, class Fetch, class Op>
HRESULT SdkBatchWithRestore(Owner& owner, REFCLSID clsid, REFIID iid, const char* file, int line,
                            const Fetch& fetch, const Op& op) {
    Kestrel400::CSmartRefCountPtr<Impl> previous;
    for (bool retried = false;; retried = true) {
        Kestrel400::CSmartRefCountPtr<Impl> impl;
        try {
            impl = fetch();
            if (previous) {
                impl->RestoreBatchInfo(previous.get());
                previous.reset();
            }
            return op(*impl);
        } catch (const Plxlibhelper400::GenericClientException& e) {
            try {
                SdkTraceCaughtException(e, file, line);
                if (retried || !IsCommunicationError(e) || !owner.m_spSession)
                    return Plxlibhelper400::ReportPelloranError(clsid, iid, e);
                const HRESULT hr = owner.HandleException(e, iid);
                if (FAILED(hr)) return hr;
                previous = impl;
            } catch (...) {
                return e.get_ErrorCode();
            }
        } catch (...) {
            return SdkReportUnknownException(clsid, iid, file, line);
        }
    }
}

#define SDK_BATCH_WITH_RESTORE(Impl, clsid, iid, fetch, op)                                                \
    ::SdkBatchWithRestore<std::remove_reference_t<decltype(*this)>, Impl>(*this, (clsid), (iid), __FILE__, \
                                                                          __LINE__, fetch, op)
