// An in-memory file store with its readers and writers; readers hand out the
// content in chunks of 64 KB.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "broker/wide_string.h"
#include "fake_servants.h"
#include "names.h"
#include "scripted_servant.h"

namespace FakeCmsServer {
namespace {

constexpr std::size_t kChunk = 65536;

struct StoredFile {
  std::vector<CORBA::Octet> bytes;
  PLX::PLXfs::Int64sWire modified{0, 0};
};

struct Store {
  std::mutex lock;
  std::map<std::u16string, StoredFile> files;
};

PLX::plx_abuse NotFound(const std::u16string& path) {
  PLX::plx_abuse ex;
  ex.errCode = PLX::PLXs::ERR_SESSION_NOT_FOUND;
  ex.details = WDup(u"no such file: " + path);
  return ex;
}

class ReaderServant : public ScriptedServant<POA_PLX::PLXftp::FileSeqReaderEx> {
 public:
  explicit ReaderServant(std::vector<CORBA::Octet> bytes)
      : ScriptedServant("Reader"), m_bytes(std::move(bytes)) {}

  CORBA::Long getSize() override { Act(); return static_cast<CORBA::Long>(m_bytes.size()); }
  CORBA::Boolean eof() override { Act(); return m_pos >= m_bytes.size(); }
  void rewind() override { Act(); m_pos = 0; }
  void seek(CORBA::Long position) override {
    Act();
    m_pos = std::min<std::size_t>(static_cast<std::size_t>(std::max<CORBA::Long>(position, 0)), m_bytes.size());
  }
  CORBA::Long tell() override { Act(); return static_cast<CORBA::Long>(m_pos); }
  // The rest of the content as UTF-16 code units, low byte first.
  CORBA::WChar* getContentImmediateString() override {
    Act();
    std::u16string text;
    for (; m_pos + 1 < m_bytes.size(); m_pos += 2) {
      text.push_back(static_cast<char16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8)));
    }
    m_pos = m_bytes.size();
    return WDup(text);
  }
  PLX::PLXftp::byteStream* getContentImmediate() override {
    Act();
    const std::size_t n = std::min(kChunk, m_bytes.size() - m_pos);
    auto* out = new PLX::PLXftp::byteStream;
    out->length(static_cast<CORBA::ULong>(n));
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos), n, out->get_buffer());
    m_pos += n;
    return out;
  }
  CORBA::Short setPartialMaxLength(CORBA::Short length) override { Act(); return length; }
  void free() override { Act(); }
  void registerSession(const CORBA::WChar*) override { Act(); }
  void unregisterSession(const CORBA::WChar*) override { Act(); }

 private:
  std::vector<CORBA::Octet> m_bytes;
  std::size_t m_pos = 0;
};

class WriterServant : public ScriptedServant<POA_PLX::PLXftp::FileSeqWriterEx> {
 public:
  WriterServant(std::shared_ptr<Store> store, std::u16string path, std::vector<CORBA::Octet> start)
      : ScriptedServant("Writer"), m_store(std::move(store)), m_path(std::move(path)), m_bytes(std::move(start)) {}

  void flush() override {
    Act();
    std::lock_guard<std::mutex> guard(m_store->lock);
    m_store->files[m_path].bytes = m_bytes;
  }
  void putContentString(const CORBA::WChar* content) override {
    Act();
    for (char16_t unit : Broker::FromCorbaWString(content)) {
      m_bytes.push_back(static_cast<CORBA::Octet>(unit & 0xFF));
      m_bytes.push_back(static_cast<CORBA::Octet>(unit >> 8));
    }
  }
  void putContent(const PLX::PLXftp::byteStream& content) override {
    Act();
    m_bytes.insert(m_bytes.end(), content.get_buffer(), content.get_buffer() + content.length());
  }
  void free() override { Act(); }
  void registerSession(const CORBA::WChar*) override { Act(); }
  void unregisterSession(const CORBA::WChar*) override { Act(); }

 private:
  std::shared_ptr<Store> m_store;
  std::u16string m_path;
  std::vector<CORBA::Octet> m_bytes;
};

PLX::PLXfs::Int64sWire Split(long long value) {
  PLX::PLXfs::Int64sWire w;
  const unsigned long long u = static_cast<unsigned long long>(value);
  w.MS = static_cast<CORBA::Long>(static_cast<unsigned long>(u >> 32));
  w.LS = static_cast<CORBA::ULong>(u & 0xFFFFFFFFu);
  return w;
}

