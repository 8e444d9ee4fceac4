// CComRights.
#include "com_rights.h"

#include <vector>

#include "batch_retry.h"
#include "enum_principals.h"
#include "error_reporting.h"
#include "implementation_fetch.h"
#include "rights/rights_items.h"
#include "scommethodguard.h"
#include "string_enum.h"
#include "trace_macros.h"

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Kestrel400::SWCharString;
using Plxlibhelper400::ReportPelloranError;
using Plxlibhelper400::SIMessageParams;

namespace {

// The message numbers choose the error text only; the HRESULT the caller gets is passed
// separately, as with kMsgInvalidArguments and E_INVALIDARG.
constexpr unsigned int kMsgInvalidArguments = 42503;
constexpr unsigned int kMsgNoMemory = 42502;
constexpr unsigned int kMsgRightQueryFailed = 42171;
constexpr HRESULT kRightQueryFailed = static_cast<HRESULT>(0x80042A01u);  // vmErrorSessionSDKFailure
// The two library statuses that get_ProgIds accepts; kStatusNotExist also has a rank of its own in
// Severity.
constexpr int32_t kStatusOk = 0;
constexpr int32_t kStatusNotExist = 3;

// An enum parameter coming through COM can hold any integer, so the range is tested on the number:
// 1 and 31 pass, 0, 32 and -1 do not.
bool ValidAggregation(VmRightAggregation aggregation) {
    return static_cast<LONG>(aggregation) >= 1 && static_cast<LONG>(aggregation) <= 31;
}

// Gives the caller E_INVALIDARG together with an error text. Only the ISRightsAdmin checks take an
// aggregation, hence the fixed interface id.
HRESULT ReportInvalidAggregation() {
    return ReportPelloranError(CLSID_Rights, IID_ISRightsAdmin, kMsgInvalidArguments, SIMessageParams(),
                               E_INVALIDARG);
}

// How bad a library status is: an answer, a right that is not there, a
// failure.
int Severity(int32_t status) {
    // This test must come first, because 3 also lies within the 0 to 4 of the next line and would
    // otherwise count as an answer. So 0 and 4 give 0, 3 gives 1, and 5 or -1 gives 2.
    if (status == kStatusNotExist) return 1;
    return status >= 0 && status <= 4 ? 0 : 2;
}
// The status of a two-part answer: the worse of the two, the second when they
// are as bad.
int32_t WorseStatus(int32_t first, int32_t second) {
    // The comparison is strict, so a tie yields the second: 0 and 2 give 2. With 3 and 1 the first
    // wins and the result is 3; with 3 and 5 it is 5.
    return Severity(first) > Severity(second) ? first : second;
}

// The strings an iterator holds, from its first on.
std::vector<SWCharString> StringsOf(CStrIterator* iterator) {
    std::vector<SWCharString> strings;
    // The loop below reads before it moves, so it needs at least one string to stand on. A null
    // iterator counts as an empty list, not as an error.
    if (!iterator || iterator->IsEmpty()) return strings;
    // The iterator may stand anywhere when it arrives. Stepping back until MovePrevious answers
    // false brings it to the first string, so none is left out.
    while (iterator->MovePrevious()) {
    }
    do {
        uint32_t length = 0;
        // A string that cannot be measured or read ends the walk, and the strings gathered so far
        // are returned without any sign of the failure.
        if (!iterator->GetCurrentLength(length)) break;
        // The length leaves out the terminator, so one more character is provided. For a length of
        // 5 the buffer and size are 6, and the resize after the read cuts the buffer back to 5,
        // which keeps the NUL out of the result.
        std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
        uint32_t size = length + 1;
        if (!iterator->GetCurrent(buffer.data(), &size)) break;
        buffer.resize(length);
        strings.emplace_back(buffer);
    } while (iterator->MoveNext());
    return strings;
}

}  // namespace

// Writes only the trace line; the implementations are released by their smart pointers as the
// members are destroyed.
CComRights::~CComRights() { SDK_TRACE_DESTRUCTOR(this, u"CComRights"); }

// Leaves the session first, so that it no longer has this object as its child when the base part
// is torn down.
void CComRights::FinalRelease() {
    ReleaseSession();
    SComObjectBase::FinalRelease();
}

