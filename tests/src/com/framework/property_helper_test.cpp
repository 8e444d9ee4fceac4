// The property bag helper against small fakes of the object model.
#include "property_helper.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "atl/com_variant.h"
#include "kestrel/sassert.h"

using Kestrel400::SWCharString;

namespace {

// IUnknown and IDispatch of the fakes.
template <class I>
class FakeBase : public I {
  public:
    // Virtual because Release deletes through this base; the derived destructors must run then,
    // since they release the bags and properties held inside.
    virtual ~FakeBase() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        // Each fake names its own interface through Answers, while IUnknown and IDispatch are
        // handled here. One pointer serves them all, and the reference added on success belongs to
        // the caller.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || Answers(riid)) {
            *ppv = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied to a local first, because m_refs is gone once the object has deleted
        // itself.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

  protected:
    virtual bool Answers(REFIID) = 0;
    // Starts at one: whoever calls new already owns a reference and must give it back with one
    // Release, without an AddRef before it.
    ULONG m_refs = 1;
};

// Declared ahead because a property points to its nested bag, while a bag stores properties. The
// two FakeProperty members that need the full type are defined below FakeBag.
class FakeBag;

class FakeProperty : public FakeBase<ISProperty> {
  public:
    FakeProperty(const VARIANT& value, LONG flags) : flags(flags) { this->value = value; }
    ~FakeProperty() override;
    // VariantCopy clears the destination before copying, so v must be an initialised VARIANT. A
    // string is duplicated, and the caller clears its own copy.
    STDMETHODIMP get_Value(VARIANT* v) override { return VariantCopy(v, &value); }
    STDMETHODIMP put_Value(VARIANT v) override { return value.Copy(&v); }
    STDMETHODIMP _Slot9() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot10() override { return E_NOTIMPL; }
    STDMETHODIMP get_Flags(LONG* f) override {
        *f = flags;
        return S_OK;
    }
    STDMETHODIMP _Slot12() override { return E_NOTIMPL; }
    STDMETHODIMP get_Properties(IDispatch** bag) override;

    ATL::CComVariant value;
    LONG flags;
    // Owned: stays null until get_Properties is first called, and is released by the destructor.
    FakeBag* nested = nullptr;

  protected:
    bool Answers(REFIID) override { return false; }
};

class FakeBag : public FakeBase<ISProperties> {
  public:
    // Gives up the one reference the map holds for each entry; a property that someone else still
    // holds lives on.
    ~FakeBag() override {
        for (auto& entry : props) entry.second->Release();
    }
    STDMETHODIMP _Slot7() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot8() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot9() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot10() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot11() override { return E_NOTIMPL; }
    STDMETHODIMP _Slot13() override { return E_NOTIMPL; }
    // Looks up by string name; any other variant type is refused. The out-pointer is nulled first,
    // so a failure leaves no stale pointer, and a hit adds a reference for the caller beside the
    // map's own.
    STDMETHODIMP get_Item(VARIANT name, ISProperty** property) override {
        *property = nullptr;
        if (name.vt != VT_BSTR) return E_INVALIDARG;
        const auto it = props.find(name.bstrVal);
        if (it == props.end()) return static_cast<HRESULT>(0x80042A37);
        *property = it->second;
        it->second->AddRef();
        return S_OK;
    }
    STDMETHODIMP Add(BSTR name, VARIANT value, LONG flags, ISProperty** property) override {
        // Logged before any check, so a failed attempt shows up in calls as well.
        calls.push_back("add");
        // Counts down the failures to come: with failAdds at 1, the next Add fails and the one
        // after it goes through.
        if (failAdds > 0) {
            --failAdds;
            return E_FAIL;
        }
        std::u16string key(name ? name : u"");
        // A duplicate name is an error, not an overwrite, so replacing a property takes a Delete
        // before the Add.
        if (props.count(key)) return E_INVALIDARG;
        auto* p = new FakeProperty(value, flags);
        // The reference from new passes to the map; the caller gets a second one, and just when it
        // asked for the property.
        props[key] = p;
        if (property) {
            p->AddRef();
            *property = p;
        }
        return S_OK;
    }
    STDMETHODIMP Delete(VARIANT name) override {
        calls.push_back("delete");
        const auto it = props.find(name.bstrVal);
        if (it == props.end()) return static_cast<HRESULT>(0x80042A37);
        it->second->Release();
        props.erase(it);
        return S_OK;
    }
    // Returns a borrowed pointer without AddRef, or null when the name is absent. It stays usable
    // while the bag keeps the entry, so fetch it again after a replacement.
    FakeProperty* Get(const std::u16string& name) {
        const auto it = props.find(name);
        return it == props.end() ? nullptr : it->second;
    }
    // Prepares a property and then empties the log, so that calls shows what the helper did and
    // not the setup. The name must be new to the bag, as Add's result is not looked at here.
    void Put(const std::u16string& name, const ATL::CComVariant& value, LONG flags) {
        BSTR b = SysAllocString(name.c_str());
        Add(b, value, flags, nullptr);
        SysFreeString(b);
        calls.clear();
    }

