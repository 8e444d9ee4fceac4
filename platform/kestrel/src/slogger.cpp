// The logger's start, stop and sink.
#include "kestrel/slogger.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Kestrel400 {
namespace {
std::atomic<int> g_initializeCount{0};

struct SinkState {
    std::mutex mutex;
    SLogger::Sink sink;
};
// Made when first needed, freed when the logger stops.
std::atomic<SinkState*> g_sinkState{nullptr};

SinkState& State() {
    SinkState* state = g_sinkState.load(std::memory_order_acquire);
    if (state) return *state;
    auto* fresh = new SinkState;
    // Of several threads arriving together one installs its state. For the others the failed
    // exchange loads the winner's pointer into state, and they delete their own.
    if (g_sinkState.compare_exchange_strong(state, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;
    return *state;
}

void DefaultSink(int, const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }
}  // namespace

void SLogger::Initialize() { g_initializeCount.fetch_add(1); }

void SLogger::Terminate() {
    int count = g_initializeCount.load();
    // Never takes the count below zero. Afterwards count holds the value before the decrement, so
    // 1 means the last user left, and 0 means there was nothing to end.
    while (count > 0 && !g_initializeCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count != 1) return;  // not the last one
    // Tracing stops first, because trace lines can end in this sink.
    StopTrace();
    delete g_sinkState.exchange(nullptr, std::memory_order_acq_rel);
}

bool SLogger::IsInitialized() { return g_initializeCount.load() > 0; }

SLogger::Sink SLogger::SetSink(Sink sink) {
    SinkState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Sink previous = std::move(state.sink);
    state.sink = std::move(sink);
    return previous;
}

void SLogger::Write(int level, const char* utf8Line) {
    const std::string line(utf8Line ? utf8Line : "");
    SinkState& state = State();
    // Held while the sink runs, so lines do not mix; a sink must not call back into the logger.
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.sink)
        state.sink(level, line);
    else
        DefaultSink(level, line);
}

void SLogger::Write(int level, const SWCharString& line) { Write(level, line.toUTF8().c_str()); }

void SLogger::Write(int level, const std::vector<std::string>& utf8Lines) {
    SinkState& state = State();
    // One lock for the whole batch keeps the lines of one entry together.
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const std::string& line : utf8Lines) {
        if (state.sink)
            state.sink(level, line);
        else
            DefaultSink(level, line);
    }
}

bool SLogger::DefaultSinkInUse() {
    SinkState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return !state.sink;
}

}  // namespace Kestrel400
