// Texts that join query strings, and how commits are cut into requests.
#include <gtest/gtest.h>

#include "ruduzadar/query_text.h"
#include "ruduzadar/ruduzadar.h"

namespace {

using Kestrel400::SWCharString;

// A name starts with an ASCII letter or underscore and may hold one dot with a name on both sides,
// so a.b.c, .a and a. are refused. Quoting wraps the value in single quotes and doubles those
// inside.
TEST(QueryText, PropertyNamesAndQuotedValues) {
    struct Case {
        const char16_t* text;
        bool name;
    } cases[] = {
        {u"SI_ID", true},           {u"_x9", true},          {u"SI_SCHEDULEINFO.SI_X", true},
        {u"", false},               {u"9SI", false},         {u"SI ID", false},
        {u"SI_ID;", false},         {u"a.b.c", false},       {u".a", false},
        {u"a.", false},             {u"SI_\u00c9", false},   {u"x'--", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name, IsQueryPropertyName(SWCharString(c.text))) << SWCharString(c.text).toUTF8();
    EXPECT_EQ(u"'O''Brien'", QuoteQueryValue(SWCharString(u"O'Brien")).str());
    // Two quotes are doubled to four, and the enclosing pair makes six.
    EXPECT_EQ(u"''''''", QuoteQueryValue(SWCharString(u"''")).str());
    EXPECT_EQ(u"''", QuoteQueryValue(SWCharString()).str());
}

// Turns plain sizes into the array PlanCommitChunks reads, whose last element is the total and not
// an object. Without it the last object would be taken for the sum. The resulting pairs are
// half-open: {0, 2} covers objects 0 and 1.
std::vector<std::pair<size_t, size_t>> Plan(std::vector<int> sizes) {
    int total = 0;
    for (int s : sizes) total += s;
    Kestrel400::SIArray<int> withTotal;
    for (int s : sizes) withTotal.Add(s);
    withTotal.Add(total);
    std::vector<std::pair<size_t, size_t>> out;
    for (const CCommitChunk& c : PlanCommitChunks(withTotal)) out.emplace_back(c.first, c.end);
    return out;
}

// The limit is 2,097,152, and the object that brings the running sum up to it still belongs to
// that chunk, so a chunk can be larger than the limit.
TEST(CommitChunks, CutAtTheLimitWithTheObjectThatReachesIt) {
    using P = std::vector<std::pair<size_t, size_t>>;
    EXPECT_EQ((P{}), Plan({}));
    EXPECT_EQ((P{{0, 2}}), Plan({2097150, 1}));                   // 2,097,151 bytes: one request
    EXPECT_EQ((P{{0, 2}}), Plan({2097151, 1}));                   // 2,097,152: chunked, the last reaches it
    EXPECT_EQ((P{{0, 2}, {2, 3}}), Plan({2097151, 1, 1}));        // the third goes alone
    EXPECT_EQ((P{{0, 1}, {1, 2}}), Plan({2097152, 5}));           // a chunk holds at least one object
    // 1,000,000 + 1,000,000 stays below the limit and 200,000 more passes it, closing the chunk at
    // 3. The sum restarts, and 1,500,000 + 700,000 fills the second.
    EXPECT_EQ((P{{0, 3}, {3, 5}}), Plan({1000000, 1000000, 200000, 1500000, 700000}));
}

}  // namespace