    std::map<std::u16string, FakeProperty*> props;
    std::vector<std::string> calls;
    int failAdds = 0;

  protected:
    bool Answers(REFIID riid) override { return IsEqualIID(riid, IID_ISProperties); }
};

FakeProperty::~FakeProperty() {
    if (nested) nested->Release();
}
STDMETHODIMP FakeProperty::get_Properties(IDispatch** bag) {
    // The first call creates the bag and later calls return that same one, so values written
    // through one helper can be read through another. The creator's reference stays in nested; the
    // AddRef is the caller's.
    if (!nested) nested = new FakeBag;
    nested->AddRef();
    *bag = nested;
    return S_OK;
}

class FakeProcessingInfo : public FakeBase<ISProcessingInfo> {
  public:
    FakeProcessingInfo() : bag(new FakeBag) {}
    ~FakeProcessingInfo() override { bag->Release(); }
    STDMETHODIMP get_Properties(ISProperties** out) override {
        bag->AddRef();
        *out = bag;
        return S_OK;
    }
    FakeBag* bag;

  protected:
    bool Answers(REFIID riid) override { return IsEqualIID(riid, IID_ISProcessingInfo); }
};

class FakeInfoObject : public FakeBase<ISInfoObject> {
  public:
    ~FakeInfoObject() override {
        if (info) info->Release();
    }
#define FAKE_SLOT(n) \
    STDMETHODIMP _Slot##n() override { return E_NOTIMPL; }
    FAKE_SLOT(7)
    FAKE_SLOT(8) FAKE_SLOT(9) FAKE_SLOT(10) FAKE_SLOT(11) FAKE_SLOT(12) FAKE_SLOT(13) FAKE_SLOT(14)
        FAKE_SLOT(15) FAKE_SLOT(16) FAKE_SLOT(17) FAKE_SLOT(18) FAKE_SLOT(19) FAKE_SLOT(20) FAKE_SLOT(21)
            FAKE_SLOT(22) FAKE_SLOT(23) FAKE_SLOT(24)
#undef FAKE_SLOT
                STDMETHODIMP get_ProcessingInfo(ISProcessingInfo** out) override {
        *out = info;
        // With no info set, the caller receives null together with E_FAIL.
        if (!info) return E_FAIL;
        info->AddRef();
        return S_OK;
    }
    // The destructor releases this pointer although nothing here adds a reference, so an
    // assignment hands over one that the assigner owned.
    FakeProcessingInfo* info = nullptr;

  protected:
    bool Answers(REFIID riid) override { return IsEqualIID(riid, IID_ISInfoObject); }
};

// Collects assertion reports for the length of a scope and then reinstates the observer that was
// there before. The lambda holds this, so the recorder must stay where it was constructed.
struct AssertRecorder {
    AssertRecorder() {
        previous = Kestrel400::SetAssertObserver([this](const Kestrel400::SAssertReport& r) {
            // A report without a message is recorded by its expression text, so each one leaves an
            // entry that can be counted.
            reports.push_back(r.message.isEmpty() ? r.expression.toUTF8() : r.message.toUTF8());
        });
    }
    ~AssertRecorder() { Kestrel400::SetAssertObserver(previous); }
    std::vector<std::string> reports;
    Kestrel400::SAssertObserver previous;
};

class PropertyHelper : public ::testing::Test {
  protected:
    void SetUp() override {
        m_bag = new FakeBag;
        ASSERT_EQ(m_helper.Attach(static_cast<ISProperties*>(m_bag)), S_OK);
    }
    // Gives back the test's own reference. TearDown runs before the fixture's members are
    // destroyed, so m_helper is still attached at this point.
    void TearDown() override { m_bag->Release(); }
    FakeBag* m_bag = nullptr;
    CPropertiesHelper m_helper;
};

}  // namespace

