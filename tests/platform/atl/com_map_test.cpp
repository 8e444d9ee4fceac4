// QueryInterface through the interface map, aggregation of the free-threaded
// marshaler, and objects aggregated by an outer object.
#include "atl_test_support.h"

namespace {

class IFooA : public IFoo {
  public:
    virtual HRESULT STDMETHODCALLTYPE A() = 0;
};
class IFooB : public IFoo {
  public:
    virtual HRESULT STDMETHODCALLTYPE B() = 0;
};
constexpr IID IID_IFooA = {0x6b1b0e10, 0x2222, 0x4a0b, {0x8e, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x0a}};
constexpr IID IID_IFooB = {0x6b1b0e10, 0x2222, 0x4a0b, {0x8e, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x0b}};
constexpr CLSID CLSID_Mapped = {0x6b1b0e10, 0x3333, 0x4a0b, {0x8e, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x01}};
constexpr CLSID CLSID_Lonely = {0x6b1b0e10, 0x3333, 0x4a0b, {0x8e, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x02}};

// CMapped::FinalConstruct reads this while an object is being created, so a test has to change it
// before calling CreateInstance. SetUp sets it back to true before it creates m_Object.
bool g_aggregateMarshaler = true;

// IFooA and IFooB both carry an IFoo; IFoo is answered through IFooB.
class CMapped : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                public ATL::CComCoClass<CMapped, &CLSID_Mapped>,
                public ATL::ISupportErrorInfoImpl<&IID_IFooA>,
                public IFooA,
                public IFooB,
                public IBar {
  public:
    // IFoo needs the two-argument entry because a plain cast from CMapped to IFoo is ambiguous:
    // IFooA and IFooB each carry a copy. The IMarshal entry names a member instead of a base
    // class, so what it answers depends on what FinalConstruct left in m_pUnkMarshaler.
    BEGIN_COM_MAP(CMapped)
    COM_INTERFACE_ENTRY_IID(IID_IFooA, IFooA)
    COM_INTERFACE_ENTRY_IID(IID_IFooB, IFooB)
    COM_INTERFACE_ENTRY2(IFoo, IFooB)
    COM_INTERFACE_ENTRY(IBar)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()
    DECLARE_GET_CONTROLLING_UNKNOWN()

    HRESULT FinalConstruct() {
        // This is the outer object's unknown when the object is aggregated and the object's own
        // otherwise. It is recorded here so that a test can check that the outer object is already
        // known during FinalConstruct.
        m_pControllingAtConstruct = GetControllingUnknown();
        // Success without a marshaler leaves m_pUnkMarshaler null, and the IMarshal entry then
        // answers E_NOINTERFACE.
        if (!g_aggregateMarshaler) return S_OK;
        // The marshaler is aggregated with the controlling unknown, so references taken on its
        // IMarshal count on the whole object. The pointer stored is the marshaler's own inner
        // unknown, which has a separate count; holding it does not keep this object alive.
        return CoCreateFreeThreadedMarshaler(GetControllingUnknown(), &m_pUnkMarshaler);
    }
    // Drops the one reference that FinalConstruct obtained. The null test covers objects made
    // while g_aggregateMarshaler was false.
    void FinalRelease() {
        if (m_pUnkMarshaler) m_pUnkMarshaler->Release();
        m_pUnkMarshaler = nullptr;
    }

    // One override fills the Foo slot of both IFooA and IFooB. The value 7 differs from Bar's 8,
    // so a caller can tell which method it reached.
    STDMETHOD(Foo)(LONG* pValue) override {
        *pValue = 7;
        return S_OK;
    }
    STDMETHOD(A)() override { return S_OK; }
    STDMETHOD(B)() override { return S_OK; }
    STDMETHOD(Bar)(LONG* pValue) override {
        *pValue = 8;
        return S_OK;
    }

    IUnknown* m_pUnkMarshaler = nullptr;
    // Kept for comparison and not counted: a reference to the controlling unknown from inside the
    // object would form a cycle.
    IUnknown* m_pControllingAtConstruct = nullptr;
};

// A class that answers its base class's interfaces through the base's map.
class CChained : public CMapped {
  public:
    // IBar is answered from this map; what it does not list is looked up in CMapped's map.
    // FinalConstruct and m_pUnkMarshaler are inherited, so the chained IMarshal entry works here
    // too.
    BEGIN_COM_MAP(CChained)
    COM_INTERFACE_ENTRY(IBar)
    COM_INTERFACE_ENTRY_CHAIN(CMapped)
    END_COM_MAP()
};

// The counterpart to CMapped: its creator refuses an outer object. Bar gives 9, so a result from
// this class cannot be confused with CMapped's 8.
class CLonely : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                public ATL::CComCoClass<CLonely, &CLSID_Lonely>,
                public IBar {
  public:
    BEGIN_COM_MAP(CLonely)
    COM_INTERFACE_ENTRY(IBar)
    END_COM_MAP()
    DECLARE_NOT_AGGREGATABLE(CLonely)

    STDMETHOD(Bar)(LONG* pValue) override {
        *pValue = 9;
        return S_OK;
    }
};

// An outer object that hands every interface but IUnknown to its inner one.
class COuter final : public IUnknown {
  public:
    // Answering IUnknown here gives the aggregate one identity. Other requests go to the inner
    // unknown, and the interface that comes back counts on this outer object. While m_inner is
    // still null, as it is during creation of the inner object, they get E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_inner ? m_inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    // The last release first drops the inner object, which still points at this one, and then
    // deletes this. An instance on the stack must therefore never have its first reference
    // released.
    STDMETHODIMP_(ULONG) Release() override {
        const LONG refs = --m_refs;
        if (refs == 0) {
            if (m_inner) m_inner->Release();
            delete this;
        }
        return static_cast<ULONG>(refs);
    }

