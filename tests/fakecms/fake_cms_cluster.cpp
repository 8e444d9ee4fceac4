#include "fake_cms_cluster.h"

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "plxhelper/property_names.h"
#include "plxhelper/wire_object.h"

namespace FakeCmsTest {
namespace {

using Kestrel400::SWCharString;
using Plxlibhelper400::CWireObject;
using Plxlibhelper400::CWireValue;

// The parent of the server objects.
constexpr CORBA::ULong kServersFolder = 16;

PLX::PLXi::info_wire_ob3 ServerRecord(CORBA::ULong id, const FakeCmsCluster::ServerObject& object) {
  using namespace Plxlibhelper400;
  CWireObject bag(PLX_URL_VERSION_CURRENT);
  bag.SetPropW(WP_SI_ID_ID, CWireValue(static_cast<int32_t>(id)), 0);
  bag.SetPropW(WP_SI_NAME_ID, CWireValue(SWCharString(object.name)), 0);
  bag.SetPropW(WP_SI_SERVER_KIND_ID, CWireValue(SWCharString(object.kind)), 0);
  bag.SetPropW(WP_SI_SERVER_NAME_ID, CWireValue(SWCharString(object.name)), 0);
  if (!object.cluster.empty()) bag.SetPropW(WP_SI_CLUSTER_NAME_ID, CWireValue(SWCharString(object.cluster)), 0);
  bag.SetPropW(WP_SI_SERVER_IS_ALIVE_ID, CWireValue(static_cast<int32_t>(object.alive ? 1 : 0)), 0);
  bag.SetPropW(WP_SI_SERVER_IOR_ID, CWireValue(SWCharString(object.ior)), 0);
  bag.CleanupDirtyProperties();
  const std::string text = bag.MakeURLA();

  PLX::PLXi::info_wire_ob3 r;
  r.uid = id;
  r.parentId = kServersFolder;
  r.name = Broker::NewCorbaWString(SWCharString(object.name).str());
  r.objType = 16;
  r.options = 0;
  r.lastTimeStamp = 1;
  r.propBag = CORBA::string_dup(text.c_str());
  r.scheduleInfo = CORBA::string_dup("");
  r.processingInfo = CORBA::string_dup("");
  return r;
}

}  // namespace

FakeCmsCluster::FakeCmsCluster(int count, std::string clusterName, MemberSetUp setUp)
    : m_clusterName(std::move(clusterName)), m_setUp(std::move(setUp)) {
  for (int i = 0; i < count; ++i) {
    m_members.push_back(std::make_unique<FakeCmsProcess>());
    m_ports.push_back(m_members.back()->Port());
    m_alive.push_back(true);
  }
  CORBA::ORB_var orb = Broker::StartBroker();
  for (int i = 0; i < count; ++i) {
    CORBA::Object_var factory = m_members[i]->Object("Factory");
    CORBA::String_var ior = orb->object_to_string(factory.in());
    m_iors.emplace_back(ior.in());
  }
  for (int i = 0; i < count; ++i) SetUp(i);
  SeedServerObjects();
}

FakeCmsCluster::~FakeCmsCluster() {
  for (auto& member : m_members)
    if (member) member->Kill();
}

std::string FakeCmsCluster::Name(int i) const { return "127.0.0.1:" + std::to_string(m_ports[i]); }

void FakeCmsCluster::SetUp(int i) {
  FakeCms::Control_var control = m_members[i]->Control();
  const std::pair<const CORBA::WChar*, const char*> services[] = {
      {L"PLXi.RuduZadar", "StoreRuduZadarEx4"}, {L"Pinger.Pinger", "Pinger"}, {L"PLXs.Logon", "Logon"}};
  for (const auto& [name, key] : services) {
    CORBA::Object_var service = control->lookup(key);
    control->registerService(name, service.in());
  }
  if (m_setUp) m_setUp(*m_members[i]);
}

void FakeCmsCluster::Kill(int i) {
  if (!m_members[i]->Running()) return;
  try {
    FakeCms::Control_var control = m_members[i]->Control();
    control->crash();
  } catch (const CORBA::Exception&) {
    // killed below
  }
  m_members[i]->WaitForExit(5000);
}

void FakeCmsCluster::Restart(int i) {
  m_members[i]->Kill();
  m_members[i] = std::make_unique<FakeCmsProcess>("giop:tcp:127.0.0.1:" + std::to_string(m_ports[i]));
  SetUp(i);
  Seed(i);
}

void FakeCmsCluster::SetAlive(int i, bool alive) {
  m_alive[i] = alive;
  SeedServerObjects();
}

std::vector<FakeCmsCluster::ServerObject> FakeCmsCluster::OwnServerObjects() const {
  std::vector<ServerObject> objects;
  for (int i = 0; i < Count(); ++i) objects.push_back({Name(i), m_clusterName, m_alive[i], m_iors[i]});
  return objects;
}

void FakeCmsCluster::SeedServerObjects() { SeedServerObjects(OwnServerObjects()); }

void FakeCmsCluster::SeedServerObjects(const std::vector<ServerObject>& objects) {
  m_serverRecords.length(static_cast<CORBA::ULong>(objects.size()));
  for (CORBA::ULong k = 0; k < m_serverRecords.length(); ++k) m_serverRecords[k] = ServerRecord(1000 + k, objects[k]);
  for (int i = 0; i < Count(); ++i) Seed(i);
}

void FakeCmsCluster::AlsoSeed(std::string table, const PLX::PLXi::InfoWireObjects3& records) {
  m_extras.push_back({std::move(table), records});
  for (int i = 0; i < Count(); ++i) Seed(i);
}

void FakeCmsCluster::Seed(int i) {
  if (!m_members[i]->Running()) return;
  FakeCms::Control_var control = m_members[i]->Control();
  control->clearStore();
  control->storeObjects("CI_SYSTEMOBJECTS", m_serverRecords);
  for (const Extra& extra : m_extras) control->storeObjects(extra.table.c_str(), extra.records);
}

}  // namespace FakeCmsTest
