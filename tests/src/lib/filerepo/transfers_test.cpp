// Transfers through the manager and its file repository objects against a
// group of fake servers: content byte for byte, fail-over at the right
// offset, servers that die or hang, and the manager's instances.
#include <gtest/gtest.h>


#include "filerepo/file_repository_object.h"
#include "filerepo_test_support.h"

using namespace FileRepoTest;
using Kestrel400::SWCharString;

namespace {

// The file read whole into memory through a buffer of size bytes.
Bytes ReadWhole(FileRepositoryObject& object, std::size_t size) {
    // The count goes in as the room of the buffer and comes back as the bytes delivered, so the
    // resize cuts whole to what was read. A size below that of the file is not tried with this
    // helper.
    Bytes whole(size);
    uint32_t room = static_cast<uint32_t>(whole.size());
    object.copyto(whole.data(), room);
    whole.resize(room);
    return whole;
}

// A short read is the sign of the end. A file whose size is a whole multiple of kChunk therefore
// takes one more read, which delivers nothing: two full chunks mean three reads, the last with
// count 0. The bytes are appended before the test, so the short last part is kept.
Bytes Streamed(FileRepositoryObject& object) {
    Bytes all;
    Bytes chunk(FileRepositoryObject::kChunk);
    for (;;) {
        uint32_t count = FileRepositoryObject::kChunk;
        object.copytoPartial(chunk.data(), count);
        all.insert(all.end(), chunk.begin(), chunk.begin() + count);
        if (count < FileRepositoryObject::kChunk) return all;
    }
}

TEST(Transfers, ContentArrivesByteForByte) {
    FrsFarm farm(1);
    ManagerHolder mgr(farm.CmsName());
    ASSERT_TRUE(mgr.get());
    ASSERT_TRUE(mgr->IsServerUp(u"Input"));
    TempDir dir;
    // The sizes lie around the edges of a 64 KB chunk: nothing, one byte, one byte less than a
    // chunk, exactly one, one byte more, and a file of many chunks with a tail of seven bytes.
    for (std::size_t size : {0ul, 1ul, 65535ul, 65536ul, 65537ul, 3ul * 1024 * 1024 + 7}) {
        SCOPED_TRACE(size);
        const Bytes bytes = Pattern(size, static_cast<unsigned>(size));
        const std::string digits = std::to_string(size);
        const std::u16string name = u"sizes/f" + std::u16string(digits.begin(), digits.end());
        FRSUrl url;
        // The farm's counters run on through all sizes, and the upload from disk at the end of the
        // loop adds to them too, so the chunks of this upload are found as a difference.
        const unsigned long chunksBefore = farm.Calls(0, "writer.putContent");
        mgr->put(u"Input", bytes.data(), static_cast<uint32_t>(bytes.size()), name, url);
        // The division rounds up: 0 bytes take no call, 1 and 65,536 bytes take one, 65,537 take
        // two, and 3 MB and 7 bytes take 48 full chunks and a 49th for the tail. An empty file
        // must still come into being without any content call.
        EXPECT_EQ((size + 65535) / 65536, farm.Calls(0, "writer.putContent") - chunksBefore);
        EXPECT_EQ(u"frs://Input/" + name, url.MakeURL().str());
        Bytes stored;
        ASSERT_TRUE(farm.Content(0, name, stored));
        EXPECT_EQ(bytes, stored);

        FileRepositoryMgr::ObjectPtr object = mgr->get(url);
        EXPECT_EQ(size, object->getSize());
        Bytes whole(size + 10);
        uint32_t room = static_cast<uint32_t>(whole.size());
        // An empty file is asked for with a count of zero, which has to stay zero. The other sizes
        // offer ten bytes more than the file has, so the count must come down, for one byte from
        // 11 to 1.
        if (size == 0) {
            uint32_t none = 0;
            object->copyto(whole.data(), none);
            EXPECT_EQ(0u, none);
        } else {
            object->copyto(whole.data(), room);
            EXPECT_EQ(size, room);
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), whole.begin()));
        }
        // The same object is read again, this time as a stream, and must start at the first byte:
        // the whole read before it may not leave a position behind.
        EXPECT_EQ(bytes, Streamed(*object));

        const std::string local = dir.Path() + "/copy.bin";
        object->copyto(SWCharString(local), true);
        EXPECT_EQ(bytes, ReadLocal(local));
        EXPECT_EQ(SWCharString(local), object->getLocalFilePath());

        // The local copy goes up again through the overload that takes a path, so both ways of
        // uploading are compared with the same bytes.
        FRSUrl back;
        mgr->put(u"Input", SWCharString(local), name + u".back", back);
        ASSERT_TRUE(farm.Content(0, name + u".back", stored));
        EXPECT_EQ(bytes, stored);
    }
}

