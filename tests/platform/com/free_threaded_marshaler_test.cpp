/*
 * Tests the free-threaded marshaler inside another COM object and on its own. Inside one it has
 * two sides: an inner IUnknown that answers for itself, and an IMarshal whose IUnknown calls go to
 * the outer object. The outer object hands IMarshal queries to the inner side, and the reference
 * that results is counted on the outer. The inner pointer therefore has a separate count and a
 * separate final Release.
 */
#include <gtest/gtest.h>

#include "comrt/comrt.h"

namespace {
// An outer object aggregating the marshaler, as a free-threaded class does.
class Outer final : public IDispatch {
public:
    LONG refs = 1;
    // The inner IUnknown, filled in by the test before it asks for IMarshal, because that query
    // goes straight through this pointer.
    IUnknown* marshaler = nullptr;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        // No AddRef here: the IMarshal that comes back delegates its counting, so the inner query
        // has already added a reference to this object.
        if (IsEqualIID(riid, IID_IMarshal)) return marshaler->QueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Only counts, since the object is on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};
}  // namespace

TEST(FreeThreadedMarshaler, AggregatedDelegatesToTheOuterObject) {
    Outer outer;
    ASSERT_EQ(CoCreateFreeThreadedMarshaler(&outer, &outer.marshaler), S_OK);
    ASSERT_NE(outer.marshaler, nullptr);
    EXPECT_EQ(outer.refs, 1);  // the inner object holds no reference on its outer

    // The inner IUnknown is its own.
    IUnknown* inner = nullptr;
    ASSERT_EQ(outer.marshaler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    // The inner side needs its own identity. If it delegated as well, releasing it would lower the
    // outer object's count instead of its own.
    EXPECT_EQ(inner, outer.marshaler);
    EXPECT_NE(inner, static_cast<IUnknown*>(&outer));
    inner->Release();
    IDispatch* none = nullptr;
    // The outer object supports IDispatch, but the inner side does not pass the question on.
    EXPECT_EQ(outer.marshaler->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&none)), E_NOINTERFACE);

    // IMarshal through the outer object: its IUnknown methods are the outer's.
    IMarshal* marshal = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    EXPECT_EQ(outer.refs, 2);  // the reference went to the outer object
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(marshal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // The query made on IMarshal reached Outer::QueryInterface, which returned the outer object
    // itself.
    EXPECT_EQ(dispatch, &outer);
    dispatch->Release();
    CLSID unmarshalClass{};
    // Here the marshaling calls answer E_NOTIMPL, while DisconnectObject succeeds with nothing to
    // do.
    EXPECT_EQ(marshal->GetUnmarshalClass(IID_IDispatch, &outer, 0, nullptr, 0, &unmarshalClass), E_NOTIMPL);
    EXPECT_EQ(marshal->MarshalInterface(nullptr, IID_IDispatch, &outer, 0, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(marshal->DisconnectObject(0), S_OK);
    marshal->Release();
    EXPECT_EQ(outer.refs, 1);

    // A result of 0 shows that the inner count was untouched by the references taken through
    // IMarshal.
    EXPECT_EQ(outer.marshaler->Release(), 0u);
}

TEST(FreeThreadedMarshaler, StandsAloneWithoutAnOuterObject) {
    IUnknown* unknown = nullptr;
    ASSERT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &unknown), S_OK);
    IMarshal* marshal = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    IUnknown* back = nullptr;
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
    // With no outer object the marshaler is its own controlling IUnknown, so the query through
    // IMarshal leads back to the first pointer.
    EXPECT_EQ(back, unknown);
    back->Release();
    marshal->Release();
    EXPECT_EQ(unknown->Release(), 0u);
}

TEST(FreeThreadedMarshaler, NullOutPointer) {
    EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, nullptr), E_INVALIDARG);
}
