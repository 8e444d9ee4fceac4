// The property bag helper.
#include "property_helper.h"

#include "atl/com_variant.h"
#include "enum_impl_base.h"
#include "kestrel/sassert.h"

using Kestrel400::SWCharString;

namespace SPropertyHelperDetail {
void Assert(int line, const char* expression, const char* message) {
    if (Kestrel400::ShouldAssert()) Kestrel400::SAssert("processinginfohelper", line, expression, message);
}
}  // namespace SPropertyHelperDetail

using SPropertyHelperDetail::Assert;

namespace {
// A name as the bag's look-up and removal take it.
struct NameVariant {
    explicit NameVariant(const SWCharString& name) : v(name.c_str()) {}
    ATL::CComVariant v;
};
}  // namespace

HRESULT CPropertyHelperBase::Lookup(const SWCharString& name, ISProperty** property) {
    *property = nullptr;
    NameVariant key(name);
    const HRESULT hr = m_bag->get_Item(key.v, property);
    if (SUCCEEDED(hr) && !*property) return kEnumIndexSelectsNothing;
    if (FAILED(hr)) *property = nullptr;
    return hr;
}

bool CPropertyHelperBase::GetPropertyValue(const SWCharString& name, VARIANT* value) {
    if (!value) return false;
    if (!m_bag) {
        Assert(__LINE__, "m_bag!=NULL");
        return false;
    }
    ISProperty* property = nullptr;
    if (FAILED(Lookup(name, &property))) return false;
    ATL::CComVariant read;
    const HRESULT hr = property->get_Value(&read);
    property->Release();
    if (FAILED(hr)) return false;
    VariantClear(value);
    return SUCCEEDED(read.Detach(value));
}

bool CPropertyHelperBase::GetConverted(const SWCharString& name, VARTYPE vt, VARIANT* converted,
                                       bool* wasType) {
    ATL::CComVariant value;
    if (!GetPropertyValue(name, &value)) return false;
    *wasType = value.vt == vt;
    if ((value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && !value.punkVal) return false;
    VariantInit(converted);
    if (FAILED(VariantChangeType(converted, &value, 0, vt)) || converted->vt != vt) {
        VariantClear(converted);
        return false;
    }
    return true;
}

bool CPropertyHelperBase::GetPropertyBSTR(const SWCharString& name, BSTR* text) {
    if (!text) return false;
    ATL::CComVariant converted;
    bool wasType = false;
    if (!GetConverted(name, VT_BSTR, &converted, &wasType)) return false;
    if (!wasType) Assert(__LINE__, "vt==VT_BSTR");
    return SysReAllocStringLen(text, converted.bstrVal, SysStringLen(converted.bstrVal)) != 0;
}

bool CPropertyHelperBase::GetPropertyString(const SWCharString& name, SWCharString* text) {
    if (!text) return false;
    BSTR value = nullptr;
    const bool ok = GetPropertyBSTR(name, &value);
    if (ok) *text = SWCharString::FromBSTR(value);
    SysFreeString(value);
    return ok;
}

bool CPropertyHelperBase::GetPropertyLong(const SWCharString& name, LONG* value) {
    if (!value) return false;
    ATL::CComVariant converted;
    bool wasType = false;
    if (!GetConverted(name, VT_I4, &converted, &wasType)) return false;
    if (!wasType) Assert(__LINE__, "vt==VT_I4");
    *value = converted.lVal;
    return true;
}

bool CPropertyHelperBase::GetPropertyDouble(const SWCharString& name, double* value) {
    if (!value) return false;
    ATL::CComVariant converted;
    bool wasType = false;
    if (!GetConverted(name, VT_R8, &converted, &wasType)) return false;
    if (!wasType) Assert(__LINE__, "vt==VT_R8");
    *value = converted.dblVal;
    return true;
}

bool CPropertyHelperBase::GetPropertyBool(const SWCharString& name, bool* value) {
    if (!value) return false;
    ATL::CComVariant converted;
    bool wasType = false;
    if (!GetConverted(name, VT_BOOL, &converted, &wasType)) return false;
    if (!wasType) Assert(__LINE__, "vt==VT_BOOL");
    *value = converted.boolVal != VARIANT_FALSE;
    return true;
}

bool CPropertyHelperBase::SetPropertyValue(const SWCharString& name, VARIANT value, LONG flags) {
    if (!m_bag) {
        Assert(__LINE__, "m_bag!=NULL");
        return false;
    }
    ISProperty* property = nullptr;
    const HRESULT found = Lookup(name, &property);
    if (found == kEnumIndexSelectsNothing) {
        BSTR bstrName = name.AllocSysString();
        const HRESULT hr = m_bag->Add(bstrName, value, flags, nullptr);
        SysFreeString(bstrName);
        if (FAILED(hr)) Assert(__LINE__, "SUCCEEDED(hr)", "Failed to add a property to property bag");
        return SUCCEEDED(hr);
    }
    if (FAILED(found)) return false;

    bool ok = false;
    if (!(flags & kPropFlagEncrypted)) {
        ok = SUCCEEDED(property->put_Value(value));
        if (!ok) Assert(__LINE__, "SUCCEEDED(prop->put_Value(value))");
        property->Release();
        return ok;
    }

    if (!(flags & kPropFlagHidden))
        Assert(__LINE__, "IsPropBitSet(flags, CWireObject::ePropHidden)",
               "This encrypted property should be hidden too.");
    LONG orgFlags = 0;
    if (FAILED(property->get_Flags(&orgFlags))) Assert(__LINE__, "SUCCEEDED( prop->get_Flags(&orgFlags) )");
    if (orgFlags == flags) {
        ok = SUCCEEDED(property->put_Value(value));
        if (!ok) Assert(__LINE__, "SUCCEEDED(prop->put_Value(value))");
        property->Release();
        return ok;
    }

    // Replaced: removed and added anew with the hidden bit. When the add
    // fails the old value goes back with its old flags.
    ATL::CComVariant oldValue;
    const bool haveOld = SUCCEEDED(property->get_Value(&oldValue));
    property->Release();
    NameVariant key(name);
    if (FAILED(m_bag->Delete(key.v))) return false;
    BSTR bstrName = name.AllocSysString();
    const HRESULT added = m_bag->Add(bstrName, value, flags | kPropFlagHidden, nullptr);
    if (FAILED(added)) {
        Assert(__LINE__, "SUCCEEDED(hr)", "Failed to add an encrypted property to property bag");
        if (haveOld && FAILED(m_bag->Add(bstrName, oldValue, orgFlags, nullptr)))
            Assert(__LINE__, "SUCCEEDED(hr)", "Failed to restore a property of the property bag");
    }
    SysFreeString(bstrName);
    return SUCCEEDED(added);
}

bool CPropertyHelperBase::SetPropertyString(const SWCharString& name, BSTR text, LONG flags) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;  // borrowed: the bag copies what it keeps
    return SetPropertyValue(name, v, flags);
}

