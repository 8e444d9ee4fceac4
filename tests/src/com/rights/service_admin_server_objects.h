// Stand-ins for the components on the repository road of the service
// administration object: property bags with counted entries, the server's
// repository object with its server plug-in (kind, configured services,
// containers), the query collections and the repository service, which
// answers a query from the fake CMS's object store through the RuduZadar
// client (the records' bags made into property bags) or from objects a test
// made itself.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "atl/com_ptr.h"
#include "kestrel/swcharstring.h"
#include "plxhelper/property_names.h"
#include "plxhelper/wire_object.h"
#include "property_helper.h"
#include "server_object_interfaces.h"
#include "service_admin_com_object.h"

namespace ServiceAdminTest {

// Declared ahead because the two classes need each other: a property may own a bag, and a bag
// creates and releases properties. The FakeProperty members that call into a bag are therefore
// defined below FakeBag.
class FakeBag;

class FakeProperty : public TestComObject<ISProperty, false> {
  public:
    // The value is deep-copied, so the caller still clears its own VARIANT. The nested bag gets no
    // AddRef here: the property takes over the caller's reference and its destructor releases it.
    FakeProperty(std::u16string name, const VARIANT& value, FakeBag* nested, LONG flags)
        : m_name(std::move(name)), m_nested(nested), m_flags(flags) {
        VariantInit(&m_value);
        VariantCopy(&m_value, &value);
    }
    ~FakeProperty() override;
    STDMETHODIMP get_Value(VARIANT* value) override {
        // The out value is initialised, not cleared, so anything the caller left in it is
        // overwritten without being freed.
        VariantInit(value);
        return VariantCopy(value, &m_value);
    }
    STDMETHODIMP put_Value(VARIANT value) override {
        VariantClear(&m_value);
        return VariantCopy(&m_value, &value);
    }
    STDMETHODIMP _Slot9() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot10() override { return E_NOTIMPL; }
    STDMETHODIMP get_Flags(LONG* flags) override {
        *flags = m_flags;
        return S_OK;
    }
    STDMETHODIMP _Slot12() override { return E_NOTIMPL; }
    STDMETHODIMP get_Properties(IDispatch** bag) override;

    const std::u16string& Name() const { return m_name; }

  private:
    std::u16string m_name;
    VARIANT m_value;
    FakeBag* m_nested;  // one reference, or null
    LONG m_flags;
};

// Named properties (names without regard to case) and entries 1..n.
class FakeBag : public TestComObject<ISProperties>, public ISMetricsBag {
  public:
    // The bag owns one reference to each property and to each entry that is not null. A property
    // or entry that a caller still holds outlives the bag.
    ~FakeBag() override {
        for (FakeProperty* p : m_props) p->Release();
        for (IDispatch* e : m_entries)
            if (e) e->Release();
    }
    SERVICE_ADMIN_FORWARD_DISPATCH(TestComObject<ISProperties>)

    // Building.
    FakeBag* Set(const char16_t* name, const VARIANT& value) {
        // Removing first keeps names unique without regard to case: setting "Abc" and then "ABC"
        // leaves one property, "ABC", at the end of the list.
        Remove(name);
        m_props.push_back(NewComObject<FakeProperty>(name, value, nullptr, 0));
        return this;
    }
    FakeBag* Set(const char16_t* name, const char16_t* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
        Set(name, v);
        // The property holds its own copy of the string by now, so the temporary BSTR has to be
        // freed here.
        VariantClear(&v);
        return this;
    }
    FakeBag* Set(const char16_t* name, LONG number) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = number;
        // A VT_I4 value owns no memory, so there is nothing to clear afterwards.
        return Set(name, v);
    }
    // The nested bag takes the caller's reference.
    FakeBag* SetBag(const char16_t* name, FakeBag* nested) {
        Remove(name);
        VARIANT empty;
        VariantInit(&empty);
        // The property's own value stays VT_EMPTY. The bag flag is what get_Flags reports, and the
        // nested bag is reached through get_Properties.
        m_props.push_back(NewComObject<FakeProperty>(name, empty, nested, kPropFlagBag));
        return this;
    }
    // An entry (an object, which takes the caller's reference, or null for a
    // value that is no object).
    FakeBag* AddEntry(IDispatch* entry) {
        // A null is stored too, so it counts in get_Count and keeps its index.
        m_entries.push_back(entry);
        return this;
    }