// Replaces the changing side alone; the reading side and the locale stay as they are. A call that
// fetched the former implementation keeps it alive through its own reference.
void CComRights::AttachSetRights(const CSmartRefCountPtr<CSetRights>& setRights) {
    SObjectLock hold(this);
    m_pSetRights = setRights;
}

void CComRights::AttachGetRights(const CSmartRefCountPtr<CGetRights>& getRights) {
    SObjectLock hold(this);
    m_pGetRights = getRights;
}

// Both implementations and the locale are replaced in one hold of the lock. Two separate attach
// calls would leave a moment in which one side belongs to the new session and the other still to
// the old.
void CComRights::AttachImplementations(const CSmartRefCountPtr<CSetRights>& setRights,
                                       const CSmartRefCountPtr<CGetRights>& getRights, LCID locale) {
    SObjectLock hold(this);
    m_pSetRights = setRights;
    m_pGetRights = getRights;
    m_ObjectLocale = locale;
}

// Used for every question about rights, and called again on each run so that a retry gets the
// implementation attached meanwhile. With none attached it raises, which the surrounding reconnect
// helper has to turn into an HRESULT.
CSmartRefCountPtr<CGetRights> CComRights::GetGetRightsImpl() {
    return SdkFetchImplementation(this, m_pGetRights, "m_pGetRights", __FILE__, __LINE__,
                                  "Invalid internal getRightImplementation");
}

// The counterpart for changes and batches. Its separate message text tells which of the two
// implementations was missing.
CSmartRefCountPtr<CSetRights> CComRights::GetSetRightsImpl() {
    return SdkFetchImplementation(this, m_pSetRights, "m_pSetRights", __FILE__, __LINE__,
                                  "Invalid internal setRightImplementation");
}

// S_FALSE is the COM answer for "no rich errors on this interface". It is a success code, so
// callers have to compare with S_OK and not use SUCCEEDED.
STDMETHODIMP CComRights::InterfaceSupportsErrorInfo(REFIID riid) {
    SDK_TRACE_IN(u"CComRights::InterfaceSupportsErrorInfo");
    const HRESULT hr =
        IsEqualIID(riid, IID_ISRights) || IsEqualIID(riid, IID_ISRightsAdmin) || IsEqualIID(riid, IID_ISBatch)
            ? S_OK
            : S_FALSE;
    SDK_TRACE_OUT(u"CComRights::InterfaceSupportsErrorInfo", hr);
    return hr;
}

// --- ISRights ---

STDMETHODIMP CComRights::CheckBool(LONG rightID, BSTR szObjectID, BSTR szObjectType, VmSecStatus* status) {
    SComMethodGuard guard;
    if (!status) return SdkReportInvalidPointer("status", __FILE__, __LINE__);
    *status = vmSecUnknown;
    // The library's answer travels in *status, while the HRESULT says only whether the question
    // could be put. If the call raises, *status keeps the vmSecUnknown set above.
    return SDK_CALL_WITH_RECONNECT(IID_ISRights, [&]() -> HRESULT {
        CSmartRefCountPtr<CGetRights> impl = GetGetRightsImpl();
        *status = ToVmSecStatus(static_cast<unsigned>(impl->CheckBool(rightID, szObjectID, szObjectType)));
        return S_OK;
    });
}

STDMETHODIMP CComRights::CheckLong(LONG rightID, BSTR szObjectID, BSTR szObjectType, LONG* lMinValue,
                                   LONG* lMaxValue, VmSecStatus* status) {
    SComMethodGuard guard(this);
    // All pointers are checked before any of them is written, so a call refused for one null
    // pointer leaves the other targets untouched.
    if (!lMinValue) return SdkReportInvalidPointer("pMin", __FILE__, __LINE__);
    if (!lMaxValue) return SdkReportInvalidPointer("pMax", __FILE__, __LINE__);
    if (!status) return SdkReportInvalidPointer("status", __FILE__, __LINE__);
    *lMinValue = 0;
    *lMaxValue = 0;
    *status = vmSecUnknown;
    return SDK_CALL_WITH_RECONNECT(IID_ISRights, [&]() -> HRESULT {
        CSmartRefCountPtr<CGetRights> impl = GetGetRightsImpl();
        // Both limits are gathered in locals and stored once both queries have returned. If the
        // second one raises, the caller sees 0, 0 and vmSecUnknown, never half an answer.
        int32_t minimum = 0;
        int32_t maximum = 0;
        // The argument before the output selects the limit: 0 asks for the minimum, 1 for the
        // maximum. Each query has a status of its own, and WorseStatus folds the two into one: 0
        // for the minimum and 3 for the maximum give 3.
        const int32_t first = impl->CheckLong(rightID, szObjectID, szObjectType, 0, minimum);
        const int32_t second = impl->CheckLong(rightID, szObjectID, szObjectType, 1, maximum);
        *lMinValue = minimum;
        *lMaxValue = maximum;
        *status = ToVmSecStatus(static_cast<unsigned>(WorseStatus(first, second)));
        return S_OK;
    });
}