TEST_F(PropertyHelper, TypedGettersConvertAndReportOtherTypes) {
    m_bag->Put(u"Digits", ATL::CComVariant(u"12"), 0);
    m_bag->Put(u"Number", ATL::CComVariant(42), 0);
    m_bag->Put(u"Word", ATL::CComVariant(u"abc"), 0);
    m_bag->Put(u"Flag", ATL::CComVariant(true), 0);
    AssertRecorder asserts;

    LONG n = 0;
    // The stored string "12" still converts to 12, but the type mismatch costs one assertion
    // report. Number holds a VT_I4, so reading it next leaves the count at 1.
    EXPECT_TRUE(m_helper.GetPropertyLong(u"Digits", &n));
    EXPECT_EQ(n, 12);
    EXPECT_EQ(asserts.reports.size(), 1u);  // it was no number
    EXPECT_TRUE(m_helper.GetPropertyLong(u"Number", &n));
    EXPECT_EQ(n, 42);
    EXPECT_EQ(asserts.reports.size(), 1u);

    SWCharString text;
    EXPECT_TRUE(m_helper.GetPropertyString(u"Number", &text));
    EXPECT_EQ(text, u"42");
    // The out-parameter begins with a string in it, so the getter has something to replace; the
    // test frees b once, after the call.
    BSTR b = SysAllocString(u"old");
    EXPECT_TRUE(m_helper.GetPropertyBSTR(u"Word", &b));
    EXPECT_EQ(std::u16string(b), u"abc");
    SysFreeString(b);
    double d = 0;
    EXPECT_TRUE(m_helper.GetPropertyDouble(u"Digits", &d));
    EXPECT_EQ(d, 12.0);
    bool flag = false;
    EXPECT_TRUE(m_helper.GetPropertyBool(u"Flag", &flag));
    EXPECT_TRUE(flag);

    // A value that does not convert, a missing property, a null out-pointer: false.
    n = 7;
    EXPECT_FALSE(m_helper.GetPropertyLong(u"Word", &n));
    // A failed conversion must leave the caller's variable alone: n is still 7.
    EXPECT_EQ(n, 7);
    EXPECT_FALSE(m_helper.GetPropertyDouble(u"Word", &d));
    EXPECT_FALSE(m_helper.GetPropertyLong(u"Missing", &n));
    EXPECT_FALSE(m_helper.GetPropertyLong(u"Number", nullptr));
    EXPECT_FALSE(m_helper.GetPropertyString(u"Missing", &text));

    // Starts out as a string, so the checks below show that both the type and the content were
    // overwritten.
    ATL::CComVariant value(u"left over");
    EXPECT_TRUE(m_helper.GetPropertyValue(u"Number", &value));
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 42);
}

TEST_F(PropertyHelper, SetAddsChangesOrReplaces) {
    AssertRecorder asserts;
    // Missing: added with exactly the flags given.
    ASSERT_TRUE(m_helper.SetPropertyValue(u"Secret", ATL::CComVariant(u"a"), kPropFlagEncrypted | 0x2));
    EXPECT_EQ(m_bag->Get(u"Secret")->flags, kPropFlagEncrypted | 0x2);
    ASSERT_TRUE(m_helper.SetPropertyLong(u"Port", 6400));
    // SetPropertyLong takes no flags from the caller; a property it adds carries kPropFlagTyped.
    EXPECT_EQ(m_bag->Get(u"Port")->flags, kPropFlagTyped);

    m_bag->calls.clear();
    // Existing, not encrypted: the value changes, the flags stay.
    m_bag->Put(u"Plain", ATL::CComVariant(1), 0x4);
    ASSERT_TRUE(m_helper.SetPropertyValue(u"Plain", ATL::CComVariant(2), 0x99));
    EXPECT_EQ(m_bag->Get(u"Plain")->value.lVal, 2);
    EXPECT_EQ(m_bag->Get(u"Plain")->flags, 0x4);
    // An empty log proves that the value was changed through the property itself. The 0x99 passed
    // in had no effect on the stored 0x4.
    EXPECT_TRUE(m_bag->calls.empty());

    // Existing encrypted with other flags: removed and added with the hidden bit.
    asserts.reports.clear();
    // Stored are the encrypted flag and 0x2, requested is the encrypted flag alone. The difference
    // forces a replacement, and the missing hidden bit is both reported and filled in.
    ASSERT_TRUE(m_helper.SetPropertyValue(u"Secret", ATL::CComVariant(u"b"), kPropFlagEncrypted));
    EXPECT_EQ(m_bag->calls, (std::vector<std::string>{"delete", "add"}));
    EXPECT_EQ(m_bag->Get(u"Secret")->flags, kPropFlagEncrypted | kPropFlagHidden);
    EXPECT_EQ(std::u16string(m_bag->Get(u"Secret")->value.bstrVal), u"b");
    ASSERT_EQ(asserts.reports.size(), 1u);
    EXPECT_EQ(asserts.reports[0], "This encrypted property should be hidden too.");

    // The same flags: only the value.
    m_bag->calls.clear();
    // The request now equals what the replacement stored, so no delete or add is needed.
    ASSERT_TRUE(
        m_helper.SetPropertyValue(u"Secret", ATL::CComVariant(u"c"), kPropFlagEncrypted | kPropFlagHidden));
    EXPECT_TRUE(m_bag->calls.empty());
    EXPECT_EQ(std::u16string(m_bag->Get(u"Secret")->value.bstrVal), u"c");
}

