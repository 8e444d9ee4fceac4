// The scripting helper.
#include "scripting_helper.h"

#include <vector>

// Resolves an interface name to an IID through type information and queries for that IID.
// GetInterface checks its arguments and runs GetInterfaceFromTypeLib on the caller's object; if
// that fails, it repeats the look-up on the dispatch object reached through this IID.
const IID IID_ScriptingHelperAlternateDispatch =
    DEFINE_GUID_VALUE(0x1E45F804, 0xD354, 0x11D2, 0x90, 0x2D, 0x00, 0xA0, 0xC9, 0xDA, 0xC8, 0xC2);

STDMETHODIMP CScriptingHelper::GetInterface(IDispatch* CurrentInterface, BSTR InterfaceToObtain,
                                            IDispatch** ppReturnedInterface) {
    if (!CurrentInterface || !InterfaceToObtain) return E_INVALIDARG;
    if (!ppReturnedInterface) return E_POINTER;
    *ppReturnedInterface = nullptr;

    // This first failure is kept: it is the answer whenever no second dispatch object can be
    // reached.
    const HRESULT hr = GetInterfaceFromTypeLib(CurrentInterface, InterfaceToObtain, ppReturnedInterface);
    if (SUCCEEDED(hr)) return hr;

    // Objects of other components may name their interfaces in the type
    // library of a second dispatch object.
    IUnknown* alternate = nullptr;
    if (FAILED(CurrentInterface->QueryInterface(IID_ScriptingHelperAlternateDispatch,
                                                reinterpret_cast<void**>(&alternate))) ||
        !alternate)
        return hr;
    IDispatch* dispatch = nullptr;
    const HRESULT qi = alternate->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    alternate->Release();
    if (FAILED(qi) || !dispatch) return hr;
    // The look-up queries the object it is given, so the interface handed out here belongs to the
    // second dispatch object, and this result replaces the first failure.
    const HRESULT second = GetInterfaceFromTypeLib(dispatch, InterfaceToObtain, ppReturnedInterface);
    dispatch->Release();
    return second;
}

HRESULT CScriptingHelper::GetInterfaceFromTypeLib(IDispatch* pDispatch, BSTR name,
                                                  IDispatch** ppReturnedInterface) {
    // Holds the object for the length of the look-up; the Release at the single exit balances it.
    pDispatch->AddRef();
    ITypeInfo* info = nullptr;
    ITypeLib* library = nullptr;
    ITypeInfo* found = nullptr;
    HRESULT hr = pDispatch->GetTypeInfo(0, 0, &info);
    // Success without a pointer is turned into a failure, so the next step can use the pointer
    // unchecked.
    if (SUCCEEDED(hr) && !info) hr = E_NOINTERFACE;
    if (SUCCEEDED(hr)) {
        UINT index = 0;
        hr = info->GetContainingTypeLib(&library, &index);
        if (SUCCEEDED(hr) && !library) hr = E_NOINTERFACE;
    }
    if (SUCCEEDED(hr)) {
        // FindName writes the found spelling into its buffer: search a copy.
        std::vector<OLECHAR> buffer(name, name + SysStringLen(name));
        // SysStringLen leaves out the terminator, which FindName needs.
        buffer.push_back(u'\0');
        MEMBERID member = MEMBERID_NIL;
        // On input this is the most matches wanted, on output the number found. An unknown name
        // can come back as success with 0, hence the check after the call.
        USHORT count = 1;
        hr = library->FindName(buffer.data(), 0, &found, &member, &count);
        if (SUCCEEDED(hr) && (count == 0 || !found)) hr = E_NOINTERFACE;
    }
    if (SUCCEEDED(hr)) {
        TYPEATTR* attributes = nullptr;
        hr = found->GetTypeAttr(&attributes);
        if (SUCCEEDED(hr) && attributes) {
            // A dual interface also reports TKIND_DISPATCH here, so it passes.
            hr = attributes->typekind == TKIND_DISPATCH
                     ? pDispatch->QueryInterface(attributes->guid,
                                                 reinterpret_cast<void**>(ppReturnedInterface))
                     : E_NOINTERFACE;
            // The attributes belong to found and go back to it before it is released.
            found->ReleaseTypeAttr(attributes);
        } else if (SUCCEEDED(hr)) {
            hr = E_NOINTERFACE;
        }
    }
    // Every path ends here; pointers of steps that were not reached are still null and are
    // skipped.
    if (found) found->Release();
    if (library) library->Release();
    if (info) info->Release();
    pDispatch->Release();
    return hr;
}