// Common part of both CheckString methods, which differ only in the interface errors are reported
// against and in the query. Both pointers must have been checked by the caller, as *status is
// written at once.
template <class Query>
HRESULT CComRights::CheckStringWith(REFIID iid, ISStringEnum** strings, VmSecStatus* status,
                                    const Query& query) {
    *status = vmSecUnknown;
    return CallWithReconnect(iid, __FILE__, __LINE__, [&]() -> HRESULT {
        CSmartRefCountPtr<CGetRights> impl = GetGetRightsImpl();
        CStrIterator* raw = nullptr;
        const int32_t result = query(*impl, raw);
        CSmartRefCountPtr<CStrIterator> iterator(raw);  // the caller's reference, released here
        // An enumeration is made whatever the status is, so a query that hands out no iterator
        // yields an empty one. The status is stored after that even if the creation failed, and
        // the creation's result becomes the HRESULT.
        const HRESULT hr = CreateStringEnum(strings, StringsOf(iterator.get()), GetObjectLocale());
        *status = ToVmSecStatus(static_cast<unsigned>(result));
        return hr;
    });
}

STDMETHODIMP CComRights::CheckString(LONG rightID, BSTR szObjectID, BSTR szObjectType, ISStringEnum** sValue,
                                     VmSecStatus* status) {
    SComMethodGuard guard(this);
    if (!sValue) return SdkReportInvalidPointer("propNameEnum", __FILE__, __LINE__);
    if (!status) return SdkReportInvalidPointer("status", __FILE__, __LINE__);
    // The lambda refers to the arguments of this call, which is sound because CheckStringWith runs
    // it before returning and does not keep it.
    return CheckStringWith(IID_ISRights, sValue, status, [&](CGetRights& impl, CStrIterator*& iterator) {
        return impl.CheckString(rightID, szObjectID, szObjectType, iterator);
    });
}

// --- ISRightsAdmin ---

STDMETHODIMP CComRights::GetISBatch(ISBatch** iBatch) {
    SComMethodGuard guard(this);
    if (!iBatch) return SdkReportInvalidPointer("ibatch", __FILE__, __LINE__);
    // Goes through the controlling unknown, so that an aggregated object answers with the
    // aggregate's identity; the reference added belongs to the caller.
    return GetControllingUnknown()->QueryInterface(IID_ISBatch, reinterpret_cast<void**>(iBatch));
}

// Carries each change of a right through the reconnect rule. After a communication failure the
// change is sent a second time, so it must be one that may be repeated, as setting a value or
// removing a right is.
template <class Change>
HRESULT CComRights::ChangeWith(const Change& change) {
    return SDK_CALL_WITH_RECONNECT(IID_ISRightsAdmin, [&]() -> HRESULT {
        // The temporary pointer lives to the end of this statement and so holds the implementation
        // for the whole change. S_OK says only that nothing was raised, not that the change was
        // accepted.
        change(*GetSetRightsImpl());  // the status is not looked at
        return S_OK;
    });
}

STDMETHODIMP CComRights::SetRightBool(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                                      VARIANT_BOOL Value) {
    SComMethodGuard guard(this);
    // Any value other than 0 counts as true, so a caller passing 1 gets the same as one passing
    // VARIANT_TRUE, which is -1.
    return ChangeWith(
        [&](CSetRights& impl) { impl.SetRightBool(rightID, GroupID, ObjectID, ObjectType, Value != 0); });
}

STDMETHODIMP CComRights::SetRightLong(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                                      LONG Value) {
    SComMethodGuard guard(this);
    return ChangeWith(
        [&](CSetRights& impl) { impl.SetRightLong(rightID, GroupID, ObjectID, ObjectType, Value); });
}

