// What the file repository benchmarks share: phases of one iteration timed
// side by side (the work and its anchors run interleaved in the same loop),
// their figures as counters with the aim as the label, the process's peak
// resident size, and the bare 64 KB loops through the stubs that anchor the
// library's transfers.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "names.h"

namespace FileRepoBench {

constexpr std::size_t kChunk = 65536;
constexpr unsigned long kBareTimeOutMs = 120000;

inline long PeakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The seconds each named phase took, summed over the iterations. The
// benchmarks report the library's phase as the iteration's time (manual
// time), so time and throughput are the library's; the anchors appear as
// counters and ratios.
class Phases {
  public:
    // Runs f as the phase name; the seconds it took.
    template <class F>
    double Run(const std::string& name, F&& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_seconds[name] += seconds;
        return seconds;
    }
    double Seconds(const std::string& name) const {
        auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0.0 : it->second;
    }
    // Each phase as "<name>_ms" per iteration.
    void Report(benchmark::State& state) const {
        const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
        for (const auto& [name, seconds] : m_seconds) state.counters[name + "_ms"] = seconds * 1000.0 / n;
    }
    // The throughput of work relative to anchor (anchor's time / work's time)
    // as the counter name; 1.0 is as fast as the anchor.
    void Ratio(benchmark::State& state, const std::string& name, const std::string& work,
               const std::string& anchor) const {
        const double w = Seconds(work);
        state.counters[name] = w > 0 ? Seconds(anchor) / w : 0.0;
    }

  private:
    std::map<std::string, double> m_seconds;
};

inline CORBA::WChar* W(const std::u16string& text) { return Broker::NewCorbaWString(text); }

// Reads the remote file to its end in the server's chunks, each copied into
// one 64 KB buffer (or handed to sink, when given, in place of the copy).
template <class Sink>
void BareRead(TRVN_TRVNfs_FileStore_ptr store, const std::u16string& path, Sink&& sink) {
    CORBA::WString_var p = W(path);
    PLX_PLXftp_FileSeqReader_var reader = store->get(p.in());
    Broker::SetReferenceCallTimeOut(reader.in(), kBareTimeOutMs);
    while (!reader->eof()) {
        PLX_PLXftp_byteStream_var chunk = reader->getContentImmediate();
        sink(chunk->get_buffer(), chunk->length());
    }
    reader->free();
}

inline void BareRead(TRVN_TRVNfs_FileStore_ptr store, const std::u16string& path, std::vector<uint8_t>& buffer) {
    BareRead(store, path, [&](const CORBA::Octet* data, CORBA::ULong n) {
        std::copy(data, data + std::min<std::size_t>(n, buffer.size()), buffer.data());
    });
}

// Writes total bytes, the 64 KB chunk again and again, through a writer
// opened for announced bytes (the library opens its streaming writers with 0,
// its uploads with the size), then flushes and frees it.
inline void BareWrite(TRVN_TRVNfs_FileStore_ptr store, const std::u16string& path, double announced,
                      const std::vector<uint8_t>& chunk, std::size_t total) {
    CORBA::WString_var p = W(path);
    PLX_PLXftp_FileSeqWriter_var writer = store->checkout(p.in(), announced);
    Broker::SetReferenceCallTimeOut(writer.in(), kBareTimeOutMs);
    for (std::size_t sent = 0; sent < total; sent += chunk.size()) {
        const CORBA::ULong n = static_cast<CORBA::ULong>(std::min(chunk.size(), total - sent));
        const PLX_PLXftp_byteStream sequence(n, n, const_cast<CORBA::Octet*>(chunk.data()), false);
        writer->putContent(sequence);
    }
    writer->flush();
    writer->free();
}

}  // namespace FileRepoBench
