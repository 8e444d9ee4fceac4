// Ownership in CComBSTR, CComVariant and the smart pointers, where it could go
// wrong.
#include "atl_test_support.h"

namespace {

// Counts its references; never deleted by them.
class CCounted final : public IFoo {
  public:
    // Both interfaces give the same address, and success adds a reference for the caller. Other
    // requests clear the out pointer, so CComQIPtr<IBar> ends up null.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFoo)) {
            *ppv = static_cast<IFoo*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
    STDMETHODIMP Foo(LONG* p) override {
        *p = 1;
        return S_OK;
    }
    // Starts at 0, so the number equals the references held by the wrappers under test, and 0 at
    // the end of a test means they gave all of them back.
    LONG refs = 0;
};

// The length comes from the BSTR itself and not from a search for a terminator, so embedded NULs
// are kept. A null BSTR reads as empty text.
std::u16string Text(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

TEST(CComBSTRTest, CopiesOwnDetachHandsOverAttachTakesOver) {
    ATL::CComBSTR a(u"text");
    ATL::CComBSTR b(a);
    EXPECT_NE(a.m_str, b.m_str);
    EXPECT_TRUE(a == b);

    // The string moves without a copy. From here until Attach, raw is its sole owner and nothing
    // would free it.
    BSTR raw = a.Detach();
    EXPECT_EQ(a.m_str, nullptr);
    EXPECT_EQ(Text(raw), u"text");
    ATL::CComBSTR c;
    c.Attach(raw);  // c frees it
    EXPECT_EQ(c.m_str, raw);

    BSTR out = nullptr;
    // CopyTo allocates a new string, which the caller has to free.
    ASSERT_EQ(c.CopyTo(&out), S_OK);
    EXPECT_NE(out, c.m_str);
    SysFreeString(out);

    // An embedded NUL survives a copy.
    ATL::CComBSTR nul(3, u"a\0b");
    // The source was built with an explicit length of 3; a copy that stopped at the first NUL
    // would hold just "a".
    ATL::CComBSTR nulCopy(nul);
    EXPECT_EQ(nulCopy.Length(), 3u);
    EXPECT_EQ(Text(nulCopy), std::u16string(u"a\0b", 3));
}

TEST(CComBSTRTest, AppendNarrowTextAndComparisons) {
    ATL::CComBSTR s("Gr\xc3\xbc\xc3\x9f");  // UTF-8
    EXPECT_EQ(Text(s), u"Gr\u00fc\u00df");
    s.Append(u", ");
    // The four UTF-8 bytes become one character made of two UTF-16 units, and ToUtf8 has to join
    // them again.
    s += ATL::CComBSTR("\xf0\x9f\x98\x80");
    EXPECT_EQ(Text(s), u"Gr\u00fc\u00df, \U0001F600");
    EXPECT_EQ(s.ToUtf8(), "Gr\xc3\xbc\xc3\x9f, \xf0\x9f\x98\x80");
    ATL::CComBSTR empty;
    EXPECT_TRUE(empty == u"");  // null is the empty string
    EXPECT_TRUE(empty == nullptr);
    EXPECT_EQ(empty.Length(), 0u);
    empty.Append(u"x");
    EXPECT_EQ(Text(empty), u"x");
}

TEST(CComVariantTest, StringValueIsOwnedAndCopiedDeep) {
    ATL::CComVariant v(u"abc");
    ASSERT_EQ(v.vt, VT_BSTR);
    ATL::CComVariant w(v);
    EXPECT_NE(v.bstrVal, w.bstrVal);
    EXPECT_TRUE(v == w);
    // The assignment has to free w's own string. v keeps its value because the two never shared
    // one.
    w = 5;
    EXPECT_EQ(w.vt, VT_I4);
    EXPECT_FALSE(v == w);
    // An assignment that cleared the target before copying would free the string it was about to
    // read.
    v = *&v;  // self-assignment keeps the value
    EXPECT_EQ(Text(v.bstrVal), u"abc");
}

TEST(CComVariantTest, DetachClearsTheDestinationAndLeavesItselfEmpty) {
    CCounted old;
    VARIANT dest;
    VariantInit(&dest);
    dest.vt = VT_UNKNOWN;
    dest.punkVal = &old;
    // A plain VARIANT does not count references, so the one that dest stands for is added by hand.
    // Detach has to release it before overwriting dest.
    old.AddRef();

    ATL::CComVariant v(u"moved");
    const BSTR text = v.bstrVal;
    ASSERT_EQ(v.Detach(&dest), S_OK);
    EXPECT_EQ(old.refs, 0);  // the old value was released
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(dest.vt, VT_BSTR);
    EXPECT_EQ(dest.bstrVal, text);  // handed over, not copied

    ATL::CComVariant back;
    // Attach takes the string over and empties dest, so back alone frees it.
    ASSERT_EQ(back.Attach(&dest), S_OK);
    EXPECT_EQ(dest.vt, VT_EMPTY);
    EXPECT_EQ(back.bstrVal, text);
}

TEST(CComVariantTest, InterfaceValuesHoldOneReference) {
    CCounted obj;
    {
        ATL::CComVariant v(static_cast<IUnknown*>(&obj));
        EXPECT_EQ(obj.refs, 1);
        ATL::CComVariant w(v);
        EXPECT_EQ(obj.refs, 2);
        // The count is 2 before and after, one for v and one for w: the new reference and the
        // dropped one cancel out.
        w = static_cast<IUnknown*>(&obj);  // reassigning the same object keeps it alive
        EXPECT_EQ(obj.refs, 2);
        w.Clear();
        EXPECT_EQ(obj.refs, 1);
    }
    EXPECT_EQ(obj.refs, 0);
}

TEST(CComVariantTest, ChangeType) {
    ATL::CComVariant v(42);
    ASSERT_EQ(v.ChangeType(VT_BSTR), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(Text(v.bstrVal), u"42");

    ATL::CComVariant n;
    ATL::CComVariant source(u"17");
    // Converts from another variant and stores the result in n, unlike the call above, which
    // converts v in place.
    ASSERT_EQ(n.ChangeType(VT_I4, &source), S_OK);
    EXPECT_EQ(n.vt, VT_I4);
    EXPECT_EQ(n.lVal, 17);
    EXPECT_EQ(source.vt, VT_BSTR);  // the source is left alone

    ATL::CComVariant bad(u"not a number");
    EXPECT_EQ(bad.ChangeType(VT_I4), DISP_E_TYPEMISMATCH);
    // A failed conversion keeps the old value, so the string is still there and still owned.
    EXPECT_EQ(bad.vt, VT_BSTR);
}

TEST(CComPtrTest, ReferencesFollowAssignmentDetachAndQuery) {
    CCounted obj;
    {
        ATL::CComPtr<IFoo> a(&obj);
        EXPECT_EQ(obj.refs, 1);
        ATL::CComPtr<IFoo> b;
        b = a;
        EXPECT_EQ(obj.refs, 2);
        // Detach gives up ownership without releasing, so the count stays at 2 and raw has to be
        // released by hand.
        IFoo* raw = b.Detach();
        EXPECT_EQ(obj.refs, 2);
        raw->Release();
        // Moving passes a's reference on, so the count stays at 1, where an ordinary copy would
        // make it 2.
        ATL::CComPtr<IFoo> moved(std::move(a));
        EXPECT_EQ(obj.refs, 1);
        EXPECT_EQ(a.p, nullptr);

        // The constructor queries the object for IFoo, which adds a reference: one for moved and
        // one for q.
        ATL::CComQIPtr<IFoo> q(static_cast<IUnknown*>(&obj));
        EXPECT_EQ(q.p, static_cast<IFoo*>(&obj));
        EXPECT_EQ(obj.refs, 2);
        ATL::CComQIPtr<IBar> none(static_cast<IUnknown*>(&obj));
        EXPECT_EQ(none.p, nullptr);
        // The comparison goes by the objects' IUnknown identity. The count checked below shows
        // that it keeps no reference.
        EXPECT_TRUE(moved.IsEqualObject(q));
        EXPECT_EQ(obj.refs, 2);
    }
    EXPECT_EQ(obj.refs, 0);
}

}  // namespace
