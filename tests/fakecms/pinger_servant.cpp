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

// One call of the older interface: its session id as text.
void RecordPing(CORBA::Long sessionId) {
  const std::string text = std::to_string(sessionId);
  CORBA::WString_var id = WDup(std::u16string(text.begin(), text.end()));
  ScriptBook::Instance().AddPing(id.in());
}

class PingerServant : public ScriptedServant<POA_PingerEx> {
 public:
  PingerServant() : ScriptedServant("Pinger") {}

  void Ping(CORBA::Long sessionId) override {
    ++g_pingCalls;
    Act();
    RecordPing(sessionId);
  }
  void PingEx(const SeqSessionIds& sessionIds) override {
    ++g_pingCalls;
    Act();
    for (CORBA::ULong i = 0; i < sessionIds.length(); ++i) ScriptBook::Instance().AddPing(sessionIds[i].in());
  }
};

// A CMS that offers only the older interface: one session id per call.
class OlderPingerServant : public ScriptedServant<POA_Pinger> {
 public:
  OlderPingerServant() : ScriptedServant("PingerOld") {}

  void Ping(CORBA::Long sessionId) override {
    ++g_pingCalls;
    Act();
    RecordPing(sessionId);
  }
};

}  // namespace

unsigned long PingCallCount() { return g_pingCalls.load(); }

void ActivatePinger(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "Pinger", new PingerServant);
  ActivateFixed(adapter, "PingerOld", new OlderPingerServant);
}

}  // namespace FakeCmsServer
