// The fake CMS's logon state: its users with their passwords and tokens, the
// script of the handshake, the challenges given out and not yet answered,
// and the counts of the logon calls. Secrets are compared, never written
// anywhere.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fake_control.hh"

namespace FakeCmsServer {

class LogonBook {
 public:
  struct Answer {
    CORBA::ULong status = PLX::PLXs::S_DENIED;
    std::string challenge;  // for S_CONTINUE_NEEDED
    std::string bagText;    // the result bag's 8-bit text, empty when denied
  };

  static LogonBook& Instance();

  void SetScript(const FakeCms::LogonScript& script);
  void AddUser(const std::u16string& name, const std::u16string& password, const std::u16string& token);
  void Count(const std::string& operation);
  unsigned long Calls(const std::string& operation);
  void SetClientInfo(const std::string& info);
  std::string ClientInfo();

  // The first step: "HELLO <user>" for a known user and the method of the
  // test plug-in.
  Answer Start(const std::string& credential, const std::u16string& method);
  // A continuation: the answer to one of the challenges given out.
  Answer Continue(const std::string& credential);
  // A logon with a token text.
  Answer WithToken(const std::u16string& token);

  // The session's user changes the password: the old one must be right.
  bool ChangePassword(const std::u16string& oldPassword, const std::u16string& newPassword);

 private:
  struct User {
    std::u16string name;
    std::u16string password;
    std::u16string id;
  };
  struct Pending {
    size_t user;
    CORBA::ULong round;
  };

  Answer Challenge(size_t user, CORBA::ULong round);
  Answer Granted(size_t user);
  Answer Refused(const char* what);
  static std::string Xored(const std::string& challenge, const std::u16string& password);

  std::mutex m_lock;
  FakeCms::LogonScript m_script{};
  std::vector<User> m_users;
  std::map<std::u16string, size_t> m_tokens;
  std::map<std::string, Pending> m_pending;
  std::map<std::string, unsigned long> m_calls;
  std::string m_clientInfo;
  unsigned long m_issued = 0;
  size_t m_current = static_cast<size_t>(-1);
};

}  // namespace FakeCmsServer