    // The first reference belongs to whoever made the object.
    LONG m_refs = 1;
    // The inner object's non-delegating unknown, with one owned reference. Releasing it affects
    // the inner count and not m_refs.
    IUnknown* m_inner = nullptr;
};

class ComMapTest : public ModuleTest {
  protected:
    void SetUp() override {
        ModuleTest::SetUp();
        g_aggregateMarshaler = true;
        // CreateInstance hands the object out with a count of 0. Without the AddRef below, the
        // first QueryInterface and Release pair in a test would destroy it.
        ASSERT_EQ(ATL::CComObject<CMapped>::CreateInstance(&m_Object), S_OK);
        m_Object->AddRef();
    }
    void TearDown() override {
        // m_Object stays null when SetUp fails to create it. With it gone, a lock count above 0
        // means that a test left some object alive.
        if (m_Object) m_Object->Release();
        EXPECT_EQ(LockCount(), 0);
    }

    ATL::CComObject<CMapped>* m_Object = nullptr;
};

TEST_F(ComMapTest, EachEntryGivesItsInterfaceAndOneIdentity) {
    IUnknown* identity = nullptr;
    ASSERT_EQ(m_Object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    const struct {
        const IID* iid;
        // Converting to each base gives that subobject's address, so the comparison also catches
        // an entry that returns the wrong subobject.
        void* expected;
    } cases[] = {
        {&IID_IFooA, static_cast<IFooA*>(m_Object)},
        {&IID_IFooB, static_cast<IFooB*>(m_Object)},
        {&IID_IFoo, static_cast<IFoo*>(static_cast<IFooB*>(m_Object))},
        {&IID_IBar, static_cast<IBar*>(m_Object)},
        {&IID_ISupportErrorInfo, static_cast<ISupportErrorInfo*>(m_Object)},
    };
    for (const auto& c : cases) {
        void* p = nullptr;
        ASSERT_EQ(m_Object->QueryInterface(*c.iid, &p), S_OK);
        EXPECT_EQ(p, c.expected);
        IUnknown* back = nullptr;
        // The cast from void* holds because the pointer refers to a COM interface, whose first
        // three slots are those of IUnknown.
        ASSERT_EQ(static_cast<IUnknown*>(p)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)),
                  S_OK);
        EXPECT_EQ(back, identity);
        back->Release();
        static_cast<IUnknown*>(p)->Release();
    }
    // One reference is the fixture's and one is identity's, so the loop has given back what it
    // took.
    EXPECT_EQ(m_Object->m_dwRef, 2);
    identity->Release();
}