STDMETHODIMP CComRights::SetRightString(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                                        BSTR Value) {
    SComMethodGuard guard(this);
    return ChangeWith(
        [&](CSetRights& impl) { impl.SetRightString(rightID, GroupID, ObjectID, ObjectType, Value); });
}

STDMETHODIMP CComRights::Remove(LONG dwRightID, BSTR szGroupID, BSTR szObjectID, BSTR szObjectType) {
    SComMethodGuard guard(this);
    return ChangeWith(
        [&](CSetRights& impl) { impl.RemoveRight(dwRightID, szGroupID, szObjectID, szObjectType); });
}

STDMETHODIMP CComRights::CheckBool(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                                   VmRightAggregation RightAggregation, VmSecStatus* status) {
    SComMethodGuard guard(this);
    if (!status) return SdkReportInvalidPointer("status", __FILE__, __LINE__);
    // Checked before *status is written: a call refused for its aggregation, say 0, leaves the
    // caller's status as it was and never reaches the library.
    if (!ValidAggregation(RightAggregation)) return ReportInvalidAggregation();
    *status = vmSecUnknown;
    return SDK_CALL_WITH_RECONNECT(IID_ISRightsAdmin, [&]() -> HRESULT {
        CSmartRefCountPtr<CGetRights> impl = GetGetRightsImpl();
        *status = ToVmSecStatus(static_cast<unsigned>(impl->AdmCheckBool(
            rightID, GroupID, ObjectID, ObjectType, static_cast<int32_t>(RightAggregation))));
        return S_OK;
    });
}

STDMETHODIMP CComRights::CheckLong(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                                   VmRightAggregation RightAggregation, LONG* min, LONG* max,
                                   VmSecStatus* status) {
    SComMethodGuard guard(this);
    if (!min) return SdkReportInvalidPointer("pMin", __FILE__, __LINE__);
    if (!max) return SdkReportInvalidPointer("pMax", __FILE__, __LINE__);
    if (!status) return SdkReportInvalidPointer("status", __FILE__, __LINE__);
    if (!ValidAggregation(RightAggregation)) return ReportInvalidAggregation();
    *min = 0;
    *max = 0;
    *status = vmSecUnknown;
    return SDK_CALL_WITH_RECONNECT(IID_ISRightsAdmin, [&]() -> HRESULT {
        CSmartRefCountPtr<CGetRights> impl = GetGetRightsImpl();
        const int32_t aggregation = static_cast<int32_t>(RightAggregation);
        // As in the user's CheckLong, locals hold the limits until both queries are through. The
        // same aggregation goes into both, so that minimum and maximum speak of the same set of
        // rights.
        int32_t minimum = 0;
        int32_t maximum = 0;
        const int32_t first =
            impl->AdmCheckLong(rightID, GroupID, ObjectID, ObjectType, aggregation, 0, minimum);
        const int32_t second =
            impl->AdmCheckLong(rightID, GroupID, ObjectID, ObjectType, aggregation, 1, maximum);
        *min = minimum;
        *max = maximum;
        *status = ToVmSecStatus(static_cast<unsigned>(WorseStatus(first, second)));
        return S_OK;
    });
}

STDMETHODIMP CComRights::CheckString(LONG rightID, BSTR GroupID, BSTR ObjectID, BSTR ObjectType,
                                     VmRightAggregation RightAggregation, ISStringEnum** stringEnum,
                                     VmSecStatus* status) {
    SComMethodGuard guard(this);
    if (!stringEnum) return SdkReportInvalidPointer("propNameEnum", __FILE__, __LINE__);
    if (!status) return SdkReportInvalidPointer("status", __FILE__, __LINE__);
    // CheckStringWith knows nothing of aggregations, so the range has to be tested before the
    // query is handed over.
    if (!ValidAggregation(RightAggregation)) return ReportInvalidAggregation();
    return CheckStringWith(IID_ISRightsAdmin, stringEnum, status,
                           [&](CGetRights& impl, CStrIterator*& iterator) {
                               return impl.AdmCheckString(rightID, GroupID, ObjectID, ObjectType,
                                                          static_cast<int32_t>(RightAggregation), iterator);
                           });
}

