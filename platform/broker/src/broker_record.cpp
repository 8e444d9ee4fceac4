#include "broker/broker_record.h"

#include <memory>
#include <mutex>
#include <string>

#include "broker/broker_log.h"
#include "forward_bound.h"

namespace Broker {
namespace {

struct Record {
  std::mutex lock;
  CORBA::ORB_ptr orb = CORBA::ORB::_nil();
  bool startedHere = false;
  unsigned long callTimeOutMs = kDefaultCallTimeOutMs;
};

Record& TheRecord() {
  static Record* record = new Record;  // outlives static destruction
  return *record;
}

bool IsOwnOption(const std::string& name) {
  return name == "nativeCharCodeSet" || name == "defaultWCharCodeSet" || name == "clientCallTimeOutPeriod" ||
         name == "clientConnectTimeOutPeriod" || name == "supportPerThreadTimeOut" ||
         name == "resetTimeOutOnRetries";
}

}  // namespace

CORBA::ORB_ptr StartBroker(const BrokerSettings& settings) {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!CORBA::is_nil(r.orb)) return CORBA::ORB::_duplicate(r.orb);

  const unsigned long callMs = settings.callTimeOutMs ? settings.callTimeOutMs : kDefaultCallTimeOutMs;
  const unsigned long connectMs =
      settings.connectTimeOutMs ? settings.connectTimeOutMs : kDefaultConnectTimeOutMs;
  const std::string call = std::to_string(callMs);
  const std::string connect = std::to_string(connectMs);

  std::vector<std::pair<std::string, std::string>> all = {
      {"nativeCharCodeSet", "UTF-8"},
      {"defaultWCharCodeSet", "UTF-16"},
      {"clientCallTimeOutPeriod", call},
      {"clientConnectTimeOutPeriod", connect},
      {"supportPerThreadTimeOut", "1"},
      // one deadline for the whole call, location forwards and retries
      // included: the bound of a forward loop
      {"resetTimeOutOnRetries", "0"},
  };
  bool sizeGiven = false;
  for (const auto& option : settings.options) {
    if (IsOwnOption(option.first)) continue;
    sizeGiven = sizeGiven || option.first == "giopMaxMsgSize";
    all.push_back(option);
  }
  if (!sizeGiven) all.emplace_back("giopMaxMsgSize", std::to_string(kMaxMessageBytes));
  std::unique_ptr<const char*[][2]> flat(new const char*[all.size() + 1][2]);
  for (std::size_t i = 0; i < all.size(); ++i) {
    flat[i][0] = all[i].first.c_str();
    flat[i][1] = all[i].second.c_str();
  }
  flat[all.size()][0] = nullptr;
  flat[all.size()][1] = nullptr;

  InstallBrokerLog();
  int argc = 0;
  char* argv[] = {nullptr};
  CORBA::ORB_ptr orb = CORBA::ORB_init(argc, argv, "omniORB4", flat.get());
  // omniORB takes interceptors only once it is initialised
  InstallForwardBound();
  r.orb = orb;
  r.startedHere = true;
  r.callTimeOutMs = callMs;
  return CORBA::ORB::_duplicate(orb);
}

CORBA::ORB_ptr AdoptBroker(CORBA::ORB_ptr orb) {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> guard(r.lock);
  if (CORBA::is_nil(r.orb)) {
    if (CORBA::is_nil(orb)) return CORBA::ORB::_nil();
    InstallBrokerLog();
    InstallForwardBound();
    r.orb = CORBA::ORB::_duplicate(orb);
    r.startedHere = false;
    r.callTimeOutMs = kDefaultCallTimeOutMs;
  }
  return CORBA::ORB::_duplicate(r.orb);
}

CORBA::ORB_ptr CurrentBroker() {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> guard(r.lock);
  return CORBA::ORB::_duplicate(r.orb);
}

bool HasBroker() {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> guard(r.lock);
  return !CORBA::is_nil(r.orb);
}

bool BrokerStartedHere() {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> guard(r.lock);
  return !CORBA::is_nil(r.orb) && r.startedHere;
}

unsigned long BrokerCallTimeOutMs() {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.callTimeOutMs;
}

void SetReferenceCallTimeOut(CORBA::Object_ptr reference, unsigned long milliseconds) {
  if (CORBA::is_nil(reference)) return;
  const unsigned long ms = milliseconds ? milliseconds : BrokerCallTimeOutMs();
  omniORB::setClientCallTimeout(reference, static_cast<CORBA::ULong>(ms));
}

void ShutdownBroker() {
  CORBA::ORB_ptr orb;
  {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> guard(r.lock);
    orb = r.orb;
    r.orb = CORBA::ORB::_nil();
    r.startedHere = false;
    r.callTimeOutMs = kDefaultCallTimeOutMs;
  }
  if (CORBA::is_nil(orb)) return;
  try {
    orb->destroy();
  } catch (const CORBA::OBJECT_NOT_EXIST&) {
    // destroyed already by its other owner
  }
  CORBA::release(orb);
}

}  // namespace Broker
