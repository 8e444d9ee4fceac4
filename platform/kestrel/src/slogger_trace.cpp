// Tracing: configuration per source file, the switches and the trace lines.
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "comrt/kernel.h"
#include "kestrel/slogger.h"
#include "kestrel/strace.h"
#include "kestrel/swcharstring_conv.h"

namespace Kestrel400 {

std::atomic<bool> g_traceIsOff{true};

namespace {

struct TraceEntry {
    std::string pattern;
    int level;
};

struct TraceConfig {
    std::shared_mutex mutex;  // guards entries
    std::vector<TraceEntry> entries;
    std::atomic<unsigned> generation{1};

    std::mutex outputMutex;  // guards the output file
    std::string outputPath;
    FILE* output = nullptr;
};
TraceConfig& Config() {
    static TraceConfig* config = new TraceConfig;  // used until the process ends
    return *config;
}

// '*' matches any text ('/' included), '?' one character.
bool GlobMatch(const char* pattern, const char* text) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// The whole name, or a tail of it after a '/' (or '\').
bool FileMatches(const std::string& pattern, const char* file) {
    if (GlobMatch(pattern.c_str(), file)) return true;
    for (const char* p = file; *p; ++p) {
        if ((*p == '/' || *p == '\\') && p[1] && GlobMatch(pattern.c_str(), p + 1)) return true;
    }
    return false;
}

// The highest level traced for file, -1 for none.
int LevelOfFile(const char* file) {
    TraceConfig& config = Config();
    std::shared_lock<std::shared_mutex> lock(config.mutex);
    int level = -1;
    for (const TraceEntry& entry : config.entries) {
        if (FileMatches(entry.pattern, file)) level = entry.level;
    }
    return level;
}

// The decisions of one thread, by the sites' file-name pointers: a small
// direct-mapped table in front of a map, both dropped when the configuration
// changes.
struct FileLevelCache {
    static constexpr size_t kSlots = 64;
    struct Slot {
        const char* file = nullptr;
        int level = -1;
    };
    unsigned generation = 0;
    Slot slots[kSlots];
    std::unordered_map<const char*, int> levels;

    static size_t SlotOf(const char* file) {
        const uintptr_t p = reinterpret_cast<uintptr_t>(file);
        return static_cast<size_t>((p >> 3) ^ (p >> 9)) % kSlots;
    }
};

std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool ParseLevel(const std::string& text, int* level) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < -1) return false;
    *level = value > 7 ? 7 : static_cast<int>(value);
    return true;
}

std::vector<TraceEntry> ParseLevels(const std::string& levels) {
    std::vector<TraceEntry> entries;
    size_t start = 0;
    while (start <= levels.size()) {
        size_t end = levels.find_first_of(",;", start);
        if (end == std::string::npos) end = levels.size();
        const std::string item = Trim(levels.substr(start, end - start));
        start = end + 1;
        if (item.empty()) continue;
        const size_t eq = item.rfind('=');
        TraceEntry entry;
        if (eq == std::string::npos) {
            entry.pattern = "*";
            if (!ParseLevel(item, &entry.level)) continue;
        } else {
            entry.pattern = Trim(item.substr(0, eq));
            if (entry.pattern.empty() || !ParseLevel(Trim(item.substr(eq + 1)), &entry.level)) continue;
        }
        entries.push_back(entry);
    }
    return entries;
}

std::string LineHeader() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    gmtime_r(&now.tv_sec, &parts);
    char header[96];
    std::snprintf(header, sizeof header, "%04d-%02d-%02d %02d:%02d:%02d.%03ld %lu %lu ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<long>(now.tv_nsec / 1000000), static_cast<unsigned long>(getpid()),
                  static_cast<unsigned long>(GetCurrentThreadId()));
    return header;
}

