// The part of the module that every object sees: the lock count that keeps the
// module loaded, and the functions run when the module terminates.
#pragma once

#include <mutex>
#include <vector>

#include "comrt/interfaces.h"
#include "comrt/kernel.h"

namespace ATL {

// Creates an object: pv is the outer unknown (or, for a class object, the
// instance creator), riid the interface asked for.
typedef HRESULT(WINAPI _ATL_CREATORFUNC)(void* pv, REFIID riid, LPVOID* ppv);
typedef void(WINAPI _ATL_TERMFUNC)(DWORD_PTR dw);

class CAtlModule {
  public:
    // The first module constructed in this image becomes _pAtlModule.
    CAtlModule();
    virtual ~CAtlModule();
    CAtlModule(const CAtlModule&) = delete;
    CAtlModule& operator=(const CAtlModule&) = delete;

    // Interlocked; the new count.
    virtual LONG Lock() { return InterlockedIncrement(&m_nLockCnt); }
    virtual LONG Unlock() { return InterlockedDecrement(&m_nLockCnt); }
    virtual LONG GetLockCount() { return InterlockedExchangeAdd(&m_nLockCnt, 0); }

    // Run by Term in the reverse order of their addition.
    HRESULT AddTermFunc(_ATL_TERMFUNC* pFunc, DWORD_PTR dw);
    void RunTermFuncs();

  protected:
    LONG m_nLockCnt;

  private:
    struct TermFunc {
        _ATL_TERMFUNC* pFunc;
        DWORD_PTR dw;
    };
    std::mutex m_termLock;
    std::vector<TermFunc> m_termFuncs;
};

// The module of this image; null until one is constructed. Objects raise its
// lock count while they live.
extern CAtlModule* _pAtlModule;

inline void AtlModuleLock() {
    if (_pAtlModule) _pAtlModule->Lock();
}
inline void AtlModuleUnlock() {
    if (_pAtlModule) _pAtlModule->Unlock();
}

}  // namespace ATL
