// File store, readers and writers over real GIOP: 64 KB octet chunks, wide
// content with surrogate pairs, 64-bit values in two halves, out parameters.
#include <vector>

#include "wire_test_support.h"

namespace {

using WireTest::FakeCmsSuite;
using WireTest::U;
using WireTest::W;

class FileTransfer : public FakeCmsSuite {};

constexpr CORBA::ULong kChunk = 65536;

std::vector<CORBA::Octet> Content(std::size_t n) {
  std::vector<CORBA::Octet> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<CORBA::Octet>((i * 31) ^ (i >> 8));
  return bytes;
}

void Write(PLX::PLXftp::FileSeqWriter_ptr writer, const std::vector<CORBA::Octet>& bytes) {
  for (std::size_t pos = 0; pos < bytes.size(); pos += kChunk) {
    const CORBA::ULong n = static_cast<CORBA::ULong>(std::min<std::size_t>(kChunk, bytes.size() - pos));
    // a stream over the caller's block, not owned by it
    PLX_PLXftp_byteStream chunk(n, n, const_cast<CORBA::Octet*>(bytes.data() + pos), false);
    writer->putContent(chunk);
  }
  writer->putContent(PLX_PLXftp_byteStream());  // an empty chunk is the count 0
}

TEST_F(FileTransfer, ContentTravelsIn64KbChunksBothWays) {
  TRVN_TRVNfs_FileStore_var store = Ref<TRVN::TRVNfs::FileStore>("FileStore");
  const std::vector<CORBA::Octet> bytes = Content(2 * kChunk + 18928);
  CORBA::WString_var url;
  PLX_PLXftp_FileSeqWriter_var writer = store->put(L"reports/big.rpt", bytes.size(), url.out());
  EXPECT_EQ(u"frs://Input/reports/big.rpt", U(url.in()));
  Write(writer.in(), bytes);
  writer->flush();
  writer->free();

  EXPECT_TRUE(store->exists(L"reports/big.rpt"));
  EXPECT_TRUE(store->isFile(L"reports/big.rpt"));
  EXPECT_TRUE(store->isDir(L"reports"));
  EXPECT_FALSE(store->isDir(L"reports/big.rpt"));
  PLX_PLXfs_Int64sWire size = store->size(L"reports/big.rpt");
  EXPECT_EQ(0, size.MS);
  EXPECT_EQ(bytes.size(), size.LS);

  PLX_PLXftp_FileSeqReader_var reader = store->get(L"reports/big.rpt");
  std::vector<CORBA::Octet> read;
  std::vector<CORBA::ULong> chunks;
  while (!reader->eof()) {
    PLX_PLXftp_byteStream_var chunk = reader->getContentImmediate();
    chunks.push_back(chunk->length());
    read.insert(read.end(), chunk->get_buffer(), chunk->get_buffer() + chunk->length());
  }
  EXPECT_EQ((std::vector<CORBA::ULong>{kChunk, kChunk, 18928}), chunks);
  EXPECT_EQ(bytes, read);
  // past the end: an empty stream, not a nil one
  PLX_PLXftp_byteStream_var after = reader->getContentImmediate();
  EXPECT_EQ(0u, after->length());

  reader->seek(static_cast<CORBA::Long>(kChunk + 5));
  EXPECT_EQ(static_cast<CORBA::Long>(kChunk + 5), reader->tell());
  PLX_PLXftp_byteStream_var from = reader->getContentImmediate();
  ASSERT_EQ(kChunk, from->length());
  EXPECT_EQ(bytes[kChunk + 5], from[0]);
  reader->free();
}

TEST_F(FileTransfer, WideContentKeepsSurrogatePairs) {
  TRVN_TRVNfs_FileStore_var store = Ref<TRVN::TRVNfs::FileStore>("FileStore");
  const std::u16string text = u"Ab\u00e9\u4e2d\U0001F600\U00010348z";
  PLX_PLXftp_FileSeqWriter_var writer = store->checkout(L"wide.txt", 0);
  CORBA::WString_var wide = W(text);
  writer->putContentString(wide.in());
  writer->flush();
  writer->free();
  PLX_PLXftp_FileSeqReader_var reader = store->get(L"wide.txt");
  EXPECT_EQ(static_cast<CORBA::Long>(text.size() * 2), reader->getSize());
  CORBA::WString_var back = reader->getContentImmediateString();
  EXPECT_EQ(text, U(back.in()));
  reader->free();
}

// Requests and replies well beyond omniORB's own 2 MiB message limit.
TEST_F(FileTransfer, ThreeMegabyteRequestAndReply) {
  TRVN_TRVNfs_FileStore_var store = Ref<TRVN::TRVNfs::FileStore>("FileStore");
  const std::vector<CORBA::Octet> bytes = Content(3 * 1000 * 1000);
  PLX_PLXftp_FileSeqWriter_var writer = store->checkout(L"three.bin", 0);
  PLX_PLXftp_byteStream chunk(static_cast<CORBA::ULong>(bytes.size()), static_cast<CORBA::ULong>(bytes.size()),
                              const_cast<CORBA::Octet*>(bytes.data()), false);
  writer->putContent(chunk);  // one 3 MB request
  writer->flush();
  writer->free();
  PLX_PLXftp_FileSeqReader_var reader = store->get(L"three.bin");
  CORBA::WString_var back = reader->getContentImmediateString();  // one 3 MB reply
  const std::u16string text = U(back.in());
  ASSERT_EQ(bytes.size() / 2, text.size());
  std::vector<CORBA::Octet> read;
  for (char16_t unit : text) {
    read.push_back(static_cast<CORBA::Octet>(unit & 0xFF));
    read.push_back(static_cast<CORBA::Octet>(unit >> 8));
  }
  EXPECT_EQ(bytes, read);
  reader->free();
}

TEST_F(FileTransfer, StoreOperationsCarryTheirValuesInOrder) {
  TRVN_TRVNfs_FileStoreEx_var store = Ref<TRVN::TRVNfs::FileStoreEx>("FileStore");
  PLX_PLXftp_FileSeqWriter_var writer = store->checkout(L"a.bin", 3);
  PLX_PLXftp_byteStream abc;
  abc.length(3);
  abc[0] = 'a';
  abc[1] = 'b';
  abc[2] = 'c';
  writer->putContent(abc);
  writer->flush();
  writer->free();

  // appending keeps what is there
  PLX_PLXftp_FileSeqWriter_var append = store->checkoutForAppend(L"a.bin", 1);
  PLX_PLXftp_byteStream d;
  d.length(1);
  d[0] = 'd';
  append->putContent(d);
  append->flush();
  append->free();
  EXPECT_EQ(4u, store->size(L"a.bin").LS);

  // a 64-bit time of -1 travels as MS -1 and LS 0xFFFFFFFF
  PLX_PLXfs_Int64sWire minusOne;
  minusOne.MS = -1;
  minusOne.LS = 0xFFFFFFFFu;
  store->setLastModifiedTime(L"a.bin", minusOne);
  PLX_PLXfs_Int64sWire time = store->getLastModifiedTime(L"a.bin");
  EXPECT_EQ(-1, time.MS);
  EXPECT_EQ(0xFFFFFFFFu, time.LS);

  store->copy(L"a.bin", L"b.bin", false);
  EXPECT_THROW(store->copy(L"a.bin", L"b.bin", false), PLX::plx_abuse);
  store->copy(L"a.bin", L"b.bin", true);
  PLX_PLXfs_FilePropSeq_var listing = store->listing(L"*.*");
  bool sawB = false;
  for (CORBA::ULong i = 0; i < listing->length(); ++i) {
    if (U(listing[i].m_filename.in()) == u"b.bin") {
      sawB = true;
      EXPECT_EQ(4, listing[i].m_size);
    }
  }
  EXPECT_TRUE(sawB);
  store->remove(L"b.bin");
  EXPECT_FALSE(store->exists(L"b.bin"));
  try {
    store->remove(L"b.bin");
    FAIL() << "removed twice";
  } catch (const PLX_plx_abuse& ex) {
    EXPECT_EQ(0x2903, ex.errCode);
  }

  CORBA::Double freeSpace = 0, total = 0, third = 0;
  store->diskUsageInfo(freeSpace, total, third);
  EXPECT_EQ(1000.0, freeSpace);
  EXPECT_EQ(4000.0, total);
  EXPECT_EQ(7.0, third);

  CORBA::WString_var url;
  PLX_PLXftp_FileSeqWriter_var unique = store->putUnique(L"folder/", L"pre", L"rpt", 0, url.out());
  EXPECT_EQ(u"frs://Input/folder/pre-1.rpt", U(url.in()));
  unique->free();
}

}  // namespace
