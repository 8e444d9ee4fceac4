// The administration object of a test service plug-in: what a plug-in manager
// hands out for a service's ProgID. It remembers every initialisation it got
// (the server's reference, the URI and the owning service administration
// object, null when a session's reconnect re-initialises it).
#pragma once

#include <string>
#include <vector>

#include "VantixMeridorLib.h"
#include "atl/com_ptr.h"
#include "service_admin_com_object.h"

namespace ServiceAdminTest {

class TestAdminObject : public TestComObject<ISAdministratable>, public ISInternalAdminObject {
  public:
    struct Init {
        std::u16string serverReference;
        std::u16string uri;
        ISServiceAdmin* owner;  // not counted: the owner reaches this object through its session
    };

    explicit TestAdminObject(std::u16string progId, HRESULT initResult = S_OK)
        : m_progId(std::move(progId)), m_initResult(initResult) {}

    // ISInternalAdminObject's IUnknown is the primary one.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return TestComObject<ISAdministratable>::QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return TestComObject<ISAdministratable>::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return TestComObject<ISAdministratable>::Release(); }

    STDMETHODIMP CommitChanges() override { return S_OK; }
    STDMETHODIMP RefreshValues() override { return S_OK; }
    STDMETHODIMP InitAdminObject(BSTR serverReference, BSTR serviceURI, ISServiceAdmin* pOwner) override {
        inits.push_back({Text(serverReference), Text(serviceURI), pOwner});
        return m_initResult;
    }

    const std::u16string& ProgId() const { return m_progId; }
    std::vector<Init> inits;

  protected:
    void* Find(REFIID riid) override {
        if (IsEqualIID(riid, IID_ISAdministratable)) return static_cast<ISAdministratable*>(this);
        if (IsEqualIID(riid, IID_ISInternalAdminObject)) return static_cast<ISInternalAdminObject*>(this);
        return nullptr;
    }

  private:
    static std::u16string Text(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : u""; }

    std::u16string m_progId;
    HRESULT m_initResult;
};

}  // namespace ServiceAdminTest
