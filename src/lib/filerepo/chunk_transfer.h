// Content moving in chunks of at most 64 KB between memory or local files and
// a server's reader or writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "names.h"

namespace LocalFiles {
class Reader;
class AtomicWriter;
}  // namespace LocalFiles

namespace ChunkTransfer {

constexpr uint32_t kChunk = 65536;
// Empty chunks in a row after which a reader that never reaches its end is
// given up (FRException 3, 46605).
constexpr int kMaxEmptyChunks = 64;

// Sends size bytes in chunks straight from data.
void SendBytes(PLX_PLXftp_FileSeqWriter_ptr writer, const uint8_t* data, uint64_t size);
// Sends a local file in full chunks through one 64 KB buffer.
void SendFile(PLX_PLXftp_FileSeqWriter_ptr writer, LocalFiles::Reader& file);
// Reads until the reader's end or until size bytes are in the buffer;
// answers the bytes copied. A chunk never writes past size.
uint64_t ReceiveToBuffer(PLX_PLXftp_FileSeqReader_ptr reader, uint8_t* buffer, uint64_t size);
// Writes everything the reader delivers into the file.
void ReceiveToFile(PLX_PLXftp_FileSeqReader_ptr reader, LocalFiles::AtomicWriter& file);

}  // namespace ChunkTransfer
