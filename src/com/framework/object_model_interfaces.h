// The interfaces of the object model's own type library that the property
// bag helper calls: a property bag (ISProperties), its property objects
// (ISProperty), the processing information (ISProcessingInfo) and the
// InfoObject (ISInfoObject). Only the members the helper calls are named; the
// slots before them are held by placeholders so that the virtual tables match
// the object model's.
#pragma once

#include "comrt/comrt.h"

// {0BD458A2-D747-11D2-902F-00A0C9DAC8C2}
inline constexpr IID IID_ISProperties =
    DEFINE_GUID_VALUE(0x0BD458A2, 0xD747, 0x11D2, 0x90, 0x2F, 0x00, 0xA0, 0xC9, 0xDA, 0xC8, 0xC2);
// {32AAF690-F6DC-11D2-9033-00A0C9DAC8C2}
inline constexpr IID IID_ISProcessingInfo =
    DEFINE_GUID_VALUE(0x32AAF690, 0xF6DC, 0x11D2, 0x90, 0x33, 0x00, 0xA0, 0xC9, 0xDA, 0xC8, 0xC2);
// {3E1E163E-C798-11D2-902A-00A0C9DAC8C2}
inline constexpr IID IID_ISInfoObject =
    DEFINE_GUID_VALUE(0x3E1E163E, 0xC798, 0x11D2, 0x90, 0x2A, 0x00, 0xA0, 0xC9, 0xDA, 0xC8, 0xC2);

// The property bags' flag bits that the helper uses.
constexpr LONG kPropFlagEncrypted = 0x00800000;
constexpr LONG kPropFlagHidden = 0x01000000;  // the wire objects' ePropHidden
constexpr LONG kPropFlagBag = 0x08000000;     // a nested bag the helper creates
constexpr LONG kPropFlagTyped = 0x10;         // given by the typed setters

class ISProperties;

// A property: a name, a value and flags.
class ISProperty : public IDispatch {
  public:
    virtual HRESULT STDMETHODCALLTYPE get_Value(VARIANT* value) = 0;  // slot 7
    virtual HRESULT STDMETHODCALLTYPE put_Value(VARIANT value) = 0;   // slot 8
    virtual HRESULT STDMETHODCALLTYPE _Slot9() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot10() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Flags(LONG* flags) = 0;  // slot 11
    virtual HRESULT STDMETHODCALLTYPE _Slot12() = 0;
    // slot 13: the nested bag of a bag property (answers ISProperties)
    virtual HRESULT STDMETHODCALLTYPE get_Properties(IDispatch** bag) = 0;
};

class ISProperties : public IDispatch {
  public:
    virtual HRESULT STDMETHODCALLTYPE _Slot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot9() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot10() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot11() = 0;
    // slot 12: the property of that name (VT_BSTR); 0x80042A37 when there is none
    virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT name, ISProperty** property) = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot13() = 0;
    // slot 14: adds a property; property may be null
    virtual HRESULT STDMETHODCALLTYPE Add(BSTR name, VARIANT value, LONG flags, ISProperty** property) = 0;
    // slot 15: removes the property of that name (VT_BSTR)
    virtual HRESULT STDMETHODCALLTYPE Delete(VARIANT name) = 0;
};
COMRT_INTERFACE_IID(ISProperties, IID_ISProperties);

class ISProcessingInfo : public IDispatch {
  public:
    virtual HRESULT STDMETHODCALLTYPE get_Properties(ISProperties** bag) = 0;  // slot 7
};
COMRT_INTERFACE_IID(ISProcessingInfo, IID_ISProcessingInfo);

class ISInfoObject : public IDispatch {
  public:
    virtual HRESULT STDMETHODCALLTYPE _Slot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot9() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot10() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot11() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot12() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot13() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot14() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot15() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot16() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot17() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot18() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot19() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot20() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot21() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot22() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot23() = 0;
    virtual HRESULT STDMETHODCALLTYPE _Slot24() = 0;
    // slot 25: its processing information
    virtual HRESULT STDMETHODCALLTYPE get_ProcessingInfo(ISProcessingInfo** info) = 0;
};
COMRT_INTERFACE_IID(ISInfoObject, IID_ISInfoObject);
