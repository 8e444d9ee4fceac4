// Tracing: configuration per source file, the switches and the trace lines.
#include <fcntl.h>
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

    std::mutex outputMutex;  // guards the output file
    std::string outputPath;
    FILE* output = nullptr;
};
// Made when first needed, freed when the logger stops (the library unloads).
std::atomic<TraceConfig*> g_config{nullptr};
// Changes with every configuration, so each thread's cached decisions are
// dropped; kept apart from the configuration so that it never goes back.
std::atomic<unsigned> g_generation{1};

TraceConfig& Config() {
    TraceConfig* config = g_config.load(std::memory_order_acquire);
    if (config) return *config;
    auto* fresh = new TraceConfig;
    if (g_config.compare_exchange_strong(config, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;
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

// A pattern=level entry; a pattern never holds '='.
bool ParseLevel(const std::string& text, int* level) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < -1) return false;
    *level = value > 7 ? 7 : static_cast<int>(value);
    return true;
}

// The entries understood; the others (a level that is no number or below -1,
// an empty pattern, a second '=') go to *rejected.
std::vector<TraceEntry> ParseLevels(const std::string& levels, std::vector<std::string>* rejected = nullptr) {
    std::vector<TraceEntry> entries;
    size_t start = 0;
    while (start <= levels.size()) {
        size_t end = levels.find_first_of(",;", start);
        if (end == std::string::npos) end = levels.size();
        const std::string item = Trim(levels.substr(start, end - start));
        start = end + 1;
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        TraceEntry entry;
        bool understood;
        if (eq == std::string::npos) {
            entry.pattern = "*";
            understood = ParseLevel(item, &entry.level);
        } else {
            entry.pattern = Trim(item.substr(0, eq));
            understood = !entry.pattern.empty() && ParseLevel(Trim(item.substr(eq + 1)), &entry.level);
        }
        if (understood)
            entries.push_back(entry);
        else if (rejected)
            rejected->push_back(item);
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

// One entry: every line of the body, continuation lines included, starts
// with the same header; line ends at the end are the logger's.
void EmitLine(int level, const SWCharString& body) {
    const std::string header = LineHeader();
    const std::string text = body.toUTF8();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.push_back(header + text.substr(start, stop - start));
        start = end + 1;
    }
    while (lines.size() > 1 && lines.back().size() == header.size()) lines.pop_back();
    TraceConfig& config = Config();
    {
        std::lock_guard<std::mutex> lock(config.outputMutex);
        if (config.output) {
            for (const std::string& line : lines) {
                std::fputs(line.c_str(), config.output);
                std::fputc('\n', config.output);
            }
            std::fflush(config.output);
            return;
        }
    }
    SLogger::Write(level, lines);
}

// Opens the trace file for appending. A file made here is readable by its
// owner alone; a file that is there already keeps its mode.
FILE* OpenTraceFile(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "a");
    if (!file) close(fd);
    return file;
}

// Reads the environment when the library is loaded.
struct TraceStartUp {
    TraceStartUp() { SLogger::ConfigureTraceFromEnvironment(); }
} g_traceStartUp;

}  // namespace

bool SLogger::ShouldTraceFile(int level, const char* sourceFile) {
    if (!sourceFile) return false;
    thread_local FileLevelCache cache;
    const unsigned generation = g_generation.load(std::memory_order_acquire);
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

namespace {
void ConfigureEntries(std::vector<TraceEntry> entries, const std::string& outputFile) {
    TraceConfig& config = Config();
    bool any = false;
    for (const TraceEntry& entry : entries) any = any || entry.level >= 0;
    {
        std::lock_guard<std::mutex> lock(config.outputMutex);
        if (config.output && config.outputPath != outputFile) {
            std::fclose(config.output);
            config.output = nullptr;
        }
        config.outputPath = outputFile;
        if (!config.output && !outputFile.empty() && any) config.output = OpenTraceFile(outputFile);
    }
    if (any && !outputFile.empty() && !config.output)
        SLogger::Write(
            0, ("Trace file " + outputFile + " cannot be opened; tracing to the log instead").c_str());
    {
        std::unique_lock<std::shared_mutex> lock(config.mutex);
        config.entries = std::move(entries);
        g_generation.fetch_add(1, std::memory_order_acq_rel);
    }
    g_traceIsOff.store(!any);
}
}  // namespace

void SLogger::ConfigureTrace(const std::string& levels, const std::string& outputFile) {
    ConfigureEntries(ParseLevels(levels), outputFile);
}

void SLogger::ConfigureTraceFromEnvironment() {
    const char* levels = std::getenv("VM_TRACE");
    const char* file = std::getenv("VM_TRACE_FILE");
    std::vector<std::string> rejected;
    std::vector<TraceEntry> entries = ParseLevels(levels ? levels : "", &rejected);
    for (const std::string& item : rejected)
        std::fprintf(stderr, "VM_TRACE: \"%s\" is not pattern=level (level -1 to 7); ignored\n",
                     item.c_str());
    ConfigureEntries(std::move(entries), file ? file : "");
}

void SLogger::StopTrace() {
    g_traceIsOff.store(true);
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    TraceConfig* config = g_config.exchange(nullptr, std::memory_order_acq_rel);
    if (!config) return;
    if (config->output) std::fclose(config->output);
    delete config;
}

bool SLogger::TraceReachesStandardError() {
    if (g_traceIsOff.load(std::memory_order_relaxed)) return false;
    {
        TraceConfig& config = Config();
        std::lock_guard<std::mutex> lock(config.outputMutex);
        if (config.output) return false;
    }
    return DefaultSinkInUse();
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
