// Server factory, logon, session, plug-in distribution and keep-alive calls
// over real GIOP, with wide strings outside ASCII.
#include "wire_test_support.h"

namespace {

using WireTest::FakeCmsSuite;
using WireTest::U;
using WireTest::W;

// Talks to one fake CMS process, which the fixture starts for the whole suite and does not restart
// between tests. Each test narrows a servant by its key, calls it over the wire and compares what
// comes back, mostly echoes of the arguments. Two tests also use the control object: one registers
// services before it asks the factory for them, the other reads back what the pinger received.
// References and strings that the calls return go into _var holders, which release them at the end
// of the scope.
class Services : public FakeCmsSuite {};

TEST_F(Services, FactoryAnswersServicesInTheOrderOfTheNames) {
  FakeCms::Control_var control = Control();
  CORBA::Object_var logon = Cms().Object("Logon");
  CORBA::Object_var pinger = Cms().Object("Pinger");
  control->registerService(L"PLXs.ILogon", logon.in());
  control->registerService(L"PING.IPinger", pinger.in());

  ImplServ_TRVNFactory_var factory = Ref<ImplServ::TRVNFactory>("Factory");
  PLX_SeqNames names;
  names.length(3);
  // W returns a newly allocated string through a non-const pointer, and a sequence element takes
  // ownership of such a pointer, so nothing is freed here.
  names[0] = W(u"PLXs.ILogon");
  names[1] = W(u"PING.IPinger");
  // Not registered above, so its slot must come back nil; the slot is kept, and entry i of the
  // answer still belongs to names[i].
  names[2] = W(u"no.such.service");
  PLX_SeqNames arguments;
  arguments.length(3);
  for (CORBA::ULong i = 0; i < 3; ++i) arguments[i] = W(u"");
  ImplServ_TRVNFactory::SeqObjects_var services = factory->newServices(names, arguments);
  ASSERT_EQ(3u, services->length());
  EXPECT_TRUE(CORBA::is_nil(services[2].in()));
  PLX_PLXs_Logon_var asLogon = PLX_PLXs_Logon::_narrow(services[0].in());
  PingerEx_var asPinger = PingerEx::_narrow(services[1].in());
  EXPECT_FALSE(CORBA::is_nil(asLogon));
  EXPECT_FALSE(CORBA::is_nil(asPinger));
  // Narrowing to an interface the object lacks gives nil, which proves that slot 0 holds the logon
  // and not the pinger.
  EXPECT_TRUE(CORBA::is_nil(PingerEx_var(PingerEx::_narrow(services[0].in()))));

  CORBA::Object_var none = factory->newService(L"no.such.service", L"");
  EXPECT_TRUE(CORBA::is_nil(none));
  PLX_SeqNames_var listed = factory->getServices();
  // A lower bound, as the list may hold more than the two names registered here.
  ASSERT_GE(listed->length(), 2u);
  EXPECT_EQ(u"PLXs.ILogon", U(listed[0].in()));
  EXPECT_TRUE(factory->isServerReady());
  EXPECT_FALSE(factory->isServerShutdownPending());
  CORBA::WString_var version = factory->getVersion();
  EXPECT_EQ(u"12.0", U(version.in()));

  ImplServ_TRVNFactoryEx_var ex = Ref<ImplServ::TRVNFactoryEx>("Factory");
  CORBA::String_var answer;
  CORBA::Object_var one = ex->newServiceEx(L"PLXs.ILogon", L"", "extra", answer.out());
  EXPECT_FALSE(CORBA::is_nil(one));
  EXPECT_STREQ("extra", answer.in());
}

TEST_F(Services, LogonHandshakeCarriesOctetsAndStatus) {
  PLX_PLXs_Logon_var logon = Ref<PLX::PLXs::Logon>("Logon");
  PLX_PLXs_Buffer first;
  first.length(3);
  first[0] = 1;
  first[1] = 2;
  first[2] = 3;
  PLX_SeqProperty_var result;
  PLX_PLXs_Buffer_var challenge;
  // The first call asks to continue and hands out a challenge; passing that on to ContinueLogon
  // completes the logon.
  EXPECT_EQ(PLX_PLXs_S_CONTINUE_NEEDED, logon->UserLogon(first, L"secMeridor", result.out(), challenge.out()));
  ASSERT_EQ(3u, challenge->length());
  // The octets 1, 2, 3 come back with 3 in front, and after the second call 1 is in front again,
  // as two reversals would give. A plain echo would fail.
  EXPECT_EQ(3, challenge[0]);
  EXPECT_EQ(0u, result->length());
  PLX_PLXs_Buffer_var next;
  // out() frees what result holds from the first call, so the holder can be used again.
  EXPECT_EQ(PLX_PLXs_S_GRANTED, logon->ContinueLogon(challenge.in(), L"secMeridor", result.out(), next.out()));
  ASSERT_EQ(3u, next->length());
  EXPECT_EQ(1, next[0]);
}

TEST_F(Services, SessionWideStringsRoundTrip) {
  PLX_PLXs_SessionEx_var session = Ref<PLX::PLXs::SessionEx>("Session");
  const std::u16string name = u"PreferredViewingLocale";
  // Covers empty, ASCII, accented, Japanese and surrogate-pair text. U+1F600 takes two UTF-16
  // units and breaks if either is lost or converted alone. The last value holds U+0001, as a real
  // NUL would end the string.
  const std::u16string values[] = {u"", u"de-DE", u"\u00c5ngstr\u00f6m \u65e5\u672c\u8a9e",
                                   u"\U0001F600\U0001F4A9 pair \U00010348", u"nul\u0001ctl"};
  CORBA::WString_var key = W(name);
  for (const std::u16string& value : values) {
    CORBA::WString_var wide = W(value);
    EXPECT_EQ(PLX_PLXs_S_OK, session->SetSecondaryCredential(key.in(), wide.in()));
    CORBA::WString_var back;
    EXPECT_EQ(PLX_PLXs_S_OK, session->GetSecondaryCredential(key.in(), back.out()));
    EXPECT_EQ(value, U(back.in()));
  }
  CORBA::WString_var unknown;
  EXPECT_EQ(PLX_PLXs_S_NOTEXIST, session->GetSecondaryCredential(L"never set", unknown.out()));

  CORBA::WString_var user, description, id, method;
  EXPECT_EQ(PLX_PLXs_S_OK, session->GetUserInfo(user.out(), description.out(), id.out(), method.out()));
  EXPECT_EQ(u"Administrator", U(user.in()));
  EXPECT_EQ(u"Built-in account", U(description.in()));
  EXPECT_EQ(u"12", U(id.in()));
  EXPECT_EQ(u"secMeridor", U(method.in()));

  CORBA::WString_var token;
  CORBA::WString_var client = W(u"h\u00f6st");
  EXPECT_EQ(PLX_PLXs_S_OK, session->GetLogonTokenEx(client.in(), 10 * 1440, 1, token.out()));
  EXPECT_EQ(u"h\u00f6st", U(token.in()));
  EXPECT_EQ(PLX_PLXs_S_OK, session->ReleaseTokenEx(token.in()));
}

TEST_F(Services, PluginGenerationsSendTheirArgumentsInOrder) {
  PLX_PLXd_PluginDistributionVer_var ver = Ref<PLX::PLXd::PluginDistributionVer>("PluginDistribution");
  // Each answer spells out the arguments as version/platform/category, with a dash for one the
  // call does not have. The three values differ, so a swapped pair would show.
  PLX_SeqNames_var infos = ver->getPluginInfosVer(1200, PLX_PLXd_PluginDistributionEx::Win32_x86,
                                                  PLX_PLXd_PluginDistribution::Auth);
  ASSERT_EQ(1u, infos->length());
  EXPECT_EQ(u"1200/1/3", U(infos[0].in()));
  infos = ver->getPluginInfosEx(PLX_PLXd_PluginDistributionEx::Win32_x86, PLX_PLXd_PluginDistribution::Auth);
  EXPECT_EQ(u"-/1/3", U(infos[0].in()));
  infos = ver->getPluginInfos(PLX_PLXd_PluginDistribution::Auth);
  EXPECT_EQ(u"-/-/3", U(infos[0].in()));
  EXPECT_TRUE(ver->downloadPluginEx(PLX_PLXd_PluginDistributionEx::Win32_x86, L"p", PLX_PLXd_PluginListener::_nil()));
}

TEST_F(Services, PingsArriveInTheirOrder) {
  PingerEx_var pinger = Ref<PingerEx>("Pinger");
  pinger->Ping(7);
  SeqSessionIds none;
  pinger->PingEx(none);  // the count 0 and nothing else
  SeqSessionIds ids;
  ids.length(2);
  ids[0] = W(u"S-1");
  ids[1] = W(u"S-\u00e9");
  pinger->PingEx(ids);
  FakeCms::Control_var control = Control();
  // Ping gives one entry, the empty PingEx none and the last call two, hence three.
  SeqSessionIds_var seen = control->awaitPings(3);
  ASSERT_EQ(3u, seen->length());
  EXPECT_EQ(u"7", U(seen[0].in()));
  EXPECT_EQ(u"S-1", U(seen[1].in()));
  EXPECT_EQ(u"S-\u00e9", U(seen[2].in()));
}

}  // namespace
