// A 64 MB file streamed in 64 KB chunks between memory and a fake file
// repository server process on loopback, each way in one loop that runs,
// iteration by iteration, the work and its anchors side by side:
// - reading: the bare loop through the stubs (each chunk copied into one
//   buffer), the library's streamed read, the bare loop that also allocates
//   a new 64 KB block per chunk (as a COM caller receives each chunk in a new
//   array) and the COM download object's Next;
// - writing: the bare loop through a writer opened with size 0 (as the
//   library opens it) and with the file's size, the library's writes through
//   its open writer and the COM upload object's Next, each with its commit.
// Aims: library read >= 90 % of the bare loop; COM Next >= 95 % of the
// allocating bare loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "atl/com_bstr.h"
#include "atl/com_ptr.h"
#include "atl/com_variant.h"
#include "com_file_repository_object.h"
#include "file_store.h"
#include "filerepo/file_put_info.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/file_repository_object.h"
#include "filerepo_bench_support.h"
#include "filerepo_test_support.h"

namespace {

using FileRepoBench::kChunk;
using FileRepoBench::Phases;

constexpr std::size_t kFileBytes = 64u * 1024 * 1024;
const char16_t* const kRemote = u"remote.bin";

// One fake file repository server of the group "Input", a manager of it,
// the 64 MB remote file, a file repository service over the manager and the
// server's file store for the bare loops.
struct Farm {
    Farm() {
        FRSUrl url;
        manager->put(u"Input", FileRepoTest::Pattern(kFileBytes).data(), static_cast<uint32_t>(kFileBytes), kRemote,
                     url);
        ATL::CComObject<CFileStore>* raw = nullptr;
        SComCreateObject(&raw);
        store = raw;
        raw->m_ObjectLocale = 1033;
        raw->SetFileRepository(FileRepositoryMgr::Ptr::AddRef(manager.get()));
        CORBA::Object_var object = servers.Server(0).Object("FileStore");
        fileStore = TRVN_TRVNfs_FileStore::_narrow(object.in());
        Broker::SetReferenceCallTimeOut(fileStore.in(), FileRepoBench::kBareTimeOutMs);
    }
    ~Farm() { store.Release(); }