TEST_F(ComMapTest, UnknownInterfaceGivesNoInterfaceAndANullPointer) {
    // The pointer starts out non-null so that the check below proves the failed call cleared it.
    void* p = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(m_Object->QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // IFoo is in the map, so this failure comes from the missing out pointer and not from the
    // interface.
    EXPECT_EQ(m_Object->QueryInterface(IID_IFoo, nullptr), E_POINTER);
    EXPECT_EQ(m_Object->m_dwRef, 1);
}

TEST_F(ComMapTest, SupportErrorInfoAnswersForItsInterfaceOnly) {
    EXPECT_EQ(m_Object->InterfaceSupportsErrorInfo(IID_IFooA), S_OK);
    // The object does implement IBar, but ISupportErrorInfoImpl was given IID_IFooA.
    EXPECT_EQ(m_Object->InterfaceSupportsErrorInfo(IID_IBar), S_FALSE);
}

TEST_F(ComMapTest, MarshalIsAnsweredByTheAggregatedFreeThreadedMarshaler) {
    IMarshal* marshal = nullptr;
    ASSERT_EQ(m_Object->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    ASSERT_NE(marshal, nullptr);
    EXPECT_EQ(m_Object->m_dwRef, 2);  // the marshaler's IUnknown is the object's
    IUnknown* identity = nullptr;
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, m_Object->GetUnknown());
    identity->Release();
    marshal->Release();
    EXPECT_EQ(m_Object->m_dwRef, 1);
}

TEST_F(ComMapTest, MarshalEntryWithoutMarshalerGivesNoInterface) {
    // Must come before CreateInstance. m_Object was made in SetUp and already has its marshaler.
    g_aggregateMarshaler = false;
    ATL::CComObject<CMapped>* plain = nullptr;
    ASSERT_EQ(ATL::CComObject<CMapped>::CreateInstance(&plain), S_OK);
    plain->AddRef();
    void* p = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(plain->QueryInterface(IID_IMarshal, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    plain->Release();
}

TEST_F(ComMapTest, ChainedMapAnswersTheBaseInterfaces) {
    ATL::CComObject<CChained>* chained = nullptr;
    ASSERT_EQ(ATL::CComObject<CChained>::CreateInstance(&chained), S_OK);
    chained->AddRef();
    void* p = nullptr;
    // IFooB is missing from CChained's own map, so this request has to pass through the chain to
    // CMapped.
    ASSERT_EQ(chained->QueryInterface(IID_IFooB, &p), S_OK);
    EXPECT_EQ(p, static_cast<IFooB*>(chained));
    static_cast<IUnknown*>(p)->Release();
    ASSERT_EQ(chained->QueryInterface(IID_IMarshal, &p), S_OK);
    static_cast<IUnknown*>(p)->Release();
    p = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(chained->QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // A count of 0 shows that the two successful queries were balanced and that the failed one
    // left no reference behind.
    EXPECT_EQ(chained->Release(), 0u);
}

TEST_F(ComMapTest, AggregatedObjectDelegatesToItsOuterObject) {
    auto* outer = new COuter;
    // An aggregate has to be asked for IUnknown; what comes back is the inner unknown, and it goes
    // straight into m_inner. Creation leaves no lasting reference on the outer object, whose count
    // is still 1 afterwards.
    ASSERT_EQ(CMapped::_CreatorClass::CreateInstance(outer, IID_IUnknown,
                                                     reinterpret_cast<void**>(&outer->m_inner)),
              S_OK);
    ASSERT_NE(outer->m_inner, nullptr);
    EXPECT_EQ(LockCount(), 2);  // m_Object and the aggregate

    // The inner unknown is its own identity; every other interface is the outer's.
    IUnknown* inner = nullptr;
    ASSERT_EQ(outer->m_inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    EXPECT_EQ(inner, outer->m_inner);
    inner->Release();

    IFooA* foo = nullptr;
    ASSERT_EQ(outer->QueryInterface(IID_IFooA, reinterpret_cast<void**>(&foo)), S_OK);
    // The reference on the inner object's IFooA was counted here: 1 from creation plus 1 for foo.
    EXPECT_EQ(outer->m_refs, 2);
    IUnknown* identity = nullptr;
    ASSERT_EQ(foo->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(outer));
    identity->Release();
    LONG value = 0;
    EXPECT_EQ(foo->Foo(&value), S_OK);
    EXPECT_EQ(value, 7);

    // The class saw the outer object as its controlling unknown, and the
    // marshaler was aggregated with it.
    auto* contained = static_cast<CMapped*>(foo);
    EXPECT_EQ(contained->m_pControllingAtConstruct, static_cast<IUnknown*>(outer));
    EXPECT_EQ(contained->GetControllingUnknown(), static_cast<IUnknown*>(outer));
    IMarshal* marshal = nullptr;
    ASSERT_EQ(foo->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(outer));
    identity->Release();
    marshal->Release();
    foo->Release();

    EXPECT_EQ(outer->m_refs, 1);
    // The count goes from 1 to 0, which releases m_inner and with it the contained object and its
    // marshaler. The lock that remains is m_Object's.
    outer->Release();
    EXPECT_EQ(LockCount(), 1);
}

TEST_F(ComMapTest, ClassObjectRefusesAggregationWhereTheClassDoes) {
    IClassFactory* factory = nullptr;
    // The class factory receives the class's creator function as its argument and calls it later
    // from CreateInstance. This builds a class object without a module map.
    ASSERT_EQ(ATL::CComCreator<ATL::CComObjectCached<ATL::CComClassFactory>>::CreateInstance(
                  reinterpret_cast<void*>(&CLonely::_CreatorClass::CreateInstance), IID_IClassFactory,
                  reinterpret_cast<void**>(&factory)),
              S_OK);
    // An outer object on the stack is enough because the refused creation leaves its count at 1,
    // so Release never reaches the delete.
    COuter outer;
    void* p = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IBar, nullptr), E_POINTER);

    IBar* bar = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBar, reinterpret_cast<void**>(&bar)), S_OK);
    LONG value = 0;
    bar->Bar(&value);
    EXPECT_EQ(value, 9);
    bar->Release();
    factory->Release();
}

TEST_F(ComMapTest, AggregationCanOnlyAskForTheInnerUnknown) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(ATL::CComCreator<ATL::CComObjectCached<ATL::CComClassFactory>>::CreateInstance(
                  reinterpret_cast<void*>(&CMapped::_CreatorClass::CreateInstance), IID_IClassFactory,
                  reinterpret_cast<void**>(&factory)),
              S_OK);
    COuter outer;
    void* p = reinterpret_cast<void*>(0x1234);
    // CMapped can be aggregated, so the refusal comes from the requested interface: with an outer
    // object, anything but IUnknown is turned down.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IFooA, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    // The one lock is m_Object's. The refused aggregate is gone, and a cached class object with a
    // single reference does not hold the module.
    EXPECT_EQ(LockCount(), 1);
    factory->Release();
}

}  // namespace
