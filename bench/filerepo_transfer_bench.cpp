// File repository transfers between a local file and a fake file repository
// server process on loopback, for files of 16, 64 and 256 MB: each size runs
// in a process of its own (the program starts itself once per size), so the
// counter "peak_rss_MB" is the peak resident size of transfers of that size
// and "rss_growth_MB" what the benchmark added to it. Each benchmark runs its
// work and its anchors side by side in one loop:
// - download: the bare loop through the stubs writing each chunk to a file,
//   and the library's copy to a local file;
// - streamed read: the bare loop copying each chunk into one 64 KB buffer,
//   and the library's streamed read into a 64 KB buffer
//   (aim at 64 and 256 MB: >= 90 % of the bare loop);
// - upload: the bare loop through a writer opened with size 0 and with the
//   file's size, and the library's upload of the local file.
// The temporary folder of each process is removed at its end.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fake_cms_process.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/file_repository_object.h"
#include "filerepo_bench_support.h"

extern char** environ;

namespace {

using FileRepoBench::kChunk;
using FileRepoBench::Phases;
using FileRepoBench::PeakRssKb;

const char* const kSizeFlag = "--size-mb=";
std::size_t g_fileBytes = 0;

// One file repository server and the name server that lists it, a manager of
// them, and a local file of g_fileBytes in a temporary folder.
struct Farm {
    Farm() {
        char pattern[] = "/tmp/filerepo-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        source = folder + "/source.bin";
        {
            std::vector<char> block(kChunk);
            std::ofstream out(source, std::ios::binary);
            uint32_t x = 1;
            for (std::size_t written = 0; written < g_fileBytes; written += block.size()) {
                for (char& c : block) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        }
        server = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        nameServer = std::make_unique<FakeCmsTest::FakeCmsProcess>();
        FakeCms::Control_var control = server->Control();
        CORBA::Object_var store = control->lookup("FileStore");
        CORBA::WString_var serviceName = FileRepoBench::W(u"PLXfs.FileStore");
        control->registerService(serviceName.in(), store.in());
        FakeCms::Control_var ns = nameServer->Control();
        CORBA::Object_var factory = server->Object("Factory");
        CORBA::WString_var id = FileRepoBench::W(u"Input.Bench@frs.bench.100");
        ns->registerService(id.in(), factory.in());
        cmsName = Kestrel400::SWCharString(nameServer->Address());
        manager = FileRepositoryMgr::createInstance(cmsName, u"", 6404, 60000);
        fileStore = TRVN_TRVNfs_FileStore::_narrow(CORBA::Object_var(server->Object("FileStore")).in());
        Broker::SetReferenceCallTimeOut(fileStore.in(), FileRepoBench::kBareTimeOutMs);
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
    static Farm* farm = new Farm;  // ended in main
    return *farm;
}

FileRepositoryMgr::ObjectPtr Remote(Farm& farm) {
    return farm.manager->get(FRSUrl(Kestrel400::SWCharString(u"frs://Input/remote.bin")));
}

void Report(benchmark::State& state, const Phases& phases, long rssBefore) {
    phases.Report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_fileBytes));
    state.counters["file_MB"] = static_cast<double>(g_fileBytes >> 20);
    state.counters["rss_growth_MB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
    state.counters["peak_rss_MB"] = static_cast<double>(PeakRssKb()) / 1024.0;
}

void BM_DownloadToFile(benchmark::State& state) {
    Farm& farm = TheFarm();
    FileRepositoryMgr::ObjectPtr object = Remote(farm);
    const std::string bareTarget = farm.folder + "/bare-download.bin";
    const Kestrel400::SWCharString target(farm.folder + "/download.bin");
    const long rss = PeakRssKb();
    Phases phases;
    for (auto _ : state) {
        phases.Run("bare", [&] {
            std::FILE* out = std::fopen(bareTarget.c_str(), "wb");
            FileRepoBench::BareRead(farm.fileStore.in(), u"remote.bin", [&](const CORBA::Octet* data, CORBA::ULong n) {
                std::fwrite(data, 1, n, out);
            });
            std::fclose(out);
        });
        state.SetIterationTime(phases.Run("library", [&] { object->copyto(target, true); }));
    }
    Report(state, phases, rss);
    phases.Ratio(state, "library_vs_bare", "library", "bare");
    state.SetLabel("aim: peak_rss_MB flat from 16 to 256 MB");
}

void BM_StreamedRead(benchmark::State& state) {
    Farm& farm = TheFarm();
    std::vector<uint8_t> buffer(kChunk);
    const long rss = PeakRssKb();
    Phases phases;
    for (auto _ : state) {
        phases.Run("bare", [&] { FileRepoBench::BareRead(farm.fileStore.in(), u"remote.bin", buffer); });
        state.SetIterationTime(phases.Run("library", [&] {
            FileRepositoryMgr::ObjectPtr object = Remote(farm);
            for (uint32_t count = kChunk; count == kChunk;) {
                count = kChunk;
                object->copytoPartial(buffer.data(), count);
            }
        }));
    }
    Report(state, phases, rss);
    phases.Ratio(state, "library_vs_bare", "library", "bare");
    state.SetLabel(g_fileBytes >= (64u << 20) ? "aim: library_vs_bare >= 0.90"
                                              : "aim (at 64 and 256 MB): library_vs_bare >= 0.90");
}

void BM_UploadFromFile(benchmark::State& state) {
    Farm& farm = TheFarm();
    const std::vector<uint8_t> chunk(kChunk, 7);
    const long rss = PeakRssKb();
    Phases phases;
    for (auto _ : state) {
        phases.Run("bare_size0", [&] { FileRepoBench::BareWrite(farm.fileStore.in(), u"bare0.bin", 0, chunk, g_fileBytes); });
        phases.Run("bare_sized", [&] {
            FileRepoBench::BareWrite(farm.fileStore.in(), u"bare.bin", static_cast<double>(g_fileBytes), chunk,
                                     g_fileBytes);
        });
        state.SetIterationTime(phases.Run("library", [&] {
            FRSUrl url;
            farm.manager->put(u"Input", Kestrel400::SWCharString(farm.source), u"upload.bin", url);
        }));
    }
    Report(state, phases, rss);
    phases.Ratio(state, "library_vs_bare_size0", "library", "bare_size0");
    phases.Ratio(state, "library_vs_bare_sized", "library", "bare_sized");
    state.SetLabel("no aim: the library announces the file's size, as bare_sized does");
    for (const char16_t* path : {u"bare0.bin", u"bare.bin", u"upload.bin"})
        farm.manager->remove(FRSUrl(Kestrel400::SWCharString(u"frs://Input/" + std::u16string(path))));
}

BENCHMARK(BM_DownloadToFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_StreamedRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_UploadFromFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Runs this program once per size with the same arguments; the result of the
// worst run.
int RunEverySize(int argc, char** argv) {
    int status = 0;
    for (const char* size : {"16", "64", "256"}) {
        std::vector<std::string> args{"/proc/self/exe", std::string(kSizeFlag) + size};
        for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
        std::vector<char*> raw;
        for (std::string& arg : args) raw.push_back(arg.data());
        raw.push_back(nullptr);
        std::printf("== %s MB\n", size);
        std::fflush(stdout);
        pid_t child = -1;
        if (::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, raw.data(), environ) != 0) return 1;
        int result = 0;
        if (::waitpid(child, &result, 0) != child || !WIFEXITED(result) || WEXITSTATUS(result) != 0) status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strncmp(argv[1], kSizeFlag, std::strlen(kSizeFlag)) != 0) return RunEverySize(argc, argv);
    // a run of one size ends with the program that started it
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    g_fileBytes = std::strtoul(argv[1] + std::strlen(kSizeFlag), nullptr, 10) << 20;
    if (g_fileBytes == 0) return 2;
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete &TheFarm();
    benchmark::Shutdown();
    return 0;
}
