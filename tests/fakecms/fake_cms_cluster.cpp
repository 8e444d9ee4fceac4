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

// The parent of the CMS server objects and the kind of a CMS.
constexpr CORBA::ULong kServersFolder = 16;
const char16_t kCMSKind[] = u"aps";

PLX::PLXi::info_wire_ob3 ServerRecord(CORBA::ULong id, const FakeCmsCluster::ServerObject& object) {
  using namespace Plxlibhelper400;
  CWireObject bag(PLX_URL_VERSION_CURRENT);
  bag.SetPropW(WP_SI_ID_ID, CWireValue(static_cast<int32_t>(id)), 0);
  bag.SetPropW(WP_SI_NAME_ID, CWireValue(SWCharString(object.name)), 0);
  bag.SetPropW(WP_SI_SERVER_KIND_ID, CWireValue(SWCharString(kCMSKind)), 0);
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

FakeCmsCluster::FakeCmsCluster(int count, std::string clusterName) : m_clusterName(std::move(clusterName)) {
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
}

void FakeCmsCluster::Kill(int i) { m_members[i]->Kill(); }

void FakeCmsCluster::Restart(int i) {
  m_members[i]->Kill();
  m_members[i] = std::make_unique<FakeCmsProcess>("giop:tcp:127.0.0.1:" + std::to_string(m_ports[i]));
  SetUp(i);
  SeedServerObjects();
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
  PLX::PLXi::InfoWireObjects3 records;
  records.length(static_cast<CORBA::ULong>(objects.size()));
  for (CORBA::ULong k = 0; k < records.length(); ++k) records[k] = ServerRecord(1000 + k, objects[k]);
  for (auto& member : m_members) {
    if (!member->Running()) continue;
    FakeCms::Control_var control = member->Control();
    control->clearStore();
    control->storeObjects("CI_SYSTEMOBJECTS", records);
  }
}

}  // namespace FakeCmsTest
