// Uploads with and without commit, the commit of what was left open, and the
// streamed read over chunks of other sizes than 64 KB.
#include <gtest/gtest.h>

#include "filerepo/file_repository_object.h"
#include "filerepo_test_support.h"

using namespace FileRepoTest;
using Kestrel400::SWCharString;
namespace fs = std::filesystem;

namespace {

// The order of the members matters: m_mgr is built from the name that m_farm supplies, and on
// destruction it goes before the farm whose servers it uses.
class Uploads : public ::testing::Test {
  protected:
    Uploads() : m_farm(1), m_mgr(m_farm.CmsName()) {}
    // The names come in the order in which the server lists them and are not sorted here, so a
    // test can check that order too.
    std::vector<std::u16string> Names() {
        FakeCms::Control_var control = m_farm.Control(0);
        PLX::PLXfs::SeqString_var names = control->fileNames();
        std::vector<std::u16string> out;
        for (CORBA::ULong i = 0; i < names->length(); ++i) out.push_back(Broker::FromCorbaWString(names[i].in()));
        return out;
    }
    FrsFarm m_farm;
    ManagerHolder m_mgr;
    TempDir m_dir;
};

TEST_F(Uploads, LocalTreesArePutFileByFile) {
    fs::create_directories(m_dir.Path() + "/src/sub");
    fs::create_directories(m_dir.Path() + "/src/e");
    WriteLocal(m_dir.Path() + "/src/a.txt", Pattern(3));
    WriteLocal(m_dir.Path() + "/src/sub/b.txt", Pattern(65537));
    FRSUrl url;
    m_mgr->put(u"Input", m_dir.Wide("src"), u"/D", url);
    EXPECT_EQ(u"frs://Input/d/", url.MakeURL().str());
    // The files come first, then the entry of the directory itself and that of the empty directory
    // e. The directory sub has no entry, as the name of its file already implies it. The target /D
    // has become d/, in lower case and without the leading slash.
    EXPECT_EQ((std::vector<std::u16string>{u"d/a.txt", u"d/sub/b.txt", u"d/", u"d/e/"}), Names());
    Bytes stored;
    ASSERT_TRUE(m_farm.Content(0, u"d/sub/b.txt", stored));
    EXPECT_EQ(Pattern(65537), stored);

    // Three uploads are refused, with different errors: a directory without commit, a local path
    // that does not exist, and a target name that ends in a slash.
    EXPECT_EQ(std::make_pair(17, 46654u), Raised([&] { m_mgr->putWithoutCommit(u"Input", m_dir.Wide("src"), u"x", url); }));
    EXPECT_EQ(std::make_pair(6, 46406u), Raised([&] { m_mgr->put(u"Input", m_dir.Wide("missing"), u"x", url); }));
    EXPECT_EQ(std::make_pair(12, 46455u), Raised([&] { m_mgr->put(u"Input", nullptr, 0, u"dir/", url); }));
    // The unique name is built from the prefix, a number and the extension, here Pre-1.txt. Unlike
    // the directory above, /Reports keeps its capital letter.
    m_mgr->putUnique(u"Input", m_dir.Wide("src/a.txt"), u"/Reports", u"Pre", u"txt", url);
    EXPECT_EQ(u"frs://Input/Reports/Pre-1.txt", url.MakeURL().str());
}

TEST_F(Uploads, WithoutCommitNothingIsThereUntilTheCommit) {
    const Bytes bytes = Pattern(200000, 4);
    FRSUrl url;
    const FilePutInfo info = m_mgr->putWithoutCommit(u"Input", bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                     u"later.bin", url);
    Bytes stored;
    EXPECT_FALSE(m_farm.Content(0, u"later.bin", stored));
    // The open upload is turned into a string and back before the commit, so what the string
    // carries must be enough to find the writer on the server again.
    const SWCharString id = MakePutCommitId(info);
    FilePutInfo back;
    ASSERT_TRUE(ParsePutCommitId(id, back));
    m_mgr->commit(back);
    ASSERT_TRUE(m_farm.Content(0, u"later.bin", stored));
    EXPECT_EQ(bytes, stored);
    EXPECT_EQ(1ul, m_farm.Calls(0, "writer.free"));
    // the identifier still reads, but the server no longer holds its writer
    ASSERT_TRUE(ParsePutCommitId(id, back));
    // A second commit of the same upload fails because its writer was freed by the first, and it
    // must not free anything again: the count stays at one.
    EXPECT_EQ(std::make_pair(3, 46605u), Raised([&] { m_mgr->commit(back); }));
    EXPECT_EQ(1ul, m_farm.Calls(0, "writer.free"));

    // This form sends no content itself. It hands out the writer, and the caller puts the
    // announced three bytes through it before the commit.
    PLX_PLXftp_FileSeqWriter_var writer;
    const FilePutInfo open = m_mgr->putNonExistsWithoutCommit(u"Input", 3, u"open.bin", url, writer);
    ASSERT_FALSE(CORBA::is_nil(writer.in()));
    // Calls are numbered from zero, so the count of flushes up to now is the number of the next
    // one, which is the one the commit makes.
    const unsigned long flushes = m_farm.Calls(0, "writer.flush");

    // a failed flush is a failed commit
    const uint8_t three[] = {1, 2, 3};
    // The false leaves the array with the caller: the sequence borrows it and will not free it,
    // which would be fatal for memory on the stack. The cast is needed because the constructor
    // takes a pointer to non-const octets.
    writer->putContent(PLX_PLXftp_byteStream(3, 3, const_cast<CORBA::Octet*>(three), false));
    m_farm.Fault(0, "writer.flush", flushes, FakeCms::Control::ff_abuse, 0x1906, 1);
    EXPECT_EQ(std::make_pair(5, 46410u), Raised([&] { m_mgr->commit(open); }));
}

TEST_F(Uploads, ObjectsOverwriteAndRemove) {
    m_farm.Store(0, u"o.bin", Pattern(10));
    FileRepositoryMgr::ObjectPtr object = m_mgr->checkout(Url(u"frs://Input/o.bin"));
    const Bytes bytes = Pattern(65537, 8);
    const unsigned long before = m_farm.Calls(0, "writer.putContent");
    object->overwrite(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // One byte more than 64 KB, so a second call carries the single last byte.
    EXPECT_EQ(2ul, m_farm.Calls(0, "writer.putContent") - before);
    Bytes stored;
    ASSERT_TRUE(m_farm.Content(0, u"o.bin", stored));
    EXPECT_EQ(bytes, stored);

    // Five bytes replace 65,537. The comparison below fails if anything of the longer content is
    // left behind them.
    const FilePutInfo info = object->overwriteWithoutCommit(bytes.data(), 5);
    m_mgr->commit(info);
    ASSERT_TRUE(m_farm.Content(0, u"o.bin", stored));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), stored);

