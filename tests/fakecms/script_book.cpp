/*
 * Plays back what a test has scripted for each servant key. Act copies the key's script under the
 * lock and then returns, blocks or throws as its action says, while Value hands out a scripted
 * answer. One mutex guards the shared maps and counters. One condition variable wakes both the
 * hung calls and the control calls that wait for hangs or pings, so each waiter checks its own
 * condition again.
 */
#include "script_book.h"

#include "names.h"

#include <chrono>

namespace FakeCmsServer {
namespace {

// Waits of the control interface are bounded, so a test that goes wrong ends.
constexpr auto kControlWait = std::chrono::seconds(20);

template <class Ex>
void RaiseAbuseLike(const FakeCms::Script& s) {
  Ex ex;
  ex.errCode = s.errCode;
  ex.messages = s.messages;
  ex.details = s.details;
  ex.supplErrInfo = s.supplErrInfo;
  throw ex;
}

template <class Ex>
void RaiseFailureLike(const FakeCms::Script& s) {
  Ex ex;
  ex.errNum = s.errCode;
  ex.severity = PLX::sev_error;
  ex.reason = s.details;
  throw ex;
}

void RaiseForeign(const FakeCms::Script& s) {
  const std::string id = s.foreignId.in();
  // Each helper throws, so a match never reaches the next test; an id that matches none ends as
  // Undeclared.
  if (id == FakeCms::AbuseOtherVersion::_PD_repoId) RaiseAbuseLike<FakeCms::AbuseOtherVersion>(s);
  if (id == FakeCms::AbuseNoPrefix::_PD_repoId) RaiseAbuseLike<FakeCms::AbuseNoPrefix>(s);
  if (id == FakeCms::AbuseOtherPrefix::_PD_repoId) RaiseAbuseLike<FakeCms::AbuseOtherPrefix>(s);
  if (id == FakeCms::AbuseSameId::_PD_repoId) RaiseAbuseLike<FakeCms::AbuseSameId>(s);
  if (id == FakeCms::FailureOtherVersion::_PD_repoId) RaiseFailureLike<FakeCms::FailureOtherVersion>(s);
  if (id == FakeCms::FailureNoPrefix::_PD_repoId) RaiseFailureLike<FakeCms::FailureNoPrefix>(s);
  if (id == PLX::plx_abuse::_PD_repoId) RaiseAbuseLike<PLX::plx_abuse>(s);
  FakeCms::Undeclared ex;
  ex.code = s.errCode;
  throw ex;
}

}  // namespace

ScriptBook& ScriptBook::Instance() {
  // Never deleted, so a call still running at process exit finds the book alive.
  static ScriptBook* book = new ScriptBook;
  return *book;
}

void ScriptBook::Set(const std::string& key, const FakeCms::Script& script) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_scripts[key] = script;
}

void ScriptBook::Clear(const std::string& key) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_scripts.erase(key);
}

void ScriptBook::Act(const std::string& key, Declared declared) {
  FakeCms::Script s;
  {
    std::unique_lock<std::mutex> guard(m_lock);
    auto it = m_scripts.find(key);
    if (it == m_scripts.end()) return;
    // Copied because the exceptions below are thrown after the lock is gone, when Set may already
    // have replaced the entry.
    s = it->second;
    if (s.action == FakeCms::act_hang) {
      // A hung call waits for this number to change: having seen 4, it goes on when ReleaseHung
      // makes it 5, while a call arriving later sees 5 and hangs until the next release.
      const unsigned long release = m_releases;
      ++m_hung;
      m_changed.notify_all();
      m_changed.wait(guard, [&] { return m_shutDown || m_releases != release; });
      --m_hung;
      return;
    }
  }
  switch (s.action) {
    case FakeCms::act_abuse:
      if (declared == Declared::ConnectionFailure) {
        RaiseFailureLike<ImplServ::TRVNFactory::connection_failure>(s);
      }
      RaiseAbuseLike<PLX::plx_abuse>(s);
      break;
    case FakeCms::act_foreign:
      RaiseForeign(s);
      break;
    case FakeCms::act_forward:
      // LOCATION_FORWARD takes over the reference it is given, so it gets a duplicate and the
      // script copy still releases its own.
      throw omniORB::LOCATION_FORWARD(CORBA::Object::_duplicate(s.target.in()), 0);
    default:
      break;
  }
}

bool ScriptBook::Value(const std::string& key, CORBA::Any& value) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_scripts.find(key);
  if (it == m_scripts.end()) return false;
  CORBA::TypeCode_var tc = it->second.value.type();
  // An Any that was never filled has the null type code and counts as no value.
  if (tc->kind() == CORBA::tk_null) return false;
  value = it->second.value;
  return true;
}

void ScriptBook::ReleaseHung() {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_releases;
  m_changed.notify_all();
}

unsigned long ScriptBook::AwaitHung(unsigned long count) {
  std::unique_lock<std::mutex> guard(m_lock);
  // On a timeout the real number is returned, which is then below count.
  m_changed.wait_for(guard, kControlWait, [&] { return m_hung >= count; });
  return m_hung;
}

void ScriptBook::ShutDown() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_shutDown = true;
  m_changed.notify_all();
}

void ScriptBook::CountIsA(const std::string& key) {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_isA[key];
}

unsigned long ScriptBook::IsACount(const std::string& key) {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_isA[key];
}

void ScriptBook::AddPing(const CORBA::WChar* sessionId) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pings.emplace_back(CORBA::wstring_dup(sessionId));
  m_changed.notify_all();
}

SeqSessionIds* ScriptBook::AwaitPings(unsigned long count) {
  std::unique_lock<std::mutex> guard(m_lock);
  // Pings are never removed: after 3 have arrived, a wait for one more must ask for 4.
  m_changed.wait_for(guard, kControlWait, [&] { return m_pings.size() >= count; });
  SeqSessionIds* ids = new SeqSessionIds;
  ids->length(static_cast<CORBA::ULong>(m_pings.size()));
  for (CORBA::ULong i = 0; i < ids->length(); ++i) (*ids)[i] = m_pings[i].in();
  return ids;
}

}  // namespace FakeCmsServer
