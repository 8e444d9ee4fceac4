// Enumerators over an array in copy mode and over a container.
#include <string>
#include <vector>

#include "atl_test_support.h"

namespace {

// ATL::_Copy<VARIANT> copies with VariantCopy, so each element gets a string of its own.
typedef ATL::CComObject<ATL::CComEnum<IEnumVARIANT, &IID_IEnumVARIANT, VARIANT, ATL::_Copy<VARIANT>>>
    CEnumVar;

// The marker keeps bstrVal from being read when the union holds another type, and shows up in the
// failure message.
std::u16string Text(const VARIANT& v) { return v.vt == VT_BSTR ? std::u16string(v.bstrVal) : u"<not text>"; }

class ComEnumTest : public ModuleTest {
  protected:
    // Each CComObject locks the module while it lives, so a reference leaked by a test shows here
    // as a count above 0.
    void TearDown() override { EXPECT_EQ(LockCount(), 0); }

    // An enumerator in copy mode without owner over "a", "b", "c"; the
    // caller's array is cleared before it is used.
    IEnumVARIANT* MakeCopied() {
        VARIANT items[3];
        const char16_t* texts[] = {u"a", u"b", u"c"};
        for (int i = 0; i < 3; ++i) {
            VariantInit(&items[i]);
            items[i].vt = VT_BSTR;
            items[i].bstrVal = SysAllocString(texts[i]);
        }
        CEnumVar* e = nullptr;
        // CreateInstance returns the object with a count of 0. The QueryInterface below takes the
        // first reference, which passes to the caller.
        EXPECT_EQ(CEnumVar::CreateInstance(&e), S_OK);
        // The end pointer is one past the last element, so &items[3] closes a range of three.
        EXPECT_EQ(e->Init(&items[0], &items[3], nullptr, ATL::AtlFlagCopy), S_OK);
        // Frees the source strings before anything is enumerated; an enumerator that had kept the
        // caller's pointers would read freed memory.
        for (auto& v : items) VariantClear(&v);
        IEnumVARIANT* result = nullptr;
        EXPECT_EQ(e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&result)), S_OK);
        return result;
    }
};

