// Captures the trace lines a test provokes, without their headers (time,
// process, thread), with tracing configured for the given source files only.
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "kestrel/slogger.h"
#include "kestrel/swcharstring_conv.h"

class TraceCapture {
  public:
    explicit TraceCapture(const std::string& levels) {
        m_previous = Kestrel400::SLogger::SetSink([this](int, const std::string& line) {
            static const std::regex header(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+ \d+ )");
            if (std::regex_search(line, header)) m_lines.push_back(std::regex_replace(line, header, ""));
        });
        Kestrel400::SLogger::ConfigureTrace(levels, "");
    }
    ~TraceCapture() {
        Kestrel400::SLogger::ConfigureTrace("", "");
        Kestrel400::SLogger::SetSink(m_previous);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The lines so far, and none afterwards.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        lines.swap(m_lines);
        return lines;
    }

    // A pointer as the trace writes it ("" for null).
    static std::string Address(const void* p) {
        return p ? Kestrel400::SWCharStringConv::ToString(p).toUTF8() : std::string();
    }

    // A result as the trace writes it: the HRESULT as a signed number.
    static std::string Number(long hr) { return std::to_string(static_cast<int32_t>(hr)); }
    // text with its "@" (if any) replaced by address.
    static std::string Fill(std::string text, const std::string& address) {
        const size_t at = text.find('@');
        if (at != std::string::npos) text.replace(at, 1, address);
        return text;
    }

  private:
    std::vector<std::string> m_lines;
    Kestrel400::SLogger::Sink m_previous;
};