    // ISProperties
    STDMETHODIMP _Slot7() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot8() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot9() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot10() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot11() override { return E_NOTIMPL; }
    // Lookup by name, from ISProperties. The overload further down, from ISMetricsBag, looks up
    // entries by number; only the type of the out parameter tells the two apart.
    STDMETHODIMP get_Item(VARIANT name, ISProperty** property) override {
        *property = nullptr;
        if (name.vt != VT_BSTR) return E_INVALIDARG;
        FakeProperty* found = FindProperty(std::u16string(name.bstrVal, SysStringLen(name.bstrVal)));
        // An unknown name has a failure code of its own, so a caller can tell it from a name of
        // the wrong type, which gives E_INVALIDARG.
        if (!found) return static_cast<HRESULT>(0x80042A37);
        // This reference is the caller's; the bag keeps its own.
        found->AddRef();
        *property = found;
        return S_OK;
    }
    STDMETHODIMP _Slot13() override { return E_NOTIMPL; }
    STDMETHODIMP Add(BSTR name, VARIANT value, LONG flags, ISProperty** property) override {
        const std::u16string text(name, SysStringLen(name));
        // Adding an existing name replaces that property instead of failing.
        Remove(text);
        // With the bag flag set, the property gets a new empty bag, whose only reference it owns.
        // Without the flag, get_Properties on it fails.
        FakeProperty* added =
            NewComObject<FakeProperty>(text, value, (flags & kPropFlagBag) ? NewComObject<FakeBag>() : nullptr, flags);
        m_props.push_back(added);
        // The caller may pass null when it does not want the new property back; otherwise it gets
        // a second reference beside the bag's.
        if (property) {
            added->AddRef();
            *property = added;
        }
        return S_OK;
    }
    STDMETHODIMP Delete(VARIANT name) override {
        if (name.vt != VT_BSTR) return E_INVALIDARG;
        // Deleting a name that is not there also succeeds.
        Remove(std::u16string(name.bstrVal, SysStringLen(name.bstrVal)));
        return S_OK;
    }

    // ISMetricsBag
    STDMETHODIMP get_Count(LONG* count) override {
        *count = static_cast<LONG>(m_entries.size());
        return S_OK;
    }
    STDMETHODIMP get_Item(VARIANT index, VARIANT* entry) override {
        VariantInit(entry);
        // Only a VT_I4 index is accepted, counted from 1. With three entries, 3 reads
        // m_entries[2], while 0 and 4 are refused.
        if (index.vt != VT_I4 || index.lVal < 1 || index.lVal > static_cast<LONG>(m_entries.size()))
            return E_INVALIDARG;
        IDispatch* object = m_entries[static_cast<size_t>(index.lVal - 1)];
        if (!object) {
            entry->vt = VT_I4;  // a value that is no object
            return S_OK;
        }
        entry->vt = VT_DISPATCH;
        entry->pdispVal = object;
        // The VARIANT owns this reference, and the caller's VariantClear gives it back.
        object->AddRef();
        return S_OK;
    }
    STDMETHODIMP SetCountName(BSTR name, BSTR) override {
        // Only the first name is recorded, for tests to inspect; the entries and their count do
        // not change.
        countNames.push_back(std::u16string(name, SysStringLen(name)));
        return S_OK;
    }

    std::vector<std::u16string> countNames;

  protected:
    void* Find(REFIID riid) override {
        // The cast matters: with two interface bases, each interface has its own address inside
        // the object, so a plain this could hand out the wrong one.
        if (IsEqualIID(riid, IID_ISProperties)) return static_cast<ISProperties*>(this);
        if (IsEqualIID(riid, IID_ISMetricsBag)) return static_cast<ISMetricsBag*>(this);
        return nullptr;
    }

  private:
    // The pointer returned is borrowed; get_Item adds a reference before passing it on.
    FakeProperty* FindProperty(const std::u16string& name) const {
        for (FakeProperty* p : m_props)
            if (Kestrel400::CompareNoCase(p->Name(), name) == 0) return p;
        return nullptr;
    }
    // Stops at the first match, which is enough because each way of adding a property calls this
    // first. Returning at once also avoids using the iterator that erase has invalidated.
    void Remove(const std::u16string& name) {
        for (auto it = m_props.begin(); it != m_props.end(); ++it)
            if (Kestrel400::CompareNoCase((*it)->Name(), name) == 0) {
                (*it)->Release();
                m_props.erase(it);
                return;
            }
    }

    std::vector<FakeProperty*> m_props;
    std::vector<IDispatch*> m_entries;
};

inline FakeProperty::~FakeProperty() {
    VariantClear(&m_value);
    if (m_nested) m_nested->Release();
}
inline HRESULT FakeProperty::get_Properties(IDispatch** bag) {
    *bag = nullptr;
    if (!m_nested) return E_FAIL;
    // QueryInterface adds the reference that the caller must release.
    return m_nested->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(bag));
}

// FakeBag has two interface bases, so the road to IDispatch is chosen here once. No reference is
// added: the one passed in goes on to the result.
inline IDispatch* AsEntry(FakeBag* bag) { return static_cast<ISProperties*>(bag); }

