// The batch answers a test scripts for the fake CMS's batch servants, and the
// requests those servants received.
#pragma once

#include <omniORB4/CORBA.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "fake_control.hh"

namespace FakeCmsServer {

class BatchAnswers {
 public:
  static BatchAnswers& Instance();

  // Queues answers for the next Process calls of key, replacing any left.
  void Set(const std::string& key, const FakeCms::BatchAnswerQueue& answers);
  // Counts a Process call of key and keeps its requests.
  void Record(const std::string& key, const PLX::PLXs::Batch::BatchInStream& requests);
  // The next scripted answer of key (the caller owns it), null when none is left.
  PLX::PLXs::Batch::BatchOutStream* Take(const std::string& key);
  unsigned long Calls(const std::string& key);
  // A copy of the last requests of key (empty when none came).
  PLX::PLXs::Batch::BatchInStream* LastRequests(const std::string& key);

 private:
  struct Servant {
    std::deque<PLX::PLXs::Batch::BatchOutStream> answers;
    unsigned long calls = 0;
    PLX::PLXs::Batch::BatchInStream lastRequests;
  };
  std::mutex m_lock;
  std::map<std::string, Servant> m_servants;
};

}  // namespace FakeCmsServer
