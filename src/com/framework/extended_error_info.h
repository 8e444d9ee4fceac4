// CPelloranErrorInfo, the extended error object (class ExtendedErrorInfo): the
// message text, source, interface identifier and supplemental-error
// discriminant of one error, read through ISExtendedErrorInfo and
// ISExtBatchErrInfo and filled once through the private ISCreateExtendedErrorInfo.
// Callers never create it themselves; the extended error helper does. Its
// methods return plain HRESULTs and set no error object.
#pragma once

#include "VantixMeridorLib.h"
#include "atl/dispatch_impl.h"
#include "scomobjectbase.h"

class CPelloranErrorInfo
    : public SComObjectBase,
      public ATL::IDispatchImpl<ISExtendedErrorInfo, &IID_ISExtendedErrorInfo, &LIBID_VantixMeridorLib, 1, 0>,
      public ATL::IDispatchImpl<ISExtBatchErrInfo, &IID_ISExtBatchErrInfo, &LIBID_VantixMeridorLib, 1, 0>,
      public ISCreateExtendedErrorInfo {
  public:
    CPelloranErrorInfo();
    ~CPelloranErrorInfo() override;

    DECLARE_GET_CONTROLLING_UNKNOWN()
    BEGIN_COM_MAP(CPelloranErrorInfo)
    COM_INTERFACE_ENTRY(ISCreateExtendedErrorInfo)
    COM_INTERFACE_ENTRY(ISExtendedErrorInfo)
    COM_INTERFACE_ENTRY(ISExtBatchErrInfo)
    COM_INTERFACE_ENTRY2(IDispatch, ISExtendedErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    // ISExtendedErrorInfo
    STDMETHODIMP get_InterfaceGUID(BSTR* pGUID) override;
    STDMETHODIMP get_Source(BSTR* pBstrSource) override;
    STDMETHODIMP get_ErrorStringsEnum(ISErrorStringsEnum** ppErrorStringsEnum) override;
    STDMETHODIMP get_MsgString(BSTR* pBstrMsgString) override;
    STDMETHODIMP get_Discriminant(VmSupplErrDiscr* pSED) override;
    STDMETHODIMP get_SupplErrInfo(IDispatch** ppSupplErrInfo) override;

    // ISExtBatchErrInfo
    STDMETHODIMP get_FailedItems(VARIANT* pFailed) override;
    STDMETHODIMP get_FailureCodes(VARIANT* pFailCodes) override;
    STDMETHODIMP get_UntriedItems(VARIANT* pUntried) override;
    STDMETHODIMP MessageForErrorCode(LONG FailureCode, BSTR* pMessage) override;

    // ISCreateExtendedErrorInfo
    STDMETHODIMP SetInterfaceGUID(VARIANT guid) override;
    STDMETHODIMP SetSource(BSTR source) override;
    STDMETHODIMP SetErrorStringsEnum(ISErrorStringsEnum* pErrorStringsEnum) override;
    STDMETHODIMP SetMsgString(BSTR msgString) override;
    STDMETHODIMP SetDiscriminant(LONG discriminant) override;
    STDMETHODIMP SetBatchInfo(VARIANT batchInfo) override;

  private:
    BSTR m_interfaceGuid;  // registry form, "{...}"; null when none was set
    BSTR m_source;
    ISErrorStringsEnum* m_errorStrings;
    BSTR m_message;
    LONG m_discriminant;  // VmSupplErrDiscr
    VARIANT m_batchInfo;
};
