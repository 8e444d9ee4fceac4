// Test support: a group of fake file repository servers, each its own fake
// CMS process handing out its file store, known to a name server (one more
// fake CMS process) that lists them, and a manager of that name server.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "fake_cms_process.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/fr_exception.h"

namespace FileRepoTest {

typedef std::vector<uint8_t> Bytes;

inline Bytes Pattern(std::size_t size, unsigned seed = 1) {
    Bytes bytes(size);
    uint32_t x = seed * 2654435761u + 12345u;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

inline CORBA::WChar* W(const std::u16string& text) { return Broker::NewCorbaWString(text); }

class FrsFarm {
  public:
    explicit FrsFarm(int count, std::u16string group = u"Input") : m_group(std::move(group)) {
        m_nameServer = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        for (int i = 0; i < count; ++i) {
            m_servers.push_back(std::make_unique<FakeCmsTest::FakeCmsProcess>());
            FakeCms::Control_var control = m_servers.back()->Control();
            CORBA::Object_var store = control->lookup("FileStore");
            CORBA::WString_var name = W(u"PLXfs.FileStore");
            control->registerService(name.in(), store.in());
            Register(i);
        }
    }

    int Count() const { return static_cast<int>(m_servers.size()); }
    FakeCmsTest::FakeCmsProcess& Server(int i) { return *m_servers[i]; }
    FakeCms::Control_ptr Control(int i) { return m_servers[i]->Control(); }
    // "host:port" of the name server: the CMS name of the manager.
    Kestrel400::SWCharString CmsName() const { return Kestrel400::SWCharString(m_nameServer->Address()); }
    // The id string of server i: friendly name "<group>.S<i>", start time 100 + i.
    std::u16string ServerId(int i) const {
        const std::string n = std::to_string(i);
        return m_group + u".S" + std::u16string(n.begin(), n.end()) + u"@frs.fake.1" +
               std::u16string(n.begin(), n.end()) + u"0";
    }
    void Register(int i) {
        FakeCms::Control_var ns = m_nameServer->Control();
        CORBA::Object_var factory = m_servers[i]->Object("Factory");
        CORBA::WString_var id = W(ServerId(i));
        ns->registerService(id.in(), factory.in());
    }
    void Unregister(int i) {
        FakeCms::Control_var ns = m_nameServer->Control();
        CORBA::WString_var id = W(ServerId(i));
        ns->registerService(id.in(), CORBA::Object::_nil());
    }
    void Store(int i, const std::u16string& path, const Bytes& bytes) {
        FakeCms::Control_var control = Control(i);
        PLX::SeqOctet seq(static_cast<CORBA::ULong>(bytes.size()));
        seq.length(static_cast<CORBA::ULong>(bytes.size()));
        if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), seq.get_buffer());
        CORBA::WString_var p = W(path);
        control->storeFile(p.in(), seq);
    }
    void StoreOnAll(const std::u16string& path, const Bytes& bytes) {
        for (int i = 0; i < Count(); ++i) Store(i, path, bytes);
    }
    // The stored content; false when there is none.
    bool Content(int i, const std::u16string& path, Bytes& bytes) {
        FakeCms::Control_var control = Control(i);
        PLX::SeqOctet_var seq;
        CORBA::WString_var p = W(path);
        if (!control->fileContent(p.in(), seq.out())) return false;
        bytes.assign(seq->get_buffer(), seq->get_buffer() + seq->length());
        return true;
    }
    unsigned long Calls(int i, const char* operation) {
        FakeCms::Control_var control = Control(i);
        return control->fileCalls(operation);
    }
    void Fault(int i, const char* operation, unsigned long after, FakeCms::Control::FileFaultKind kind, short code = 0,
               unsigned long times = 0) {
        FakeCms::Control::FileFault fault;
        fault.operation = operation;
        fault.after = after;
        fault.kind = kind;
        fault.errCode = code;
        fault.times = times;
        FakeCms::Control_var control = Control(i);
        control->addFileFault(fault);
    }
    void ChunkSize(int i, CORBA::ULong bytes) {
        FakeCms::Control_var control = Control(i);
        control->setFileChunkSize(bytes);
    }

  private:
    std::u16string m_group;
    std::unique_ptr<FakeCmsTest::FakeCmsProcess> m_nameServer;
    std::vector<std::unique_ptr<FakeCmsTest::FakeCmsProcess>> m_servers;
};

// The manager of a farm's name server, released at the end.
class ManagerHolder {
  public:
    ManagerHolder(const Kestrel400::SWCharString& cmsName, uint32_t clientTimeOutMs = 5000)
        : m_name(cmsName),
          m_manager(FileRepositoryMgr::createInstance(cmsName, Kestrel400::SWCharString(), 6404, clientTimeOutMs)) {}
    ~ManagerHolder() {
        m_manager = nullptr;
        FileRepositoryMgr::releaseInstance(m_name);
    }
    FileRepositoryMgr* operator->() const { return m_manager.get(); }
    FileRepositoryMgr* get() const { return m_manager.get(); }

  private:
    Kestrel400::SWCharStringCI m_name;
    FileRepositoryMgr::Ptr m_manager;
};

// Runs f and answers the code and message id of the FRException it throws
// ({-1, 0} when it throws none).
template <class F>
std::pair<int, uint32_t> Raised(F&& f) {
    try {
        f();
    } catch (const FRException& e) {
        return {static_cast<int>(e.GetErrorCode()), e.GetMessageId()};
    }
    return {-1, 0};
}



class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/filerepo-test-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    const std::string& Path() const { return m_path; }
    Kestrel400::SWCharString Wide(const std::string& rest = "") const { return Kestrel400::SWCharString(m_path + "/" + rest); }

  private:
    std::string m_path;
};

inline Bytes ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteLocal(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline FRSUrl Url(const std::u16string& text) { return FRSUrl(Kestrel400::SWCharString(text)); }

}  // namespace FileRepoTest
