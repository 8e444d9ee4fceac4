// Error objects reported by a class on behalf of one of its interfaces.
#include "atl/class_factory.h"
#include "comrt/activation.h"
#include "comrt/bstr.h"
#include "comrt/errorinfo.h"

namespace ATL {

HRESULT AtlReportError(const CLSID& clsid, LPCOLESTR lpszDesc, const IID& iid, HRESULT hRes) {
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create)) && create) {
        create->SetGUID(iid);
        LPOLESTR progId = nullptr;
        if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId)) && progId) {
            create->SetSource(progId);
            CoTaskMemFree(progId);
        }
        create->SetDescription(const_cast<LPOLESTR>(lpszDesc ? lpszDesc : u""));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return hRes == 0 ? DISP_E_EXCEPTION : hRes;
}

}  // namespace ATL
