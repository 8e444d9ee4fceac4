/*
 * Checks that UTF-16 text survives the way into a CORBA wide string and back, one WChar for each
 * code unit, and that null becomes an empty string in both directions.
 */
#include "broker/wide_string.h"

#include <gtest/gtest.h>

namespace {

TEST(WideString, EveryCodeUnitTravelsInOneWChar) {
  const std::u16string cases[] = {
      u"",
      u"plain ascii",
      u"Gr\u00fc\u00dfe \u65e5\u672c",          // Latin-1 and CJK
      u"emoji \U0001F600 and \U00010348",         // surrogate pairs
      std::u16string(u"lone \xD800 surrogate"),   // kept as it is
  };
  for (const std::u16string& text : cases) {
    CORBA::WString_var wide = Broker::NewCorbaWString(text);
    // This must stop the test on a mismatch, because the loop indexes the wide string by the
    // length of the source text.
    ASSERT_EQ(text.size(), std::char_traits<CORBA::WChar>::length(wide.in()));
    for (std::size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(static_cast<CORBA::WChar>(text[i]), wide.in()[i]);
    }
    EXPECT_EQ(text, Broker::FromCorbaWString(wide.in()));
  }
}

TEST(WideString, NullGivesEmpty) {
  EXPECT_EQ(u"", Broker::FromCorbaWString(nullptr));
  CORBA::WString_var wide = Broker::NewCorbaWString(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(0, wide.in()[0]);
}

}  // namespace