class FileStoreServant : public ScriptedServant<POA_TRVN::TRVNfs::FileStoreEx> {
 public:
  FileStoreServant() : ScriptedServant("FileStore"), m_store(std::make_shared<Store>()) {}

  CORBA::WChar* versionInfo() override { Act(); return WDup(u"12.0"); }
  CORBA::WChar* getVersion() override { Act(); return WDup(u"12.0"); }
  CORBA::Float getSchema() override { Act(); return 12.0f; }
  CORBA::WChar* getLocalHostname() override { Act(); return WDup(u"localhost"); }
  CORBA::WChar* getLogicalName() override { Act(); return WDup(u"Input"); }
  CORBA::WChar* getRootPath() override { Act(); return WDup(u"/store/"); }
  CORBA::WChar* getTempPath() override { Act(); return WDup(u"/store/tmp/"); }
  CORBA::Boolean exists(const CORBA::WChar* path) override {
    Act();
    return isFileLocked(path) || isDirLocked(path);
  }
  CORBA::Boolean isDir(const CORBA::WChar* path) override { Act(); return isDirLocked(path); }
  CORBA::Boolean isFile(const CORBA::WChar* path) override { Act(); return isFileLocked(path); }
  PLX::PLXftp::FileSeqReader_ptr get(const CORBA::WChar* path) override {
    Act();
    const std::u16string p = Broker::FromCorbaWString(path);
    std::vector<CORBA::Octet> bytes;
    {
      std::lock_guard<std::mutex> guard(m_store->lock);
      auto it = m_store->files.find(p);
      if (it == m_store->files.end()) throw NotFound(p);
      bytes = it->second.bytes;
    }
    CORBA::Object_var obj = ActivateDynamic(new ReaderServant(std::move(bytes)));
    return PLX::PLXftp::FileSeqReader::_narrow(obj.in());
  }
  PLX::PLXftp::FileSeqWriter_ptr checkout(const CORBA::WChar* path, CORBA::Double) override {
    Act();
    return NewWriter(Broker::FromCorbaWString(path), false);
  }
  PLX::PLXftp::FileSeqWriter_ptr put(const CORBA::WChar* path, CORBA::Double, CORBA::WString_out url) override {
    Act();
    const std::u16string p = Broker::FromCorbaWString(path);
    url = WDup(u"frs://Input/" + p);
    return NewWriter(p, false);
  }
  PLX::PLXftp::FileSeqWriter_ptr putUnique(const CORBA::WChar* folder, const CORBA::WChar* prefix,
                                           const CORBA::WChar* extension, CORBA::Double,
                                           CORBA::WString_out url) override {
    Act();
    const std::u16string p = Broker::FromCorbaWString(folder) + Broker::FromCorbaWString(prefix) + u"-1." +
                             Broker::FromCorbaWString(extension);
    url = WDup(u"frs://Input/" + p);
    return NewWriter(p, false);
  }
  void copy(const CORBA::WChar* source, const CORBA::WChar* destination, CORBA::Boolean replace) override {
    Act();
    const std::u16string from = Broker::FromCorbaWString(source);
    const std::u16string to = Broker::FromCorbaWString(destination);
    std::lock_guard<std::mutex> guard(m_store->lock);
    auto it = m_store->files.find(from);
    if (it == m_store->files.end()) throw NotFound(from);
    if (!replace && m_store->files.count(to)) {
      PLX::plx_abuse ex;
      ex.errCode = PLX::PLXs::ERR_SESSION_FAILED;
      ex.details = WDup(u"destination exists");
      throw ex;
    }
    m_store->files[to] = it->second;
  }
  void remove(const CORBA::WChar* path) override {
    Act();
    const std::u16string p = Broker::FromCorbaWString(path);
    std::lock_guard<std::mutex> guard(m_store->lock);
    if (!m_store->files.erase(p)) throw NotFound(p);
  }
  PLX::PLXfs::FilePropSeq* listing(const CORBA::WChar*) override {
    Act();
    std::lock_guard<std::mutex> guard(m_store->lock);
    auto* out = new PLX::PLXfs::FilePropSeq;
    out->length(static_cast<CORBA::ULong>(m_store->files.size()));
    CORBA::ULong i = 0;
    for (const auto& [name, file] : m_store->files) {
      (*out)[i].m_filename = WDup(name);
      (*out)[i].m_attr = 0;
      (*out)[i].m_size = static_cast<CORBA::Long>(file.bytes.size());
      ++i;
    }
    return out;
  }
  CORBA::ULong counts() override {
    Act();
    std::lock_guard<std::mutex> guard(m_store->lock);
    return static_cast<CORBA::ULong>(m_store->files.size());
  }
  CORBA::ULong subCounts(const CORBA::WChar*, CORBA::Boolean) override { return counts(); }
  PLX::PLXfs::Int64sWire bytes() override {
    Act();
    std::lock_guard<std::mutex> guard(m_store->lock);
    long long total = 0;
    for (const auto& entry : m_store->files) total += static_cast<long long>(entry.second.bytes.size());
    return Split(total);
  }
  PLX::PLXfs::Int64sWire size(const CORBA::WChar* path) override {
    Act();
    const std::u16string p = Broker::FromCorbaWString(path);
    std::lock_guard<std::mutex> guard(m_store->lock);
    auto it = m_store->files.find(p);
    if (it == m_store->files.end()) throw NotFound(p);
    return Split(static_cast<long long>(it->second.bytes.size()));
  }
  PLX::PLXfs::Int64sWire getLastModifiedTime(const CORBA::WChar* path) override {
    Act();
    const std::u16string p = Broker::FromCorbaWString(path);
    std::lock_guard<std::mutex> guard(m_store->lock);
    auto it = m_store->files.find(p);
    if (it == m_store->files.end()) throw NotFound(p);
    return it->second.modified;
  }
  void setLastModifiedTime(const CORBA::WChar* path, const PLX::PLXfs::Int64sWire& time) override {
    Act();
    const std::u16string p = Broker::FromCorbaWString(path);
    std::lock_guard<std::mutex> guard(m_store->lock);
    auto it = m_store->files.find(p);
    if (it == m_store->files.end()) throw NotFound(p);
    it->second.modified = time;
  }
  void diskUsageInfo(CORBA::Double& free_space, CORBA::Double& total_space, CORBA::Double& third) override {
    Act();
    free_space = 1000.0;
    total_space = 4000.0;
    third = 7.0;
  }
  CORBA::WChar* manageLocalFileReader(const CORBA::WChar* path) override { Act(); return CORBA::wstring_dup(path); }
  CORBA::WChar* manageLocalFileWriter(const CORBA::WChar* path, const CORBA::WChar*, CORBA::Boolean) override {
    Act();
    return CORBA::wstring_dup(path);
  }
  void freeLocalFileReader(const CORBA::WChar*) override { Act(); }
  void freeLocalFileWriter(const CORBA::WChar*) override { Act(); }
  void free() override { Act(); }
  PLX::PLXftp::FileSeqWriter_ptr checkoutForAppend(const CORBA::WChar* path, CORBA::Double) override {
    Act();
    return NewWriter(Broker::FromCorbaWString(path), true);
  }
  void remapSessions(const PLX::PLXfs::SeqStringPair&) override { Act(); }
  void unregisterSessions(const PLX::PLXfs::SeqString&) override { Act(); }

