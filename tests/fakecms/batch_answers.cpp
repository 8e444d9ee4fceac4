#include "batch_answers.h"

namespace FakeCmsServer {

BatchAnswers& BatchAnswers::Instance() {
  static BatchAnswers answers;
  return answers;
}

void BatchAnswers::Set(const std::string& key, const FakeCms::BatchAnswerQueue& answers) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::deque<PLX::PLXs::Batch::BatchOutStream>& queue = m_servants[key].answers;
  queue.clear();
  for (CORBA::ULong i = 0; i < answers.length(); ++i) queue.push_back(answers[i]);
}

void BatchAnswers::Record(const std::string& key, const PLX::PLXs::Batch::BatchInStream& requests) {
  std::lock_guard<std::mutex> guard(m_lock);
  Servant& servant = m_servants[key];
  ++servant.calls;
  servant.lastRequests = requests;
}

PLX::PLXs::Batch::BatchOutStream* BatchAnswers::Take(const std::string& key) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::deque<PLX::PLXs::Batch::BatchOutStream>& queue = m_servants[key].answers;
  if (queue.empty()) return nullptr;
  auto* answer = new PLX::PLXs::Batch::BatchOutStream(queue.front());
  queue.pop_front();
  return answer;
}

unsigned long BatchAnswers::Calls(const std::string& key) {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_servants[key].calls;
}

PLX::PLXs::Batch::BatchInStream* BatchAnswers::LastRequests(const std::string& key) {
  std::lock_guard<std::mutex> guard(m_lock);
  return new PLX::PLXs::Batch::BatchInStream(m_servants[key].lastRequests);
}

}  // namespace FakeCmsServer