void EmitLine(int level, SWCharString body) {
    while (!body.isEmpty() && (body[body.length() - 1] == u'\n' || body[body.length() - 1] == u'\r'))
        body.resize(body.length() - 1);
    const std::string line = LineHeader() + body.toUTF8();
    TraceConfig& config = Config();
    {
        std::lock_guard<std::mutex> lock(config.outputMutex);
        if (config.output) {
            std::fputs(line.c_str(), config.output);
            std::fputc('\n', config.output);
            std::fflush(config.output);
            return;
        }
    }
    SLogger::Write(level, line.c_str());
}

// Reads the environment when the library is loaded.
struct TraceStartUp {
    TraceStartUp() { SLogger::ConfigureTraceFromEnvironment(); }
} g_traceStartUp;

}  // namespace

bool SLogger::ShouldTraceFile(int level, const char* sourceFile) {
    if (!sourceFile) return false;
    thread_local FileLevelCache cache;
    const unsigned generation = Config().generation.load(std::memory_order_acquire);
    if (cache.generation != generation) {
        cache.levels.clear();
        for (FileLevelCache::Slot& slot : cache.slots) slot = FileLevelCache::Slot();
        cache.generation = generation;
    }
    FileLevelCache::Slot& slot = cache.slots[FileLevelCache::SlotOf(sourceFile)];
    if (slot.file != sourceFile) {
        const auto it = cache.levels.find(sourceFile);
        slot.level =
            it != cache.levels.end() ? it->second : (cache.levels[sourceFile] = LevelOfFile(sourceFile));
        slot.file = sourceFile;
    }
    return level <= slot.level;
}

void SLogger::ConfigureTrace(const std::string& levels, const std::string& outputFile) {
    TraceConfig& config = Config();
    std::vector<TraceEntry> entries = ParseLevels(levels);
    bool any = false;
    for (const TraceEntry& entry : entries) any = any || entry.level >= 0;
    {
        std::lock_guard<std::mutex> lock(config.outputMutex);
        if (config.output && config.outputPath != outputFile) {
            std::fclose(config.output);
            config.output = nullptr;
        }
        config.outputPath = outputFile;
        if (!config.output && !outputFile.empty() && any) config.output = std::fopen(outputFile.c_str(), "a");
    }
    if (any && !outputFile.empty() && !config.output)
        Write(0, ("Trace file " + outputFile + " cannot be opened; tracing to the log instead").c_str());
    {
        std::unique_lock<std::shared_mutex> lock(config.mutex);
        config.entries = std::move(entries);
        config.generation.fetch_add(1, std::memory_order_acq_rel);
    }
    g_traceIsOff.store(!any);
}

void SLogger::ConfigureTraceFromEnvironment() {
    const char* levels = std::getenv("VM_TRACE");
    const char* file = std::getenv("VM_TRACE_FILE");
    ConfigureTrace(levels ? levels : "", file ? file : "");
}

bool ShouldTrace_slowpath(int level, const char* sourceFile, int /*line*/) {
    // Levels are configured per file, so the site's decision is its file's.
    return !g_traceIsOff.load(std::memory_order_relaxed) && SLogger::ShouldTraceFile(level, sourceFile);
}

STraceParameter::STraceParameter(int32_t number) : m_text(SWCharStringConv::ToString(number)) {}

SWCharString FormatTraceText(const SWCharString& format, const STraceParameter* params, int count) {
    SWCharString text;
    text.reserve(format.length() + 16 * static_cast<size_t>(count));
    const size_t length = format.length();
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = format[i];
        if (unit == u'%' && i + 1 < length && format[i + 1] >= u'1' && format[i + 1] <= u'9' &&
            format[i + 1] - u'0' <= count) {
            text += params[format[i + 1] - u'1'].Text();
            ++i;
        } else {
            text += unit;
        }
    }
    return text;
}

void STraceObj::WriteWide(const char16_t* text, const STraceParameter* params, int count) const {
    try {
        EmitLine(m_level, FormatTraceText(SWCharString(text), params, count));
    } catch (...) {
        // A trace line never changes the course of its caller.
    }
}

void STraceObj::WriteNarrow(const char* text, const STraceParameter* params, int count) const {
    try {
        EmitLine(m_level, FormatTraceText(SWCharString(text), params, count));
    } catch (...) {
    }
}

}  // namespace Kestrel400