 private:
  bool isFileLocked(const CORBA::WChar* path) {
    std::lock_guard<std::mutex> guard(m_store->lock);
    return m_store->files.count(Broker::FromCorbaWString(path)) != 0;
  }
  bool isDirLocked(const CORBA::WChar* path) {
    std::u16string dir = Broker::FromCorbaWString(path);
    if (dir.empty() || dir.back() != u'/') dir += u'/';
    std::lock_guard<std::mutex> guard(m_store->lock);
    for (const auto& entry : m_store->files) {
      if (entry.first.compare(0, dir.size(), dir) == 0) return true;
    }
    return false;
  }
  PLX::PLXftp::FileSeqWriter_ptr NewWriter(const std::u16string& path, bool append) {
    std::vector<CORBA::Octet> start;
    if (append) {
      std::lock_guard<std::mutex> guard(m_store->lock);
      auto it = m_store->files.find(path);
      if (it != m_store->files.end()) start = it->second.bytes;
    }
    CORBA::Object_var obj = ActivateDynamic(new WriterServant(m_store, path, std::move(start)));
    return PLX::PLXftp::FileSeqWriter::_narrow(obj.in());
  }

  std::shared_ptr<Store> m_store;
};

}  // namespace

void ActivateFiles(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "FileStore", new FileStoreServant);
}

}  // namespace FakeCmsServer
