// One collection and its objects used from two threads: changes reported by
// the objects while the collection builds and finishes commits. The lock
// order (the collection before its objects) lets both go on.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../../../platform/plxhelper/watchdog.h"
#include "ruduzadar/info_collection.h"
#include "ruduzadar/info_object.h"
#include "ruduzadar_test_support.h"

namespace {

using namespace RuduZadarTest;

constexpr int kRounds = 400;
constexpr unsigned int kRank = 4200;

TEST(ObjectCollectionThreads, ChangesWhileTheSameCollectionCommitsDoNotDeadlock) {
    CInfoCollectionPtr collection(new CInfoCollection(nullptr));
    std::vector<PLX_PLXi_info_wire_ob3> records;
    for (CORBA::ULong id = 1; id <= 6; ++id) records.push_back(Object(id, u"o" + std::u16string(1, u'0' + id)));
    collection->Set(Batch(records));
    std::vector<CInfoObjectPtr> objects;
    for (CInfoCollectionIterator it = collection->GetIterator(); !it.m_bAtEnd; it.PostIncrement())
        objects.push_back(CInfoObjectPtr::AddRef(dynamic_cast<CInfoObject*>(it.GetCurrent().get())));
    ASSERT_EQ(6u, objects.size());
    // Half of the objects change through their schedule information (a child update).
    std::vector<CScheduleInfoPtr> schedules;
    for (size_t i = 0; i < objects.size(); i += 2) schedules.push_back(objects[i]->GetSchedulingInfo());

    objects[1]->SetProperty(kRank, int32_t{-5});
    schedules[1]->SetProperty(kRank, int32_t{-5});
    ASSERT_EQ(2u, collection->GetMarkedIds().size());
    EXPECT_TRUE(objects[2]->IsFlagSet(CInfoWireObject::eChildUpdate));
    PlxTest::RunWithWatchdog("changing and committing one collection", [&] {
        // The committer keeps pace with the changer, so that every round of
        // the one overlaps a round of the other.
        std::atomic<int> changed{0};
        std::thread changer([&] {
            for (int round = 0; round < kRounds; ++round) {
                for (const CInfoObjectPtr& o : objects) o->SetProperty(kRank, int32_t{round});
                for (const CScheduleInfoPtr& s : schedules) s->SetProperty(kRank, int32_t{round});
                changed = round + 1;
            }
        });
        for (int round = 0; round < kRounds; ++round) {
            while (changed.load() < round) std::this_thread::yield();
            PLX_PLXi_InfoWireObjects3 commit;
            Kestrel400::SIArray<int> sizes;
            collection->BuildCommit(commit, sizes, false);
            collection->AfterCommit();
        }
        changer.join();
    });
    // The last changes are all there: committed or still marked.
    for (const CInfoObjectPtr& o : objects) {
        int32_t rank = -1;
        EXPECT_TRUE(o->GetPropLong(kRank, rank));
        EXPECT_EQ(kRounds - 1, rank);
    }
    collection->DetachObjects();
}

}  // namespace
