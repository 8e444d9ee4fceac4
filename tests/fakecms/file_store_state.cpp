/*
 * Turns paths into store keys, counts calls by operation name and runs the faults scripted for
 * them. Servants go through Enter at the start of a call, which picks a fault under m_faultLock
 * and acts on it after letting go. The same mutex guards chunk size and scripted listings. The
 * public lock over the files is never taken here; that is left to the callers.
 */
#include "file_store_state.h"

#include <unistd.h>

#include <condition_variable>

#include "broker/wide_string.h"

namespace FakeCmsServer {

FileStoreState& FileStoreState::Instance() {
  static FileStoreState* state = new FileStoreState;  // lives as long as the process
  return *state;
}

std::u16string FileStoreState::Key(const std::u16string& path) {
  std::u16string key = path;
  const std::u16string scheme = u"frs://";
  if (key.size() >= scheme.size()) {
    std::u16string head = key.substr(0, scheme.size());
    for (auto& c : head) c = static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    if (head == scheme) {
      const std::size_t slash = key.find(u'/', scheme.size());
      key = slash == std::u16string::npos ? std::u16string() : key.substr(slash);
    }
  }
  while (!key.empty() && key.front() == u'/') key.erase(0, 1);
  while (!key.empty() && key.back() == u'/') key.pop_back();
  return key;
}

void FileStoreState::Enter(const std::string& operation) {
  FakeCms::Control::FileFault fault;
  bool fire = false;
  {
    std::lock_guard<std::mutex> guard(m_faultLock);
    // n is the number of earlier calls. With after 2 and times 1 only the third call fires; times
    // 0 fires on every call from there on.
    const unsigned long n = m_calls[operation]++;
    for (const FakeCms::Control::FileFault& f : m_faults) {
      if (operation != f.operation.in() || n < f.after) continue;
      if (f.times != 0 && n >= f.after + f.times) continue;
      fault = f;
      fire = true;
      break;
    }
  }
  if (!fire) return;
  switch (fault.kind) {
    case FakeCms::Control::ff_exit:
      _exit(3);
    case FakeCms::Control::ff_hang: {
      std::mutex never;
      std::condition_variable wait;
      std::unique_lock<std::mutex> guard(never);
      // The predicate is never true, so even a spurious wake-up keeps the thread here.
      wait.wait(guard, [] { return false; });
      return;
    }
    case FakeCms::Control::ff_abuse:
    default: {
      PLX::plx_abuse ex;
      ex.errCode = fault.errCode;
      ex.messages.length(1);
      PLX::message_id id;
      id.msgId = 46605;
      id.num_strings = 0;
      ex.messages[0].msgId(id);
      ex.details = Broker::NewCorbaWString(u"injected fault");
      throw ex;
    }
  }
}

void FileStoreState::SetChunkSize(CORBA::ULong bytes) {
  std::lock_guard<std::mutex> guard(m_faultLock);
  // A chunk of 0 bytes would keep a reader from ever reaching its end.
  m_chunk = bytes == 0 ? 1 : bytes;
}

CORBA::ULong FileStoreState::ChunkSize() {
  std::lock_guard<std::mutex> guard(m_faultLock);
  return m_chunk;
}

void FileStoreState::AddFault(const FakeCms::Control::FileFault& fault) {
  std::lock_guard<std::mutex> guard(m_faultLock);
  m_faults.push_back(fault);
}

// The call counts stay, so a fault added later still measures after from the first call.
void FileStoreState::ClearFaults() {
  std::lock_guard<std::mutex> guard(m_faultLock);
  m_faults.clear();
}

void FileStoreState::SetListing(const std::u16string& pattern, const PLX::PLXfs::FilePropSeq& entries) {
  std::lock_guard<std::mutex> guard(m_faultLock);
  m_listings[pattern] = entries;
}

bool FileStoreState::ScriptedListing(const std::u16string& pattern, PLX::PLXfs::FilePropSeq& entries) {
  std::lock_guard<std::mutex> guard(m_faultLock);
  auto it = m_listings.find(pattern);
  if (it == m_listings.end()) return false;
  entries = it->second;
  return true;
}

unsigned long FileStoreState::Calls(const std::string& operation) {
  std::lock_guard<std::mutex> guard(m_faultLock);
  auto it = m_calls.find(operation);
  return it == m_calls.end() ? 0 : it->second;
}

}  // namespace FakeCmsServer
