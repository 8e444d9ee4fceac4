// The rights-2 reply parsers: each record kind turned into its result
// records, several records in one reply, and every malformed reply (cut
// short at any byte, counts beyond the reply, records of another kind, text
// that is not UTF-8) refused with its byte position and the outputs left as
// they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rights/rights2_reply_parser.h"
#include "rights/rights2_stream_writer.h"

namespace {

using Kestrel400::SIArray;
typedef std::vector<uint8_t> Bytes;

enum class Parser { KnownRightsAndLimits, KnownRoles, Explicit, SecurityInfo };

// Every output of the four parsers, each holding one earlier item, so that a
// parse shows whether it appended, replaced or left them alone.
struct Outputs {
    // Each list starts with one item that no reply in these tests produces, so an append shows as
    // {-1, ...}, a replacement as a list without it, and an untouched list as equal to a fresh
    // Outputs.
    SIArray<int32_t> rights{-1}, limits{-1};
    SIArray<SecurityRoleItem> roles{{-1, u"earlier"}};
    SIArray<SecurityEntry> entries{{-1, -1, u"earlier", u"", 0}};
    SIArray<SecurityEntry> principalRights = entries, principalLimits = entries, principalRoles = entries;

    // The defaulted comparison covers all seven lists, so one EXPECT_EQ also catches a parser that
    // writes to a list belonging to another query.
    bool operator==(const Outputs&) const = default;
};

// Gives the four parsers one signature, so the tables below can name a parser per case.
// SecurityInfo leaves the switch and is handled by the last return, which leaves no path without a
// value. An empty reply is passed as size 0 with whatever pointer data() gives, which may be null.
Rights2ParseResult Parse(Parser parser, const Bytes& reply, Outputs& out) {
    const uint8_t* bytes = reply.data();
    switch (parser) {
        case Parser::KnownRightsAndLimits: return ParseKnownRightsAndLimits(bytes, reply.size(), out.rights, out.limits);
        case Parser::KnownRoles: return ParseKnownRoles(bytes, reply.size(), out.roles);
        case Parser::Explicit: return ParseExplicitInfo(bytes, reply.size(), out.entries);
        case Parser::SecurityInfo: break;
    }
    return ParseSecurityInfoForPrincipal(bytes, reply.size(), out.principalRights, out.principalLimits,
                                         out.principalRoles);
}

// Builds replies with the stream's primitives.
struct Reply {
    // bytes has to stay declared before w: members are initialized in declaration order, and the
    // writer is bound to this vector and appends to it.
    Bytes bytes;
    Rights2RequestWriter w{bytes};

