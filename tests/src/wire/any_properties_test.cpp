// Property bags and anys over real GIOP: values keep their own type codes,
// a nested bag round-trips, and extraction checks the type code.
#include "wire_test_support.h"

namespace {

using WireTest::FakeCmsSuite;
using WireTest::U;
using WireTest::W;

class AnyProperties : public FakeCmsSuite {};

// The three entries cover a bag inside a bag, a list of names and a value that is never assigned.
// The flags differ, and one is negative, so that a flag lost or mixed up on the way is noticed.
PLX_SeqProperty NestedBag() {
  PLX_SeqProperty inner;
  inner.length(2);
  inner[0].name = W(u"SI_NAME");
  // The last character lies outside the Basic Multilingual Plane, so it also tests text that needs
  // a surrogate pair in UTF-16.
  WireTest::PutW(inner[0].value, u"\u65e5\u672c \U0001F600");
  inner[0].flag = 0x08000000;
  inner[1].name = W(u"SI_ID");
  // The cast selects the insertion for CORBA::Long and with it the type code that the extraction
  // of id needs later.
  inner[1].value <<= static_cast<CORBA::Long>(-12);
  inner[1].flag = 0;

  PLX_SeqProperty bag;
  bag.length(3);
  bag[0].name = W(u"Nested");
  // Inserting by reference copies the sequence, so the any does not depend on the local inner.
  bag[0].value <<= inner;
  bag[0].flag = 0x20000000;
  bag[1].name = W(u"Names");
  PLX_SeqNames names;
  names.length(2);
  names[0] = W(u"a");
  names[1] = W(u"b");
  bag[1].value <<= names;
  bag[1].flag = 1;
  bag[2].name = W(u"Empty");
  bag[2].flag = -1;
  return bag;
}

TEST_F(AnyProperties, NestedBagRoundTripsAndExtractionChecksTheType) {
  PLX_PLXa_PLXServiceAdmin_var admin = Ref<PLX::PLXa::PLXServiceAdmin>("ServiceAdmin");
  admin->setNVParams(NestedBag());
  // An empty list of names brings back the whole bag, as the length of 3 below shows.
  PLX_SeqNames all;
  PLX_SeqProperty_var back = admin->getNVParams(all);
  ASSERT_EQ(3u, back->length());

  EXPECT_EQ(u"Nested", U(back[0].name.in()));
  EXPECT_EQ(0x20000000, back[0].flag);
  // Extraction yields pointers into storage that the any owns. They must not be deleted and are
  // valid only while back lives.
  const PLX_SeqProperty* inner = nullptr;
  const PLX_SeqNames* wrong = nullptr;
  EXPECT_FALSE(back[0].value >>= wrong);  // a bag is no list of names
  ASSERT_TRUE(back[0].value >>= inner);
  ASSERT_EQ(2u, inner->length());
  EXPECT_EQ(u"SI_NAME", U((*inner)[0].name.in()));
  const CORBA::WChar* text = nullptr;
  ASSERT_TRUE((*inner)[0].value >>= text);
  EXPECT_EQ(u"\u65e5\u672c \U0001F600", U(text));
  EXPECT_EQ(0x08000000, (*inner)[0].flag);
  CORBA::Long id = 0;
  ASSERT_TRUE((*inner)[1].value >>= id);
  EXPECT_EQ(-12, id);

  const PLX_SeqNames* names = nullptr;
  const PLX_SeqProperty* notABag = nullptr;
  // A refused extraction returns false and leaves the value intact, so the right type can still be
  // taken out next.
  EXPECT_FALSE(back[1].value >>= notABag);
  ASSERT_TRUE(back[1].value >>= names);
  ASSERT_EQ(2u, names->length());
  EXPECT_EQ(u"b", U((*names)[1].in()));

  // The value that was never assigned arrives as an any of kind tk_null, while its flag of -1 is
  // kept.
  CORBA::TypeCode_var empty = back[2].value.type();
  EXPECT_EQ(CORBA::tk_null, empty->kind());
  EXPECT_EQ(-1, back[2].flag);

  // the extraction is the same again
  const PLX_SeqProperty* again = nullptr;
  ASSERT_TRUE(back[0].value >>= again);
  // The same address shows that repeated extraction returns the stored value and not a new copy.
  EXPECT_EQ(inner, again);

  // Setting an empty bag replaces the earlier three entries rather than merging with them.
  admin->setNVParams(PLX_SeqProperty());
  PLX_SeqProperty_var none = admin->getNVParams(all);
  EXPECT_EQ(0u, none->length());
}

TEST_F(AnyProperties, ParameterAnyHoldsAWideString) {
  FakeCms::Script script = WireTest::Script(FakeCms::act_answer);
  WireTest::PutW(script.value, u"frs://Input/a/b");
  SetScript("ServiceAdmin", script);
  PLX_PLXa_PLXServiceAdmin_var admin = Ref<PLX::PLXa::PLXServiceAdmin>("ServiceAdmin");
  CORBA::Any_var value = admin->getParam(L"Options.NewObjectInputDirectory");
  const CORBA::WChar* text = nullptr;
  ASSERT_TRUE(value.in() >>= text);
  EXPECT_EQ(u"frs://Input/a/b", U(text));
  const PLX_SeqNames* names = nullptr;
  EXPECT_FALSE(value.in() >>= names);

  // setParamEx answers its out any as a value of its own
  PLX_PLXa_PLXServiceAdminEx_var ex = Ref<PLX::PLXa::PLXServiceAdminEx>("ServiceAdmin");
  CORBA::Any in;
  in <<= static_cast<CORBA::ULong>(5);
  // The any returned through the out parameter belongs to answer, which releases it.
  CORBA::Any_var answer;
  ex->setParamEx(L"x", in, answer.out());
  CORBA::ULong five = 0;
  ASSERT_TRUE(answer.in() >>= five);
  EXPECT_EQ(5u, five);
}

TEST_F(AnyProperties, AdministratorHandsOutServiceAdminsWithNilKept) {
  PLX_PLXa_PLXAdministrator_var administrator = Ref<PLX::PLXa::PLXAdministrator>("Administrator");
  PLX_SeqNames_var services = administrator->getServices();
  ASSERT_EQ(1u, services->length());
  PLX_PLXa_SeqPLXServiceAdmin_var admins = administrator->getServicesAdmin();
  // The list has two elements though only one service is named; the nil one must keep its place
  // and not be dropped.
  ASSERT_EQ(2u, admins->length());
  EXPECT_FALSE(CORBA::is_nil(admins[0].in()));
  EXPECT_TRUE(CORBA::is_nil(admins[1].in()));
  PLX_PLXa_PLXServiceAdmin_var one = administrator->getServiceAdmin(services[0].in());
  CORBA::WString_var name = one->getName();
  EXPECT_EQ(u"PLXa.APSAdmin", U(name.in()));
  PLX_PLXa_PLXServiceAdmin_var none = administrator->getServiceAdmin(L"nothing");
  EXPECT_TRUE(CORBA::is_nil(none));
  EXPECT_FALSE(one->registerMetricsListener(PLX::PLXa::PLXListener::_nil(), PLX_SeqNames()));
}

}  // namespace
