#include "plxhelper/verify_aps_connection.h"

#include <gtest/gtest.h>

#include "broker/broker_record.h"

namespace {

using Plxlibhelper400::APSMemberIORMap;
using Plxlibhelper400::VerifyAPSConnection;

TEST(VerifyAPSConnection, ACmsNameMustBeAmongTheMembers) {
    APSMemberIORMap members;
    members[u"cms1.example.com:6400"] = "IOR:00";
    members[u"CMS2:6401"] = "IOR:00";
    struct Case {
        const char16_t* requested;
        bool holds;
    };
    const Case cases[] = {{u"cms1", true},       {u"CMS1:6400", true}, {u"cms1.other.net:6400", true},
                          {u"cms2:6401", true},  {u"cms2", false},     {u"cms1:6401", false},
                          {u"cms3:6400", false}, {u"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.holds, VerifyAPSConnection(c.requested, u"@Sales", members))
            << Kestrel400::SWCharString(c.requested).toUTF8();
    EXPECT_FALSE(VerifyAPSConnection(u"cms1", u"", APSMemberIORMap()));

    // Numeric addresses compare whole.
    APSMemberIORMap numeric;
    numeric[u"10.0.0.1:6400"] = "IOR:00";
    EXPECT_TRUE(VerifyAPSConnection(u"10.0.0.1", u"", numeric));
    EXPECT_FALSE(VerifyAPSConnection(u"10.9.9.9", u"", numeric));
}

TEST(VerifyAPSConnection, AClusterNameMustBeTheReportedCluster) {
    APSMemberIORMap members;
    members[u"cms1:6400"] = "IOR:00";
    EXPECT_TRUE(VerifyAPSConnection(u"@sales", u"@Sales", members));
    EXPECT_FALSE(VerifyAPSConnection(u"@Sales", u"@Finance", members));
    EXPECT_FALSE(VerifyAPSConnection(u"@Sales", u"", members));
    EXPECT_FALSE(VerifyAPSConnection(u"@Sales", u"@Sales", APSMemberIORMap()));
}

TEST(VerifyAPSConnection, AMembersReferenceToTheRequestedAddressCounts) {
    CORBA::ORB_var orb = Broker::StartBroker();
    CORBA::Object_var object = orb->string_to_object("corbaloc::1.2@127.0.0.1:7777/Factory");
    CORBA::String_var ior = orb->object_to_string(object.in());
    APSMemberIORMap members;
    members[u"servername:6400"] = ior.in();
    EXPECT_TRUE(VerifyAPSConnection(u"localhost:7777", u"", members));
    EXPECT_TRUE(VerifyAPSConnection(u"127.0.0.1:7777", u"", members));
    EXPECT_FALSE(VerifyAPSConnection(u"localhost:7778", u"", members));
    members[u"servername:6400"] = "not an IOR";
    EXPECT_FALSE(VerifyAPSConnection(u"localhost:7777", u"", members));
    Broker::ShutdownBroker();
}

}  // namespace
