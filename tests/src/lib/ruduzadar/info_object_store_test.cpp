// InfoObjects over the fake CMS's object store: the child-update flag of a
// schedule or processing change as the CMS receives it, the scheduling text
// of objects without schedule information, and an object that stays readable
// while LoadProperties waits for the CMS.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "../../../platform/plxhelper/watchdog.h"
#include "fake_script.h"
#include "ruduzadar/info_collection.h"
#include "ruduzadar/info_object.h"
#include "ruduzadar/ruduzadar.h"
#include "ruduzadar_test_support.h"

namespace {

using namespace RuduZadarTest;

constexpr unsigned int kKind = 26;  // SI_KIND
constexpr unsigned int kRank = 4200;

class InfoObjectStore : public StoreSuite {
  protected:
    // The script is cleared before the hung calls are released, so a call that arrives in between
    // does not hang in its turn. This also covers a test that stopped at a failed ASSERT before
    // its own release.
    void TearDown() override {
        m_control->clearScript("StoreRuduZadarEx4");
        m_control->releaseHung();
        for (CInfoCollectionPtr& c : m_collections) c->DetachObjects();
    }
    CInfoCollectionPtr Query(CRuduZadar& rz, const SWCharString& text) {
        CInfoCollectionPtr c = rz.NewCollection();
        EXPECT_TRUE(rz.Query(0, text, c));
        // The collection is kept for the whole test, since callers often hold on to just an object
        // from it, and TearDown needs it to detach the objects.
        m_collections.push_back(c);
        return c;
    }
    static CInfoObjectPtr First(CInfoCollection& c) {
        // An iterator at its end has a null current object, and dynamic_cast gives null for that
        // and for an object of another type, so callers assert on the result before using it.
        return CInfoObjectPtr::AddRef(dynamic_cast<CInfoObject*>(c.GetIterator().GetCurrent().get()));
    }
    // The options of the records of the store's last commit request.
    std::vector<CORBA::ULong> LastCommitOptions() {
        FakeCms::StoreCommits_var log = m_control->commitLog();
        // With no commit logged the result is empty, so the caller's size check fails instead of
        // an index running past the log.
        if (log->length() == 0) return {};
        const FakeCms::OptionList& options = log[log->length() - 1].options;
        // The values are copied out because the log belongs to a _var, which frees it when the
        // function returns.
        return std::vector<CORBA::ULong>(options.get_buffer(), options.get_buffer() + options.length());
    }
    std::vector<CInfoCollectionPtr> m_collections;
};

TEST_F(InfoObjectStore, AScheduleOrProcessingChangeReachesTheCMSAsAChildUpdate) {
    // Each case has its own object, so a flag or a change left by one case cannot make the next
    // one pass.
    Seed({Object(31, u"a"), Object(32, u"b"), Object(33, u"c")});
    CRuduZadarPtr rz = Connect();
    struct Case {
        const char* what;
        CORBA::ULong id;
        std::function<void(CInfoObject&)> change;
        bool childUpdate;
    } cases[] = {
        {"schedule information", 31, [](CInfoObject& o) { o.GetSchedulingInfo()->SetProperty(kRank, int32_t{1}); },
         true},
        {"processing information", 32,
         [](CInfoObject& o) { o.GetProcessingInfo()->SetProperty(kRank, int32_t{2}); }, true},
        {"a main property", 33, [](CInfoObject& o) { o.SetProperty(kRank, int32_t{3}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInfoCollectionPtr found =
            Query(*rz, SWCharString(u"SELECT * FROM CI_INFOOBJECTS WHERE SI_ID = ") + SWCharString(std::to_string(c.id)));
        CInfoObjectPtr o = First(*found);
        ASSERT_NE(nullptr, o.get());
        // The first two changes are made on a helper and not on the object, yet the object itself
        // must raise the flag. The third changes the object directly and must not raise it.
        c.change(*o);
        EXPECT_EQ(c.childUpdate, o->IsFlagSet(CInfoWireObject::eChildUpdate));
        ASSERT_TRUE(rz->Commit(0, found, eActionCommit));
        const std::vector<CORBA::ULong> options = LastCommitOptions();
        ASSERT_EQ(1u, options.size());
        // Just the one bit is compared, since the options word can carry other flags of the same
        // record.
        EXPECT_EQ(c.childUpdate, (options[0] & CInfoWireObject::eChildUpdate) != 0) << std::hex << options[0];
        EXPECT_FALSE(o->IsFlagSet(CInfoWireObject::eChildUpdate));  // cleared after the commit
    }
}

TEST_F(InfoObjectStore, AnObjectStaysReadableWhileLoadPropertiesWaitsForTheCMS) {
    Seed({Object(41, u"x", {{kKind, CWireValue(SWCharString(u"Folder"))}})});
    CRuduZadarPtr rz = Connect();
    // The seeded object has a kind, but the query selects only the name. The kind is therefore
    // missing locally, which gives LoadProperties something to ask the CMS for.
    CInfoObjectPtr o = First(*Query(*rz, u"SELECT SI_NAME FROM CI_INFOOBJECTS WHERE SI_ID = 41"));
    ASSERT_NE(nullptr, o.get());
    ASSERT_FALSE(o->IsPresent(kKind));

    // Set only now, after the connection and the first query, which would otherwise hang on the
    // same script.
    m_control->setScript("StoreRuduZadarEx4", FakeCmsTest::MakeScript(FakeCms::act_hang));
    std::atomic<bool> loaded{false};
    std::thread loader([&] {
        Kestrel400::SIArray<SWCharString> names;
        names.Add(SWCharString(u"SI_KIND"));
        try {
            o->LoadProperties(names);
        } catch (...) {
            ADD_FAILURE() << "LoadProperties failed";
        }
        loaded = true;
    });
    ASSERT_EQ(1u, m_control->awaitHung(1));  // the query waits in the CMS
    // The release comes later on this same thread, so a read that waited for the query would wait
    // for good. The watchdog is there for that case.
    PlxTest::RunWithWatchdog("reading the object during its query", [&] {
        EXPECT_EQ(u"x", o->GetName().str());
        EXPECT_FALSE(o->IsPresent(kKind));
        // Set while the query is under way, to show at the end that the arriving properties do not
        // overwrite or drop a local change.
        o->SetProperty(kRank, int32_t{7});
    });
    EXPECT_FALSE(loaded.load());  // the reads did not wait for the query's end
    m_control->clearScript("StoreRuduZadarEx4");
    // The release has to come before the join, because the loader cannot finish while its query
    // hangs.
    m_control->releaseHung();
    loader.join();
    SWCharString kind;
    EXPECT_TRUE(o->GetPropString(kKind, kind));
    EXPECT_EQ(u"Folder", kind.str());
    int32_t rank = 0;
    EXPECT_TRUE(o->GetPropLong(kRank, rank));
    EXPECT_EQ(7, rank);
}

}  // namespace
