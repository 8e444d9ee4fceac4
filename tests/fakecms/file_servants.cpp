// The fake file repository server: a file store over the in-memory store of
// file_store_state.h, with its readers (chunks of the size the test chose)
// and writers (their content replaces the file's at flush). Every operation
// counts its call and runs the fault a test scripted for it; readers and
// writers leave the adapter at free, so their references work until then.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "broker/wide_string.h"
#include "fake_servants.h"
#include "file_store_state.h"
#include "names.h"
#include "scripted_servant.h"

namespace FakeCmsServer {
namespace {

FileStoreState& State() { return FileStoreState::Instance(); }

std::u16string KeyOf(const CORBA::WChar* path) { return FileStoreState::Key(Broker::FromCorbaWString(path)); }

// Built by value for the caller to throw. The text goes out twice, as the second message and as
// details; the first message carries only an id.
PLX::plx_abuse Abuse(CORBA::Short code, const std::u16string& text) {
  PLX::plx_abuse ex;
  ex.errCode = code;
  ex.messages.length(2);
  PLX::message_id id;
  id.msgId = 46625;
  id.num_strings = 1;
  ex.messages[0].msgId(id);
  ex.messages[1].msgString(Broker::NewCorbaWString(text));
  ex.details = WDup(text);
  return ex;
}

// the codes the fake has always answered
constexpr CORBA::Short kNotFound = PLX::PLXs::ERR_SESSION_NOT_FOUND;
// Raised only by copy, when replace is false and the destination key is already stored.
constexpr CORBA::Short kExists = PLX::PLXs::ERR_SESSION_FAILED;

// Takes a servant of a reader or writer out of the adapter.
void Deactivate(PortableServer::ServantBase* servant) {
  // deactivate_object does not wait for running requests to finish, so a servant can call this
  // from within its own free. A CORBA exception stops here and does not reach the client that
  // called free.
  try {
    PortableServer::POA_var poa = servant->_default_POA();
    PortableServer::ObjectId_var id = poa->servant_to_id(servant);
    poa->deactivate_object(id.in());
  } catch (const CORBA::Exception&) {
    // not active any more
  }
}

// The cast to unsigned comes first so that the shift fills with zeros for negative values too.
// 5000000000 gives MS 1 and LS 705032704; -1 gives MS -1 and LS 4294967295.
PLX::PLXfs::Int64sWire Split(long long value) {
  PLX::PLXfs::Int64sWire w;
  const unsigned long long u = static_cast<unsigned long long>(value);
  w.MS = static_cast<CORBA::Long>(static_cast<unsigned long>(u >> 32));
  w.LS = static_cast<CORBA::ULong>(u & 0xFFFFFFFFu);
  return w;
}

// Reads a snapshot: it shares the bytes that were stored when get was called. A later flush, copy
// or remove changes the store's map entry and not these bytes, so an open reader carries on with
// the old content.
class ReaderServant : public ScriptedServant<POA_PLX::PLXftp::FileSeqReaderEx> {
 public:
  explicit ReaderServant(SharedBytes bytes) : ScriptedServant("Reader"), m_bytes(std::move(bytes)) {}

