// The logon services: the plain first-generation logon that turns its
// credential around (for the wire tests), and the logon of each generation
// (1 the base one .. 4) with the test plug-in's challenge-response, its users
// and tokens (logon_book.h).
#include <string>

#include "broker/wide_string.h"
#include "factory_registry.h"
#include "fake_servants.h"
#include "logon_book.h"
#include "names.h"
#include "plxhelper/wire_object.h"
#include "scripted_servant.h"

namespace FakeCmsServer {
namespace {


// The caller takes over the new sequence; the logon methods hand it straight to an out parameter,
// which passes it on to the ORB. Empty input gives a sequence of length 0, never null, so a
// refused logon still has a challenge that can be sent.
PLX::PLXs::Buffer* Octets(const std::string& bytes) {
  auto* out = new PLX::PLXs::Buffer;
  out->length(static_cast<CORBA::ULong>(bytes.size()));
  for (CORBA::ULong i = 0; i < out->length(); ++i) (*out)[i] = static_cast<CORBA::Octet>(bytes[i]);
  return out;
}

// The length comes from the sequence and not from a terminator, so zero bytes inside a credential
// survive the copy.
std::string Bytes(const PLX::PLXs::Buffer& octets) {
  std::string bytes(octets.length(), '\0');
  for (CORBA::ULong i = 0; i < octets.length(); ++i) bytes[i] = static_cast<char>(octets[i]);
  return bytes;
}

// Turns the bag text of the logon book into the property sequence that the two older generations
// answer with. Empty text, as in a denied answer, gives an empty sequence without going through
// the parser.
PLX::SeqProperty* Properties(const std::string& bagText) {
  auto* out = new PLX::SeqProperty;
  if (bagText.empty()) return out;
  Plxlibhelper400::CWireObject bag(Plxlibhelper400::PLX_URL_VERSION_CURRENT);
  bag.Set(bagText);
  bag.Get(*out, Plxlibhelper400::ePropOptAll, false);
  return out;
}

// Keeps no users and never asks the logon book: UserLogon always wants a second step and
// ContinueLogon always grants, whatever bytes come in. A wire test can therefore check both
// directions of the octets without a valid credential.
class ReversingLogonServant : public ScriptedServant<POA_PLX::PLXs::Logon> {
 public:
  using ScriptedServant::ScriptedServant;

  // One property named after the method, its value the method name as well.
  void GetParams(const CORBA::WChar* method, PLX::SeqProperty_out params) override {
    // Runs before the out parameter is filled, so when the script raises an error nothing has been
    // allocated yet.
    Act();
    params = new PLX::SeqProperty;
    params->length(1);
    (*params)[0].name = CORBA::wstring_dup(method);
    (*params)[0].value <<= method;
    (*params)[0].flag = 1;
  }
  PLX::PLXs::STATUS UserLogon(const PLX::PLXs::Buffer& data, const CORBA::WChar*, PLX::SeqProperty_out result,
                              PLX::PLXs::Buffer_out challenge) override {
    Act();
    // An out sequence has to point at a real object when the method returns normally; the CORBA
    // C++ mapping does not allow null here, so even an empty result is allocated.
    result = new PLX::SeqProperty;
    challenge = Reversed(data);
    return PLX::PLXs::S_CONTINUE_NEEDED;
  }
  PLX::PLXs::STATUS ContinueLogon(const PLX::PLXs::Buffer& data, const CORBA::WChar*, PLX::SeqProperty_out result,
                                  PLX::PLXs::Buffer_out challenge) override {
    Act();
    result = new PLX::SeqProperty;
    challenge = Reversed(data);
    return PLX::PLXs::S_GRANTED;
  }
  PLX::PLXs::STATUS LogonWithToken(const PLX::PLXs::Buffer&, PLX::SeqProperty_out result) override {
    Act();
    result = new PLX::SeqProperty;
    return PLX::PLXs::S_GRANTED;
  }
  void free() override { Act(); }
};

// The logon of one generation: the most derived interface, answering is-a
// questions and naming its type only up to its generation.
class GenerationLogonServant : public ScriptedServant<POA_PLX::PLXs::LogonEx4> {
 public:
  // The key is the same text as the name ActivateLogon uses, "LogonGen1" to "LogonGen4", so each
  // generation can be scripted on its own.
  GenerationLogonServant(int generation)
      : ScriptedServant("LogonGen" + std::to_string(generation)), m_generation(generation) {}

