// The streaming objects: downloads in 64 KB chunks that end with a shorter
// one, and uploads through the open writer of an uncommitted transfer.
#include "filerepo_com_test_support.h"

using namespace FileRepoComTest;
using FileRepoTest::Pattern;

namespace {

std::vector<std::size_t> ChunkSizes(ISStreamingSupport* stream, int reads) {
    std::vector<std::size_t> sizes;
    for (int i = 0; i < reads; ++i) {
        ATL::CComVariant chunk;
        EXPECT_EQ(S_OK, stream->get_Next(&chunk)) << LastError();
        sizes.push_back(BytesOf(chunk).size());
    }
    return sizes;
}

ATL::CComPtr<ISStreamingSupport> Download(ISFileRepositoryObject* object) {
    ATL::CComPtr<ISStreamingSupport> stream;
    EXPECT_EQ(S_OK, object->get_StreamingSupport(&stream));
    return stream;
}

ATL::CComPtr<ISStreamingUploadSupport> Upload(ISFileRepositoryObject* object) {
    ATL::CComPtr<ISStreamingUploadSupport> stream;
    EXPECT_EQ(S_OK, object->get_StreamingUploadSupport(&stream));
    return stream;
}

class StreamingTest : public StoreTest {};

TEST_F(StreamingTest, DownloadsInChunksUntilAShorterOne) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> chunks;
    } cases[] = {{100000, {65536, 34464, 0, 0}}, {131072, {65536, 65536, 0, 0}}, {0, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes bytes = Pattern(c.size, 7);
        farm.Store(0, u"stream/file.bin", bytes);
        ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/stream/file.bin");
        ATL::CComPtr<ISStreamingSupport> stream = Download(object);
        Bytes all;
        bool ended = false;
        for (std::size_t expected : c.chunks) {
            const unsigned long callsBefore = farm.Calls(0, "get") + farm.Calls(0, "reader.getContentImmediate");
            ATL::CComVariant chunk;
            ASSERT_EQ(S_OK, stream->get_Next(&chunk)) << LastError();
            const Bytes part = BytesOf(chunk);
            EXPECT_EQ(expected, part.size());
            all.insert(all.end(), part.begin(), part.end());
            // past the end no server is asked
            if (ended) {
                EXPECT_EQ(callsBefore, farm.Calls(0, "get") + farm.Calls(0, "reader.getContentImmediate"));
            }
            ended = ended || part.size() < 65536;
        }
        EXPECT_EQ(bytes, all);
    }
}

TEST_F(StreamingTest, DownloadObjectsOfOneFileShareTheStreamUntilItEnds) {
    farm.Store(0, u"shared.bin", Pattern(150000, 3));
    ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/shared.bin");
    ATL::CComPtr<ISStreamingSupport> first = Download(object);
    EXPECT_EQ(std::vector<std::size_t>({65536}), ChunkSizes(first, 1));
    ATL::CComPtr<ISStreamingSupport> second = Download(object);
    EXPECT_EQ(std::vector<std::size_t>({65536, 18928, 0}), ChunkSizes(second, 3));
    ATL::CComPtr<ISStreamingSupport> third = Download(object);
    EXPECT_EQ(std::vector<std::size_t>({65536}), ChunkSizes(third, 1));
}

