/*
 * Plays the server side of a challenge and response logon. Start finds the user and issues a
 * challenge, Continue matches the reply to a pending challenge and then issues the next round or
 * grants, and WithToken grants at once. These three hold m_lock while they call Challenge, Granted
 * and Refused, which do not lock themselves.
 */
#include "logon_book.h"

#include "plxhelper/wire_object.h"

namespace FakeCmsServer {
namespace {

constexpr char16_t kMethod[] = u"secMeridor";
constexpr char kHello[] = "HELLO ";

std::u16string Decimal(unsigned long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

LogonBook& LogonBook::Instance() {
  static LogonBook* book = new LogonBook;
  return *book;
}

void LogonBook::SetScript(const FakeCms::LogonScript& script) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_script = script;
  // Challenges issued under the previous script can no longer be answered.
  m_pending.clear();
}

void LogonBook::AddUser(const std::u16string& name, const std::u16string& password, const std::u16string& token) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Ids follow the order of adding: "101", "102" and so on. Tokens and pending challenges refer to
  // users by index, so entries must keep their place.
  m_users.push_back({name, password, Decimal(101 + m_users.size())});
  if (!token.empty()) m_tokens[token] = m_users.size() - 1;
}

void LogonBook::Count(const std::string& operation) {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_calls[operation];
}

unsigned long LogonBook::Calls(const std::string& operation) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_calls.find(operation);
  return it == m_calls.end() ? 0 : it->second;
}

void LogonBook::SetClientInfo(const std::string& info) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_clientInfo = info;
}

std::string LogonBook::ClientInfo() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_clientInfo;
}

// Repeats the password over the challenge: "ab" on "CH1-1" uses a, b, a, b, a. An empty password
// returns the challenge unchanged.
std::string LogonBook::Xored(const std::string& challenge, const std::u16string& password) {
  std::string answer = challenge;
  for (size_t i = 0; i < answer.size() && !password.empty(); ++i)
    answer[i] = static_cast<char>(answer[i] ^ static_cast<char>(password[i % password.size()]));
  return answer;
}

LogonBook::Answer LogonBook::Refused(const char* what) {
  ++m_calls[what];
  return Answer();
}

LogonBook::Answer LogonBook::Challenge(size_t user, CORBA::ULong round) {
  Answer answer;
  answer.status = PLX::PLXs::S_CONTINUE_NEEDED;
  if (m_script.challenge.in()[0] != 0) {
    answer.challenge = m_script.challenge.in();
  } else {
    answer.challenge = "CH" + std::to_string(round) + "-" + std::to_string(++m_issued);
    // Only lengthens; the running number before the padding keeps each generated challenge
    // distinct.
    if (m_script.challengeBytes > answer.challenge.size()) answer.challenge.resize(m_script.challengeBytes, 'x');
  }
  m_pending[answer.challenge] = {user, round};
  return answer;
}

LogonBook::Answer LogonBook::Granted(size_t user) {
  Answer answer;
  // A scripted status ends the logon without a new token and without changing the current user.
  if (m_script.finalStatus != 0) {
    answer.status = m_script.finalStatus;
    return answer;
  }
  answer.status = PLX::PLXs::S_GRANTED;
  m_current = user;
  // Challenges and sessions draw on one counter: if the first challenge took 1, the session is
  // 4002 and its token "tok4002", which WithToken accepts from then on.
  const unsigned long session = 4000 + ++m_issued;
  const std::u16string tokenPart = u"tok" + Decimal(session);
  m_tokens[tokenPart] = user;

  using namespace Plxlibhelper400;
  CWireObject bag(PLX_URL_VERSION_CURRENT);
  if (!m_script.withoutHandle) {
    if (m_script.handleAsNumber)
      bag.SetPropW(271, CWireValue(static_cast<int32_t>(session)), 0);
    else
      bag.SetPropW(272, CWireValue(Kestrel400::SWCharString(Decimal(session) + u"ab")), 0);
  }
  if (!m_script.withoutUserId) bag.SetPropW(273, CWireValue(Kestrel400::SWCharString(m_users[user].id)), 0);
  bag.SetPropW(197, CWireValue(Kestrel400::SWCharString(m_users[user].name)), 0);
  bag.SetPropW(387, CWireValue(Kestrel400::SWCharString(kMethod)), 0);
  bag.SetPropW(352, CWireValue(Kestrel400::SWCharString(tokenPart)), 0);
  if (m_script.serverLogon) bag.SetPropW(1925, CWireValue(true), 0);
  bag.CleanupDirtyProperties();
  answer.bagText = bag.MakeURLA();
  return answer;
}

LogonBook::Answer LogonBook::Start(const std::string& credential, const std::u16string& method) {
  std::lock_guard<std::mutex> guard(m_lock);
  // sizeof includes the terminating zero, hence the minus 1: six characters are skipped and "HELLO
  // user1" leaves "user1".
  if (method != kMethod || credential.compare(0, sizeof kHello - 1, kHello) != 0) return Refused("refused");
  const std::string name = credential.substr(sizeof kHello - 1);
  for (size_t i = 0; i < m_users.size(); ++i) {
    if (std::string(m_users[i].name.begin(), m_users[i].name.end()) == name)
      return Challenge(i, 1);
  }
  return Refused("refused");
}

LogonBook::Answer LogonBook::Continue(const std::string& credential) {
  std::lock_guard<std::mutex> guard(m_lock);
  // The reply names no user, so the expected answer is worked out for each pending challenge until
  // one fits.
  for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
    const Pending pending = it->second;
    if (Xored(it->first, m_users[pending.user].password) != credential) continue;
    // A challenge can be answered once. pending is a copy because the iterator is invalid after
    // this.
    m_pending.erase(it);
    // 0 rounds count as 1. With 2, the first right answer brings a second challenge and the next
    // one the grant.
    const CORBA::ULong rounds = m_script.rounds ? m_script.rounds : 1;
    return pending.round < rounds ? Challenge(pending.user, pending.round + 1) : Granted(pending.user);
  }
  return Refused("refused");
}

LogonBook::Answer LogonBook::WithToken(const std::u16string& token) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_tokens.find(token);
  if (it == m_tokens.end()) return Refused("refused");
  return Granted(it->second);
}

bool LogonBook::ChangePassword(const std::u16string& oldPassword, const std::u16string& newPassword) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Applies to the user granted last, whichever client asks.
  if (m_current >= m_users.size() || m_users[m_current].password != oldPassword) {
    ++m_calls["refused"];
    return false;
  }
  m_users[m_current].password = newPassword;
  return true;
}

}  // namespace FakeCmsServer