  CORBA::Long getSize() override { Enter("getSize"); return static_cast<CORBA::Long>(m_bytes->size()); }
  CORBA::Boolean eof() override { Enter("eof"); return m_pos >= m_bytes->size(); }
  void rewind() override { Enter("rewind"); m_pos = 0; }
  void seek(CORBA::Long position) override {
    Enter("seek");
    // Clamps at both ends: on 10 bytes, seek(-3) goes to 0 and seek(25) to 10, where eof is true.
    // getContentImmediate relies on this, because its subtraction would wrap round if m_pos passed
    // the size.
    m_pos = std::min<std::size_t>(static_cast<std::size_t>(std::max<CORBA::Long>(position, 0)), m_bytes->size());
  }
  CORBA::Long tell() override { Enter("tell"); return static_cast<CORBA::Long>(m_pos); }
  CORBA::WChar* getContentImmediateString() override {
    Enter("getContentImmediateString");
    std::u16string text;
    // Joins two bytes to one UTF-16 unit, low byte first: 41 00 becomes "A". The read starts at
    // the current position and takes all that is left, whatever the chunk size.
    for (; m_pos + 1 < m_bytes->size(); m_pos += 2) {
      text.push_back(static_cast<char16_t>((*m_bytes)[m_pos] | ((*m_bytes)[m_pos + 1] << 8)));
    }
    // With 5 bytes left the loop stops before the last one; this step drops that odd byte, so eof
    // turns true.
    m_pos = m_bytes->size();
    return WDup(text);
  }
  PLX::PLXftp::byteStream* getContentImmediate() override {
    Enter("getContentImmediate");
    // With a chunk size of 4, a 10-byte file comes as 4, 4 and 2 bytes, and further calls give an
    // empty sequence. The size is asked for on each call, so a change applies to readers already
    // open.
    const std::size_t n = std::min<std::size_t>(State().ChunkSize(), m_bytes->size() - m_pos);
    // the chunk lies in the shared content, which this reader keeps alive
    auto* out = new PLX::PLXftp::byteStream(static_cast<CORBA::ULong>(n), static_cast<CORBA::ULong>(n),
                                            const_cast<CORBA::Octet*>(m_bytes->data() + m_pos), false);
    m_pos += n;
    return out;
  }
  CORBA::Short setPartialMaxLength(CORBA::Short length) override { Enter("setPartialMaxLength"); return length; }
  void free() override {
    Enter("free");
    Deactivate(this);
  }
  void registerSession(const CORBA::WChar*) override { Enter("registerSession"); }
  void unregisterSession(const CORBA::WChar*) override { Enter("unregisterSession"); }

 private:
  // Act comes first, so a call that it ends with an exception is not counted in the store's state.
  // The prefix keeps "reader.free" apart from the "free" of the file store, both for counts and
  // for faults.
  void Enter(const char* operation) {
    Act();
    State().Enter(std::string("reader.") + operation);
  }
  SharedBytes m_bytes;
  // Byte offset of the next read, from 0 up to and including the size.
  std::size_t m_pos = 0;
};

// Collects content in a buffer of its own; the store sees nothing of it before flush, and free
// without flush discards it. Of two writers on one key, the one that flushes last decides the
// content.
class WriterServant : public ScriptedServant<POA_PLX::PLXftp::FileSeqWriterEx> {
 public:
  WriterServant(std::u16string key, Bytes start, std::size_t expected)
      : ScriptedServant("Writer"), m_key(std::move(key)), m_bytes(std::make_shared<Bytes>(std::move(start))) {
    // The expected size is only a hint from the client: it reserves memory and limits nothing. The
    // cap of 1 GiB keeps a huge figure from asking for that much at once.
    m_bytes->reserve(std::min<std::size_t>(expected, std::size_t(1) << 30));
  }

  void flush() override {
    Enter("flush");
    std::lock_guard<std::mutex> guard(State().lock);
    // Stores a copy, so the writer can go on adding and flush again without changing bytes that
    // readers already share.
    State().files[m_key] = std::make_shared<const Bytes>(*m_bytes);
  }
  void putContentString(const CORBA::WChar* content) override {
    Enter("putContentString");
    // Low byte first, the counterpart of getContentImmediateString: "A" is stored as 41 00, with
    // no byte order mark and no terminator added.
    for (char16_t unit : Broker::FromCorbaWString(content)) {
      m_bytes->push_back(static_cast<CORBA::Octet>(unit & 0xFF));
      m_bytes->push_back(static_cast<CORBA::Octet>(unit >> 8));
    }
  }
  void putContent(const PLX::PLXftp::byteStream& content) override {
    Enter("putContent");
    m_bytes->insert(m_bytes->end(), content.get_buffer(), content.get_buffer() + content.length());
  }
  void free() override {
    Enter("free");
    Deactivate(this);
  }
  void registerSession(const CORBA::WChar*) override { Enter("registerSession"); }
  void unregisterSession(const CORBA::WChar*) override { Enter("unregisterSession"); }

 private:
  void Enter(const char* operation) {
    Act();
    State().Enter(std::string("writer.") + operation);
  }
  std::u16string m_key;
  std::shared_ptr<Bytes> m_bytes;
};

// One instance serves the fixed key for all callers, and what it knows lies in State(). Its
// methods call Enter first and take State().lock only afterwards, for as long as they touch the
// maps.
class FileStoreServant : public ScriptedServant<POA_TRVN::TRVNfs::FileStoreEx> {
 public:
  FileStoreServant() : ScriptedServant("FileStore") {}

