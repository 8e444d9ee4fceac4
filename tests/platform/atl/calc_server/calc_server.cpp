// An in-process server built the way the product's module is: one class on the
// object templates (error info, dual interface over the registered type
// library, the free-threaded marshaler aggregated), an object map, a
// registration script, the type library as the module's resource, and the four
// exports.
#include "AtlCalcLib.h"
#include "atl/atl.h"

namespace {

class CAtlCalc : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                 public ATL::CComCoClass<CAtlCalc, &CLSID_AtlCalc>,
                 public ATL::ISupportErrorInfoImpl<&IID_IAtlCalc>,
                 public ATL::IDispatchImpl<IAtlCalc, &IID_IAtlCalc, &LIBID_AtlCalcLib, 1, 0> {
  public:
    DECLARE_REGISTRY_RESOURCEID(101)
    DECLARE_PROTECT_FINAL_CONSTRUCT()

    BEGIN_COM_MAP(CAtlCalc)
    COM_INTERFACE_ENTRY(IAtlCalc)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    DECLARE_GET_CONTROLLING_UNKNOWN()

    HRESULT FinalConstruct() {
        return CoCreateFreeThreadedMarshaler(GetControllingUnknown(), &m_pUnkMarshaler);
    }
    void FinalRelease() {
        if (m_pUnkMarshaler) m_pUnkMarshaler->Release();
        m_pUnkMarshaler = nullptr;
    }

    STDMETHOD(Add)(LONG a, LONG b, LONG* sum) override {
        if (!sum) return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    STDMETHOD(get_Name)(BSTR* pVal) override {
        if (!pVal) return E_POINTER;
        *pVal = SysAllocString(u"calculator");
        return S_OK;
    }
    STDMETHOD(Fail)(LONG code) override { return Error(u"Calculation failed", IID_IAtlCalc, code); }

  private:
    IUnknown* m_pUnkMarshaler = nullptr;
};

const char kCalcScript[] = R"(HKCR
{
	AtlTest.Calc.1 = s 'AtlCalc Class'
	{
		CLSID = s '{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}'
	}
	AtlTest.Calc = s 'AtlCalc Class'
	{
		CLSID = s '{3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60}'
		CurVer = s 'AtlTest.Calc.1'
	}
	NoRemove CLSID
	{
		ForceRemove {3E0C7A53-6D2B-4F19-A8C4-5B7E9D1F2A60} = s 'AtlCalc Class'
		{
			ProgID = s 'AtlTest.Calc.1'
			VersionIndependentProgID = s 'AtlTest.Calc'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Both'
			}
			'TypeLib' = s '{3E0C7A51-6D2B-4F19-A8C4-5B7E9D1F2A60}'
		}
	}
}
)";

const ATL::_ATL_REGISTRY_RESOURCE kResources[] = {{101, kCalcScript}, {0, nullptr}};

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_AtlCalc, CAtlCalc)
END_OBJECT_MAP()

ATL::CComModule _Module;

// What DllMain does at process attach and detach: the module is bound after
// it is constructed and terminated before it is destroyed.
struct ModuleLifetime {
    ModuleLifetime() {
        _Module.Init(ObjectMap, ComRtModuleFromAddress(reinterpret_cast<const void*>(&kResources)));
        _Module.SetRegistryResources(kResources);
    }
    ~ModuleLifetime() { _Module.Term(); }
} g_moduleLifetime;

}  // namespace

extern "C" COMRT_API HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return _Module.DllGetClassObject(rclsid, riid, ppv);
}
extern "C" COMRT_API HRESULT DllCanUnloadNow() { return _Module.DllCanUnloadNow(); }
extern "C" COMRT_API HRESULT DllRegisterServer() { return _Module.DllRegisterServer(TRUE); }
extern "C" COMRT_API HRESULT DllUnregisterServer() { return _Module.DllUnregisterServer(TRUE); }
