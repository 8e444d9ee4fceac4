// The interfaces of other components that the service administration object
// works through on the repository road: the repository service object and the
// collections its queries give, the server's repository object, the metrics
// bag, the server plug-in, its configured services and containers, and the
// configuration of one configured service.
//
// Only the members the service administration object calls are named; the
// slots before and between them are held by placeholders so that the virtual
// tables match the components' own. The placeholders answer E_NOTIMPL, so that
// a stand-in implements just the named members.
#pragma once

#include "comrt/comrt.h"
#include "object_model_interfaces.h"

#define VM_SLOT_PLACEHOLDER(n) \
    virtual HRESULT STDMETHODCALLTYPE _Slot##n() { return E_NOTIMPL; }
// Slots t0 to t9.
#define VM_SLOTS_10(t) \
    VM_SLOT_PLACEHOLDER(t##0) VM_SLOT_PLACEHOLDER(t##1) VM_SLOT_PLACEHOLDER(t##2) VM_SLOT_PLACEHOLDER(t##3) \
    VM_SLOT_PLACEHOLDER(t##4) VM_SLOT_PLACEHOLDER(t##5) VM_SLOT_PLACEHOLDER(t##6) VM_SLOT_PLACEHOLDER(t##7) \
    VM_SLOT_PLACEHOLDER(t##8) VM_SLOT_PLACEHOLDER(t##9)

// {94FA048B-08F1-4AD5-807E-C69FE4DE90E2}
inline constexpr IID IID_ISMetricsBag =
    DEFINE_GUID_VALUE(0x94FA048B, 0x08F1, 0x4AD5, 0x80, 0x7E, 0xC6, 0x9F, 0xE4, 0xDE, 0x90, 0xE2);
// {637AB2F0-B046-4F96-B99C-98E098A61FD6}
inline constexpr IID IID_ISServerPlugin =
    DEFINE_GUID_VALUE(0x637AB2F0, 0xB046, 0x4F96, 0xB9, 0x9C, 0x98, 0xE0, 0x98, 0xA6, 0x1F, 0xD6);
// {F6FF3B9C-8B9D-4F96-B938-373D2DF63778}
inline constexpr IID IID_ISConfiguredServices =
    DEFINE_GUID_VALUE(0xF6FF3B9C, 0x8B9D, 0x4F96, 0xB9, 0x38, 0x37, 0x3D, 0x2D, 0xF6, 0x37, 0x78);
// {F3D013F3-B2EF-41A0-8964-D813C58341DB}
inline constexpr IID IID_ISServiceConfiguration =
    DEFINE_GUID_VALUE(0xF3D013F3, 0xB2EF, 0x41A0, 0x89, 0x64, 0xD8, 0x13, 0xC5, 0x83, 0x41, 0xDB);
// The repository service object, its query collections and the configured
// containers are reached here through interfaces of this library's own:
// {B4E1C2A0-6D3F-4C51-9E27-3A8F0D5B7C10}, {B4E1C2A1-...}, {B4E1C2A2-...}.
inline constexpr IID IID_ISRuduZadarService =
    DEFINE_GUID_VALUE(0xB4E1C2A0, 0x6D3F, 0x4C51, 0x9E, 0x27, 0x3A, 0x8F, 0x0D, 0x5B, 0x7C, 0x10);
inline constexpr IID IID_ISInfoObjectCollection =
    DEFINE_GUID_VALUE(0xB4E1C2A1, 0x6D3F, 0x4C51, 0x9E, 0x27, 0x3A, 0x8F, 0x0D, 0x5B, 0x7C, 0x10);
inline constexpr IID IID_ISConfiguredContainers =
    DEFINE_GUID_VALUE(0xB4E1C2A2, 0x6D3F, 0x4C51, 0x9E, 0x27, 0x3A, 0x8F, 0x0D, 0x5B, 0x7C, 0x10);

// The objects a query found, 1-based.
class ISInfoObjectCollection : public IDispatch {
  public:
    VM_SLOT_PLACEHOLDER(7)
    VM_SLOT_PLACEHOLDER(8)
    VM_SLOT_PLACEHOLDER(9)
    VM_SLOT_PLACEHOLDER(10)
    virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;                       // slot 11
    virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, IDispatch** object) = 0;  // slot 12
    VM_SLOT_PLACEHOLDER(13)
    VM_SLOT_PLACEHOLDER(14)
    VM_SLOT_PLACEHOLDER(15)
    VM_SLOT_PLACEHOLDER(16)
    VM_SLOT_PLACEHOLDER(17)
    VM_SLOT_PLACEHOLDER(18)
    VM_SLOT_PLACEHOLDER(19)
    // slot 20: takes the changes of object into the collection's next commit
    virtual HRESULT STDMETHODCALLTYPE MarkChanged(IDispatch* object) = 0;
};
COMRT_INTERFACE_IID(ISInfoObjectCollection, IID_ISInfoObjectCollection);

// The repository service object of a session.
class ISRuduZadarService : public IDispatch {
  public:
    virtual HRESULT STDMETHODCALLTYPE Query(BSTR query, IDispatch** collection) = 0;  // slot 7
    virtual HRESULT STDMETHODCALLTYPE Commit(IDispatch* collection) = 0;            // slot 8
};
COMRT_INTERFACE_IID(ISRuduZadarService, IID_ISRuduZadarService);

// The server's repository object (the InfoObject interface, IID_ISInfoObject):
// its property bag and the step that folds its plug-in's changes into it.
class ISServerObject : public IDispatch {
  public:
    virtual HRESULT STDMETHODCALLTYPE get_Properties(ISProperties** bag) = 0;  // slot 7
    VM_SLOT_PLACEHOLDER(8)
    VM_SLOT_PLACEHOLDER(9)
    VM_SLOTS_10(1)
    VM_SLOTS_10(2)
    VM_SLOTS_10(3)
    virtual HRESULT STDMETHODCALLTYPE PrepareCommit() = 0;  // slot 40
};
COMRT_INTERFACE_IID(ISServerObject, IID_ISInfoObject);

// A bag of counted entries (the services of a server's metrics, or the
// metrics of one service), 1-based.
class ISMetricsBag : public IDispatch {
  public:
    virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;                    // slot 7
    virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, VARIANT* entry) = 0;  // slot 8
    VM_SLOT_PLACEHOLDER(9)
    VM_SLOT_PLACEHOLDER(10)
    // slot 11: names the entry that carries the count (the value is the bag's business)
    virtual HRESULT STDMETHODCALLTYPE SetCountName(BSTR name, BSTR text) = 0;
};
COMRT_INTERFACE_IID(ISMetricsBag, IID_ISMetricsBag);

// The server plug-in's view of a server's repository object.
class ISServerPlugin : public IDispatch {
  public:
    VM_SLOT_PLACEHOLDER(7)
    VM_SLOT_PLACEHOLDER(8)
    VM_SLOT_PLACEHOLDER(9)
    VM_SLOTS_10(1)
    VM_SLOTS_10(2)
    VM_SLOTS_10(3)
    VM_SLOTS_10(4)
    VM_SLOTS_10(5)
    VM_SLOT_PLACEHOLDER(60)
    VM_SLOT_PLACEHOLDER(61)
    VM_SLOT_PLACEHOLDER(62)
    virtual HRESULT STDMETHODCALLTYPE get_ServerKind(BSTR* kind) = 0;  // slot 63
    VM_SLOT_PLACEHOLDER(64)
    VM_SLOT_PLACEHOLDER(65)
    VM_SLOT_PLACEHOLDER(66)
    VM_SLOT_PLACEHOLDER(67)
    VM_SLOT_PLACEHOLDER(68)
    VM_SLOT_PLACEHOLDER(69)
    VM_SLOT_PLACEHOLDER(70)
    VM_SLOT_PLACEHOLDER(71)
    VM_SLOT_PLACEHOLDER(72)
    VM_SLOT_PLACEHOLDER(73)
    VM_SLOT_PLACEHOLDER(74)
    VM_SLOT_PLACEHOLDER(75)
    VM_SLOT_PLACEHOLDER(76)
    VM_SLOT_PLACEHOLDER(77)
    VM_SLOT_PLACEHOLDER(78)
    virtual HRESULT STDMETHODCALLTYPE get_ConfiguredServices(IDispatch** services) = 0;      // slot 79
    virtual HRESULT STDMETHODCALLTYPE get_ConfiguredContainers(IDispatch** containers) = 0;  // slot 80
    virtual HRESULT STDMETHODCALLTYPE get_Container(IDispatch** container) = 0;              // slot 81
};
COMRT_INTERFACE_IID(ISServerPlugin, IID_ISServerPlugin);

// The services configured on a server, by their ids.
class ISConfiguredServices : public IDispatch {
  public:
    VM_SLOT_PLACEHOLDER(7)
    VM_SLOT_PLACEHOLDER(8)
    VM_SLOT_PLACEHOLDER(9)
    VM_SLOT_PLACEHOLDER(10)
    VM_SLOT_PLACEHOLDER(11)
    VM_SLOT_PLACEHOLDER(12)
    virtual HRESULT STDMETHODCALLTYPE get_Item(LONG id, IDispatch** service) = 0;  // slot 13
    VM_SLOT_PLACEHOLDER(14)
    virtual HRESULT STDMETHODCALLTYPE get_IDs(VARIANT* ids) = 0;  // slot 15: a one-dimensional array
    virtual HRESULT STDMETHODCALLTYPE Save() = 0;                // slot 16
};
COMRT_INTERFACE_IID(ISConfiguredServices, IID_ISConfiguredServices);

// The containers configured on a server.
class ISConfiguredContainers : public IDispatch {
  public:
    VM_SLOT_PLACEHOLDER(7)
    VM_SLOT_PLACEHOLDER(8)
    VM_SLOT_PLACEHOLDER(9)
    VM_SLOT_PLACEHOLDER(10)
    VM_SLOT_PLACEHOLDER(11)
    VM_SLOT_PLACEHOLDER(12)
    VM_SLOT_PLACEHOLDER(13)
    VM_SLOT_PLACEHOLDER(14)
    VM_SLOT_PLACEHOLDER(15)
    virtual HRESULT STDMETHODCALLTYPE Save() = 0;  // slot 16
};
COMRT_INTERFACE_IID(ISConfiguredContainers, IID_ISConfiguredContainers);

// One configured service.
class ISServiceConfiguration : public IDispatch {
  public:
    VM_SLOT_PLACEHOLDER(7)
    VM_SLOT_PLACEHOLDER(8)
    VM_SLOT_PLACEHOLDER(9)
    VM_SLOT_PLACEHOLDER(10)
    VM_SLOT_PLACEHOLDER(11)
    VM_SLOT_PLACEHOLDER(12)
    VM_SLOT_PLACEHOLDER(13)
    VM_SLOT_PLACEHOLDER(14)
    virtual HRESULT STDMETHODCALLTYPE get_CUID(BSTR* cuid) = 0;  // slot 15
    VM_SLOT_PLACEHOLDER(16)
    VM_SLOT_PLACEHOLDER(17)
    VM_SLOT_PLACEHOLDER(18)
    VM_SLOT_PLACEHOLDER(19)
    VM_SLOT_PLACEHOLDER(20)
    VM_SLOT_PLACEHOLDER(21)
    VM_SLOT_PLACEHOLDER(22)
    virtual HRESULT STDMETHODCALLTYPE get_ConfigProperties(IDispatch** properties) = 0;  // slot 23
};
COMRT_INTERFACE_IID(ISServiceConfiguration, IID_ISServiceConfiguration);

#undef VM_SLOTS_10
#undef VM_SLOT_PLACEHOLDER
