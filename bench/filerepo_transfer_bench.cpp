// File repository transfers of a 256 MB file between a local file and a fake
// file repository server process on loopback: through the library (download
// to a local file, upload from a local file) and, beside them, a bare loop of
// the same 64 KB chunks through the stubs. The counter "rss_growth_MB" is how
// much the process's peak resident size grew during the benchmark,
// "peak_rss_MB" that peak (the file is 256 MB).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "broker/broker_record.h"
#include "broker/wide_string.h"
#include "fake_cms_process.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/file_repository_object.h"

namespace {

constexpr std::size_t kFileBytes = 256u * 1024 * 1024;
constexpr std::size_t kChunk = 65536;

long PeakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

CORBA::WChar* W(const std::u16string& text) { return Broker::NewCorbaWString(text); }

// One file repository server and the name server that lists it, a manager of
// them, and a 256 MB local file in a temporary folder.
struct Farm {
    Farm() {
        char pattern[] = "/tmp/filerepo-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        source = folder + "/source.bin";
        {
            std::vector<char> block(kChunk);
            std::ofstream out(source, std::ios::binary);
            uint32_t x = 1;
            for (std::size_t written = 0; written < kFileBytes; written += block.size()) {
                for (char& c : block) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        }
        server = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        nameServer = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        FakeCms::Control_var control = server->Control();
        CORBA::Object_var store = control->lookup("FileStore");
        CORBA::WString_var serviceName = W(u"PLXfs.FileStore");
        control->registerService(serviceName.in(), store.in());
        FakeCms::Control_var ns = nameServer->Control();
        CORBA::Object_var factory = server->Object("Factory");
        CORBA::WString_var id = W(u"Input.Bench@frs.bench.100");
        ns->registerService(id.in(), factory.in());
        cmsName = Kestrel400::SWCharString(nameServer->Address());
        manager = FileRepositoryMgr::createInstance(cmsName, u"", 6404, 60000);
        fileStore = TRVN_TRVNfs_FileStore::_narrow(CORBA::Object_var(server->Object("FileStore")).in());
        Broker::SetReferenceCallTimeOut(fileStore.in(), 120000);
        // the remote file the downloads read
        FRSUrl url;
        manager->put(u"Input", Kestrel400::SWCharString(source), u"remote.bin", url);
    }
    ~Farm() {
        manager = nullptr;
        FileRepositoryMgr::releaseInstance(cmsName);
        std::filesystem::remove_all(folder);
    }

    std::string folder;
    std::string source;
    std::unique_ptr<FakeCmsTest::FakeCmsProcess> server;
    std::unique_ptr<FakeCmsTest::FakeCmsProcess> nameServer;
    Kestrel400::SWCharString cmsName;
    FileRepositoryMgr::Ptr manager;
    TRVN_TRVNfs_FileStore_var fileStore;
};

Farm& TheFarm() {
    static Farm* farm = new Farm;  // ended by Shutdown below
    return *farm;
}

void Report(benchmark::State& state, long rssBefore) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
    state.counters["rss_growth_MB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
    state.counters["peak_rss_MB"] = static_cast<double>(PeakRssKb()) / 1024.0;
}

void BM_LibraryDownloadToFile(benchmark::State& state) {
    Farm& farm = TheFarm();
    FileRepositoryMgr::ObjectPtr object = farm.manager->get(FRSUrl(Kestrel400::SWCharString(u"frs://Input/remote.bin")));
    const Kestrel400::SWCharString target(farm.folder + "/download.bin");
    const long rss = PeakRssKb();
    for (auto _ : state) object->copyto(target, true);
    Report(state, rss);
}

void BM_LibraryUploadFromFile(benchmark::State& state) {
    Farm& farm = TheFarm();
    const long rss = PeakRssKb();
    for (auto _ : state) {
        FRSUrl url;
        farm.manager->put(u"Input", Kestrel400::SWCharString(farm.source), u"upload.bin", url);
    }
    Report(state, rss);
}

void BM_BareDownloadLoop(benchmark::State& state) {
    Farm& farm = TheFarm();
    std::vector<CORBA::Octet> buffer(kChunk);
    const long rss = PeakRssKb();
    for (auto _ : state) {
        CORBA::WString_var path = W(u"remote.bin");
        PLX_PLXftp_FileSeqReader_var reader = farm.fileStore->get(path.in());
        Broker::SetReferenceCallTimeOut(reader.in(), 120000);
        while (!reader->eof()) {
            PLX_PLXftp_byteStream_var chunk = reader->getContentImmediate();
            std::copy(chunk->get_buffer(), chunk->get_buffer() + chunk->length(), buffer.data());
        }
        reader->free();
    }
    Report(state, rss);
}

// The bare loop with each chunk written to a local file, as a download to
// disk has to.
void BM_BareDownloadToFileLoop(benchmark::State& state) {
    Farm& farm = TheFarm();
    const std::string target = farm.folder + "/bare-download.bin";
    const long rss = PeakRssKb();
    for (auto _ : state) {
        CORBA::WString_var path = W(u"remote.bin");
        PLX_PLXftp_FileSeqReader_var reader = farm.fileStore->get(path.in());
        Broker::SetReferenceCallTimeOut(reader.in(), 120000);
        std::FILE* out = std::fopen(target.c_str(), "wb");
        while (!reader->eof()) {
            PLX_PLXftp_byteStream_var chunk = reader->getContentImmediate();
            std::fwrite(chunk->get_buffer(), 1, chunk->length(), out);
        }
        std::fclose(out);
        reader->free();
    }
    Report(state, rss);
}

void BM_BareUploadLoop(benchmark::State& state) {
    Farm& farm = TheFarm();
    std::vector<CORBA::Octet> buffer(kChunk, 7);
    const long rss = PeakRssKb();
    for (auto _ : state) {
        CORBA::WString_var path = W(u"bare.bin");
        PLX_PLXftp_FileSeqWriter_var writer = farm.fileStore->checkout(path.in(), static_cast<double>(kFileBytes));
        Broker::SetReferenceCallTimeOut(writer.in(), 120000);
        for (std::size_t sent = 0; sent < kFileBytes; sent += kChunk) {
            const PLX_PLXftp_byteStream chunk(kChunk, kChunk, buffer.data(), false);
            writer->putContent(chunk);
        }
        writer->flush();
        writer->free();
    }
    Report(state, rss);
}

BENCHMARK(BM_BareDownloadLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareDownloadToFileLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LibraryDownloadToFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareUploadLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LibraryUploadFromFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete &TheFarm();
    benchmark::Shutdown();
    return 0;
}
