// Test fixture: a cluster of fake CMS processes. Every member's factory hands
// out the object store's RuduZadar, the pinger and a logon service, and every
// member's store holds one CMS server object per member (name
// "127.0.0.1:<port>", the cluster's name, alive, the IOR of its factory), so
// that a member query on any of them answers the whole cluster. A member can
// be killed and started again on its port.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_cms_process.h"

namespace FakeCmsTest {

class FakeCmsCluster {
 public:
  // Runs for a member after its own set-up: at the start and after a restart.
  using MemberSetUp = std::function<void(FakeCmsProcess&)>;

  // count members of the cluster clusterName ("@" and all).
  FakeCmsCluster(int count, std::string clusterName, MemberSetUp setUp = {});
  ~FakeCmsCluster();
  FakeCmsCluster(const FakeCmsCluster&) = delete;
  FakeCmsCluster& operator=(const FakeCmsCluster&) = delete;

  int Count() const { return static_cast<int>(m_members.size()); }
  const std::string& ClusterName() const { return m_clusterName; }
  // "127.0.0.1:<port>" of member i.
  std::string Name(int i) const;
  FakeCmsProcess& Member(int i) { return *m_members[i]; }
  FakeCms::Control_ptr Control(int i) const { return m_members[i]->Control(); }

  // Kills member i as a crash does (its port stays the cluster's and can be
  // listened on again at once); idempotent.
  void Kill(int i);
  // Starts member i again on its port and sets it up and seeds it as before
  // (the other members' stores are left alone).
  void Restart(int i);
  // Reports member i alive or dead in every running member's answer.
  void SetAlive(int i, bool alive);
  // Seeds every running member with the members' own server objects.
  void SeedServerObjects();
  // Objects every member's store holds beside the server objects from now
  // on, seeded now and with them.
  void AlsoSeed(std::string table, const PLX::PLXi::InfoWireObjects3& records);
  // A server object as a member's store holds it; seeding others gives
  // answers that do not add up.
  struct ServerObject {
    std::string name;
    std::string cluster;
    bool alive = true;
    std::string ior;
    std::string kind = "aps";
  };
  void SeedServerObjects(const std::vector<ServerObject>& objects);
  std::vector<ServerObject> OwnServerObjects() const;

 private:
  void SetUp(int i);
  void Seed(int i);

  struct Extra {
    std::string table;
    PLX::PLXi::InfoWireObjects3 records;
  };

  std::string m_clusterName;
  std::vector<int> m_ports;
  std::vector<std::unique_ptr<FakeCmsProcess>> m_members;
  std::vector<bool> m_alive;
  std::vector<std::string> m_iors;
  MemberSetUp m_setUp;
  std::vector<Extra> m_extras;
  PLX::PLXi::InfoWireObjects3 m_serverRecords;
};

}  // namespace FakeCmsTest
