// A 64 MB file streamed in 64 KB chunks between memory and a fake file
// repository server process on loopback: through the COM streaming objects
// (Next of the download object, Next of the upload object, then Commit) and,
// beside them, the same chunks through the library's file object.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "atl/com_bstr.h"
#include "atl/com_ptr.h"
#include "atl/com_variant.h"
#include "com_file_repository_object.h"
#include "filerepo_test_support.h"
#include "file_store.h"
#include "filerepo/file_put_info.h"
#include "filerepo/file_repository_mgr.h"
#include "filerepo/file_repository_object.h"

namespace {

constexpr std::size_t kFileBytes = 64u * 1024 * 1024;
constexpr uint32_t kChunk = FileRepositoryObject::kChunk;

// One fake file repository server of the group "Input", a manager of it,
// the 64 MB remote file and a file repository service over the manager.
struct Farm {
    Farm() {
        FRSUrl url;
        manager->put(u"Input", FileRepoTest::Pattern(kFileBytes).data(), static_cast<uint32_t>(kFileBytes),
                     u"remote.bin", url);
        ATL::CComObject<CFileStore>* raw = nullptr;
        SComCreateObject(&raw);
        store = raw;
        raw->m_ObjectLocale = 1033;
        raw->SetFileRepository(FileRepositoryMgr::Ptr::AddRef(manager.get()));
    }
    ~Farm() { store.Release(); }

    FileRepoTest::FrsFarm servers{1};
    FileRepoTest::ManagerHolder manager{servers.CmsName(), 60000};
    ATL::CComPtr<ISFileRepository> store;
};

Farm& TheFarm() {
    static Farm* farm = new Farm;  // ended in main
    return *farm;
}

const FRSUrl& RemoteUrl() {
    static const FRSUrl url(Kestrel400::SWCharString(u"frs://Input/remote.bin"));
    return url;
}

void BM_LibraryStreamedRead(benchmark::State& state) {
    Farm& farm = TheFarm();
    std::vector<uint8_t> chunk(kChunk);
    for (auto _ : state) {
        FileRepositoryMgr::ObjectPtr object = farm.manager->get(RemoteUrl());
        for (uint32_t count = kChunk; count == kChunk;) {
            count = kChunk;
            object->copytoPartial(chunk.data(), count);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}

void BM_ComStreamedRead(benchmark::State& state) {
    Farm& farm = TheFarm();
    ATL::CComBSTR path(u"frs://Input/remote.bin");
    for (auto _ : state) {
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}

void BM_LibraryStreamedWrite(benchmark::State& state) {
    Farm& farm = TheFarm();
    std::vector<uint8_t> chunk(kChunk, 7);
    for (auto _ : state) {
        FileRepositoryMgr::ObjectPtr object =
            farm.manager->checkout(FRSUrl(Kestrel400::SWCharString(u"frs://Input/library.bin")));
        PLX_PLXftp_FileSeqWriter_var writer;
        const FilePutInfo info = object->overwriteWithoutCommitAndGet(writer);
        for (std::size_t sent = 0; sent < kFileBytes; sent += kChunk) {
            FilePutInfo ignored;
            object->writeWithWriter(chunk.data(), kChunk, false, PLX_PLXftp_FileSeqWriter::_duplicate(writer.in()),
                                    ignored);
        }
        farm.manager->commit(info);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}

void BM_ComStreamedWrite(benchmark::State& state) {
    Farm& farm = TheFarm();
    ATL::CComVariant chunk;
    chunk.vt = VT_ARRAY | VT_UI1;
    chunk.parray = SafeArrayCreateVector(VT_UI1, 0, kChunk);
    ATL::CComBSTR path(u"frs://Input/com.bin");
    for (auto _ : state) {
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}

BENCHMARK(BM_LibraryStreamedRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ComStreamedRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LibraryStreamedWrite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ComStreamedWrite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete &TheFarm();
    benchmark::Shutdown();
    return 0;
}