// Server 0 ends after delivering chunk k: the stream goes on at the right
// offset on server 1, for whole reads, streams and copies to disk.
TEST(Transfers, ReadFailsOverMidStream) {
    FrsFarm farm(2);
    ManagerHolder mgr(farm.CmsName());
    const Bytes bytes = Pattern(5 * 65536 + 100, 7);
    farm.StoreOnAll(u"big.bin", bytes);
    FileRepositoryMgr::ObjectPtr object = mgr->get(Url(u"frs://Input/big.bin"));
    // the first size question has chosen server 0 and obtained its file store
    ASSERT_EQ(bytes.size(), object->getSize());
    // Calls are numbered from zero, so number 2 is the third: server 0 delivers two chunks,
    // 131,072 bytes, and ends when asked for the next.
    farm.Fault(0, "reader.getContentImmediate", 2, FakeCms::Control::ff_exit);

    Bytes chunk(65536);
    Bytes streamed;
    // The third of these reads meets the dead server. It must still come back full, since a short
    // count would tell the caller that the file had ended.
    for (int i = 0; i < 3; ++i) {
        uint32_t count = 65536;
        object->copytoPartial(chunk.data(), count);
        ASSERT_EQ(65536u, count);
        streamed.insert(streamed.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(1ul, farm.Calls(1, "reader.seek")) << "the new reader was moved to where the stream stopped";
    // Of the 327,780 bytes 131,172 are left, which makes two more full reads and a last one of 100
    // bytes.
    for (;;) {
        uint32_t count = 65536;
        object->copytoPartial(chunk.data(), count);
        streamed.insert(streamed.end(), chunk.begin(), chunk.begin() + count);
        if (count < 65536) break;
    }
    EXPECT_EQ(bytes, streamed);
    // The short read has ended the stream, and the reader on server 1 is given back then, while
    // the object is still in use.
    EXPECT_EQ(1ul, farm.Calls(1, "reader.free"));

    EXPECT_EQ(bytes, ReadWhole(*object, bytes.size()));
}

// Server chunks of 150,000 bytes read 64 KB at a time: the part of a chunk
// that does not fit waits for the next reads (the server is not asked again
// for it), and a fail-over while such a part waits goes on at the offset
// the caller has, not the one the server had sent.
TEST(Transfers, ChunksLargerThanAReadKeepTheirRemainder) {
    FrsFarm farm(2);
    ManagerHolder mgr(farm.CmsName());
    const Bytes bytes = Pattern(5 * 65536 + 11, 12);
    farm.StoreOnAll(u"wide.bin", bytes);
    for (int i = 0; i < 2; ++i) farm.ChunkSize(i, 150000);

    FileRepositoryMgr::ObjectPtr object = mgr->get(Url(u"frs://Input/wide.bin"));
    // Fault numbers count from the start of the farm, so the number of calls made so far is kept
    // to place the fault below.
    const unsigned long before = farm.Calls(0, "reader.getContentImmediate");
    EXPECT_EQ(bytes, Streamed(*object));
    // The 327,691 bytes come as chunks of 150,000, 150,000 and 27,691, while the caller needs six
    // reads for them.
    EXPECT_EQ(3ul, farm.Calls(0, "reader.getContentImmediate") - before) << "each chunk asked for once";

    // the second chunk of server 0 fails while 18,928 bytes of the first wait
    farm.Fault(0, "reader.getContentImmediate", before + 4, FakeCms::Control::ff_exit);
    // Two reads have given the caller 131,072 bytes when the second chunk fails, though server 0
    // had sent 150,000. Going on at 150,000 would lose the 18,928 waiting bytes, and the
    // comparison would show the gap.
    EXPECT_EQ(bytes, Streamed(*object));
    EXPECT_EQ(1ul, farm.Calls(1, "reader.seek"));
}

TEST(Transfers, UploadFailsOverAndIsSentInFull) {
    FrsFarm farm(2);
    ManagerHolder mgr(farm.CmsName());
    const Bytes bytes = Pattern(4 * 65536 + 3, 9);
    ASSERT_TRUE(mgr->exists(Url(u"frs://Input/nothing")) == false);
    // Server 0 takes two chunks and ends at the third. What it received is of no use to server 1,
    // so the upload has to begin again at the first byte.
    farm.Fault(0, "writer.putContent", 2, FakeCms::Control::ff_exit);
    FRSUrl url;
    mgr->put(u"Input", bytes.data(), static_cast<uint32_t>(bytes.size()), u"/up/load.bin", url);
    Bytes stored;
    ASSERT_TRUE(farm.Content(1, u"up/load.bin", stored));
    EXPECT_EQ(bytes, stored);
    // Four full chunks and one of three bytes make five calls, which proves that server 1 was sent
    // the whole content and not just the rest.
    EXPECT_EQ(5ul, farm.Calls(1, "writer.putContent"));
    // the group has no other server now
    EXPECT_EQ(std::make_pair(3, 46603u), Raised([&] {
                  farm.Fault(1, "exists", 0, FakeCms::Control::ff_abuse, 0x1912);
                  mgr->exists(Url(u"frs://Input/x"));
              }));
}

TEST(Transfers, AHangingServerIsLeftAfterTheTimeOut) {
    FrsFarm farm(2);
    ManagerHolder mgr(farm.CmsName(), 300);
    const Bytes bytes = Pattern(3 * 65536, 3);
    farm.StoreOnAll(u"slow.bin", bytes);
    FileRepositoryMgr::ObjectPtr object = mgr->get(Url(u"frs://Input/slow.bin"));
    // The first chunk arrives and the second call hangs. Once the time-out of 300 has ended that
    // call, server 1 must continue behind the first chunk, or the comparison would find it twice.
    farm.Fault(0, "reader.getContentImmediate", 1, FakeCms::Control::ff_hang);
    EXPECT_EQ(bytes, ReadWhole(*object, bytes.size()));
}

TEST(Transfers, ServerErrorsRetryOrConvert) {
    FrsFarm farm(2);
    ManagerHolder mgr(farm.CmsName());
    farm.StoreOnAll(u"r.bin", Pattern(10));
    // The two codes are treated differently: 0x1912 is hidden from the caller by repeating the
    // call on the next server, while 0x1906 is turned into the manager's own error and raised.
    farm.Fault(0, "remove", 0, FakeCms::Control::ff_abuse, 0x1912);
    mgr->remove(Url(u"frs://Input/r.bin"));
    Bytes stored;
    EXPECT_FALSE(farm.Content(1, u"r.bin", stored)) << "removed on the next server";
    farm.Fault(1, "exists", 0, FakeCms::Control::ff_abuse, 0x1906);
    EXPECT_EQ(std::make_pair(5, 46605u), Raised([&] { mgr->exists(Url(u"frs://Input/r.bin")); }));
    // An empty URL is refused as well, with an error number of its own.
    EXPECT_EQ(10, Raised([&] { mgr->exists(FRSUrl()); }).first);
}

TEST(Transfers, ServersOfTheNameServerComeAndGo) {
    FrsFarm farm(1, u"Output");
    ManagerHolder mgr(farm.CmsName());
    EXPECT_TRUE(mgr->IsServerUp(u"Output"));
    farm.Unregister(0);
    // The manager learns of servers that come or go when it polls. Polling by hand makes the
    // change visible at once, so the test need not wait.
    mgr->GetFactoryMgr()->PollOnce();
    EXPECT_FALSE(mgr->IsServerUp(u"Output"));
    EXPECT_EQ(std::make_pair(3, 46603u), Raised([&] { mgr->counts(u"Output"); }));
    farm.Register(0);
    mgr->GetFactoryMgr()->PollOnce();
    EXPECT_TRUE(mgr->IsServerUp(u"Output"));
    EXPECT_EQ(0u, mgr->counts(u"Output"));
}

TEST(Transfers, ManagersAreOnePerCms) {
    FrsFarm farm(1);
    const SWCharString name = farm.CmsName();
    SWCharString upper = name;
    FileRepositoryMgr::Ptr a = FileRepositoryMgr::createInstance(name, u"", 6404, 1000);
    // The second name gives the host in numeric form in place of the first nine characters. Both
    // spellings must lead to one manager, otherwise the CMS would be watched twice.
    FileRepositoryMgr::Ptr b = FileRepositoryMgr::createInstance(SWCharString(u"127.0.0.1") + name.substr(9), u"", 6404, 1000);
    ASSERT_TRUE(a.get());
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(2u, FileRepositoryMgr::InstanceUsers(name));
    // Both calls of createInstance counted as a user, so it takes two releases to bring the count
    // to zero.
    FileRepositoryMgr::releaseInstance(name);
    FileRepositoryMgr::releaseInstance(name);
    EXPECT_EQ(0u, FileRepositoryMgr::InstanceUsers(name));
    FileRepositoryMgr::Ptr c = FileRepositoryMgr::createInstance(name, u"", 6404, 1000);
    // The pointers a and b still hold the old manager, so its address cannot be used again and a
    // different address proves that a new one was made.
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(1u, FileRepositoryMgr::InstanceUsers(name));
    FileRepositoryMgr::releaseInstance(name);
    // Releasing a name without a manager does nothing. An empty CMS name gives no manager, even
    // when a host is passed with it.
    FileRepositoryMgr::releaseInstance(u"never-created");
    EXPECT_FALSE(FileRepositoryMgr::createInstance(u"", u"", 6404, 1000).get());
    EXPECT_FALSE(FileRepositoryMgr::createInstance(u"", u"somehost", 0, 1000).get());
}

}  // namespace