// Works in two steps: build puts the questions to the library and returns a second callable, which
// later fills the collection. That lets one body serve both kinds of principal lists.
template <class Build>
HRESULT CComRights::PrincipalsWith(ISPrincipals** principalsCollection, const Build& build) {
    return SDK_CALL_WITH_RECONNECT(IID_ISRightsAdmin, [&]() -> HRESULT {
        CSmartRefCountPtr<CGetRights> impl = GetGetRightsImpl();
        // build asks the implementation and answers the filling of the collection
        const auto fill = build(*impl);
        // Nothing more is asked of the library, so its implementation is let go before the
        // collection is made and filled. The callable must therefore own its data and not refer to
        // the implementation.
        impl.reset();
        ATL::CComObject<CEnumPrincipals>* collection = nullptr;
        const HRESULT created = SComCreateObject(&collection);
        // Any failure to create the collection is reported as lack of memory, whatever HRESULT the
        // creation gave.
        if (FAILED(created) || !collection)
            return ReportPelloranError(CLSID_Rights, IID_ISRightsAdmin, kMsgNoMemory, SIMessageParams(),
                                       E_OUTOFMEMORY);
        // Holds the collection while it is filled and queried. The caller's own reference comes
        // from the QueryInterface below, so this one can go on return.
        ATL::CComPtr<ISPrincipals> held(static_cast<ISPrincipals*>(collection));
        fill(collection);  // its result is not passed on
        return held->QueryInterface(IID_ISPrincipals, reinterpret_cast<void**>(principalsCollection));
    });
}

STDMETHODIMP CComRights::get_Principals(BSTR ObjectID, BSTR ObjectType, ISPrincipals** principalsCollection) {
    SComMethodGuard guard(this);
    if (!principalsCollection) return SdkReportInvalidPointer("principalsCollection", __FILE__, __LINE__);
    return PrincipalsWith(principalsCollection, [&](CGetRights& impl) {
        SIArray<PrincipalItem> principals;
        impl.GetPrincipals(ObjectID, ObjectType, principals);  // the status is not looked at
        // The list is captured by value, as the local one is gone by the time the collection is
        // filled. The captured this stays valid because the callable is used up within the same
        // method call.
        return [this, principals](CEnumPrincipals* collection) {
            return CEnumPrincipals::FillFromPrincipals(collection, principals, GetObjectLocale());
        };
    });
}

STDMETHODIMP CComRights::get_ExplicitPrincipals(BSTR ObjectID, ISPrincipals** principalsCollection) {
    SComMethodGuard guard(this);
    if (!principalsCollection) return SdkReportInvalidPointer("principalsCollection", __FILE__, __LINE__);
    return PrincipalsWith(principalsCollection, [&](CGetRights& impl) {
        // Explicit rights come in two kinds, yes/no and numeric, each with its own query. Both
        // lists go to the filling together, so one collection covers them.
        SIArray<ExplicitRightItem> rights, limits;
        impl.AdmGetExplicitRightsBool(ObjectID, rights);  // the statuses are not looked at
        impl.AdmGetExplicitRightsDWord(ObjectID, limits);
        return [this, rights, limits](CEnumPrincipals* collection) {
            return CEnumPrincipals::FillFromExplicitRights(collection, rights, limits, GetObjectLocale());
        };
    });
}

STDMETHODIMP CComRights::get_ProgIds(BSTR ObjectID, BSTR ObjectType, ISStringEnum** progIdsCollection) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CComRights::get_ProgIds", TraceStringFromBSTR(ObjectID), TraceStringFromBSTR(ObjectType));
    // The method keeps to a single way out, so that the exit line is traced for a null pointer as
    // well as for a completed call.
    HRESULT hr = S_OK;
    if (!progIdsCollection) {
        hr = SdkReportInvalidPointer("progIdsCollection", __FILE__, __LINE__);
    } else {
        hr = SDK_CALL_WITH_RECONNECT(IID_ISRightsAdmin, [&]() -> HRESULT {
            CSmartRefCountPtr<CGetRights> impl = GetGetRightsImpl();
            SIArray<ProgIdItem> items;
            const int32_t result = impl->GetProgIds(ObjectID, ObjectType, items);
            // There is no status parameter here, so a bad status has to become the HRESULT. 0 and
            // 3 go on to build the enumeration, which makes a missing entry a successful answer; 1
            // or 5, for example, gives kRightQueryFailed.
            if (result != kStatusOk && result != kStatusNotExist)
                return ReportPelloranError(CLSID_Rights, IID_ISRightsAdmin, kMsgRightQueryFailed,
                                           SIMessageParams(), kRightQueryFailed);
            std::vector<SWCharString> progIds;
            // Only the m_ProgId of each item is handed on, in the library's order and with
            // duplicates kept.
            for (const ProgIdItem& item : items) progIds.push_back(item.m_ProgId);
            return CreateStringEnum(progIdsCollection, progIds, GetObjectLocale());
        });
    }
    // The out-pointer is read only if hr is a success; after a failure its target may never have
    // been written, and the line shows an empty text.
    SDK_TRACE_OUT(u"CComRights::get_ProgIds", hr, TraceStringFromBSTR(ObjectID),
                  TraceStringFromBSTR(ObjectType),
                  SDK_TRACE_STORED(hr, TraceStringFromOutPointer(progIdsCollection)));
    return hr;
}

