// The fake file repository server's state: the stored files and directories,
// the chunk size its readers hand out, the listings a test scripted, the
// faults it injects into chosen calls and how often each call came.
#pragma once

#include <omniORB4/CORBA.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "fake_control.hh"

namespace FakeCmsServer {

typedef std::vector<CORBA::Octet> Bytes;
typedef std::shared_ptr<const Bytes> SharedBytes;

class FileStoreState {
 public:
  static FileStoreState& Instance();

  // A path as the store keys it: without "frs://<server>/", without leading
  // and trailing "/".
  static std::u16string Key(const std::u16string& path);

  // Counts one call of the operation ("get", "reader.getContentImmediate",
  // "writer.putContent", ...) and runs the fault scripted for it, if any.
  void Enter(const std::string& operation);

  void SetChunkSize(CORBA::ULong bytes);
  CORBA::ULong ChunkSize();
  void AddFault(const FakeCms::Control::FileFault& fault);
  void ClearFaults();
  void SetListing(const std::u16string& pattern, const PLX::PLXfs::FilePropSeq& entries);
  // The scripted listing of a pattern; false when none is scripted.
  bool ScriptedListing(const std::u16string& pattern, PLX::PLXfs::FilePropSeq& entries);
  unsigned long Calls(const std::string& operation);

  // The store itself; every member is guarded by lock.
  std::mutex lock;
  std::map<std::u16string, SharedBytes> files;
  std::set<std::u16string> dirs;
  std::map<std::u16string, PLX::PLXfs::Int64sWire> modified;
  // Answers of bytes, counts and size in place of the stored ones (-1: none).
  long long reportedBytes = -1;
  long long reportedCounts = -1;
  long long reportedSize = -1;

 private:
  std::mutex m_faultLock;
  CORBA::ULong m_chunk = 65536;
  std::vector<FakeCms::Control::FileFault> m_faults;
  std::map<std::string, unsigned long> m_calls;
  std::map<std::u16string, PLX::PLXfs::FilePropSeq> m_listings;
};

}  // namespace FakeCmsServer
