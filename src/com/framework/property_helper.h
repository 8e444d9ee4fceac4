// CPropertyHelper: typed access to a property bag of the object model (an
// InfoObject's processing information, or any ISProperties bag): read a
// property as a VARIANT, a text, a number or a flag, write one (adding it
// when missing), remove one, step into a nested bag. Every operation answers
// false (or the HRESULT of Attach) on failure and never throws. A plain
// object used by one thread inside one COM call of its owner.
#pragma once

#include <type_traits>

#include "comrt/comrt.h"
#include "kestrel/swcharstring.h"
#include "object_model_interfaces.h"

class CPropertyHelperBase {
  public:
    CPropertyHelperBase() : m_bag(nullptr) {}
    ~CPropertyHelperBase() { ReleaseBag(); }
    CPropertyHelperBase(const CPropertyHelperBase&) = delete;
    CPropertyHelperBase& operator=(const CPropertyHelperBase&) = delete;

    bool GetPropertyValue(const Kestrel400::SWCharString& name, VARIANT* value);
    bool GetPropertyBSTR(const Kestrel400::SWCharString& name, BSTR* text);
    bool GetPropertyString(const Kestrel400::SWCharString& name, Kestrel400::SWCharString* text);
    bool GetPropertyLong(const Kestrel400::SWCharString& name, LONG* value);
    bool GetPropertyDouble(const Kestrel400::SWCharString& name, double* value);
    bool GetPropertyBool(const Kestrel400::SWCharString& name, bool* value);

    bool SetPropertyValue(const Kestrel400::SWCharString& name, VARIANT value, LONG flags);
    bool SetPropertyString(const Kestrel400::SWCharString& name, BSTR text, LONG flags);
    bool SetPropertyString(const Kestrel400::SWCharString& name, const Kestrel400::SWCharString& text,
                           LONG flags);
    bool SetPropertyLong(const Kestrel400::SWCharString& name, LONG value);
    bool SetPropertyDouble(const Kestrel400::SWCharString& name, const double* value);
    bool SetPropertyBool(const Kestrel400::SWCharString& name, const bool* value);

    bool RemoveProperty(const Kestrel400::SWCharString& name);

    ISProperties* GetBag() const { return m_bag; }

  protected:
    // The property of that name in the attached bag (one reference), or the failure.
    HRESULT Lookup(const Kestrel400::SWCharString& name, ISProperty** property);
    // The value of the property of that name converted to vt; false when it
    // is missing or does not convert. wasType tells whether it was of vt.
    bool GetConverted(const Kestrel400::SWCharString& name, VARTYPE vt, VARIANT* converted, bool* wasType);
    // The nested bag of the property name, which is added first (an empty
    // text with the bag flag) when missing.
    bool GetOrAddNestedBag(const Kestrel400::SWCharString& name, IDispatch** nested);
    void ReleaseBag() {
        if (m_bag) m_bag->Release();
        m_bag = nullptr;
    }

    ISProperties* m_bag;
};

template <class IProps, const IID* piid>
class CPropertyHelper : public CPropertyHelperBase {
  public:
    CPropertyHelper() : m_props(nullptr) {}
    virtual ~CPropertyHelper() { ReleaseTyped(); }

    HRESULT Attach(IUnknown* object);

    // The nested bag name (added as an empty bag property when missing) in child.
    template <class T = IProps, class = std::enable_if_t<std::is_same_v<T, ISProperties>>>
    bool GetOrAddPropertyBag(const Kestrel400::SWCharString& name,
                             CPropertyHelper<ISProperties, &IID_ISProperties>* child);

    IProps* GetTyped() const { return m_props; }

  private:
    void ReleaseTyped() {
        if (m_props) m_props->Release();
        m_props = nullptr;
    }

    IProps* m_props;
};

typedef CPropertyHelper<ISProperties, &IID_ISProperties> CPropertiesHelper;
typedef CPropertyHelper<ISProcessingInfo, &IID_ISProcessingInfo> CProcessingInfoHelper;
typedef CPropertyHelper<ISInfoObject, &IID_ISInfoObject> CInfoObjectHelper;

namespace SPropertyHelperDetail {
void Assert(int line, const char* expression, const char* message = nullptr);
}

template <class IProps, const IID* piid>
HRESULT CPropertyHelper<IProps, piid>::Attach(IUnknown* object) {
    if (!object) return E_POINTER;
    ReleaseTyped();
    ReleaseBag();
    HRESULT hr = object->QueryInterface(*piid, reinterpret_cast<void**>(&m_props));
    if constexpr (std::is_same_v<IProps, ISProperties>) {
        if (FAILED(hr) || !m_props) {
            SPropertyHelperDetail::Assert(__LINE__, "SUCCEEDED(hr)");
            m_props = nullptr;
            return FAILED(hr) ? hr : E_NOINTERFACE;
        }
        return m_props->QueryInterface(IID_ISProperties, reinterpret_cast<void**>(&m_bag));
    } else if constexpr (std::is_same_v<IProps, ISProcessingInfo>) {
        if (FAILED(hr) || !m_props) {
            m_props = nullptr;
            ISInfoObject* info = nullptr;
            if (FAILED(object->QueryInterface(IID_ISInfoObject, reinterpret_cast<void**>(&info))) || !info)
                return E_FAIL;
            hr = info->get_ProcessingInfo(&m_props);
            info->Release();
            if (FAILED(hr) || !m_props) {
                SPropertyHelperDetail::Assert(__LINE__, "SUCCEEDED(hr)");
                m_props = nullptr;
                return FAILED(hr) ? hr : E_FAIL;
            }
        }
        hr = m_props->get_Properties(&m_bag);
        if (SUCCEEDED(hr) && !m_bag) hr = E_FAIL;
        return hr;
    } else {
        if (FAILED(hr)) m_props = nullptr;
        return hr;
    }
}

template <class IProps, const IID* piid>
template <class T, class>
bool CPropertyHelper<IProps, piid>::GetOrAddPropertyBag(
    const Kestrel400::SWCharString& name, CPropertyHelper<ISProperties, &IID_ISProperties>* child) {
    if (!child) return false;
    IDispatch* nested = nullptr;
    if (!GetOrAddNestedBag(name, &nested)) return false;
    const HRESULT hr = child->Attach(nested);
    nested->Release();
    if (FAILED(hr)) {
        SPropertyHelperDetail::Assert(__LINE__, "SUCCEEDED(hr)",
                                      "Could not get ISPropertyBag interface from object.");
        return false;
    }
    return true;
}
