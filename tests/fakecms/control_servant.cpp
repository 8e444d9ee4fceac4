// The control interface through which a test scripts the fake CMS.
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch_answers.h"
#include "broker/wide_string.h"
#include "factory_registry.h"
#include "file_store_state.h"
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
  void setStoreCursorMode(FakeCms::Control::CursorMode mode) override {
    ObjectStore::Instance().SetCursorMode(mode);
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
  void setBatchAnswers(const char* key, const FakeCms::BatchAnswerQueue& answers) override {
    BatchAnswers::Instance().Set(key, answers);
  }
  CORBA::ULong batchCalls(const char* key) override {
    return static_cast<CORBA::ULong>(BatchAnswers::Instance().Calls(key));
  }
  PLX::PLXs::Batch::BatchInStream* lastBatchRequests(const char* key) override {
    return BatchAnswers::Instance().LastRequests(key);
  }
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

  // File repository server.
  void setFileChunkSize(CORBA::ULong bytes) override { FileStoreState::Instance().SetChunkSize(bytes); }
  void addFileFault(const FakeCms::Control::FileFault& fault) override { FileStoreState::Instance().AddFault(fault); }
  void clearFileFaults() override { FileStoreState::Instance().ClearFaults(); }
  void setFileReportedSizes(CORBA::LongLong bytes, CORBA::LongLong counts, CORBA::LongLong size) override {
    FileStoreState& state = FileStoreState::Instance();
    std::lock_guard<std::mutex> guard(state.lock);
    state.reportedBytes = bytes;
    state.reportedCounts = counts;
    state.reportedSize = size;
  }
  void setFileListing(const CORBA::WChar* pattern, const PLX::PLXfs::FilePropSeq& entries) override {
    FileStoreState::Instance().SetListing(Broker::FromCorbaWString(pattern), entries);
  }
  void storeFile(const CORBA::WChar* path, const PLX::SeqOctet& content) override {
    FileStoreState& state = FileStoreState::Instance();
    std::lock_guard<std::mutex> guard(state.lock);
    state.files[FileStoreState::Key(Broker::FromCorbaWString(path))] =
        std::make_shared<const Bytes>(content.get_buffer(), content.get_buffer() + content.length());
  }
  CORBA::Boolean fileContent(const CORBA::WChar* path, PLX::SeqOctet_out content) override {
    FileStoreState& state = FileStoreState::Instance();
    std::lock_guard<std::mutex> guard(state.lock);
    content = new PLX::SeqOctet;
    auto it = state.files.find(FileStoreState::Key(Broker::FromCorbaWString(path)));
    if (it == state.files.end()) return false;
    content->length(static_cast<CORBA::ULong>(it->second->size()));
    std::copy(it->second->begin(), it->second->end(), content->get_buffer());
    return true;
  }
  PLX::PLXfs::SeqString* fileNames() override {
    FileStoreState& state = FileStoreState::Instance();
    std::lock_guard<std::mutex> guard(state.lock);
    auto* names = new PLX::PLXfs::SeqString;
    names->length(static_cast<CORBA::ULong>(state.files.size() + state.dirs.size()));
    CORBA::ULong i = 0;
    for (const auto& entry : state.files) (*names)[i++] = Broker::NewCorbaWString(entry.first);
    for (const auto& dir : state.dirs) (*names)[i++] = Broker::NewCorbaWString(dir + u"/");
    return names;
  }
  CORBA::ULong fileCalls(const char* operation) override {
    return static_cast<CORBA::ULong>(FileStoreState::Instance().Calls(operation));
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