    // The comma operator runs the void write first and then yields the builder, so calls can be
    // chained and the fields appear in the reply in the order they are written here.
    Reply& Byte(uint8_t b) { return w.WriteByte(b), *this; }
    Reply& U32(uint32_t v) { return w.WriteU32(v), *this; }
    Reply& Str(const char16_t* text) { return w.WriteString(text), *this; }
    // A list head is the count and then one type byte, which is left out when the count is 0.
    // List(2) is therefore 5 bytes and List(0) is 4. The records below use types 7, 0 and 255 and
    // all parse, so the outcome does not hang on that byte.
    Reply& List(uint32_t count, uint8_t type = 7) {
        w.WriteU32(count);
        if (count) w.WriteByte(type);
        return *this;
    }
    Reply& Raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// Two lists of number pairs: (3, 0) and (6, 0), then (20, 99). The first number of each pair
// reaches the results, 3 and 6 as rights and 20 as a limit; the second is read past.
Bytes KnownIdsRecord() {
    return Reply().Byte(64).List(2, 0).U32(3).U32(0).U32(6).U32(0).List(1, 255).U32(20).U32(99).bytes;
}
// Of the three texts after the id, the third is the one handed out as the cuid. It has a non-ASCII
// letter, so its byte count differs from its number of characters.
Bytes KnownRolesRecord() { return Reply().Byte(67).List(1).U32(5).Str(u"name").Str(u"").Str(u"CU-\u00e9").bytes; }
// The last byte is 2 on purpose: the parsed value is 1, so a nonzero byte counts as true and is
// not copied as a number. The text "p" after principal 7 is read but not handed out.
Bytes ExplicitRightsRecord() {
    return Reply().Byte(54).List(1).U32(3).Str(u"Folder").U32(1).U32(7).Str(u"p").Byte(2).bytes;
}
// Here the value stands before the principal, the reverse of the rights record. 0xFFFFFFFE comes
// out as -2, since the four bytes are taken as a signed number.
Bytes ExplicitLimitsRecord() {
    return Reply().Byte(55).List(1).U32(4).Str(u"Doc").U32(2).U32(0xFFFFFFFE).U32(8).Str(u"p").bytes;
}
Bytes ExplicitRolesRecord() { return Reply().Byte(56).List(1).U32(5).U32(0).U32(9).Str(u"p").bytes; }
// Four lists in a fixed order: the first becomes the principal's limits, the second the rights,
// the fourth the roles. The third has to be read through to reach the fourth but ends up in none
// of the outputs. Nested lists appear both empty and with an item, so both forms are walked.
Bytes SecurityInfoRecord() {
    Reply r;
    r.Byte(62);
    r.List(1).U32(10).U32(7).Str(u"s").Byte(1).U32(100).U32(0).List(0);
    r.List(1).U32(3).U32(7).Str(u"s").Str(u"Folder").U32(2).Byte(0).Byte(1).Byte(0);
    r.List(1).U32(1).U32(2).Str(u"a").Str(u"b").U32(3).U32(4).List(0);
    r.List(1).U32(0).U32(7).Str(u"s").U32(5).List(1).U32(1).U32(2).Str(u"x");
    return r.bytes;
}

const SecurityEntry kEarlier{-1, -1, u"earlier", u"", 0};

// One Outputs goes through all four parsers in turn, which also shows that a later parser works
// with lists another one has filled.
TEST(Rights2ReplyParser, EachRecordKindBecomesItsResults) {
    Outputs out;
    ASSERT_TRUE(Parse(Parser::KnownRightsAndLimits, KnownIdsRecord(), out));
    EXPECT_EQ((SIArray<int32_t>{-1, 3, 6}), out.rights);
    EXPECT_EQ((SIArray<int32_t>{-1, 20}), out.limits);

    ASSERT_TRUE(Parse(Parser::KnownRoles, KnownRolesRecord(), out));
    EXPECT_EQ((SIArray<SecurityRoleItem>{{-1, u"earlier"}, {5, u"CU-\u00e9"}}), out.roles);

    // The three explicit kinds may share one reply. Their entries land in one list in record
    // order, and a field that a kind lacks stays empty or 0, as in {5, 9, "", "", 0} for the role.
    Bytes all = ExplicitRightsRecord();
    for (const Bytes& more : {ExplicitLimitsRecord(), ExplicitRolesRecord()}) all.insert(all.end(), more.begin(), more.end());
    ASSERT_TRUE(Parse(Parser::Explicit, all, out));
    EXPECT_EQ((SIArray<SecurityEntry>{kEarlier,
                                      {3, 7, u"Folder", u"this", 1},
                                      {4, 8, u"Doc", u"descendants", -2},
                                      {5, 9, u"", u"", 0}}),
              out.entries);

    // Unlike the appending parsers above, this one drops the earlier item: each list holds just
    // what the record gave. The value of the right is 0 although the middle one of its three bytes
    // is 1, so that byte is not the source of the value.
    ASSERT_TRUE(Parse(Parser::SecurityInfo, SecurityInfoRecord(), out));
    EXPECT_EQ((SIArray<SecurityEntry>{{3, 7, u"Folder", u"descendants", 0}}), out.principalRights);
    EXPECT_EQ((SIArray<SecurityEntry>{{10, 7, u"", u"", 100}}), out.principalLimits);
    EXPECT_EQ((SIArray<SecurityEntry>{{5, 7, u"", u"", 0}}), out.principalRoles);
}

TEST(Rights2ReplyParser, RepliesWithoutEntriesAndRepeatedRecords) {
    Outputs out;
    const Outputs before;
    for (Parser p : {Parser::KnownRightsAndLimits, Parser::KnownRoles, Parser::Explicit}) {
        // No bytes at all is a valid reply with zero records, not one that is cut short.
        EXPECT_TRUE(Parse(p, Bytes(), out));
        EXPECT_EQ(before, out);
    }
    // the principal's security is replaced, also by a reply of no records
    EXPECT_TRUE(Parse(Parser::SecurityInfo, Bytes(), out));
    EXPECT_TRUE(out.principalRights.empty() && out.principalLimits.empty() && out.principalRoles.empty());

    // a list of count 0 has no type byte
    EXPECT_TRUE(Parse(Parser::KnownRoles, Bytes{67, 0, 0, 0, 0}, out));
    EXPECT_EQ(before.roles, out.roles);

    Bytes twice = KnownIdsRecord();
    twice.insert(twice.end(), twice.begin(), twice.end());
    ASSERT_TRUE(Parse(Parser::KnownRightsAndLimits, twice, out));
    // Repeated ids are kept: two records with 3 and 6 give 3, 6, 3, 6. A caller that needs
    // distinct ids has to remove the duplicates itself.
    EXPECT_EQ((SIArray<int32_t>{-1, 3, 6, 3, 6}), out.rights);

    // an embedded zero byte ends the text
    Outputs zero;
    // The byte count still governs how far the reader moves: all 5 bytes are consumed although the
    // text ends after "ab". Were "cd" left over, it would be taken for the next record and the
    // parse would fail.
    ASSERT_TRUE(Parse(Parser::KnownRoles,
                      Reply().Byte(67).List(1).U32(5).Str(u"").Str(u"").U32(5).Raw({'a', 'b', 0, 'c', 'd'}).bytes, zero));
    EXPECT_EQ(u"ab", zero.roles.back().cuid);
}

struct BadReplyCase {
    const char* name;
    Parser parser;
    Bytes reply;
    size_t position;
    const char* reason;  // a part of the reason
};

TEST(Rights2ReplyParser, AMalformedReplyIsRefusedAtItsPositionWithNothingHandedOut) {
    const Bytes rights = ExplicitRightsRecord();
    // 1 byte of tag, 5 of list head and 4 of id make 10, the offset of the string's byte count. A
    // bad text is reported there and not at the offending byte inside it.
    const size_t kindAt = 1 + 5 + 4;  // tag, list head, right id
    // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte.
    Bytes badUtf8 = Reply().Byte(54).List(1).U32(3).U32(2).Raw({0xC3, 0x28}).bytes;
    // These three bytes would decode to U+D800. UTF-8 excludes surrogates, so a decoder that
    // merely checks the bit patterns would let this one through.
    Bytes surrogate = Reply().Byte(54).List(1).U32(3).U32(3).Raw({0xED, 0xA0, 0x80}).bytes;
    // Positions point at the start of the field that failed. For the nested list that is 1 + 5 + 4
    // + 4 + 4 + 1 + 4 + 4 = 27, its count. The two UTF-8 cases get the rest of their record
    // appended, so that the text is the sole reason for the refusal.
    const BadReplyCase cases[] = {
        {"a record of another query first", Parser::Explicit, KnownIdsRecord(), 0, "kind"},
        {"an unknown record kind after a good one", Parser::Explicit, Reply().Raw(rights).Byte(99).bytes,
         rights.size(), "kind"},
        {"a list counting more than the reply holds", Parser::KnownRightsAndLimits,
         Reply().Byte(64).List(0xFFFFFFFF).U32(1).U32(2).bytes, 1, "counts more items"},
        {"a nested list counting more than the reply holds", Parser::SecurityInfo,
         Reply().Byte(62).List(1).U32(10).U32(7).Str(u"").Byte(1).U32(1).U32(0).List(0x10000000).bytes, 27,
         "counts more items"},
        {"a string longer than the reply", Parser::KnownRoles,
         Reply().Byte(67).List(1).U32(5).U32(0x7FFFFFFF).U32(0).U32(0).bytes, 10, "longer than"},
        {"a string that is not UTF-8", Parser::Explicit, Reply().Raw(badUtf8).Raw({0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 1}).bytes,
         kindAt, "UTF-8"},
        {"a surrogate encoded in UTF-8", Parser::Explicit, Reply().Raw(surrogate).Raw({0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 1}).bytes,
         kindAt, "UTF-8"},
        {"a boolean just past the end", Parser::Explicit, Bytes(rights.begin(), rights.end() - 1), rights.size() - 1,
         "cut short"},
    };
    for (const BadReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outputs out;
        const Rights2ParseResult result = Parse(c.parser, c.reply, out);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(c.position, result.position);
        // This has to be an ASSERT: the next line builds a std::string from the pointer, which is
        // undefined for null.
        ASSERT_NE(nullptr, result.reason);
        EXPECT_NE(std::string::npos, std::string(result.reason).find(c.reason)) << result.reason;
        // Holds for the security info as well: its lists are replaced once the whole reply has
        // parsed, not cleared at the start.
        EXPECT_EQ(Outputs(), out);
    }
}

TEST(Rights2ReplyParser, ARecordCutShortAtAnyByteIsRefused) {
    const struct {
        const char* name;
        Parser parser;
        Bytes record;
    } records[] = {
        {"known rights and limits", Parser::KnownRightsAndLimits, KnownIdsRecord()},
        {"known roles", Parser::KnownRoles, KnownRolesRecord()},
        {"explicit rights", Parser::Explicit, ExplicitRightsRecord()},
        {"explicit limits", Parser::Explicit, ExplicitLimitsRecord()},
        {"explicit roles", Parser::Explicit, ExplicitRolesRecord()},
        {"security info", Parser::SecurityInfo, SecurityInfoRecord()},
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.name);
        // A cut of 0 would leave one whole record and a full cut two, both of which are valid
        // replies, so the loop stays strictly between them.
        for (size_t cut = 1; cut < r.record.size(); ++cut) {
            // after a whole record of the same kind, so that nothing of that one is handed out either
            Bytes reply = r.record;
            reply.insert(reply.end(), r.record.begin(), r.record.begin() + static_cast<ptrdiff_t>(cut));
            Outputs out;
            const Rights2ParseResult result = Parse(r.parser, reply, out);
            EXPECT_FALSE(result.ok) << "cut after " << cut;
            // The failure must lie in the second, partial record. The explicit rights record has
            // 34 bytes, so with a cut of 3 the position has to be from 34 to 37.
            EXPECT_GE(result.position, r.record.size()) << "cut after " << cut;
            EXPECT_LE(result.position, reply.size()) << "cut after " << cut;
            EXPECT_EQ(Outputs(), out) << "cut after " << cut;
        }
    }
}

}  // namespace
