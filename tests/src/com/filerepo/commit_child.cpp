// A second process for the commit tests: it starts its own broker and its
// own manager of the CMS named by its first argument, and commits each
// further argument (a commit identifier, UTF-8) through a file repository
// service, by name through IDispatch as a script would. It prints one line
// per identifier: the HRESULT, with the exception's code after a
// DISP_E_EXCEPTION ("0x80020009 0x80042a80"). Exits 0 when every commit
// succeeded, 1 otherwise, 2 without a manager.
#include <cstdio>

#include "filerepo_com_test_support.h"

using namespace FileRepoComTest;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FileRepoTest::ManagerHolder mgr(Kestrel400::SWCharString::FromUTF8(argv[1]));
    if (!mgr.get()) return 2;
    FakeSession session;
    ATL::CComPtr<ISFileRepository> store = MakeStore(mgr.get(), &session);
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        ATL::CComVariant id(Kestrel400::SWCharString::FromUTF8(argv[i]).str().c_str());
        ATL::CComVariant result;
        EXCEPINFO excep{};
        const HRESULT hr = CallByName(store, u"Commit", DISPATCH_METHOD, {id}, &result, &excep);
        if (hr == DISP_E_EXCEPTION)
            std::printf("0x%08x 0x%08x\n", static_cast<unsigned>(hr), static_cast<unsigned>(excep.scode));
        else
            std::printf("0x%08x\n", static_cast<unsigned>(hr));
        std::fflush(stdout);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
        if (hr != S_OK) failed = 1;
    }
    return failed;
}
