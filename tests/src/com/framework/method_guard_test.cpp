// The per-call frame: thread adoption for the call, the object's locale
// installed and removed, the check of an object locale never set, and a
// caller's thread known to omniORB from its first call until it ends.
#include <gtest/gtest.h>
#include <omnithread.h>

#include <string>
#include <thread>
#include <vector>

#include "kestrel/sassert.h"
#include "kestrel/sresmanager.h"
#include "scommethodguard.h"
#include "test_object.h"
#include "tolv/jtc_exception.h"
#include "tolv/jtc_thread.h"

namespace {

bool IsAdopted() {
    try {
        return static_cast<bool>(Tolv1001204::JTCThread::currentThread());
    } catch (const Tolv1001204::JTCUnknownThreadException&) {
        return false;
    }
}

// Runs f on a thread the thread library did not start.
template <class F>
void OnForeignThread(F f) {
    std::thread thread(f);
    thread.join();
}

class MethodGuard : public ObjectBaseTest {
  protected:
    void SetUp() override {
        ObjectBaseTest::SetUp();
        Kestrel400::SetAssertObserver(
            [this](const Kestrel400::SAssertReport& report) { m_reports.push_back(report); });
    }
    void TearDown() override {
        Kestrel400::SetAssertObserver(nullptr);
        ObjectBaseTest::TearDown();
    }

    // A new object with the given locale, held once.
    static ATL::CComObject<CTestThing>* NewThing(LCID locale) {
        ATL::CComObject<CTestThing>* p = nullptr;
        EXPECT_EQ(SComCreateObject(&p), S_OK);
        p->m_ObjectLocale = locale;
        p->AddRef();
        return p;
    }

    std::vector<Kestrel400::SAssertReport> m_reports;
};

TEST_F(MethodGuard, WithoutAnObjectAdoptsTheThreadAndInstallsNoLocale) {
    OnForeignThread([] {
        const LCID before = Kestrel400::SResManager::GetThreadLocale();
        EXPECT_FALSE(IsAdopted());
        {
            SComMethodGuard guard(nullptr);
            EXPECT_TRUE(IsAdopted());
            EXPECT_EQ(Kestrel400::SResManager::GetThreadLocale(), before);
        }
        EXPECT_FALSE(IsAdopted());
        EXPECT_EQ(Kestrel400::SResManager::GetThreadLocale(), before);
    });
    EXPECT_TRUE(m_reports.empty());  // in particular no unknown cookie was removed
}

TEST_F(MethodGuard, InstallsTheObjectLocaleForTheCallAndNests) {
    ATL::CComObject<CTestThing>* german = NewThing(1031);
    ATL::CComObject<CTestThing>* french = NewThing(1036);
    OnForeignThread([&] {
        const LCID before = Kestrel400::SResManager::GetThreadLocale();
        LCID seen = 0;
        EXPECT_EQ(german->GetLocale(&seen), S_OK);
        EXPECT_EQ(seen, 1031u);
        EXPECT_EQ(Kestrel400::SResManager::GetThreadLocale(), before);
        {
            SComMethodGuard outer(german);
            EXPECT_EQ(french->GetLocale(&seen), S_OK);  // a call made from within a call
            EXPECT_EQ(seen, 1036u);
            EXPECT_EQ(Kestrel400::SResManager::GetThreadLocale(), 1031u);
            EXPECT_TRUE(IsAdopted());  // the inner frame's adoption does not end the outer one
        }
        EXPECT_EQ(Kestrel400::SResManager::GetThreadLocale(), before);
        EXPECT_FALSE(IsAdopted());
    });
    EXPECT_TRUE(m_reports.empty());
    german->Release();
    french->Release();
}

// Each call's adoption ends with the call, but omniORB's record of the
// thread is made once: later calls register nothing anew. A thread's own
// record is left alone.
TEST_F(MethodGuard, AForeignThreadIsKnownToOmniOrbFromItsFirstCallOn) {
    OnForeignThread([] {
        EXPECT_EQ(omni_thread::self(), nullptr);
        omni_thread* first = nullptr;
        {
            SComMethodGuard guard(nullptr);
            first = omni_thread::self();
            EXPECT_NE(first, nullptr);
        }
        EXPECT_FALSE(IsAdopted());
        EXPECT_EQ(omni_thread::self(), first);
        for (int i = 0; i < 3; ++i) {
            SComMethodGuard guard(nullptr);
            EXPECT_EQ(omni_thread::self(), first) << i;
        }
    });
    OnForeignThread([] {
        omni_thread::create_dummy();
        omni_thread* own = omni_thread::self();
        {
            SComMethodGuard guard(nullptr);
            EXPECT_EQ(omni_thread::self(), own);
        }
        EXPECT_EQ(omni_thread::self(), own);
        omni_thread::release_dummy();  // the thread's to release, and the frame's end leaves it so
        EXPECT_EQ(omni_thread::self(), nullptr);
    });
}

TEST_F(MethodGuard, ObjectLocaleNeverSetIsReportedAndTheMethodStillRuns) {
    ATL::CComObject<CTestThing>* p = NewThing(0);
    LCID seen = 1234;
    EXPECT_EQ(p->GetLocale(&seen), S_OK);
    EXPECT_EQ(seen, 0u);  // the call runs in locale 0
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].expression, Kestrel400::SWCharString(u"m_ObjectLocale!=0"));
    EXPECT_EQ(m_reports[0].file, Kestrel400::SWCharString(u"scomobjectbase"));
    EXPECT_EQ(m_reports[0].line, 65);
    EXPECT_NE(m_reports[0].message.find(Kestrel400::SWCharString(u"CTestThing")),
              Kestrel400::SWCharString::npos)
        << m_reports[0].message.toUTF8();

    m_reports.clear();
    p->m_ObjectLocale = 1033;
    EXPECT_EQ(p->GetObjectLocale(), 1033u);
    EXPECT_TRUE(m_reports.empty());
    p->Release();
}

}  // namespace
