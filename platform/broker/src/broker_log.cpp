#include "broker/broker_log.h"

#include <omniORB4/CORBA.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Broker {
namespace {

std::atomic<BrokerLogHook> g_hook{nullptr};

bool StderrWanted() {
  const char* value = std::getenv("VM_BROKER_LOG");
  return value && *value && std::strcmp(value, "0") != 0;
}

void LogToHook(const char* line) {
  if (!line) return;
  if (BrokerLogHook hook = g_hook.load()) {
    hook(line);
  } else if (StderrWanted()) {
    std::fputs(line, stderr);
  }
}

}  // namespace

BrokerLogHook SetBrokerLogHook(BrokerLogHook hook) { return g_hook.exchange(hook); }

void InstallBrokerLog() { omniORB::setLogFunction(&LogToHook); }

}  // namespace Broker
