// The control interface through which a test scripts the fake CMS.
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "broker/wide_string.h"
#include "factory_registry.h"
#include "logon_book.h"
#include "fake_servants.h"
#include "object_store.h"
#include "pinger_calls.h"
#include "script_book.h"

namespace FakeCmsServer {

void SetPluginInfos(const PLX::SeqNames& infos);  // plugin_servant.cpp
unsigned long BatchFreeCount(const std::string& key);  // session_servants.cpp
unsigned long AdminCallCount(const std::string& key, const std::string& operation);  // admin_servants.cpp

namespace {

class ControlServant : public virtual POA_FakeCms::Control {
 public:
  ControlServant(PortableServer::POA_ptr adapter, CORBA::ORB_ptr orb)
      : m_adapter(PortableServer::POA::_duplicate(adapter)), m_orb(CORBA::ORB::_duplicate(orb)) {}

  void setScript(const char* key, const FakeCms::Script& s) override { ScriptBook::Instance().Set(key, s); }
  void clearScript(const char* key) override { ScriptBook::Instance().Clear(key); }
  void releaseHung() override { ScriptBook::Instance().ReleaseHung(); }
  CORBA::ULong awaitHung(CORBA::ULong count) override {
    return static_cast<CORBA::ULong>(ScriptBook::Instance().AwaitHung(count));
  }
  CORBA::Object_ptr lookup(const char* key) override {
    PortableServer::ObjectId_var id = PortableServer::string_to_ObjectId(key);
    try {
      return m_adapter->id_to_reference(id.in());
    } catch (const PortableServer::POA::ObjectNotActive&) {
      return CORBA::Object::_nil();
    }
  }
  void registerService(const CORBA::WChar* name, CORBA::Object_ptr service) override {
    FactoryRegistry::Instance().Register(name, service);
  }
  SeqSessionIds* awaitPings(CORBA::ULong count) override { return ScriptBook::Instance().AwaitPings(count); }
  CORBA::ULong isACount(const char* key) override {
    return static_cast<CORBA::ULong>(ScriptBook::Instance().IsACount(key));
  }
  void storeObjects(const char* table, const PLX::PLXi::InfoWireObjects3& objects) override {
    ObjectStore::Instance().Seed(table, objects);
  }
  void clearStore() override { ObjectStore::Instance().Clear(); }
  void setStoreBatchSize(CORBA::ULong size) override { ObjectStore::Instance().SetBatchSize(size); }
  void setCommitAnswers(const FakeCms::CommitAnswers& answers) override {
    ObjectStore::Instance().SetCommitAnswers(answers);
  }
  void setStoreSkew(CORBA::Long countSkew, CORBA::ULong reservationShortfall) override {
    ObjectStore::Instance().SetSkew(countSkew, reservationShortfall);
  }
  FakeCms::StoreCommits* commitLog() override { return ObjectStore::Instance().Commits(); }
  CORBA::ULong storeCalls(const char* operation) override {
    return static_cast<CORBA::ULong>(ObjectStore::Instance().Calls(operation));
  }
  CORBA::ULong pingCalls() override { return static_cast<CORBA::ULong>(PingCallCount()); }
  void crash() override {
    // A reset connection leaves no waiting state on the port.
    if (DIR* fds = opendir("/proc/self/fd")) {
      while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        int type = 0;
        socklen_t length = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) continue;
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      }
      closedir(fds);
    }
    _exit(3);
  }
  void shutdown() override {
    ScriptBook::Instance().ShutDown();
    m_orb->shutdown(false);
  }
  void setPluginInfos(const PLX::SeqNames& infos) override { SetPluginInfos(infos); }
  CORBA::ULong batchFrees(const char* key) override { return static_cast<CORBA::ULong>(BatchFreeCount(key)); }
  void offerLogon(CORBA::Short generation, const CORBA::WChar* version) override {
    const std::string key = "LogonGen" + std::to_string(generation < 1 ? 1 : generation > 4 ? 4 : generation);
    CORBA::Object_var logon = lookup(key.c_str());
    FactoryRegistry::Instance().Register(L"PLXs.Logon", logon.in());
    FactoryRegistry::Instance().SetVersion(Broker::FromCorbaWString(version));
  }
  void setLogonScript(const FakeCms::LogonScript& s) override { LogonBook::Instance().SetScript(s); }
  void addLogonUser(const CORBA::WChar* name, const CORBA::WChar* password, const CORBA::WChar* token) override {
    LogonBook::Instance().AddUser(Broker::FromCorbaWString(name), Broker::FromCorbaWString(password),
                                  Broker::FromCorbaWString(token));
  }
  CORBA::ULong logonCalls(const char* operation) override {
    return static_cast<CORBA::ULong>(LogonBook::Instance().Calls(operation));
  }
  char* lastClientInfo() override { return CORBA::string_dup(LogonBook::Instance().ClientInfo().c_str()); }
  CORBA::ULong adminCalls(const char* key, const char* operation) override {
    return static_cast<CORBA::ULong>(AdminCallCount(key, operation));
  }

 private:
  PortableServer::POA_var m_adapter;
  CORBA::ORB_var m_orb;
};

}  // namespace

void ActivateControl(PortableServer::POA_ptr adapter, CORBA::ORB_ptr orb) {
  ActivateFixed(adapter, "Control", new ControlServant(adapter, orb));
}

}  // namespace FakeCmsServer