  // The skeleton implements LogonEx4 and would say yes to every generation, so the answer is
  // limited here. With m_generation 2 the ids of Logon and LogonEx are accepted, those of LogonEx3
  // and LogonEx4 are not; the CORBA base object is accepted for each generation. The question is
  // counted before it is answered, so a refused one counts too.
  CORBA::Boolean _is_a(const char* id) override {
    ScriptBook::Instance().CountIsA(Key());
    const std::string wanted(id);
    for (int g = 1; g <= m_generation; ++g)
      if (wanted == RepoId(g)) return true;
    return wanted == "IDL:omg.org/CORBA/Object:1.0";
  }
  // Has to agree with _is_a: a reference that named a newer type than _is_a admits would let a
  // client narrow without asking.
  const char* _mostDerivedRepoId() override { return RepoId(m_generation); }

  // Unlike the reversing servant, the property has a fixed name and only its value repeats the
  // method.
  void GetParams(const CORBA::WChar* method, PLX::SeqProperty_out params) override {
    Call("GetParams");
    params = new PLX::SeqProperty;
    params->length(1);
    (*params)[0].name = CORBA::wstring_dup(L"Domain");
    (*params)[0].value <<= method;
    (*params)[0].flag = 1;
  }
  // The credential and the method go to LogonBook::Start; Old then spreads the answer over the
  // status, the result properties and the challenge.
  PLX::PLXs::STATUS UserLogon(const PLX::PLXs::Buffer& data, const CORBA::WChar* method,
                              PLX::SeqProperty_out result, PLX::PLXs::Buffer_out challenge) override {
    Call("UserLogon");
    return Old(LogonBook::Instance().Start(Bytes(data), Broker::FromCorbaWString(method)), result, challenge);
  }
  PLX::PLXs::STATUS ContinueLogon(const PLX::PLXs::Buffer& data, const CORBA::WChar*, PLX::SeqProperty_out result,
                                  PLX::PLXs::Buffer_out challenge) override {
    Call("ContinueLogon");
    return Old(LogonBook::Instance().Continue(Bytes(data)), result, challenge);
  }
  // The older call carries the token as octets, while the book looks tokens up as UTF-16 text.
  // Each octet becomes one UTF-16 unit, which gives the same text for ASCII tokens.
  PLX::PLXs::STATUS LogonWithToken(const PLX::PLXs::Buffer& token, PLX::SeqProperty_out result) override {
    Call("LogonWithToken");
    const std::string bytes = Bytes(token);
    return Old(LogonBook::Instance().WithToken(std::u16string(bytes.begin(), bytes.end())), result);
  }
  void free() override { Call("free"); }

  PLX::PLXs::STATUS LogonWithTokenEx(const CORBA::WChar* token, PLX::SeqProperty_out result) override {
    Call("LogonWithTokenEx");
    return Old(LogonBook::Instance().WithToken(Broker::FromCorbaWString(token)), result);
  }

  // Answers an empty text whatever the method; it is duplicated because the ORB frees the out
  // string.
  void GetParamsEx3(CORBA::Long, const CORBA::WChar*, CORBA::String_out params) override {
    Call("GetParamsEx3");
    params = CORBA::string_dup("");
  }
  // Same step in the book as UserLogon; what differs is the result, which goes out as bag text
  // instead of a parsed property sequence. The leading number is ignored.
  PLX::PLXs::STATUS UserLogonEx3(CORBA::Long, const PLX::PLXs::Buffer& data, const CORBA::WChar* method,
                                 CORBA::String_out result, PLX::PLXs::Buffer_out challenge) override {
    Call("UserLogonEx3");
    return New(LogonBook::Instance().Start(Bytes(data), Broker::FromCorbaWString(method)), result, challenge);
  }
  PLX::PLXs::STATUS ContinueLogonEx3(CORBA::Long, const PLX::PLXs::Buffer& data, const CORBA::WChar*,
                                     CORBA::String_out result, PLX::PLXs::Buffer_out challenge) override {
    Call("ContinueLogonEx3");
    return New(LogonBook::Instance().Continue(Bytes(data)), result, challenge);
  }
  PLX::PLXs::STATUS LogonWithTokenEx3(CORBA::Long, const CORBA::WChar* token, CORBA::String_out result) override {
    Call("LogonWithTokenEx3");
    return New(LogonBook::Instance().WithToken(Broker::FromCorbaWString(token)), result);
  }
  void freeEx3(CORBA::Long) override { Call("freeEx3"); }

