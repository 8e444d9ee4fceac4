// The rights-2 request records, byte for byte: every encoder's opcode and
// field order (role records with the object before the principal), scope
// texts as codes, strings as UTF-8 with their byte count.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rights/rights2_records.h"
#include "rights/rights2_stream_writer.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Runs the given calls on a fresh writer and returns the bytes they appended, so each expectation
// starts at offset 0.
Bytes Written(const std::function<void(Rights2RequestWriter&)>& write) {
    Bytes bytes;
    Rights2RequestWriter writer(bytes);
    write(writer);
    return bytes;
}

struct EncodingCase {
    const char* name;
    // Held as a std::function so that every row can call a different encoder with its own
    // parameter list.
    std::function<void(Rights2RequestWriter&)> write;
    Bytes expected;
};

// Numbers go out with the high byte first: 0x01020304 becomes 1, 2, 3, 4, and -2 becomes FF FF FF
// FE. The ids differ within each call, so a swapped pair would show: SetRole(5, 7, 9) must write
// 5, 9, 7, while SetRight(3, 7, 9, ...) keeps 3, 7, 9.
TEST(Rights2StreamWriter, EveryRecordIsItsOpcodeAndFieldsInOrder) {
    // Null texts are accepted and written as an empty string and scope code 0, so such a record
    // keeps its full set of fields. A reader goes by position and could not cope with a field left
    // out.
    const EncodingCase cases[] = {
        {"SetRight, scope in capitals",
         [](Rights2RequestWriter& w) { w.AppendSetRight(3, 7, 9, u"THIS", u"Folder", true); },
         {0x24, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 6, 'F', 'o', 'l', 'd', 'e', 'r', 0, 0, 0, 1, 1}},
        {"SetLimit",
         [](Rights2RequestWriter& w) { w.AppendSetLimit(0x01020304, 7, 9, u"Descendants", u"Ab", -2); },
         {0x25, 1, 2, 3, 4, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 2, 'A', 'b', 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"SetRole", [](Rights2RequestWriter& w) { w.AppendSetRole(5, 7, 9); },
         {0x26, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 7}},
        {"RemoveRole", [](Rights2RequestWriter& w) { w.AppendRemoveRole(5, 7, 9); },
         {0x27, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 7}},
        {"RemoveRight, null texts", [](Rights2RequestWriter& w) { w.AppendRemoveRight(3, 7, 9, nullptr, nullptr); },
         {0x28, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"RemoveLimit", [](Rights2RequestWriter& w) { w.AppendRemoveLimit(3, 7, 9, u"descendants", u"X"); },
         {0x4A, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 1, 'X', 0, 0, 0, 2}},
        {"GetExplicitRights", [](Rights2RequestWriter& w) { w.AppendGetExplicitRights(9); }, {0x29, 0, 0, 0, 9}},
        {"GetExplicitLimits", [](Rights2RequestWriter& w) { w.AppendGetExplicitLimits(9); }, {0x2A, 0, 0, 0, 9}},
        {"GetExplicitRoles", [](Rights2RequestWriter& w) { w.AppendGetExplicitRoles(9); }, {0x2B, 0, 0, 0, 9}},
        {"GetSecurityInfoForPrincipal", [](Rights2RequestWriter& w) { w.AppendGetSecurityInfoForPrincipal(9, 7); },
         {0x2D, 0, 0, 0, 9, 0, 0, 0, 7}},
        {"GetKnownRightsAndLimits", [](Rights2RequestWriter& w) { w.AppendGetKnownRightsAndLimits(9); },
         {0x2E, 0, 0, 0, 9}},
        {"GetKnownRoles", [](Rights2RequestWriter& w) { w.AppendGetKnownRoles(); }, {0x41}},
        {"RemoveRights", [](Rights2RequestWriter& w) { w.AppendRemoveRights(7, 9); }, {0x47, 0, 0, 0, 7, 0, 0, 0, 9}},
        {"RemoveRoles", [](Rights2RequestWriter& w) { w.AppendRemoveRoles(7, 9); }, {0x48, 0, 0, 0, 7, 0, 0, 0, 9}},
        {"RemoveLimits", [](Rights2RequestWriter& w) { w.AppendRemoveLimits(7, 9); }, {0x49, 0, 0, 0, 7, 0, 0, 0, 9}},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Written(c.write));
    }
}

// Letter case is ignored but nothing is trimmed: "DESCENDANTS" is 2, while "this " with a space
// behind it is 0. An unknown scope is written as code 0 and raises no error.
TEST(Rights2StreamWriter, OnlyTheTwoScopeNamesHaveCodes) {
    struct {
        const char16_t* text;
        uint32_t code;
    } const cases[] = {{u"this", 1},   {u"This", 1},  {u"DESCENDANTS", 2}, {u"this ", 0},
                       {u" this", 0},  {u"", 0},      {u"children", 0}};
    for (const auto& c : cases) {
        // The message gives the length because a narrow stream cannot print char16_t text; it is
        // enough to tell "this" (4) from "this " (5).
        EXPECT_EQ(c.code, Rights2Stream::ScopeCodeFromText(c.text)) << "scope text of length "
                                                                     << std::u16string_view(c.text).size();
        const Bytes record = Written([&](Rights2RequestWriter& w) { w.AppendRemoveRight(1, 2, 3, c.text, u""); });
        // 1 opcode byte, three ids of 4, 4 for the empty type's count and 4 for the scope code
        // make 21. The check must stop the test on failure, since the next line reads index 20,
        // the low byte of the code.
        ASSERT_EQ(21u, record.size());
        EXPECT_EQ(c.code, record[20]);
    }
    // The way back yields lower-case texts whatever was sent, and codes other than 1 and 2 give an
    // empty text.
    EXPECT_EQ(u"this", Rights2Stream::ScopeTextFromCode(1));
    EXPECT_EQ(u"descendants", Rights2Stream::ScopeTextFromCode(2));
    EXPECT_EQ(u"", Rights2Stream::ScopeTextFromCode(0));
    EXPECT_EQ(u"", Rights2Stream::ScopeTextFromCode(3));
}

// The count is of encoded bytes, not of char16_t units: U+00E9 is one unit but counts 2, and the
// pair for U+1F600 is two units but counts 4. An empty text is the count alone.
TEST(Rights2StreamWriter, StringsAreUtf8AfterTheirByteCount) {
    EXPECT_EQ((Bytes{0, 0, 0, 0}), Written([](Rights2RequestWriter& w) { w.WriteString(u""); }));
    EXPECT_EQ((Bytes{0, 0, 0, 2, 0xC3, 0xA9}), Written([](Rights2RequestWriter& w) { w.WriteString(u"\u00e9"); }));
    // a character outside the basic plane: one surrogate pair, four bytes
    EXPECT_EQ((Bytes{0, 0, 0, 4, 0xF0, 0x9F, 0x98, 0x80}),
              Written([](Rights2RequestWriter& w) { w.WriteString(u"\U0001F600"); }));
}

}  // namespace