TEST_F(PropertyHelper, FailedReplacementPutsTheOldPropertyBack) {
    AssertRecorder asserts;
    m_bag->Put(u"Secret", ATL::CComVariant(u"old"), kPropFlagEncrypted | 0x2);
    // Just the first Add fails. The old property is deleted, adding "new" fails, and the second
    // Add, which restores "old", succeeds.
    m_bag->failAdds = 1;
    EXPECT_FALSE(
        m_helper.SetPropertyValue(u"Secret", ATL::CComVariant(u"new"), kPropFlagEncrypted | kPropFlagHidden));
    FakeProperty* restored = m_bag->Get(u"Secret");
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(std::u16string(restored->value.bstrVal), u"old");
    // The restored property has its original flags, not those of the failed request.
    EXPECT_EQ(restored->flags, kPropFlagEncrypted | 0x2);
    bool reported = false;
    // Searched for instead of counted, as other reports may come along with this one.
    for (const std::string& r : asserts.reports)
        reported |= r == "Failed to add an encrypted property to property bag";
    EXPECT_TRUE(reported);
}

TEST_F(PropertyHelper, NestedBagsAndRemoval) {
    CPropertiesHelper child;
    // A missing bag is created as a property flagged kPropFlagBag with a string value; the child
    // helper is then attached to that property's nested bag.
    ASSERT_TRUE(m_helper.GetOrAddPropertyBag(u"Sub", &child));
    FakeProperty* sub = m_bag->Get(u"Sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->flags, kPropFlagBag);
    EXPECT_EQ(sub->value.vt, VT_BSTR);
    ASSERT_TRUE(child.SetPropertyLong(u"Inner", 5));

    CPropertiesHelper again;
    ASSERT_TRUE(m_helper.GetOrAddPropertyBag(u"Sub", &again));  // the existing bag
    LONG n = 0;
    // Reading 5 shows that the second call found the first bag, since a fresh one would have no
    // Inner.
    EXPECT_TRUE(again.GetPropertyLong(u"Inner", &n));
    EXPECT_EQ(n, 5);

    EXPECT_TRUE(m_helper.RemoveProperty(u"Sub"));
    // The second removal finds nothing and reports that as false.
    EXPECT_FALSE(m_helper.RemoveProperty(u"Sub"));
}

// Without a successful Attach each operation returns false instead of reaching for a bag, and at
// least one assertion is reported.
TEST(PropertyHelperUnattached, EverythingFailsAndChangesNothing) {
    AssertRecorder asserts;
    CPropertiesHelper helper;
    LONG n = 0;
    VARIANT v;
    VariantInit(&v);
    EXPECT_FALSE(helper.GetPropertyValue(u"x", &v));
    EXPECT_FALSE(helper.GetPropertyLong(u"x", &n));
    EXPECT_FALSE(helper.SetPropertyLong(u"x", 1));
    EXPECT_FALSE(helper.RemoveProperty(u"x"));
    CPropertiesHelper child;
    EXPECT_FALSE(helper.GetOrAddPropertyBag(u"x", &child));
    EXPECT_EQ(helper.Attach(nullptr), E_POINTER);
    EXPECT_FALSE(asserts.reports.empty());
}

TEST(ProcessingInfoHelper, AttachesThroughAnInfoObjectOrDirectly) {
    auto* info = new FakeProcessingInfo;
    info->bag->Put(u"Name", ATL::CComVariant(u"server"), 0);
    SWCharString name;

    CProcessingInfoHelper direct;
    ASSERT_EQ(direct.Attach(static_cast<ISProcessingInfo*>(info)), S_OK);
    EXPECT_TRUE(direct.GetPropertyString(u"Name", &name));
    EXPECT_EQ(name, u"server");

    auto* object = new FakeInfoObject;
    object->info = info;  // the object's reference
    CProcessingInfoHelper through;
    ASSERT_EQ(through.Attach(static_cast<ISInfoObject*>(object)), S_OK);
    // Cleared so that the text left by the direct read can't satisfy the next check.
    name.clear();
    EXPECT_TRUE(through.GetPropertyString(u"Name", &name));
    EXPECT_EQ(name, u"server");

    // This bag answers ISProperties but neither of the interfaces the helper can start from, hence
    // E_FAIL.
    auto* bare = new FakeBag;  // neither processing information nor an InfoObject
    CProcessingInfoHelper none;
    EXPECT_EQ(none.Attach(static_cast<ISProperties*>(bare)), E_FAIL);
    bare->Release();
    // Drops the last reference the test holds itself: info's went to the object, whose destructor
    // releases it.
    object->Release();

    CInfoObjectHelper infoObject;  // constructed and destroyed only
}