    FileRepoTest::FrsFarm servers{1};
    FileRepoTest::ManagerHolder manager{servers.CmsName(), 60000};
    ATL::CComPtr<ISFileRepository> store;
    TRVN_TRVNfs_FileStore_var fileStore;
};

Farm& TheFarm() {
    static Farm* farm = new Farm;  // ended in main
    return *farm;
}

FRSUrl UrlOf(const char16_t* path) { return FRSUrl(Kestrel400::SWCharString(u"frs://Input/" + std::u16string(path))); }

void LibraryRead(Farm& farm, std::vector<uint8_t>& buffer) {
    FileRepositoryMgr::ObjectPtr object = farm.manager->get(UrlOf(kRemote));
    for (uint32_t count = kChunk; count == kChunk;) {
        count = kChunk;
        object->copytoPartial(buffer.data(), count);
    }
}

void ComRead(Farm& farm) {
    ATL::CComBSTR path(u"frs://Input/remote.bin");
    ATL::CComPtr<ISFileRepositoryObject> object;
    farm.store->Get(path, &object);
    ATL::CComPtr<ISStreamingSupport> stream;
    object->get_StreamingSupport(&stream);
    for (ULONG n = kChunk; n == kChunk;) {
        ATL::CComVariant chunk;
        if (FAILED(stream->get_Next(&chunk))) break;
        n = chunk.parray->rgsabound[0].cElements;
    }
}

// The bare loop with a new 64 KB array per chunk, freed after use.
void AllocatingBareRead(Farm& farm) {
    FileRepoBench::BareRead(farm.fileStore.in(), kRemote, [](const CORBA::Octet* data, CORBA::ULong n) {
        SAFEARRAY* block = SafeArrayCreateVector(VT_UI1, 0, n);
        void* target = nullptr;
        SafeArrayAccessData(block, &target);
        std::memcpy(target, data, n);
        SafeArrayUnaccessData(block);
        benchmark::DoNotOptimize(block);
        SafeArrayDestroy(block);
    });
}

void BM_StreamedRead(benchmark::State& state) {
    Farm& farm = TheFarm();
    std::vector<uint8_t> buffer(kChunk);
    Phases phases;
    for (auto _ : state) {
        phases.Run("bare", [&] { FileRepoBench::BareRead(farm.fileStore.in(), kRemote, buffer); });
        state.SetIterationTime(phases.Run("library", [&] { LibraryRead(farm, buffer); }));
        phases.Run("bare_alloc", [&] { AllocatingBareRead(farm); });
        phases.Run("com", [&] { ComRead(farm); });
    }
    phases.Report(state);
    phases.Ratio(state, "library_vs_bare", "library", "bare");
    phases.Ratio(state, "com_vs_bare_alloc", "com", "bare_alloc");
    state.SetLabel("aims: library_vs_bare >= 0.90, com_vs_bare_alloc >= 0.95");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}

void LibraryWrite(Farm& farm, const std::vector<uint8_t>& chunk) {
    FileRepositoryMgr::ObjectPtr object = farm.manager->checkout(UrlOf(u"library.bin"));
    PLX_PLXftp_FileSeqWriter_var writer;
    const FilePutInfo info = object->overwriteWithoutCommitAndGet(writer);
    for (std::size_t sent = 0; sent < kFileBytes; sent += kChunk) {
        FilePutInfo ignored;
        object->writeWithWriter(chunk.data(), kChunk, false, PLX_PLXftp_FileSeqWriter::_duplicate(writer.in()),
                                ignored);
    }
    farm.manager->commit(info);
}

void ComWrite(Farm& farm, const ATL::CComVariant& chunk) {
    ATL::CComBSTR path(u"frs://Input/com.bin");
    ATL::CComPtr<ISFileRepositoryObject> object;
    farm.store->Checkout(path, &object);
    ATL::CComBSTR commitId;
    object->OverwriteWithoutCommit(ATL::CComVariant(LONG{0}), &commitId);
    ATL::CComPtr<ISStreamingUploadSupport> upload;
    object->get_StreamingUploadSupport(&upload);
    for (std::size_t sent = 0; sent < kFileBytes; sent += kChunk) {
        LONG written = 0;
        upload->put_Next(chunk, &written);
    }
    farm.store->Commit(commitId);
}

void BM_StreamedWrite(benchmark::State& state) {
    Farm& farm = TheFarm();
    const std::vector<uint8_t> bytes(kChunk, 7);
    ATL::CComVariant chunk;
    chunk.vt = VT_ARRAY | VT_UI1;
    chunk.parray = SafeArrayCreateVector(VT_UI1, 0, kChunk);
    Phases phases;
    for (auto _ : state) {
        phases.Run("bare_size0", [&] { FileRepoBench::BareWrite(farm.fileStore.in(), u"bare0.bin", 0, bytes, kFileBytes); });
        phases.Run("bare_sized", [&] {
            FileRepoBench::BareWrite(farm.fileStore.in(), u"bare.bin", static_cast<double>(kFileBytes), bytes, kFileBytes);
        });
        state.SetIterationTime(phases.Run("library", [&] { LibraryWrite(farm, bytes); }));
        phases.Run("com", [&] { ComWrite(farm, chunk); });
    }
    phases.Report(state);
    phases.Ratio(state, "library_vs_bare_size0", "library", "bare_size0");
    phases.Ratio(state, "com_vs_bare_size0", "com", "bare_size0");
    phases.Ratio(state, "bare_size0_vs_sized", "bare_size0", "bare_sized");
    state.SetLabel("no aim: writers opened with size 0 as the library opens them");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
    for (const char16_t* path : {u"bare0.bin", u"bare.bin", u"library.bin", u"com.bin"}) farm.manager->remove(UrlOf(path));
}

BENCHMARK(BM_StreamedRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_StreamedWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete &TheFarm();
    benchmark::Shutdown();
    return 0;
}