STDMETHODIMP CComRights::get_ExplicitDeny(LONG dwRightID, BSTR szObjectID, VARIANT_BOOL* bDenied) {
    SComMethodGuard guard(this);
    SDK_TRACE_IN(u"CComRights::get_ExplicitDeny", TraceStringFromLong(dwRightID),
                 TraceStringFromBSTR(szObjectID), TraceStringFromOutBool(bDenied));
    HRESULT hr = S_OK;
    if (!bDenied) {
        hr = SdkReportInvalidPointer("bDenied", __FILE__, __LINE__);
    } else {
        hr = SDK_CALL_WITH_RECONNECT(IID_ISRightsAdmin, [&]() -> HRESULT {
            CSmartRefCountPtr<CGetRights> impl = GetGetRightsImpl();
            // The library works with a C++ bool, whose true is 1, while COM expects VARIANT_TRUE,
            // -1, so the result is translated below. The caller's variable is written only after
            // the query has returned; an exception leaves it unchanged.
            bool denied = false;
            impl->CheckExplicitDeny(dwRightID, szObjectID, denied);
            *bDenied = denied ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    SDK_TRACE_OUT(u"CComRights::get_ExplicitDeny", hr, TraceStringFromLong(dwRightID),
                  TraceStringFromBSTR(szObjectID), TraceStringFromOutBool(bDenied));
    return hr;
}

// --- ISBatch ---

template <class Op>
HRESULT CComRights::BatchWorker(VmSecStatus* status, const Op& op) {
    // All three batch methods need a status pointer here, Batch included, so the test can stand in
    // the shared body.
    if (!status) return SdkReportInvalidPointer("status", __FILE__, __LINE__);
    *status = vmSecUnknown;
    // Batches belong to the changing side, so only the CSetRights implementation is fetched and
    // restored. When a commit hits a lost connection, the newly attached implementation first
    // takes over the batch and then commits it; a second failure is reported and not tried again.
    return SDK_BATCH_WITH_RESTORE(
        CSetRights, CLSID_Rights, IID_ISBatch, [this] { return GetSetRightsImpl(); },
        [&](CSetRights& impl) -> HRESULT {
            *status = ToVmSecStatus(static_cast<unsigned>(op(impl)));
            return S_OK;
        });
}

STDMETHODIMP CComRights::Batch(VmSecStatus* status) {
    // The guard is taken before BatchWorker runs and lasts until it returns, so it spans the
    // reconnect and the second run as well.
    SComMethodGuard guard(this);
    return BatchWorker(status, [](CSetRights& impl) { return impl.BeginBatch(); });
}

STDMETHODIMP CComRights::Commit(VmSecStatus* status) {
    SComMethodGuard guard(this);
    // The outcome of the commit is in *status; S_OK alone means that the request ran without an
    // exception, so callers have to look at both.
    return BatchWorker(status, [](CSetRights& impl) { return impl.CommitBatch(); });
}

STDMETHODIMP CComRights::Rollback(VmSecStatus* status) {
    SComMethodGuard guard(this);
    // Follows the same restore path as Commit: after a reconnect the new implementation is first
    // given the old batch situation, so that there is something for the rollback to act on.
    return BatchWorker(status, [](CSetRights& impl) { return impl.RollbackBatch(); });
}