  CORBA::WChar* versionInfo() override { Enter("versionInfo"); return WDup(u"12.0"); }
  CORBA::WChar* getVersion() override { Enter("getVersion"); return WDup(u"12.0"); }
  CORBA::Float getSchema() override { Enter("getSchema"); return 12.0f; }
  CORBA::WChar* getLocalHostname() override { Enter("getLocalHostname"); return WDup(u"localhost"); }
  CORBA::WChar* getLogicalName() override { Enter("getLogicalName"); return WDup(u"Input"); }
  CORBA::WChar* getRootPath() override { Enter("getRootPath"); return WDup(u"/store/"); }
  CORBA::WChar* getTempPath() override { Enter("getTempPath"); return WDup(u"/store/tmp/"); }
  CORBA::Boolean exists(const CORBA::WChar* path) override {
    Enter("exists");
    const std::u16string key = KeyOf(path);
    std::lock_guard<std::mutex> guard(State().lock);
    return State().files.count(key) != 0 || IsDirLocked(key);
  }
  CORBA::Boolean isDir(const CORBA::WChar* path) override {
    Enter("isDir");
    const std::u16string key = KeyOf(path);
    std::lock_guard<std::mutex> guard(State().lock);
    return IsDirLocked(key);
  }
  CORBA::Boolean isFile(const CORBA::WChar* path) override {
    Enter("isFile");
    std::lock_guard<std::mutex> guard(State().lock);
    return State().files.count(KeyOf(path)) != 0;
  }
  PLX::PLXftp::FileSeqReader_ptr get(const CORBA::WChar* path) override {
    Enter("get");
    const std::u16string key = KeyOf(path);
    SharedBytes bytes;
    {
      // The lock covers only the lookup and the copy of the shared pointer; the reader is created
      // and activated after it is released.
      std::lock_guard<std::mutex> guard(State().lock);
      auto it = State().files.find(key);
      if (it == State().files.end()) throw Abuse(kNotFound, u"no such file: " + key);
      bytes = it->second;
    }
    CORBA::Object_var obj = ActivateDynamic(new ReaderServant(std::move(bytes)));
    return PLX::PLXftp::FileSeqReader::_narrow(obj.in());
  }
  // Does not ask whether the file exists. The writer starts empty, and an existing file keeps its
  // content until the flush.
  PLX::PLXftp::FileSeqWriter_ptr checkout(const CORBA::WChar* path, CORBA::Double expected) override {
    Enter("checkout");
    return NewWriter(KeyOf(path), false, expected);
  }
  PLX::PLXftp::FileSeqWriter_ptr put(const CORBA::WChar* path, CORBA::Double expected,
                                     CORBA::WString_out url) override {
    Enter("put");
    const std::u16string raw = Broker::FromCorbaWString(path);
    const std::u16string key = FileStoreState::Key(raw);
    const bool dir = !raw.empty() && raw.back() == u'/';
    if (dir) {
      std::lock_guard<std::mutex> guard(State().lock);
      State().dirs.insert(key);
    }
    url = WDup(u"frs://Input/" + key + (dir ? u"/" : u""));
    return NewWriter(key, false, expected);
  }
  PLX::PLXftp::FileSeqWriter_ptr putUnique(const CORBA::WChar* folder, const CORBA::WChar* prefix,
                                           const CORBA::WChar* extension, CORBA::Double expected,
                                           CORBA::WString_out url) override {
    Enter("putUnique");
    std::u16string dir = FileStoreState::Key(Broker::FromCorbaWString(folder));
    // An empty folder gets no slash; otherwise the key would start with "/" and no path normalised
    // by Key could match it.
    if (!dir.empty()) dir += u'/';
    std::u16string key;
    {
      std::lock_guard<std::mutex> guard(State().lock);
      // Takes the first free number: with "out/rep-1.txt" stored, folder "/out/", prefix "rep" and
      // extension "txt" give "out/rep-2.txt".
      for (int n = 1;; ++n) {
        key = dir + Broker::FromCorbaWString(prefix) + u"-" + Number(n) + u"." + Broker::FromCorbaWString(extension);
        if (!State().files.count(key)) break;
      }
    }
    url = WDup(u"frs://Input/" + key);
    return NewWriter(key, false, expected);
  }
  void copy(const CORBA::WChar* source, const CORBA::WChar* destination, CORBA::Boolean replace) override {
    Enter("copy");
    const std::u16string from = KeyOf(source);
    const std::u16string to = KeyOf(destination);
    std::lock_guard<std::mutex> guard(State().lock);
    auto it = State().files.find(from);
    if (it == State().files.end()) throw Abuse(kNotFound, u"no such file: " + from);
    if (!replace && State().files.count(to)) throw Abuse(kExists, u"destination exists: " + to);
    // Both keys now share the same bytes. That works because stored content is never edited in
    // place: a flush to one key puts a new buffer there and leaves the other alone. The
    // modification time is not copied.
    State().files[to] = it->second;
  }
  void remove(const CORBA::WChar* path) override {
    Enter("remove");
    const std::u16string key = KeyOf(path);
    std::lock_guard<std::mutex> guard(State().lock);
    // dirs is tried only when no file had the key. A directory that exists merely through files
    // below it has no entry in dirs, so removing it raises kNotFound.
    if (!State().files.erase(key) && !State().dirs.erase(key)) throw Abuse(kNotFound, u"no such file: " + key);
  }
  PLX::PLXfs::FilePropSeq* listing(const CORBA::WChar* pattern) override {
    Enter("listing");
    const std::u16string raw = Broker::FromCorbaWString(pattern);
    auto* out = new PLX::PLXfs::FilePropSeq;
    // Looked up by the pattern exactly as sent, before any normalising, so a test must script the
    // same spelling.
    if (State().ScriptedListing(raw, *out)) return out;
    // "<dir>/*.*": the direct entries of the directory
    std::u16string dir = raw;
    const std::size_t star = dir.find(u'*');
    if (star != std::u16string::npos) dir.resize(star);
    dir = FileStoreState::Key(dir);
    const std::u16string prefix = dir.empty() ? dir : dir + u'/';
    std::map<std::u16string, std::pair<bool, std::size_t>> entries;
    std::lock_guard<std::mutex> guard(State().lock);
    auto add = [&](const std::u16string& path, bool isFile, std::size_t size) {
      // The size check skips the root itself, whose empty key gets into dirs after a put to "/".
      if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size()) return;
      const std::u16string rest = path.substr(prefix.size());
      // For the prefix "a/", "a/x.txt" is listed as the file "x.txt", while "a/b/c.txt" and
      // "a/b/d.txt" fall together into one directory entry "b" of size 0.
      const std::size_t slash = rest.find(u'/');
      if (slash == std::u16string::npos) {
        entries[rest] = {!isFile, size};
      } else {
        entries[rest.substr(0, slash)] = {true, 0};
      }
    };
    for (const auto& [path, bytes] : State().files) add(path, true, bytes->size());
    // Runs after the files, so a name that is both a file and a directory is listed as a
    // directory.
    for (const auto& path : State().dirs) add(path, false, 0);
    out->length(static_cast<CORBA::ULong>(entries.size()));
    CORBA::ULong i = 0;
    // The map yields the names in code unit order. m_attr is 1 for a directory and 0 for a file.
    for (const auto& [name, entry] : entries) {
      (*out)[i].m_filename = WDup(name);
      (*out)[i].m_attr = entry.first ? 1 : 0;
      (*out)[i].m_size = static_cast<CORBA::Long>(entry.second);
      ++i;
    }
    return out;
  }
  CORBA::ULong counts() override {
    Enter("counts");
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().reportedCounts >= 0) return static_cast<CORBA::ULong>(State().reportedCounts);
    return static_cast<CORBA::ULong>(State().files.size());
  }
  // Ignores the folder and answers for the whole store. The call is counted, and can be made to
  // fail, under "counts".
  CORBA::ULong subCounts(const CORBA::WChar*, CORBA::Boolean) override { return counts(); }
  PLX::PLXfs::Int64sWire bytes() override {
    Enter("bytes");
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().reportedBytes >= 0) return Split(State().reportedBytes);
    long long total = 0;
    // Content shared after a copy counts once per key: two keys on the same 100 bytes add 200.
    for (const auto& entry : State().files) total += static_cast<long long>(entry.second->size());
    return Split(total);
  }
  PLX::PLXfs::Int64sWire size(const CORBA::WChar* path) override {
    Enter("size");
    const std::u16string key = KeyOf(path);
    std::lock_guard<std::mutex> guard(State().lock);
    auto it = State().files.find(key);
    // Checked before the scripted size, so a missing file raises even while reportedSize is set.
    if (it == State().files.end()) throw Abuse(kNotFound, u"no such file: " + key);
    if (State().reportedSize >= 0) return Split(State().reportedSize);
    return Split(static_cast<long long>(it->second->size()));
  }
  PLX::PLXfs::Int64sWire getLastModifiedTime(const CORBA::WChar* path) override {
    Enter("getLastModifiedTime");
    const std::u16string key = KeyOf(path);
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().files.count(key)) throw Abuse(kNotFound, u"no such file: " + key);
    auto it = State().modified.find(key);
    // A file whose time was never set answers 0.
    return it == State().modified.end() ? Split(0) : it->second;
  }
  void setLastModifiedTime(const CORBA::WChar* path, const PLX::PLXfs::Int64sWire& time) override {
    Enter("setLastModifiedTime");
    const std::u16string key = KeyOf(path);
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().files.count(key)) throw Abuse(kNotFound, u"no such file: " + key);
    State().modified[key] = time;
  }
  void diskUsageInfo(CORBA::Double& free_space, CORBA::Double& total_space, CORBA::Double& third) override {
    Enter("diskUsageInfo");
    free_space = 1000.0;
    total_space = 4000.0;
    third = 7.0;
  }
  CORBA::WChar* manageLocalFileReader(const CORBA::WChar* path) override {
    Enter("manageLocalFileReader");
    return CORBA::wstring_dup(path);
  }
  CORBA::WChar* manageLocalFileWriter(const CORBA::WChar* path, const CORBA::WChar*, CORBA::Boolean) override {
    Enter("manageLocalFileWriter");
    return CORBA::wstring_dup(path);
  }
  void freeLocalFileReader(const CORBA::WChar*) override { Enter("freeLocalFileReader"); }
  void freeLocalFileWriter(const CORBA::WChar*) override { Enter("freeLocalFileWriter"); }
  // Unlike free of a reader or writer, this leaves the servant active, so the fixed key goes on
  // answering.
  void free() override { Enter("free"); }
  PLX::PLXftp::FileSeqWriter_ptr checkoutForAppend(const CORBA::WChar* path, CORBA::Double expected) override {
    Enter("checkoutForAppend");
    return NewWriter(KeyOf(path), true, expected);
  }
  void remapSessions(const PLX::PLXfs::SeqStringPair&) override { Enter("remapSessions"); }
  void unregisterSessions(const PLX::PLXfs::SeqString&) override { Enter("unregisterSessions"); }

 private:
  // Has to run before State().lock is taken: a scripted hang never returns from here and would
  // otherwise block every other call that needs the store.
  void Enter(const char* operation) {
    Act();
    State().Enter(operation);
  }
  static std::u16string Number(int n) {
    std::u16string text;
    for (char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
    return text;
  }
  // The caller must hold State().lock; the mutex is not recursive, so it cannot be taken again
  // here. The empty key is the root and always a directory.
  static bool IsDirLocked(const std::u16string& key) {
    if (key.empty() || State().dirs.count(key)) return true;
    const std::u16string prefix = key + u'/';
    // Keys that start with "a/" sort together from lower_bound on, so looking at one entry is
    // enough. The slash in the prefix keeps "ab" from making "a" a directory.
    auto it = State().files.lower_bound(prefix);
    if (it != State().files.end() && it->first.compare(0, prefix.size(), prefix) == 0) return true;
    auto dir = State().dirs.lower_bound(prefix);
    return dir != State().dirs.end() && dir->compare(0, prefix.size(), prefix) == 0;
  }
  PLX::PLXftp::FileSeqWriter_ptr NewWriter(const std::u16string& key, bool append, CORBA::Double expected) {
    Bytes start;
    if (append) {
      std::lock_guard<std::mutex> guard(State().lock);
      auto it = State().files.find(key);
      // Appending to a file that is not there starts empty and raises nothing.
      if (it != State().files.end()) start = *it->second;
    }
    // Zero, negative and NaN sizes all fail the comparison and become 0, so they never reach the
    // cast.
    const std::size_t hint = expected > 0 ? static_cast<std::size_t>(expected) : 0;
    CORBA::Object_var obj = ActivateDynamic(new WriterServant(key, std::move(start), hint));
    // _narrow returns a reference of its own for the caller, while obj releases the first one on
    // return.
    return PLX::PLXftp::FileSeqWriter::_narrow(obj.in());
  }
};

}  // namespace

void ActivateFiles(PortableServer::POA_ptr adapter) {
  ActivateFixed(adapter, "FileStore", new FileStoreServant);
}

}  // namespace FakeCmsServer
