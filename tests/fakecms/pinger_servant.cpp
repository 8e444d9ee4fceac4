// The keep-alive pinger: records every session id it is sent and counts the
// calls that carried them.
#include <atomic>
#include <string>

#include "broker/wide_string.h"
#include "fake_servants.h"
#include "names.h"
#include "pinger_calls.h"
#include "scripted_servant.h"

namespace FakeCmsServer {
namespace {

std::atomic<unsigned long> g_pingCalls{0};

class PingerServant : public ScriptedServant<POA_PingerEx> {
 public:
  PingerServant() : ScriptedServant("Pinger") {}

  void Ping(CORBA::Long sessionId) override {
    ++g_pingCalls;
    Act();
    const std::string text = std::to_string(sessionId);
    CORBA::WString_var id = WDup(std::u16string(text.begin(), text.end()));
    ScriptBook::Instance().AddPing(id.in());
  }
  void PingEx(const SeqSessionIds& sessionIds) override {
    ++g_pingCalls;
    Act();
    for (CORBA::ULong i = 0; i < sessionIds.length(); ++i) ScriptBook::Instance().AddPing(sessionIds[i].in());
  }
};

}  // namespace

unsigned long PingCallCount() { return g_pingCalls.load(); }

void ActivatePinger(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "Pinger", new PingerServant);
}

}  // namespace FakeCmsServer
