// Tracing: trace objects, trace parameters and the per-site switch.
//
// A trace site names its source file (as the compiler wrote it) and line. The
// logger decides per source file and level whether the site writes:
//   if (SLogger::ShouldTrace(3, __FILE__)) {            // per file; one test when off
//       ... build the text ...
//       if (!g_traceIsOff && ShouldTrace_slowpath(3, __FILE__, __LINE__))
//           STraceObj(3, __FILE__, __LINE__, 0)(text, param1, param2);
//   }
// The text is a format in which %1 to %7 stand for the parameters in order; a
// '%' not followed by the number of a given parameter stays as it is.
//
// Configuration (nothing is traced unless configured):
//   VM_TRACE       "pattern=level[,pattern=level...]": a source file whose name
//                  matches pattern is traced at every level up to level (0-7;
//                  call lines are level 3, progress and failures level 0). A
//                  pattern is a glob ('*' any text, '/' included; '?' one
//                  character) matched against the whole file name or any tail
//                  of it that starts after a '/'. The last matching entry
//                  decides; "-1" as level switches a file off. A bare level N
//                  stands for "*=N".
//   VM_TRACE_FILE  the file the lines are appended to; without it they go to
//                  the logger's sink (SLogger::SetSink, standard error by default).
//                  A file made for it is readable and writable by its owner
//                  alone (0600); a file that is there already keeps its mode.
// Every line starts with the UTC time, the process id and the thread id:
//   "2026-12-26 09:41:35.123 4711 4712 " followed by the text; the
// continuation lines of a text with line ends start with the same header.
#pragma once

#include <cstdint>
#include <type_traits>

#include "kestrel/slogger.h"
#include "kestrel/swcharstring.h"

namespace Kestrel400 {

// The per-site decision, asked after the text of a line was built.
bool ShouldTrace_slowpath(int level, const char* sourceFile, int line);

// One parameter of a trace line: a text or a 32-bit number (written in decimal).
class STraceParameter {
  public:
    STraceParameter(const char16_t* text) : m_text(text) {}
    STraceParameter(const SWCharString& text) : m_text(text) {}
    STraceParameter(SWCharString&& text) : m_text(std::move(text)) {}
    STraceParameter(const char* utf8) : m_text(utf8) {}
    STraceParameter(int32_t number);

    const SWCharString& Text() const { return m_text; }

  private:
    SWCharString m_text;
};

// A trace site: level, source file, line and kind (0 for call, progress and
// raise lines; 2 for caught exceptions; 3 for diagnostic assertions, see
// kestrel/sassert.h). Calling it writes one entry: a line, or for a text
// with line ends several, each with the header.
class STraceObj {
  public:
    static constexpr int kMaxParameters = 7;

    STraceObj(int32_t level, const char* sourceFile, int32_t line, int32_t kind)
        : m_level(level), m_sourceFile(sourceFile), m_line(line), m_kind(kind) {}

    template <class... P>
    void operator()(const char16_t* text, const P&... params) const {
        static_assert(sizeof...(P) <= kMaxParameters, "a trace line takes at most seven parameters");
        const STraceParameter list[] = {STraceParameter(u""), STraceParameter(params)...};
        WriteWide(text, list + 1, static_cast<int>(sizeof...(P)));
    }
    template <class... P>
    void operator()(const SWCharString& text, const P&... params) const {
        (*this)(text.c_str(), params...);
    }
    template <class... P>
    void operator()(const char* text, const P&... params) const {
        static_assert(sizeof...(P) <= kMaxParameters, "a trace line takes at most seven parameters");
        const STraceParameter list[] = {STraceParameter(u""), STraceParameter(params)...};
        WriteNarrow(text, list + 1, static_cast<int>(sizeof...(P)));
    }

    int32_t m_level;
    const char* m_sourceFile;
    int32_t m_line;
    int32_t m_kind;

  private:
    void WriteWide(const char16_t* text, const STraceParameter* params, int count) const;
    void WriteNarrow(const char* text, const STraceParameter* params, int count) const;
};

// One trace site of the calling file at level: text (a format) and its
// parameters, expressions included, are evaluated only when the line is
// written, so with tracing off the site costs one test.
#define KESTREL_TRACE(level, ...)                                                       \
    do {                                                                                \
        if (::Kestrel400::SLogger::ShouldTrace((level), __FILE__) &&                    \
            ::Kestrel400::ShouldTrace_slowpath((level), __FILE__, __LINE__))            \
            ::Kestrel400::STraceObj((level), __FILE__, __LINE__, 0)(__VA_ARGS__);       \
    } while (0)

// The text of a line: format with %1..%n replaced by the parameters.
SWCharString FormatTraceText(const SWCharString& format, const STraceParameter* params, int count);

}  // namespace Kestrel400