// A metric entry, and a service's entry with its metrics.
inline IDispatch* MetricEntry(const char16_t* name, const VARIANT& value) {
    // The new entry's single reference goes to the caller, who normally hands it to AddEntry.
    return AsEntry(NewComObject<FakeBag>()->Set(Plxlibhelper400::WP_SI_NAME_W, name)->Set(u"SI_VALUE", value));
}
inline IDispatch* MetricEntry(const char16_t* name, const char16_t* value) {
    return AsEntry(NewComObject<FakeBag>()->Set(Plxlibhelper400::WP_SI_NAME_W, name)->Set(u"SI_VALUE", value));
}
// Takes over the reference to metrics, as SetBag does.
inline IDispatch* ServiceMetrics(const char16_t* service, FakeBag* metrics) {
    return AsEntry(NewComObject<FakeBag>()->Set(Plxlibhelper400::WP_SI_NAME_W, service)->SetBag(
        Plxlibhelper400::WP_SI_METRICS_W, metrics));
}

// The bag of a record as the RuduZadar client read it (nesting bounded).
inline FakeBag* BagFromWire(const Plxlibhelper400::CWireObject& wire, int depth = 0) {
    FakeBag* bag = NewComObject<FakeBag>();
    // Depths 0 to 8 are filled and a bag at depth 9 comes back empty, so deep nesting ends in an
    // empty bag rather than a null one.
    if (depth > 8) return bag;
    Kestrel400::SIArray<unsigned int> ids;
    wire.GetPropertyIds(ids);
    for (unsigned int id : ids) {
        const std::u16string name = Plxlibhelper400::LookupPropertyName(id).str();
        Plxlibhelper400::CPropWireObjectPtr nested;
        // A nested bag is tried first, and the continue keeps the same id from being read again as
        // a plain value.
        if (wire.GetPropertyBag(id, nested) == Plxlibhelper400::PLX_BAG_FOUND && nested) {
            bag->SetBag(name.c_str(), BagFromWire(*nested, depth + 1));
            continue;
        }
        VARIANT value;
        VariantInit(&value);
        // An id whose value cannot be read is left out of the bag.
        if (wire.GetPropVARIANT(id, &value) == 1) bag->Set(name.c_str(), value);
        VariantClear(&value);
    }
    // Only this wire type has numbered members; for others the bag ends up with properties and no
    // entries.
    if (const auto* members = dynamic_cast<const Plxlibhelper400::CPropWireObject*>(&wire)) {
        for (int n = 1; n <= members->GetMemberCount(); ++n) {
            Plxlibhelper400::CPropWireObjectPtr member;
            // Members count from 1. One that cannot be read is skipped and later ones move up: if
            // member 2 of 3 fails, member 3 becomes entry 2.
            if (members->GetMemberBag(n, member) && member) bag->AddEntry(AsEntry(BagFromWire(*member, depth + 1)));
        }
    }
    return bag;
}

// ---------------------------------------------------------------------------
// The server plug-in's objects
// ---------------------------------------------------------------------------

class FakeServiceConfiguration : public TestComObject<ISServiceConfiguration> {
  public:
    // Unlike SetBag, the smart pointer adds a reference of its own, so the caller keeps and must
    // release the one it had.
    FakeServiceConfiguration(const char16_t* cuid, IDispatch* properties) : m_cuid(cuid), m_properties(properties) {}
    STDMETHODIMP get_CUID(BSTR* cuid) override {
        *cuid = SysAllocString(m_cuid.c_str());
        return S_OK;
    }
    STDMETHODIMP get_ConfigProperties(IDispatch** properties) override { return m_properties.CopyTo(properties); }

  private:
    std::u16string m_cuid;
    ATL::CComPtr<IDispatch> m_properties;
};

// The id list and the items are independent: a test fills both, and may make them disagree to have
// an id without a service.
class FakeConfiguredServices : public TestComObject<ISConfiguredServices> {
  public:
    FakeConfiguredServices() { VariantInit(&ids); }
    ~FakeConfiguredServices() override { VariantClear(&ids); }
    STDMETHODIMP get_Item(LONG id, IDispatch** service) override {
        *service = nullptr;
        // Uses find because operator[] would insert an empty service for an unknown id.
        auto found = items.find(id);
        return found == items.end() ? E_INVALIDARG : found->second.CopyTo(service);
    }
    STDMETHODIMP get_IDs(VARIANT* out) override {
        VariantInit(out);
        return VariantCopy(out, &ids);
    }
    STDMETHODIMP Save() override {
        ++saves;
        return S_OK;
    }

