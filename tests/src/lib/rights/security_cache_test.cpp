// The security cache: its age limits on the stamp clock, the numbers of id
// texts, keys that keep apart what the caller keeps apart, and the getters of
// a cached answer.
#include "rights/security_cache.h"

#include <gtest/gtest.h>

#include "plxhelper/generic_client_exception.h"
#include "rights/rights_errors.h"

namespace {

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SIArray;
using Plxlibhelper400::GenericClientException;

// An entry is valid below 60,000 ms of age and recent below 50,000 ms, both limits exclusive.
// Between the two it can still be used but no longer counts as recent. A stamp later than the
// clock is neither, so the unsigned difference must not be taken for a small age.
TEST(SecurityCache, AgeLimitsOfValidAndRecentEntries) {
    // Stamps are 64 bits wide. The last row is 4,294,967,312 ms old; cut to 32 bits that would be
    // 16 ms, and an entry weeks old would pass as fresh.
    constexpr uint64_t k2To32 = uint64_t(1) << 32;
    const struct {
        const char* name;
        uint64_t stamp;
        uint64_t now;
        bool valid;
        bool recent;
    } cases[] = {
        {"fresh", 5000, 5000, true, true},
        {"49,999 ms", 5000, 5000 + 49999, true, true},
        {"50,000 ms", 5000, 5000 + 50000, true, false},
        {"59,999 ms", 5000, 5000 + 59999, true, false},
        {"60,000 ms", 5000, 5000 + 60000, false, false},
        {"stamp ahead of the clock", 5016, 5000, false, false},
        {"32 ms across the 31-bit boundary", 0x7FFFFFF0u, 0x80000010u, true, true},
        {"32 ms across the 32-bit boundary", k2To32 - 16, k2To32 + 16, true, true},
        // a 32-bit tick count sees this one as 16 ms old
        {"one 32-bit wrap and 16 ms", 1000, 1000 + k2To32 + 16, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSmartRefCountPtr<CacheData> entry(new CacheData(c.stamp));
        EXPECT_EQ(c.valid, IsCacheEntryValid(entry.get(), c.now));
        EXPECT_EQ(c.recent, IsCacheEntryRecent(entry.get(), c.now));
    }
    // A lookup that finds nothing can be passed on as it is: null counts as neither valid nor
    // recent.
    EXPECT_FALSE(IsCacheEntryValid(nullptr, 0));
    EXPECT_FALSE(IsCacheEntryRecent(nullptr, 0));
}

// Setting an answer renews the age. Measured from the first stamp, 100, the entry would be 129,899
// ms old and expired; from 70,000 it is 59,999 ms old.
TEST(SecurityCache, SettersStampTheEntryAgain) {
    CSmartRefCountPtr<CacheData> entry(new CacheData(100));
    entry->SetBool(true, 70000);
    EXPECT_TRUE(IsCacheEntryValid(entry.get(), 70000 + 59999));
}

// The first character is skipped whatever it is, then blanks and a sign are accepted, and digits
// are read up to the first other character: "#4x2" gives 4. Without digits the result is 0, and
// values beyond 32 bits stop at the nearest limit instead of wrapping round.
TEST(SecurityCache, NumberOfAnIdTextReadsFromTheSecondCharacter) {
    const struct {
        const char16_t* text;
        int32_t number;
    } cases[] = {
        {u"#42", 42},
        {u"#4x2", 4},
        {u"#", 0},
        {u"", 0},
        {u"# \t-17", -17},
        {u"#+8", 8},
        {u"#abc", 0},
        {u"#99999999999", 2147483647},
        {u"#-99999999999", -2147483647 - 1},
        {u"#2147483647", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.number, ObjectIdFromText(c.text)) << std::u16string_view(c.text).size();
}

// The keys hold the texts and not the numbers read from them: "#42", "x42" and "#042" share the
// number 42 but must not share an answer. The kind of question and its flags are part of the key
// as well.
TEST(SecurityCache, KeysKeepEveryIdTextApart) {
    CacheMap map;
    const CacheKeyRef keys[] = {
        CacheKeyRef::Right(1, u"#42", u"Folder"),
        CacheKeyRef::Right(1, u"x42", u"Folder"),   // differs in the first character only
        CacheKeyRef::Right(1, u"#042", u"Folder"),  // the same number after it
        CacheKeyRef::Right(1, u"#42", u""),
        CacheKeyRef::ExplicitDeny(1, u"#42"),  // a plain check with an empty type is another question
        CacheKeyRef::AdmComponent(1, u"#7", u"#42", u"Folder", false, false),
        CacheKeyRef::AdmComponent(1, u"x7", u"#42", u"Folder", false, false),
        CacheKeyRef::AdmComponent(1, u"#7", u"#42", u"Folder", true, false),
        CacheKeyRef::ObjectList(u"#42", u"Folder", true),
        CacheKeyRef::ObjectList(u"#42", u"Folder", false),
        CacheKeyRef::ExplicitRights(u"#42", true),
        CacheKeyRef::ExplicitRights(u"#42", false),
    };
    // emplace leaves an existing entry alone, so two keys that compared equal would make the map
    // smaller than the list of keys.
    for (const CacheKeyRef& key : keys)
        map.emplace(CacheKey(key), CSmartRefCountPtr<CacheData>(new CacheData(0)));
    EXPECT_EQ(std::size(keys), map.size());
    // The lookup takes the reference form of the key, which has to order itself exactly as the
    // stored form does or entries would not be found.
    for (const CacheKeyRef& key : keys) EXPECT_NE(map.end(), map.find(key));
    EXPECT_EQ(map.end(), map.find(CacheKeyRef::Right(1, nullptr, nullptr)));
    EXPECT_NE(map.end(), map.find(CacheKeyRef::Right(1, u"#42", nullptr))) << "a null type is the empty type";
}

TEST(SecurityCache, GettersAnswerTheirOwnKindAndNotExistWithoutWriting) {
    // An entry that has not been given an answer means "does not exist" for every kind of
    // question. It is not a wrong type, and the getters leave the caller's variables as they were.
    CSmartRefCountPtr<CacheData> missing(new CacheData(0));
    bool b = true;
    uint32_t n = 7;
    RightStrings strings{u"kept"};
    SIArray<PrincipalItem> principals{PrincipalItem(u"a", u"b")};
    SIArray<ProgIdItem> progIds{ProgIdItem(u"p")};
    SIArray<ExplicitRightItem> rights{ExplicitRightItem(u"a", u"t", 1, 1)};
    EXPECT_EQ(SI_S_NOTEXIST, missing->GetBool(b));
    EXPECT_EQ(SI_S_NOTEXIST, missing->GetDWord(true, n));
    EXPECT_EQ(SI_S_NOTEXIST, missing->GetStrings(strings));
    EXPECT_EQ(SI_S_NOTEXIST, missing->GetPrincipals(principals));
    EXPECT_EQ(SI_S_NOTEXIST, missing->GetProgIds(progIds));
    EXPECT_EQ(SI_S_NOTEXIST, missing->GetExplicitRights(rights));
    EXPECT_TRUE(b);
    EXPECT_EQ(7u, n);
    EXPECT_EQ(1u, strings.size());

    CSmartRefCountPtr<CacheData> range(new CacheData(0));
    range->SetDWord(2, 9, 0);
    // true asks for the upper end of the range 2 to 9, false for the lower one.
    EXPECT_EQ(SI_S_OK, range->GetDWord(true, n));
    EXPECT_EQ(9u, n);
    EXPECT_EQ(SI_S_OK, range->GetDWord(false, n));
    EXPECT_EQ(2u, n);

    CSmartRefCountPtr<CacheData> list(new CacheData(0));
    list->SetStrings({u"x", u"y"}, 0);
    EXPECT_EQ(SI_S_OK, list->GetStrings(strings));
    EXPECT_EQ((RightStrings{u"x", u"y"}), strings) << "replaced, not appended";
    // A setter may change the kind of an entry: after this the same object answers as a list of
    // principals.
    list->SetPrincipals({PrincipalItem(u"n", u"v")}, 0);
    EXPECT_EQ(SI_S_OK, list->GetPrincipals(principals));
    EXPECT_EQ((SIArray<PrincipalItem>{PrincipalItem(u"n", u"v")}), principals);
}

TEST(SecurityCache, AskingForAnotherKindRaisesWrongType) {
    CSmartRefCountPtr<CacheData> entry(new CacheData(0));
    entry->SetBool(true, 0);
    uint32_t n = 0;
    SIArray<ProgIdItem> progIds;
    // Caught by hand, since EXPECT_THROW alone would not give access to the code, message id and
    // text. Should the getter return normally, ADD_FAILURE reports it; otherwise the test would
    // pass without having checked anything.
    try {
        entry->GetDWord(false, n);
        ADD_FAILURE() << "no failure";
    } catch (const GenericClientException& e) {
        EXPECT_EQ(RightsErrors::kBatchWrongType, e.get_ErrorCode());
        EXPECT_EQ(42019u, e.get_MessageId());
        EXPECT_EQ(u"Wrong type for Right.", e.get_Text());
    }
    EXPECT_THROW(entry->GetProgIds(progIds), GenericClientException);
}

}  // namespace
