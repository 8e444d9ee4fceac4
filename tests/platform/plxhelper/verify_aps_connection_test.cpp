#include "plxhelper/verify_aps_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "broker/broker_record.h"

// Blocks of this program's free store in use: a leak shows as blocks that
// stay.
namespace {
std::atomic<long> g_liveBlocks{0};
}

// The replacements are kept out of line: inlined into a caller, their malloc()
// or free() would read to GCC as one half of a mismatched pair with the other
// (an operator new or delete left as a call).
[[gnu::noinline]] void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    ++g_liveBlocks;
    return p;
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    if (!p) return;
    --g_liveBlocks;
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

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

// A stringified IOR (little-endian CDR) with two IIOP profiles: a sound one
// for 127.0.0.1:7777 and one whose host length runs past its end, which the
// broker accepts when it reads the reference and refuses when the profile is
// unmarshalled.
std::string IorWithAMalformedSecondProfile() {
    std::vector<unsigned char> b;
    auto align = [](std::vector<unsigned char>& v) {
        while (v.size() % 4) v.push_back(0);
    };
    auto ulong = [&](std::vector<unsigned char>& v, unsigned value) {
        align(v);
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    auto text = [&](std::vector<unsigned char>& v, const std::string& t) {
        ulong(v, static_cast<unsigned>(t.size() + 1));
        v.insert(v.end(), t.begin(), t.end());
        v.push_back(0);
    };
    std::vector<unsigned char> sound = {1, 1, 2};  // little-endian, IIOP 1.2
    text(sound, "127.0.0.1");
    sound.push_back(7777 & 0xFF);
    sound.push_back(7777 >> 8);
    text(sound, "Ke");  // the object key, as octets
    ulong(sound, 0);    // no components
    std::vector<unsigned char> malformed = {1, 1, 2};
    ulong(malformed, 0x7FFFFFFF);
    malformed.push_back('h');

    b = {1};
    text(b, "IDL:Any:1.0");
    ulong(b, 2);
    for (const auto* profile : {&sound, &malformed}) {
        ulong(b, 0);  // TAG_INTERNET_IOP
        ulong(b, static_cast<unsigned>(profile->size()));
        b.insert(b.end(), profile->begin(), profile->end());
    }
    std::string out = "IOR:";
    char hex[3];
    for (unsigned char c : b) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        out += hex;
    }
    return out;
}

TEST(VerifyAPSConnection, AMalformedProfileLeaksNothing) {
    CORBA::ORB_var orb = Broker::StartBroker();
    APSMemberIORMap members;
    members[u"servername:6400"] = IorWithAMalformedSecondProfile();
    constexpr long kCalls = 20;
    EXPECT_FALSE(VerifyAPSConnection(u"127.0.0.1:7778", u"", members));  // settles the broker's caches
    const long before = g_liveBlocks.load();
    for (long i = 0; i < kCalls; ++i) EXPECT_FALSE(VerifyAPSConnection(u"127.0.0.1:7778", u"", members));
    EXPECT_LT(g_liveBlocks.load() - before, kCalls);
    EXPECT_TRUE(VerifyAPSConnection(u"127.0.0.1:7777", u"", members));  // the sound profile counts
    Broker::ShutdownBroker();
}

}  // namespace