bool CPropertyHelperBase::SetPropertyString(const SWCharString& name, const SWCharString& text, LONG flags) {
    BSTR copy = text.AllocSysString();
    if (!copy) return false;
    const bool ok = SetPropertyString(name, copy, flags);
    SysFreeString(copy);
    return ok;
}

bool CPropertyHelperBase::SetPropertyLong(const SWCharString& name, LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return SetPropertyValue(name, v, kPropFlagTyped);
}

bool CPropertyHelperBase::SetPropertyDouble(const SWCharString& name, const double* value) {
    if (!value) return false;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = *value;
    return SetPropertyValue(name, v, kPropFlagTyped);
}

bool CPropertyHelperBase::SetPropertyBool(const SWCharString& name, const bool* value) {
    if (!value) return false;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = *value ? VARIANT_TRUE : VARIANT_FALSE;
    return SetPropertyValue(name, v, kPropFlagTyped);
}

bool CPropertyHelperBase::RemoveProperty(const SWCharString& name) {
    if (!m_bag) {
        Assert(__LINE__, "m_bag!=NULL");
        return false;
    }
    NameVariant key(name);
    return SUCCEEDED(m_bag->Delete(key.v));
}

bool CPropertyHelperBase::GetOrAddNestedBag(const SWCharString& name, IDispatch** nested) {
    *nested = nullptr;
    if (!m_bag) {
        Assert(__LINE__, "m_bag!=NULL");
        return false;
    }
    ISProperty* property = nullptr;
    if (FAILED(Lookup(name, &property))) {
        BSTR bstrName = name.AllocSysString();
        ATL::CComVariant empty(u"");
        const HRESULT hr = m_bag->Add(bstrName, empty, kPropFlagBag, &property);
        SysFreeString(bstrName);
        if (FAILED(hr) || !property) {
            Assert(__LINE__, "SUCCEEDED(hr)", "Failed to add a property bag to property bag");
            if (property) property->Release();
            return false;
        }
    }
    const HRESULT hr = property->get_Properties(nested);
    property->Release();
    if (FAILED(hr) || !*nested) {
        Assert(__LINE__, "SUCCEEDED(hr)", "Could not get ISPropertyBag interface from object.");
        *nested = nullptr;
        return false;
    }
    return true;
}