TEST_F(ComEnumTest, CopyModeKeepsCopiesOfItsOwn) {
    IEnumVARIANT* e = MakeCopied();
    VARIANT out[4];
    // Starts at a value that no call here can produce, so the check shows that Next wrote the
    // count.
    ULONG fetched = 99;
    ASSERT_EQ(e->Next(2, out, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(Text(out[0]), u"a");
    EXPECT_EQ(Text(out[1]), u"b");
    // What Next hands out are copies owned by the caller, separate from those inside the
    // enumerator.
    for (ULONG i = 0; i < fetched; ++i) VariantClear(&out[i]);

    ASSERT_EQ(e->Next(4, out, &fetched), S_FALSE);  // one left
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(Text(out[0]), u"c");
    VariantClear(&out[0]);
    EXPECT_EQ(e->Next(1, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    EXPECT_EQ(e->Next(2, out, nullptr), E_POINTER);  // more than one needs the count
    EXPECT_EQ(e->Reset(), S_OK);
    // From the start this passes "a" and "b", so the next element is "c". A null count is accepted
    // there because one element is asked for.
    EXPECT_EQ(e->Skip(2), S_OK);
    ASSERT_EQ(e->Next(1, out, nullptr), S_OK);
    EXPECT_EQ(Text(out[0]), u"c");
    VariantClear(&out[0]);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(5), S_FALSE);
    e->Release();
}

TEST_F(ComEnumTest, CloneSharesTheCopiesAndKeepsThemAlive) {
    IEnumVARIANT* e = MakeCopied();
    // The clone takes over the position: after one skipped element it begins at "b" and has two
    // left, so asking for three gives S_FALSE.
    ASSERT_EQ(e->Skip(1), S_OK);
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    e->Release();  // the clone holds the original, which owns the copies

    VARIANT out[3];
    ULONG fetched = 0;
    ASSERT_EQ(clone->Next(3, out, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(Text(out[0]), u"b");
    EXPECT_EQ(Text(out[1]), u"c");
    VariantClear(&out[0]);
    VariantClear(&out[1]);
    // Two objects are alive, the clone and the original it holds. Releasing the clone frees both,
    // which TearDown confirms.
    EXPECT_EQ(LockCount(), 2);
    clone->Release();
}

TEST_F(ComEnumTest, EmptyCopyModeEnumeratesNothing) {
    CEnumVar* e = nullptr;
    ASSERT_EQ(CEnumVar::CreateInstance(&e), S_OK);
    // No QueryInterface follows here, so the first reference is taken by hand and the Release at
    // the end destroys the object.
    e->AddRef();
    // Two null pointers form an empty range, which is valid: Init succeeds and Next reports the
    // end at once.
    ASSERT_EQ(e->Init(nullptr, nullptr, nullptr, ATL::AtlFlagCopy), S_OK);
    VARIANT out;
    ULONG fetched = 7;
    EXPECT_EQ(e->Next(1, &out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    e->Release();
}

// A copy policy from a string to a VARIANT holding a fresh BSTR.
struct CopyVariantFromString {
    // Copies by length, so a null character inside the string survives. A failed allocation leaves
    // a null BSTR, which VariantClear accepts.
    static HRESULT copy(VARIANT* dest, const std::u16string* src) {
        dest->vt = VT_BSTR;
        dest->bstrVal = SysAllocStringLen(src->data(), static_cast<UINT>(src->size()));
        return dest->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    // Leaves the VARIANT empty, so destroy is harmless even if copy never filled it.
    static void init(VARIANT* p) { VariantInit(p); }
    static void destroy(VARIANT* p) { VariantClear(p); }
};

typedef std::vector<std::u16string> Names;
// Unlike CEnumVar this walks the container itself and copies an element when it is asked for, so
// the container must outlive the enumerator.
typedef ATL::CComObject<
    ATL::CComEnumOnSTL<IEnumVARIANT, &IID_IEnumVARIANT, VARIANT, CopyVariantFromString, Names>>
    CNamesEnum;

// The owner of the container the enumerator walks.
class CNames : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>, public IFoo {
  public:
    BEGIN_COM_MAP(CNames)
    COM_INTERFACE_ENTRY(IFoo)
    END_COM_MAP()
    STDMETHOD(Foo)(LONG* p) override {
        *p = static_cast<LONG>(m_names.size());
        return S_OK;
    }
    // Public so that the test can change the container while an enumerator walks it.
    Names m_names;
};

TEST_F(ComEnumTest, ContainerEnumeratorHoldsItsOwnerAndFollowsTheContainer) {
    ATL::CComObject<CNames>* owner = nullptr;
    ASSERT_EQ(ATL::CComObject<CNames>::CreateInstance(&owner), S_OK);
    owner->AddRef();
    owner->m_names = {u"one", u"two"};

    CNamesEnum* e = nullptr;
    ASSERT_EQ(CNamesEnum::CreateInstance(&e), S_OK);
    // The first argument is the object to keep alive, the second the container inside it; the
    // reference to the owner is what keeps the container valid.
    ASSERT_EQ(e->Init(owner->GetUnknown(), owner->m_names), S_OK);
    IEnumVARIANT* en = nullptr;
    ASSERT_EQ(e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&en)), S_OK);
    // One reference is the test's and one the enumerator's.
    EXPECT_EQ(owner->m_dwRef, 2);
    // owner is still used below as a plain pointer, which is valid as long as en or clone lives.
    owner->Release();  // the enumerator keeps it

    VARIANT out[2];
    ASSERT_EQ(en->Next(1, out, nullptr), S_OK);
    EXPECT_EQ(Text(out[0]), u"one");
    VariantClear(&out[0]);

    // Elements appended later (the storage moves) are still walked safely.
    for (int i = 0; i < 100; ++i) owner->m_names.push_back(u"more");
    IEnumVARIANT* clone = nullptr;
    // Taken after one element was read, so the clone stands at "two" and stays there while en
    // moves on.
    ASSERT_EQ(en->Clone(&clone), S_OK);
    ULONG fetched = 0;
    ASSERT_EQ(en->Next(2, out, &fetched), S_OK);
    EXPECT_EQ(Text(out[0]), u"two");
    EXPECT_EQ(Text(out[1]), u"more");
    VariantClear(&out[0]);
    VariantClear(&out[1]);
    // Of 102 names three have been read, so 99 are left and skipping 1000 runs into the end.
    EXPECT_EQ(en->Skip(1000), S_FALSE);
    ASSERT_EQ(clone->Next(1, out, nullptr), S_OK);  // the clone kept its own position
    EXPECT_EQ(Text(out[0]), u"two");
    VariantClear(&out[0]);

    en->Release();
    EXPECT_EQ(LockCount(), 2);  // the clone and the owner
    // Drops the last hold on the owner as well, so the lock count reaches 0 for TearDown.
    clone->Release();
}

}  // namespace
