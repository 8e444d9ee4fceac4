// Rights2ReplyReader: reads the primitives of a rights-2 byte stream (the
// server's reply records; the fake CMS reads requests with it too). Every
// read checks its bound first and never reads past the end. The first read
// that fails ends the reader: it keeps where and why, and every later read
// fails too, so a caller may read a whole record and test once.
//
// The bytes are not copied and must outlive the reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestrel/swcharstring.h"

class Rights2ReplyReader {
  public:
    Rights2ReplyReader(const uint8_t* bytes, size_t count) : m_bytes(bytes), m_count(count) {}

    bool ReadByte(uint8_t& value);
    // True for any byte other than 0.
    bool ReadBool(bool& value);
    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    // A u32 byte count and that many bytes of UTF-8, which must be valid;
    // the text ends at an embedded zero byte. value is changed only on
    // success.
    bool ReadString(Kestrel400::SWCharString& value);
    // A string whose text is not wanted: only its bytes are checked for.
    bool SkipString();
    // The head of a list: a u32 item count and, when the count is not 0, a
    // type byte (read, not interpreted). Each item takes at least
    // minItemBytes bytes, so a count that the bytes left cannot hold fails
    // here, before any item is read.
    bool ReadListHead(size_t minItemBytes, uint32_t& count);

    // Ends the reader with a failure at position (when it has not failed yet).
    void Fail(size_t position, const char* reason);

    bool Ok() const { return m_reason == nullptr; }
    bool AtEnd() const { return m_position >= m_count; }
    size_t Position() const { return m_position; }
    // Where the first failed read began, and a fixed text saying why (null
    // while the reader has not failed).
    size_t FailurePosition() const { return m_failurePosition; }
    const char* FailureReason() const { return m_reason; }

  private:
    size_t Left() const { return m_count - m_position; }
    bool Need(size_t bytes, const char* reason);

    const uint8_t* m_bytes;
    size_t m_count;
    size_t m_position = 0;
    size_t m_failurePosition = 0;
    const char* m_reason = nullptr;
};
