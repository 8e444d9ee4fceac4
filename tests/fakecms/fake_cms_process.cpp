#include "fake_cms_process.h"

#include <stdexcept>

#include "broker/broker_record.h"

namespace FakeCmsTest {
namespace {

// A bound for the start of the program, so a broken build cannot hang a test.
constexpr int kStartTimeoutMs = 20000;

std::string& ProgramOverride() {
  static std::string path;
  return path;
}

}  // namespace

const char* FakeCmsProgram() {
  const std::string& path = ProgramOverride();
  return path.empty() ? FAKECMS_PROGRAM : path.c_str();
}

void SetFakeCmsProgram(const std::string& path) { ProgramOverride() = path; }

FakeCmsProcess::FakeCmsProcess(const std::string& endpoint)
    : m_process(std::make_unique<ChildProcess>(
          std::vector<std::string>{FakeCmsProgram(), "--endpoint", endpoint})) {
  if (!m_process->ReadLine(m_address, kStartTimeoutMs) || m_address.empty()) {
    Kill();
    throw std::runtime_error("fakecms: no address on its first line");
  }
}

FakeCmsProcess::~FakeCmsProcess() { Kill(); }

void FakeCmsProcess::Kill() {
  if (m_process) m_process->Kill();
}

int FakeCmsProcess::WaitForExit(int timeoutMs) { return m_process ? m_process->WaitForExit(timeoutMs) : -1; }

int FakeCmsProcess::Port() const {
  const std::size_t colon = m_address.rfind(':');
  return colon == std::string::npos ? 0 : std::stoi(m_address.substr(colon + 1));
}

std::string FakeCmsProcess::Corbaloc(const std::string& key) const {
  return "corbaloc::1.2@" + m_address + "/" + key;
}

CORBA::Object_ptr FakeCmsProcess::Object(const std::string& key) const {
  CORBA::ORB_var orb = Broker::StartBroker();
  return orb->string_to_object(Corbaloc(key).c_str());
}

FakeCms::Control_ptr FakeCmsProcess::Control() const {
  CORBA::Object_var obj = Object("Control");
  return FakeCms::Control::_narrow(obj.in());
}

}  // namespace FakeCmsTest