    FileRepositoryMgr::ObjectPtr reader = m_mgr->get(Url(u"frs://Input/o.bin"));
    // An object from get can be read but not overwritten; that takes one from checkout.
    EXPECT_EQ(std::make_pair(7, 46604u), Raised([&] { reader->overwrite(bytes.data(), 1); }));

    m_farm.Fault(0, "remove", 0, FakeCms::Control::ff_abuse, 0x1906, 1);
    EXPECT_EQ(5, Raised([&] { object->remove(); }).first);
    EXPECT_TRUE(object->isReadable()) << "still valid: the server did not remove it";
    object->remove();
    // After the removal has succeeded the object is no longer valid, and even a plain question to
    // it raises an error.
    EXPECT_EQ(std::make_pair(16, 46611u), Raised([&] { object->isReadable(); }));
}

// Chunks longer or shorter than 64 KB: every streamed read but the last
// delivers 64 KB, nothing is written past the count, nothing is cut short.
TEST_F(Uploads, StreamsFillEveryCountWhateverTheServersChunks) {
    const Bytes bytes = Pattern(5 * 65536 + 11, 3);
    m_farm.Store(0, u"s.bin", bytes);
    for (CORBA::ULong chunk : {100000u, 1000u, 65536u}) {
        SCOPED_TRACE(chunk);
        m_farm.ChunkSize(0, chunk);
        FileRepositoryMgr::ObjectPtr object = m_mgr->get(Url(u"frs://Input/s.bin"));
        // The 16 bytes behind the count keep the value 0xEE as long as no read writes too far,
        // which matters when a server chunk is longer than the room left.
        Bytes buffer(65536 + 16, 0xEE);
        Bytes all;
        for (;;) {
            // With chunks of 1,000 bytes one read has to join 66 of them and keep 464 bytes for
            // the next; with 100,000 the first chunk leaves 34,464. The reads look the same to the
            // caller: five full ones and one of 11 bytes.
            uint32_t count = 65536;
            object->copytoPartial(buffer.data(), count);
            EXPECT_EQ(0xEE, buffer[65536]) << "nothing past the count";
            all.insert(all.end(), buffer.begin(), buffer.begin() + count);
            if (count < 65536) {
                EXPECT_EQ(11u, count);
                break;
            }
        }
        EXPECT_EQ(bytes, all);
        // A count below 64 KB is refused with an error. If it were served, the caller could not
        // tell a full small read from the short one that ends the stream.
        uint32_t small = 4096;
        EXPECT_EQ(std::make_pair(17, 46627u), Raised([&] { object->copytoPartial(buffer.data(), small); }));
    }
}

}  // namespace
