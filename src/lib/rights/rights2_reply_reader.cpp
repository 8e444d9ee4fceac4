/*
 * Decodes the stream's primitives from one byte range, with a position and a first failure as its
 * state. Larger reads are built on ReadU32 and report their own failures at the start of the item,
 * not where the bytes ran out.
 */
#include "rights/rights2_reply_reader.h"

#include <cstring>
#include <string>
#include <string_view>

#include "kestrel/utf.h"

bool Rights2ReplyReader::Need(size_t bytes, const char* reason) {
    if (!Ok()) return false;
    // The position never passes the count, so Left cannot wrap below zero.
    if (bytes <= Left()) return true;
    Fail(m_position, reason);
    return false;
}

void Rights2ReplyReader::Fail(size_t position, const char* reason) {
    if (!Ok()) return;
    m_failurePosition = position;
    m_reason = reason;
}

bool Rights2ReplyReader::ReadByte(uint8_t& value) {
    if (!Need(1, "a byte is cut short")) return false;
    value = m_bytes[m_position++];
    return true;
}

bool Rights2ReplyReader::ReadBool(bool& value) {
    uint8_t byte = 0;
    if (!ReadByte(byte)) return false;
    value = byte != 0;
    return true;
}

bool Rights2ReplyReader::ReadU32(uint32_t& value) {
    if (!Need(4, "a number is cut short")) return false;
    const uint8_t* p = m_bytes + m_position;
    // Each byte is widened before its shift, as a promoted int could overflow at 24 bits. Bytes 0,
    // 0, 1, 2 give 258.
    value = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
    m_position += 4;
    return true;
}

bool Rights2ReplyReader::ReadI32(int32_t& value) {
    uint32_t bits = 0;
    if (!ReadU32(bits)) return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool Rights2ReplyReader::SkipString() {
    const size_t start = m_position;
    uint32_t length = 0;
    if (!ReadU32(length)) return false;
    // Comparing with the bytes left avoids a sum of position and length that could wrap.
    if (length > Left()) {
        Fail(start, "a string is longer than the bytes left");
        return false;
    }
    m_position += length;
    return true;
}

bool Rights2ReplyReader::ReadString(Kestrel400::SWCharString& value) {
    const size_t start = m_position;
    if (!SkipString()) return false;
    const char* text = reinterpret_cast<const char*>(m_bytes + start + 4);
    const size_t length = m_position - start - 4;
    // The position already stands after the counted bytes, so what follows a zero is passed over
    // undecoded: count 5 with a, b, 0, c, d gives "ab" and moves 9 bytes.
    const void* zero = std::memchr(text, 0, length);
    const size_t used = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length;
    std::u16string wide;
    if (!Kestrel400::Utf::DecodeUtf8(std::string_view(text, used), wide)) {
        Fail(start, "a string is not valid UTF-8");
        return false;
    }
    value = Kestrel400::SWCharString(std::move(wide));
    return true;
}

bool Rights2ReplyReader::ReadListHead(size_t minItemBytes, uint32_t& count) {
    const size_t start = m_position;
    uint32_t items = 0;
    if (!ReadU32(items)) return false;
    if (items != 0) {
        uint8_t type = 0;
        if (!ReadByte(type)) return false;
        // The product is taken in 64 bits: 0x20000000 items of 8 bytes would wrap to 0 in 32 bits
        // and pass.
        if (static_cast<uint64_t>(items) * minItemBytes > Left()) {
            Fail(start, "a list counts more items than the bytes left can hold");
            return false;
        }
    }
    count = items;
    return true;
}