TEST_F(StreamingTest, UploadWritesThroughTheOpenWriterAndCommitsLater) {
    farm.Store(0, u"up.bin", Pattern(10, 1));
    ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/up.bin", true);
    ATL::CComBSTR commitId;
    ASSERT_EQ(S_OK, object->OverwriteWithoutCommit(ATL::CComVariant(LONG{0}), &commitId)) << LastError();
    const Bytes bytes = Pattern(200000, 9);
    {
        ATL::CComPtr<ISStreamingUploadSupport> upload = Upload(object);
        const unsigned long chunksBefore = farm.Calls(0, "writer.putContent");
        LONG written = -1;
        ASSERT_EQ(S_OK, upload->put_Next(ByteArray(bytes), &written)) << LastError();
        EXPECT_EQ(200000, written);
        EXPECT_EQ(4u, farm.Calls(0, "writer.putContent") - chunksBefore);
        ASSERT_EQ(S_OK, upload->put_Next(ByteArray(Bytes()), &written));
        EXPECT_EQ(0, written);
        ASSERT_EQ(S_OK, upload->put_Next(VariantArray({1L, 2L, 3L}), &written));
        EXPECT_EQ(3, written);
        // bad input leaves the transfer as it was, without error information
        ATL::CComVariant twoDims;
        SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
        twoDims.vt = VT_ARRAY | VT_UI1;
        twoDims.parray = SafeArrayCreate(VT_UI1, 2, bounds);
        ATL::CComVariant nullArray;
        nullArray.vt = VT_ARRAY | VT_UI1;
        nullArray.parray = nullptr;
        ATL::CComVariant shorts;
        shorts.vt = VT_ARRAY | VT_I2;
        shorts.parray = SafeArrayCreateVector(VT_I2, 0, 2);
        for (const VARIANT* bad : {static_cast<const VARIANT*>(&twoDims), static_cast<const VARIANT*>(&nullArray),
                                   static_cast<const VARIANT*>(&shorts)}) {
            ClearError();
            EXPECT_EQ(E_INVALIDARG, upload->put_Next(*bad, &written));
            EXPECT_EQ("", LastError());
        }
        EXPECT_EQ(E_INVALIDARG, upload->put_Next(ATL::CComVariant(u"text"), &written));
        EXPECT_EQ(E_INVALIDARG, upload->put_Next(ATL::CComVariant(LONG{5}), &written));
        EXPECT_EQ(E_INVALIDARG, upload->put_Next(VariantArray({1L, 256L}), &written));
        EXPECT_EQ(E_POINTER, upload->put_Next(ByteArray(bytes), nullptr));
    }
    // released without commit: the file is as it was
    EXPECT_EQ(Pattern(10, 1), Stored(u"up.bin"));
    ASSERT_EQ(S_OK, store->Commit(commitId)) << LastError();
    Bytes expected = bytes;
    expected.insert(expected.end(), {1, 2, 3});
    EXPECT_EQ(expected, Stored(u"up.bin"));

    // the writer is gone after the commit: a later write fails
    ATL::CComPtr<ISStreamingUploadSupport> late = Upload(object);
    LONG written = 0;
    EXPECT_EQ(static_cast<HRESULT>(0x80042A4A), late->put_Next(ByteArray(Pattern(5)), &written));
    EXPECT_EQ(expected, Stored(u"up.bin"));
}

TEST_F(StreamingTest, UploadWithoutAWriterFailsAndWritesNothing) {
    farm.Store(0, u"plain.bin", Pattern(10, 1));
    ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/plain.bin", true);
    ATL::CComPtr<ISStreamingUploadSupport> upload = Upload(object);
    const unsigned long chunksBefore = farm.Calls(0, "writer.putContent");
    LONG written = -1;
    EXPECT_EQ(static_cast<HRESULT>(0x80042A4A), upload->put_Next(ByteArray(Pattern(100)), &written));
    EXPECT_NE(std::string::npos, LastError().find("does not allow this operation")) << LastError();
    EXPECT_EQ(-1, written);
    EXPECT_EQ(chunksBefore, farm.Calls(0, "writer.putContent"));
    EXPECT_EQ(Pattern(10, 1), Stored(u"plain.bin"));
}

TEST_F(StreamingTest, AFailedChunkIsNotSentAgainThroughTheSameWriter) {
    farm.Store(0, u"retry.bin", Pattern(10, 1));
    ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/retry.bin", true);
    ATL::CComBSTR commitId;
    ASSERT_EQ(S_OK, object->OverwriteWithoutCommit(ATL::CComVariant(LONG{1}), &commitId));
    ATL::CComPtr<ISStreamingUploadSupport> upload = Upload(object);
    const unsigned long before = farm.Calls(0, "writer.putContent");
    // a server error that other calls try again on another server
    farm.Fault(0, "writer.putContent", before, FakeCms::Control::ff_abuse, 0x1912, 1);
    LONG written = 0;
    EXPECT_EQ(static_cast<HRESULT>(0x80042A4A), upload->put_Next(ByteArray(Pattern(1000)), &written));
    EXPECT_EQ(before + 1, farm.Calls(0, "writer.putContent"));
}

}  // namespace