  // The client info is handed over after Call and before Start. A scripted error thus leaves the
  // recorded info alone, while a logon the book refuses has still recorded it.
  PLX::PLXs::STATUS UserLogonEx4(CORBA::Long, const char* clientInfo, const PLX::PLXs::Buffer& data,
                                 const CORBA::WChar* method, CORBA::String_out result,
                                 PLX::PLXs::Buffer_out challenge) override {
    Call("UserLogonEx4");
    LogonBook::Instance().SetClientInfo(clientInfo);
    return New(LogonBook::Instance().Start(Bytes(data), Broker::FromCorbaWString(method)), result, challenge);
  }
  PLX::PLXs::STATUS ContinueLogonEx4(CORBA::Long, const char* clientInfo, const PLX::PLXs::Buffer& data,
                                     const CORBA::WChar*, CORBA::String_out result,
                                     PLX::PLXs::Buffer_out challenge) override {
    Call("ContinueLogonEx4");
    LogonBook::Instance().SetClientInfo(clientInfo);
    return New(LogonBook::Instance().Continue(Bytes(data)), result, challenge);
  }
  PLX::PLXs::STATUS LogonWithTokenEx4(CORBA::Long, const char* clientInfo, const CORBA::WChar* token,
                                      CORBA::String_out result) override {
    Call("LogonWithTokenEx4");
    LogonBook::Instance().SetClientInfo(clientInfo);
    return New(LogonBook::Instance().WithToken(Broker::FromCorbaWString(token)), result);
  }

 private:
  // The default branch stands for generation 4; the constructor does not check its argument, so
  // any number outside 1 to 3 would also name LogonEx4.
  static const char* RepoId(int generation) {
    switch (generation) {
      case 1: return PLX::PLXs::Logon::_PD_repoId;
      case 2: return PLX::PLXs::LogonEx::_PD_repoId;
      case 3: return PLX::PLXs::LogonEx3::_PD_repoId;
      default: return PLX::PLXs::LogonEx4::_PD_repoId;
    }
  }
  // Counts the call, then runs the test's script (a scripted server error
  // or redirect wins over the answer).
  void Call(const char* operation) {
    // Counting comes first so that a call which Act ends with an exception is still seen by Calls.
    LogonBook::Instance().Count(operation);
    Act();
  }
  // The challenge is set whatever the status; when the book gives none, the client receives an
  // empty sequence.
  static PLX::PLXs::STATUS Old(const LogonBook::Answer& answer, PLX::SeqProperty_out result,
                               PLX::PLXs::Buffer_out challenge) {
    challenge = Octets(answer.challenge);
    return Old(answer, result);
  }
  static PLX::PLXs::STATUS Old(const LogonBook::Answer& answer, PLX::SeqProperty_out result) {
    result = Properties(answer.bagText);
    return answer.status;
  }
  static PLX::PLXs::STATUS New(const LogonBook::Answer& answer, CORBA::String_out result,
                               PLX::PLXs::Buffer_out challenge) {
    challenge = Octets(answer.challenge);
    return New(answer, result);
  }
  // Passes the bag text on undecoded, up to its first zero byte; a denied answer becomes an empty
  // string, not null.
  static PLX::PLXs::STATUS New(const LogonBook::Answer& answer, CORBA::String_out result) {
    result = CORBA::string_dup(answer.bagText.c_str());
    return answer.status;
  }

  // Only _is_a and _mostDerivedRepoId depend on this. The operations do not check it, so a newer
  // operation sent to an older generation's servant would still be answered.
  int m_generation;
};

}  // namespace

// The two reversing servants differ only in name and key. The four generation servants all work on
// LogonBook::Instance(), so users, tokens and pending challenges are common to them and not kept
// per servant.
void ActivateLogon(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "Logon", new ReversingLogonServant("Logon"));
  ActivateFixed(adapter, "LogonB", new ReversingLogonServant("LogonB"));
  for (int generation = 1; generation <= 4; ++generation)
    ActivateFixed(adapter, ("LogonGen" + std::to_string(generation)).c_str(), new GenerationLogonServant(generation));
}

}  // namespace FakeCmsServer
