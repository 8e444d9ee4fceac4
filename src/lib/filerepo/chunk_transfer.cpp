#include "filerepo/chunk_transfer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "filerepo/fr_exception.h"
#include "filerepo/local_files.h"

namespace ChunkTransfer {
namespace {

// A reader that keeps answering empty chunks without reaching its end.
[[noreturn]] void EndlessReader() { throw FRException(3, 46605); }

}  // namespace

void SendBytes(PLX_PLXftp_FileSeqWriter_ptr writer, const uint8_t* data, uint64_t size) {
    uint64_t position = 0;
    while (position < size) {
        const CORBA::ULong n = static_cast<CORBA::ULong>(std::min<uint64_t>(kChunk, size - position));
        // a sequence over the caller's bytes, which it does not own
        const PLX_PLXftp_byteStream chunk(n, n, const_cast<CORBA::Octet*>(data + position), false);
        writer->putContent(chunk);
        position += n;
    }
}

void SendFile(PLX_PLXftp_FileSeqWriter_ptr writer, LocalFiles::Reader& file) {
    std::unique_ptr<CORBA::Octet[]> buffer;
    try {
        buffer.reset(new CORBA::Octet[kChunk]);
    } catch (const std::bad_alloc&) {
        throw FRException(2, 46609);
    }
    for (;;) {
        std::size_t filled = 0;
        while (filled < kChunk) {
            const std::size_t n = file.Read(buffer.get() + filled, kChunk - filled);
            if (n == 0) break;
            filled += n;
        }
        if (filled == 0) return;
        const PLX_PLXftp_byteStream chunk(static_cast<CORBA::ULong>(filled), static_cast<CORBA::ULong>(filled),
                                          buffer.get(), false);
        writer->putContent(chunk);
        if (filled < kChunk) return;
    }
}

uint64_t ReceiveToBuffer(PLX_PLXftp_FileSeqReader_ptr reader, uint8_t* buffer, uint64_t size) {
    uint64_t copied = 0;
    int empty = 0;
    while (copied < size && !reader->eof()) {
        PLX_PLXftp_byteStream_var chunk = reader->getContentImmediate();
        const uint64_t n = std::min<uint64_t>(chunk->length(), size - copied);
        if (n == 0) {
            if (++empty > kMaxEmptyChunks) EndlessReader();
            continue;
        }
        empty = 0;
        std::memcpy(buffer + copied, chunk->get_buffer(), static_cast<std::size_t>(n));
        copied += n;
    }
    return copied;
}

void ReceiveToFile(PLX_PLXftp_FileSeqReader_ptr reader, LocalFiles::AtomicWriter& file) {
    int empty = 0;
    while (!reader->eof()) {
        PLX_PLXftp_byteStream_var chunk = reader->getContentImmediate();
        if (chunk->length() == 0) {
            if (++empty > kMaxEmptyChunks) EndlessReader();
            continue;
        }
        empty = 0;
        file.Write(chunk->get_buffer(), chunk->length());
    }
}

}  // namespace ChunkTransfer
