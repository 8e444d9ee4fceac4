// Anys from a server: the codec's own walk bounds the work an encoding can
// cause, also where a count comes from the type code rather than the bytes.
#include <gtest/gtest.h>

#include "broker/broker_record.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/wire_object.h"

using namespace Plxlibhelper400;
using Kestrel400::CSmartRefCountPtr;

TEST(AnyCodec, ArraysOfEmptyValuesCannotMakeTheWalkRunOn) {
    // Little-endian any: array[4294967295] of array[4294967295] of null, no value bytes.
    const char* const text =
        "PB3{3=a"
        "01000000140000001C000000"  // tk_array, its parameters' 28 bytes:
        "01000000140000000C000000"  //   content tk_array, 12 bytes:
        "0100000000000000FFFFFFFF"  //     content tk_null, length
        "FFFFFFFF"                  //   length
        ";}";
    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(PLX_URL_VERSION_CURRENT));
    EXPECT_THROW(bag->Set(std::string(text)), GenericClientException);
}

TEST(AnyCodec, MalformedFixedPointValuesAreRefused) {
    // An any of tk_fixed with its digits and scale, then the value.
    const char* const cases[] = {
        "PB3{3=a000000000000001C0000000000;}",    // fixed<0,0>
        "PB3{3=a000000000000001C0020000000;}",    // fixed<32,0>
        "PB3{3=a000000000000001C00020003012C;}",  // scale above the digits
        "PB3{3=a000000000000001C000200000A2C;}",  // a half byte that is no digit
        "PB3{3=a000000000000001C000200000120;}",  // no sign
    };
    for (const char* text : cases) {
        CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(PLX_URL_VERSION_CURRENT));
        EXPECT_THROW(bag->Set(std::string(text)), GenericClientException) << text;
    }
    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(PLX_URL_VERSION_CURRENT));
    EXPECT_NO_THROW(bag->Set(std::string("PB3{3=a000000000000001C00020001012C;}")));  // 1.2
}

// Anys nested in a property's any: the broker's decoder takes twice as long
// for each level, so sixteen are read and more are refused.
TEST(AnyCodec, AnysNestedPastTheLimitAreRefused) {
    for (const int levels : {16, 17}) {
        CORBA::Any any;
        any <<= CORBA::Long{7};
        for (int i = 0; i < levels; ++i) {
            CORBA::Any outer;
            outer <<= any;
            any = outer;
        }
        CSmartRefCountPtr<CPropWireObject> holder(new CPropWireObject(PLX_URL_VERSION_CURRENT));
        ASSERT_TRUE(holder->SetPropAny(3, any));
        const std::string text = holder->MakeURLA();
        CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(PLX_URL_VERSION_CURRENT));
        if (levels <= 16)
            EXPECT_NO_THROW(bag->Set(text)) << levels;
        else
            EXPECT_THROW(bag->Set(text), GenericClientException) << levels;
    }
}

// Without a running broker an object reference cannot be made: the any is
// refused instead of reaching the broker's decoder. Once one runs, the
// reference is decoded and kept.
TEST(AnyCodec, ObjectReferencesNeedTheBroker) {
    const std::string text =
        "PB3{3=a000000000000000E0000001A000000000000000A49444C3A583A312E3000000000000002580000000000000A49444C"
        "3A583A312E30000000000000010000000000000019000102000000000A3132372E302E302E31000009000000016B;}";
    CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(PLX_URL_VERSION_CURRENT));
    ASSERT_FALSE(Broker::HasBroker());
    EXPECT_THROW(bag->Set(text), GenericClientException);

    CORBA::ORB_var orb = Broker::StartBroker();
    ASSERT_FALSE(CORBA::is_nil(orb));
    CORBA::Object_var reference = orb->string_to_object("corbaloc::1.2@127.0.0.1:9/k");
    CORBA::Any any;
    any <<= reference.in();
    CSmartRefCountPtr<CPropWireObject> holder(new CPropWireObject(PLX_URL_VERSION_CURRENT));
    ASSERT_TRUE(holder->SetPropAny(3, any));
    const std::string held = holder->MakeURLA();
    ASSERT_NO_THROW(bag->Set(held));
    EXPECT_EQ(held, bag->MakeURLA());
    CORBA::Any back;
    ASSERT_GE(bag->GetPropAny(3, back), 0);
    CORBA::Object_var decoded;
    ASSERT_TRUE(back >>= CORBA::Any::to_object(decoded.out()));
    EXPECT_TRUE(decoded->_is_equivalent(reference.in()));
    Broker::ShutdownBroker();
}

namespace {

// The hexadecimal text of a little-endian any of a string type code (0x12
// narrow, 0x1B wide) whose value has the given length field and octets.
std::string StringAnyHex(const char* kind, const char* length, const char* octets) {
    return std::string("01000000") + kind + "000000" + "00000000" + length + octets;
}

struct StringCase {
    const char* what;
    const char* kind;
    const char* length;
    const char* octets;
    bool accepted;
};

// Every length 0 to 3 of both string forms: a narrow string counts its
// terminating zero, a wide string's octets are whole UTF-16 code units.
const StringCase kStringCases[] = {
    {"narrow, length 0", "12", "00000000", "", false},
    {"narrow, length 1 without its zero", "12", "01000000", "61", false},
    {"narrow, length 2 without its zero", "12", "02000000", "6162", false},
    {"narrow, length 3 without its zero", "12", "03000000", "616263", false},
    {"narrow, length 1: the empty text", "12", "01000000", "00", true},
    {"narrow, length 3", "12", "03000000", "616200", true},
    {"wide, length 0: the empty text", "1B", "00000000", "", true},
    {"wide, length 1", "1B", "01000000", "61", false},
    {"wide, length 2", "1B", "02000000", "6100", true},
    {"wide, length 3", "1B", "03000000", "610062", false},
};

}  // namespace

// A string of a length no string has is a malformed value, refused with the
// wire helper's text; it never reaches the broker's decoder, which would raise
// its own exception later, when the value is read.
TEST(AnyCodec, StringLengthsAreCheckedInBothForms) {
    for (const StringCase& c : kStringCases) {
        SCOPED_TRACE(c.what);
        const std::string text = "PB3{3=a" + StringAnyHex(c.kind, c.length, c.octets) + ";}";
        CSmartRefCountPtr<CPropWireObject> bag(new CPropWireObject(PLX_URL_VERSION_CURRENT));
        if (!c.accepted) {
            try {
                bag->Set(text);
                ADD_FAILURE() << "accepted " << text;
            } catch (const GenericClientException& e) {
                EXPECT_NE(std::string::npos, e.get_Reason().toUTF8().find("not an encoded any value"))
                    << e.get_Reason().toUTF8();
            }
            continue;
        }
        ASSERT_NO_THROW(bag->Set(text));
        CORBA::Any any;
        ASSERT_GE(bag->GetPropAny(3, any), 0);
        const char* narrow = nullptr;
        const CORBA::WChar* wide = nullptr;
        EXPECT_NO_THROW(EXPECT_TRUE((any >>= narrow) || (any >>= wide)));
    }
}
