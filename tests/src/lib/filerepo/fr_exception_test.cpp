#include "filerepo/fr_exception.h"

#include <gtest/gtest.h>

#include "broker/wide_string.h"

using Kestrel400::SIArray;
using Kestrel400::SWCharString;

namespace {

PLX::message_union IdMessage(CORBA::Long id, CORBA::Short strings) {
    PLX::message_union m;
    PLX::message_id value;
    value.msgId = id;
    value.num_strings = strings;
    m.msgId(value);
    return m;
}

PLX::message_union TextMessage(const std::u16string& text) {
    PLX::message_union m;
    m.msgString(Broker::NewCorbaWString(text));
    return m;
}

PLX::plx_abuse Abuse(std::initializer_list<PLX::message_union> messages) {
    PLX::plx_abuse ex;
    ex.errCode = 0x1906;
    ex.messages.length(static_cast<CORBA::ULong>(messages.size()));
    CORBA::ULong i = 0;
    for (const auto& m : messages) ex.messages[i++] = m;
    return ex;
}

TEST(FRException, StringsEndAtTheFirstNull) {
    const FRException e(5, 46607, u"a", nullptr, u"c");
    EXPECT_EQ(5u, e.GetErrorCode());
    EXPECT_EQ((SIArray<SWCharString>{u"a"}), e.GetStrings());
    const FRException ten(1, 1, u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10");
    ASSERT_EQ(10, ten.GetStrings().GetSize());
    EXPECT_EQ(SWCharString(u"10"), ten.GetStrings()[9]);
    uint32_t id = 0;
    SIArray<SWCharString> out{u"old", u"older"};
    e.GetDetail(id, out);
    EXPECT_EQ(46607u, id);
    EXPECT_EQ((SIArray<SWCharString>{u"a"}), out);
}

TEST(FRException, HeaderFollowsTheCode) {
    for (uint32_t code : {0u, 18u, 19u, 20u, 21u}) EXPECT_EQ(46606u, FRException::HeaderIdOf(code)) << code;
    EXPECT_EQ(46639u, FRException::HeaderIdOf(13));
    EXPECT_EQ(46608u, FRException::HeaderIdOf(17));
    const FRException e(3, 46603, u"Input");
    EXPECT_NE(std::u16string::npos, e.GetMessage().str().find(u"Input"));
    EXPECT_NE(e.GetMessage(), e.GetFullMessage());
    EXPECT_NE(std::u16string::npos, e.GetFullMessage().str().find(e.GetMessage().str()));
}

TEST(FRException, ServerErrorNumbersMapToCodes) {
    const std::pair<int, uint32_t> table[] = {
        {0x1901, 9},  {0x1B05, 9},  {0x1902, 6},  {0x1A05, 6},  {0x1B02, 6},  {0x1903, 10}, {0x1905, 11},
        {0x1B04, 11}, {0x1906, 5},  {0x1907, 5},  {0x1909, 5},  {0x1904, 5},  {0x1908, 7},  {0x1A04, 19},
        {0x1A03, 19}, {0x1B01, 19}, {0x1B03, 19}, {0x1A01, 18}, {0x1A02, 18}, {0x1A09, 18}, {0x1A0A, 18},
        {0x1A0B, 18}, {0x1912, 2},  {0x1A07, 2},  {0x1A06, 2},  {0x1B07, 2},  {0x1B06, 2},  {0x1913, 20},
        {0x1910, 0},  {0x1911, 0},  {0x1A08, 0},  {-1, 0}};
    for (const auto& [number, code] : table)
        EXPECT_EQ(code, convertPLXToFRErrorCode(static_cast<int16_t>(number))) << std::hex << number;
}

TEST(FRException, ServerMessagesGiveIdAndStrings) {
    struct Case {
        PLX::plx_abuse abuse;
        uint32_t id;
        SIArray<SWCharString> strings;
    } cases[] = {
        {Abuse({}), 46656, {}},
        {Abuse({IdMessage(46607, 2), TextMessage(u"one"), IdMessage(7, 0)}), 46607, {u"one"}},
        {Abuse({IdMessage(46601, 3), TextMessage(u"only")}), 46601, {u"only"}},
        {Abuse({IdMessage(46601, -4), TextMessage(u"x")}), 46601, {}},
        {Abuse({TextMessage(u"no id first")}), 46656, {}},
    };
    for (const Case& c : cases) {
        SIArray<SWCharString> strings{u"kept"};
        convertPLXToFRSubsStrings(c.abuse, strings);
        EXPECT_EQ(c.id, convertPLXToFRMessage(c.abuse));
        SIArray<SWCharString> expected{u"kept"};
        expected.insert(expected.end(), c.strings.begin(), c.strings.end());
        EXPECT_EQ(expected, strings);
        EXPECT_EQ(5u, ConvertPLXToFRException(c.abuse).GetErrorCode());
    }
}

}  // namespace
