/*
 * Tests the BSTR functions and the task memory functions from the caller's side. A BSTR points at
 * its first character, with a 4-byte byte count just before it and a NUL character after the text,
 * and the tests hold the length functions to that layout. They also cover null, empty and
 * oversized requests, odd byte lengths, and replacing a string through a pointer to it. A test
 * frees each string it allocates, because the pointer is its only owner.
 */
#include "comrt/bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::u16string Text(BSTR b) { return std::u16string(b, SysStringLen(b)); }

// Reads the count straight from memory, so the prefix is checked independently of
// SysStringByteLen. The pointer must be a non-null BSTR, as the four bytes in front of it are
// read.
uint32_t StoredByteCount(BSTR b) {
    uint32_t count;
    std::memcpy(&count, reinterpret_cast<const char*>(b) - 4, 4);
    return count;
}

}  // namespace

TEST(Bstr, CarriesItsByteLengthAndATerminator) {
    BSTR b = SysAllocString(u"Meridor");
    ASSERT_NE(b, nullptr);
    // Seven characters of two bytes each make 14; the terminator is not counted.
    EXPECT_EQ(StoredByteCount(b), 14u);
    EXPECT_EQ(SysStringLen(b), 7u);
    EXPECT_EQ(SysStringByteLen(b), 14u);
    EXPECT_EQ(b[7], u'\0');
    EXPECT_EQ(Text(b), u"Meridor");
    SysFreeString(b);
}

TEST(Bstr, NullIsTheEmptyString) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
    // Unlike null input, empty text gives a real allocation, which has to be freed although its
    // length is also 0.
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], u'\0');
    SysFreeString(empty);
}

TEST(Bstr, EmbeddedNulsAreKept) {
    // The array has no terminator of its own, so the NUL at b[5] must come from the allocation.
    const OLECHAR text[] = {u'a', u'\0', u'b', u'\0', u'c'};
    BSTR b = SysAllocStringLen(text, 5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 5u);
    EXPECT_EQ(Text(b), std::u16string(text, 5));
    EXPECT_EQ(b[5], u'\0');
    SysFreeString(b);
}

TEST(Bstr, LengthWithoutTextGivesRoomToFill) {
    BSTR b = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(b[3], u'\0');
    b[0] = u'x';
    b[1] = u'y';
    b[2] = u'z';
    EXPECT_EQ(Text(b), u"xyz");
    SysFreeString(b);
}

TEST(Bstr, ByteLengthMayBeOdd) {
    BSTR b = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    // The character count rounds down: 3 bytes / 2 = 1.
    EXPECT_EQ(SysStringLen(b), 1u);
    EXPECT_EQ(std::memcmp(b, "abc\0\0", 5), 0);  // the bytes, then a NUL character
    SysFreeString(b);

    BSTR blank = SysAllocStringByteLen(nullptr, 4);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringByteLen(blank), 4u);
    EXPECT_EQ(blank[2], u'\0');
    SysFreeString(blank);
}

TEST(Bstr, ImpossibleLengthsFail) {
    // Two bytes per character would need almost 8 GiB, more than the 32-bit prefix can express.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
    BSTR b = SysAllocString(u"kept");
    // 0x80000000 characters are 2^32 bytes, which would wrap to 0 in 32 bits. The failure must
    // leave both the pointer and the old text as they were.
    EXPECT_FALSE(SysReAllocStringLen(&b, nullptr, 0x80000000u));
    EXPECT_EQ(Text(b), u"kept");
    SysFreeString(b);
}

TEST(Bstr, ReallocationReplacesTheString) {
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
    EXPECT_FALSE(SysReAllocStringLen(nullptr, u"x", 1));

    BSTR b = nullptr;
    ASSERT_TRUE(SysReAllocString(&b, u"first value"));
    EXPECT_EQ(Text(b), u"first value");
    // The new text may come from the old string itself.
    ASSERT_TRUE(SysReAllocString(&b, b + 6));
    EXPECT_EQ(Text(b), u"value");
    ASSERT_TRUE(SysReAllocStringLen(&b, b + 1, 3));
    EXPECT_EQ(Text(b), u"alu");
    // Without text the characters are kept as far as they reach.
    ASSERT_TRUE(SysReAllocStringLen(&b, nullptr, 2));
    EXPECT_EQ(Text(b), u"al");
    ASSERT_TRUE(SysReAllocStringLen(&b, nullptr, 4));
    EXPECT_EQ(SysStringLen(b), 4u);
    // Just the two old characters are compared; the two added ones have no promised value.
    EXPECT_EQ(Text(b).substr(0, 2), u"al");
    EXPECT_EQ(b[4], u'\0');
    SysFreeString(b);
}

TEST(TaskMemory, AllocatesResizesAndFrees) {
    auto* p = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcd", 4);
    p = static_cast<char*>(CoTaskMemRealloc(p, 1 << 16));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    // Size 0 frees the block and returns null, so p must not be freed again.
    EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr);  // freed
    void* fresh = CoTaskMemRealloc(nullptr, 8);
    EXPECT_NE(fresh, nullptr);
    CoTaskMemFree(fresh);
    CoTaskMemFree(nullptr);
    // A request for 0 bytes still gives a pointer that has to be freed.
    void* none = CoTaskMemAlloc(0);
    EXPECT_NE(none, nullptr);
    CoTaskMemFree(none);
}