    VARIANT ids;
    std::map<LONG, ATL::CComPtr<IDispatch>> items;
    int saves = 0;
};

class FakeConfiguredContainers : public TestComObject<ISConfiguredContainers> {
  public:
    STDMETHODIMP Save() override {
        ++saves;
        return S_OK;
    }
    int saves = 0;
};

// The server's repository object, which is also the server plug-in's.
class FakeServerObject : public TestComObject<ISServerObject>, public ISServerPlugin {
  public:
    // The bag must not be null, since the destructor and get_Properties use it unchecked.
    explicit FakeServerObject(FakeBag* bag) : m_bag(bag) {}  // takes the reference
    ~FakeServerObject() override { m_bag->Release(); }
    SERVICE_ADMIN_FORWARD_DISPATCH(TestComObject<ISServerObject>)

    STDMETHODIMP get_Properties(ISProperties** bag) override {
        return m_bag->QueryInterface(IID_ISProperties, reinterpret_cast<void**>(bag));
    }
    STDMETHODIMP PrepareCommit() override {
        ++prepared;
        return S_OK;
    }
    STDMETHODIMP get_ServerKind(BSTR* kind) override {
        *kind = SysAllocString(this->kind.c_str());
        return S_OK;
    }
    STDMETHODIMP get_ConfiguredServices(IDispatch** out) override {
        // Counts each request, so a test can see whether and how often the services were fetched.
        ++configuredServicesAsked;
        return services.CopyTo(out);
    }
    STDMETHODIMP get_ConfiguredContainers(IDispatch** out) override {
        ++containersAsked;
        return containers.CopyTo(out);
    }
    STDMETHODIMP get_Container(IDispatch** out) override { return container.CopyTo(out); }

    // Borrowed pointer, valid while this object lives.
    FakeBag* Bag() const { return m_bag; }

    std::u16string kind = u"Server";
    // When false, Find no longer answers for ISServerPlugin, so the object poses as one without
    // the plug-in.
    bool isPlugin = true;
    ATL::CComPtr<IDispatch> services, containers, container;
    int prepared = 0, configuredServicesAsked = 0, containersAsked = 0;

  protected:
    void* Find(REFIID riid) override {
        if (IsEqualIID(riid, IID_ISInfoObject)) return static_cast<ISServerObject*>(this);
        if (isPlugin && IsEqualIID(riid, IID_ISServerPlugin)) return static_cast<ISServerPlugin*>(this);
        return nullptr;
    }

  private:
    FakeBag* m_bag;
};

class FakeCollection : public TestComObject<ISInfoObjectCollection> {
  public:
    STDMETHODIMP get_Count(LONG* count) override {
        *count = static_cast<LONG>(items.size());
        return S_OK;
    }
    STDMETHODIMP get_Item(VARIANT index, IDispatch** object) override {
        *object = nullptr;
        if (index.vt != VT_I4 || index.lVal < 1 || index.lVal > static_cast<LONG>(items.size())) return E_INVALIDARG;
        // Checked after the index, so a bad index still gives E_INVALIDARG. With a failure set
        // here, get_Count goes on working while each valid item fails.
        if (FAILED(itemResult)) return itemResult;
        return items[static_cast<size_t>(index.lVal - 1)].CopyTo(object);
    }
    STDMETHODIMP MarkChanged(IDispatch* object) override {
        marked.push_back(object);
        return S_OK;
    }

    std::vector<ATL::CComPtr<IDispatch>> items;
    // Bare pointers without references, meant for comparing with known objects.
    std::vector<IDispatch*> marked;
    HRESULT itemResult = S_OK;
};

// The repository service: each query is answered by answer (which gives a
// collection with one reference, or null for a failed query).
class FakeRuduZadar : public TestComObject<ISRuduZadarService> {
  public:
    STDMETHODIMP Query(BSTR query, IDispatch** collection) override {
        // Recorded before the answer is sought, so failed queries are listed as well.
        queries.push_back(std::u16string(query, SysStringLen(query)));
        *collection = nullptr;
        // Calling an empty std::function would throw, so an unset answer counts as a failed query.
        // The text passed is a reference into queries, valid only until another query is recorded.
        FakeCollection* found = answer ? answer(queries.back()) : nullptr;
        if (!found) return E_FAIL;
        *collection = found;
        return S_OK;
    }
    STDMETHODIMP Commit(IDispatch* collection) override {
        // The commit is recorded even when commitResult is a failure. No reference is taken.
        commits.push_back(collection);
        return commitResult;
    }

    std::function<FakeCollection*(const std::u16string&)> answer;
    std::vector<std::u16string> queries;
    std::vector<IDispatch*> commits;
    HRESULT commitResult = S_OK;
};

}  // namespace ServiceAdminTest
