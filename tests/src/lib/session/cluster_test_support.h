// Shared pieces of the cluster tests: one cluster of fake CMS processes per
// suite and, per test, a registry of its own (so the persisted member lists
// start empty) and a started session manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_cms_cluster.h"
#include "plxhelper/generic_client_exception.h"
#include "session/cluster_info.h"
#include "session/session_manager.h"
#include "test_support/temporary_registry.h"

namespace SessionTest {

// The session manager, started; released at the end of its scope.
class StartedManager {
  public:
    explicit StartedManager(SessionTickSource ticks = SessionTickSource(),
                            std::function<bool(CInfoSessionManager::ClusterRefreshThread&, long)> wait = {})
        : m_manager(new CInfoSessionManager) {
        if (ticks) m_manager->SetTickSource(std::move(ticks));
        if (wait) m_manager->SetClusterRefreshWait(std::move(wait));
        started = m_manager->Initialize(0, nullptr);
    }
    ~StartedManager() { m_manager->release(); }
    StartedManager(const StartedManager&) = delete;
    StartedManager& operator=(const StartedManager&) = delete;
    CInfoSessionManager* operator->() const { return m_manager; }
    CInfoSessionManager* get() const { return m_manager; }
    bool started = false;

  private:
    CInfoSessionManager* m_manager;
};

inline std::vector<std::string> ToUTF8(const CInfoSessionManager::CMSList& list) {
    std::vector<std::string> out;
    for (const Kestrel400::SWCharString& s : list) out.push_back(s.toUTF8());
    return out;
}

class ClusterSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_cluster = std::make_unique<FakeCmsTest::FakeCmsCluster>(3, "@orchard"); }
    static void TearDownTestSuite() { s_cluster.reset(); }
    void SetUp() override { Cluster().SeedServerObjects(); }

    static FakeCmsTest::FakeCmsCluster& Cluster() { return *s_cluster; }
    static Kestrel400::SWCharString Name(int i) { return Kestrel400::SWCharString(Cluster().Name(i)); }
    std::vector<std::string> AllNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < Cluster().Count(); ++i) names.push_back(Cluster().Name(i));
        std::sort(names.begin(), names.end());
        return names;
    }
    static unsigned long Queries(int i) {
        FakeCms::Control_var control = Cluster().Control(i);
        return control->storeCalls("queryEx3");
    }

    VmTest::TemporaryRegistry m_registry{"cluster-test"};
    static inline std::unique_ptr<FakeCmsTest::FakeCmsCluster> s_cluster;
};

}  // namespace SessionTest
