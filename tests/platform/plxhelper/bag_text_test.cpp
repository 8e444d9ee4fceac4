// The text form of property bags: exact round trips of random bags, deltas
// with removals, the 8-bit forms of the URL versions, malformed texts.
#include <gtest/gtest.h>

#include "bag_generator.h"
#include "plxhelper/generic_client_exception.h"
#include "watchdog.h"

using namespace Plxlibhelper400;
using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using PlxTest::BagGenerator;

namespace {

CSmartRefCountPtr<CPropWireObject> NewBag(unsigned int version = PLX_URL_VERSION_CURRENT) {
    return CSmartRefCountPtr<CPropWireObject>(new CPropWireObject(version));
}

std::string Malformed(const std::string& text) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    bag->SetPropLong(5, 1);
    try {
        bag->Set(text);
    } catch (const GenericClientException& e) {
        EXPECT_EQ(e.get_ErrorCode(), static_cast<HRESULT>(0x80070057u));
        int32_t v = 0;
        EXPECT_TRUE(bag->GetPropLong(5, v) && v == 1 && bag->GetCount() == 1) << "bag changed by " << text;
        return e.get_Reason().toUTF8();
    }
    return "accepted";
}

}  // namespace

// Random bags of every value type, nested three levels, in every version and
// both forms: the text gives back an equal bag and the same text again.
TEST(BagText, RandomBagsRoundTripExactly) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        BagGenerator gen(seed);
        const unsigned int version = std::array<unsigned, 3>{0, 1, 3}[seed % 3];
        CSmartRefCountPtr<CPropWireObject> bag = gen.Bag(3, version);

        const SWCharString wide = bag->MakeURLW();
        CSmartRefCountPtr<CPropWireObject> fromWide = NewBag(version);
        fromWide->Set(wide);
        ASSERT_TRUE(fromWide->Equals(*bag)) << "seed " << seed << ": " << wide.toUTF8();
        EXPECT_EQ(fromWide->MakeURLW(), wide);

        const std::string narrow = bag->MakeURLA();
        CSmartRefCountPtr<CPropWireObject> fromNarrow = NewBag(version);
        fromNarrow->Set(narrow);
        ASSERT_TRUE(fromNarrow->Equals(*bag)) << "seed " << seed << ": " << narrow;
        EXPECT_EQ(fromNarrow->MakeURLA(), narrow);
    }
}

TEST(BagText, DeeplyNestedBagsRoundTrip) {
    CSmartRefCountPtr<CPropWireObject> root = NewBag();
    CPropWireObject* at = root.get();
    for (int level = 0; level < 60; ++level) {
        at->SetPropLong(1, level);
        at->AddPropertyBag(2);
        CSmartRefCountPtr<CPropWireObject> next;
        ASSERT_EQ(at->GetPropertyBag(2, next), PLX_BAG_FOUND);
        at = next.get();
    }
    CSmartRefCountPtr<CPropWireObject> copy = NewBag();
    copy->Set(root->MakeURLA());
    EXPECT_TRUE(copy->Equals(*root));
}

TEST(BagText, EightBitFormOfVersionThreeIsPlainAscii) {
    for (unsigned int version : {0u, 1u, 3u}) {
        CSmartRefCountPtr<CPropWireObject> bag = NewBag(version);
        bag->SetPropString(3, u"caf\u00e9 \u6771\U0001F600 \x01");
        const std::string text = bag->MakeURLA();
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
        EXPECT_EQ(ascii, version == 3) << text;
        EXPECT_EQ(text.find('\x01'), std::string::npos);
        CSmartRefCountPtr<CPropWireObject> back = NewBag();
        back->Set(text);
        EXPECT_TRUE(back->Equals(*bag));
    }
}

TEST(BagText, DocumentedShape) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    bag->SetPropString(3, u"a\"b\\c");
    bag->SetPropLong(21, -7);
    bag->SetPropBool(19, true);
    bag->CleanupDirtyProperties();
    EXPECT_EQ(bag->MakeURLA(), "PB3{3=s\"a\\\"b\\\\c\";19=b1;21=l-7;}");
}

// A delta carries changes, removals and the changes inside nested bags;
// applied to the bag as it was, it gives the bag as it is.
TEST(BagText, DeltaCarriesRemovalsAndNestedChanges) {
    for (unsigned seed = 1; seed <= 100; ++seed) {
        BagGenerator gen(seed);
        CSmartRefCountPtr<CPropWireObject> bag = gen.Bag(2);
        bag->AddPropertyBag(4242);
        CSmartRefCountPtr<CPropWireObject> nested;
        ASSERT_EQ(bag->GetPropertyBag(4242, nested), PLX_BAG_FOUND);
        nested->SetPropLong(1, 1);
        nested->SetPropLong(2, 2);
        bag->CleanupDirtyProperties();

        CSmartRefCountPtr<CPropWireObject> before = NewBag();
        before->Set(*bag, ePropOptAll, false);
        EXPECT_EQ(bag->MakeURLADelta(), "PB3{}");

        Kestrel400::SIArray<unsigned int> ids;
        bag->GetPropertyArray(ids);
        for (size_t i = 0; i < ids.size(); i += 3) bag->RemoveProperty(ids[i]);
        bag->SetProperty(gen.Id(), gen.Value(1, 3));
        nested->RemoveProperty(1);
        nested->SetProperty(3, SWCharString(u"new"));

        const std::string delta = bag->MakeURLADelta();
        before->ApplyDelta(delta);
        before->CleanupDirtyProperties();
        bag->CleanupDirtyProperties();
        ASSERT_TRUE(before->Equals(*bag)) << "seed " << seed << ": " << delta;
    }
}

TEST(BagText, DeltaOfNestedChangeKeepsTheRestOfTheNestedBag) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    CSmartRefCountPtr<CPropWireObject> nested;
    bag->AddPropertyBag(50);
    bag->GetPropertyBag(50, nested);
    nested->SetPropString(30, u"frs://Input/a");
    nested->SetPropLong(31, 9);
    bag->CleanupDirtyProperties();
    nested->RemoveProperty(31);
    EXPECT_EQ(bag->MakeURLADelta(), "PB3{50/28000000=q{31/24000000-;};}");
}

TEST(BagText, MalformedTextIsRefusedWithItsPosition) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"PB2{}", "position 2: unknown version"},
        {"PB3", "position 3: expected '{'"},
        {"PB3{", "position 4: unterminated bag"},
        {"PB3{}x", "position 5: text after the end"},
        {"PB3{3=s\"abc}", "position 12: unterminated string"},
        {"PB3{3=x1;}", "position 6: unknown value type"},
        {"PB3{3=l99999999999;}", "position 7: number"},
        {"PB3{3=l2147483648;}", "position 7: number out of range"},
        {"PB3{3=l-0;}", "position 7: negative zero"},
        {"PB3{03=l1;}", "leading zero"},
        {"PB3{0=l1;}", "position 4: property id out of range"},
        {"PB3{520093696=l1;}", "position 4: property id out of range"},
        {"PB3{3=l1;3=l2;}", "position 9: property given twice"},
        {"PB3{3/123456789=l1;}", "flag word too long"},
        {"PB3{3/=l1;}", "position 6: expected a flag word"},
        {"PB3{3/4000000=l1;}", "position 13: a present property with the removed flag"},
        {"PB3{3=b2;}", "position 7: expected 0 or 1"},
        {"PB3{3=d1,2,3;}", "position 12: expected ','"},
        {"PB3{3=d1,2,40000,0;}", "number out of range"},
        {"PB3{3=aABC;}", "odd number"},
        {"PB3{3=a0102;}", "position 7: not an encoded any"},
        {"PB3{3=s\"\\x\";}", "unknown escape"},
        {"PB3{3=s\"\\u12G4\";}", "bad \\u escape"},
        {"PB3{3=s\"a\nb\";}", "control character"},
        {"PB3{3=s\"\xC0\xAF\";}", "invalid UTF-8"},
        {"PB3{3=s\"\xED\xA0\x80\";}", "invalid UTF-8"},
        {"PB3{3=l1}", "position 8: expected ';'"},
        {"PB3{3l1;}", "expected '=' or '-'"},
        {"PB3{\"\"=l1;}", "empty property name"},
        {"PB3{3=p{4=p{5=l1;};};", "position 21: unterminated"},
    };
    for (const Case& c : cases) {
        const std::string reason = Malformed(c.text);
        EXPECT_NE(reason.find(c.where), std::string::npos) << c.text << " -> " << reason;
    }
    std::string deep = "PB3{";
    for (int i = 0; i < 70; ++i) deep += "1=p{";
    EXPECT_NE(Malformed(deep).find("nested too deeply"), std::string::npos);
}

// Anys of the shapes servers send (unions with and without a default arm and
// with an alias discriminator, nested arrays, aliased arrays in sequences,
// recursive records, fixed-point numbers, anys in records) come back unchanged.
TEST(BagText, AnysOfEveryShapeComeBackUnchanged) {
    const char* const encodings[] = {
        "01000000100000005C000000010000000A00000049444C3A553A312E3000000002000000550000000300000002000000"
        "03000000010000000200000061000000030000000200000002000000620000001B000000000000000000000002000000"
        "6300000002000000020000000400000068006900",
        "01000000100000005C000000010000000A00000049444C3A553A312E3000000002000000550000000300000002000000"
        "03000000010000000200000061000000030000000200000002000000620000001B000000000000000000000002000000"
        "6300000002000000090000000700",
        "0100000010000000B4000000010000000A00000049444C3A453A312E3000000002000000450000001500000066000000"
        "010000000D00000049444C3A54696E743A312E30000000000500000054696E7400000000110000003A00000001000000"
        "0F00000049444C3A436F6C6F75723A312E30000007000000436F6C6F7572000002000000040000007265640006000000"
        "677265656E000000FFFFFFFF020000000000000002000000720000000300000001000000020000006700000008000000"
        "0100000001",
        "01000000140000001C00000001000000140000000C000000010000000200000002000000030000000000010002000300"
        "04000500",
        "010000001300000048000000010000001500000038000000010000000D00000049444C3A517561643A312E3000000000"
        "050000005175616400000000140000000C000000010000000A0000000400000000000000020000000001020304050607",
        "010000000F00000058000000010000000D00000049444C3A4E6F64653A312E3000000000050000004E6F646500000000"
        "02000000020000007600000003000000050000006B69647300000000130000001000000001000000FFFFFFFFA8FFFFFF"
        "0000000001000000010000000200000000000000",
        "010000001C0000000500020012345C",
        "010000000F00000030000000010000000C00000049444C3A426F783A312E300004000000426F78000100000006000000"
        "696E6E65720000000B000000030000002A000000"};
    for (const char* hex : encodings) {
        const std::string text = std::string("PB3{71=a") + hex + ";}";
        CSmartRefCountPtr<CPropWireObject> bag = NewBag();
        ASSERT_NO_THROW(bag->Set(text)) << text;
        EXPECT_EQ(bag->MakeURLA(), text);
        CSmartRefCountPtr<CPropWireObject> again = NewBag();
        again->Set(bag->MakeURLW());
        EXPECT_TRUE(again->Equals(*bag)) << text;
    }
}

// Texts as a server may send them, each read or refused under a watchdog:
// the empty text is the empty bag; anys whose type codes would keep the walk
// busy for ever (a union whose discriminator is an alias of itself, arrays of
// arrays of elements that take no bytes), that the broker would decode as
// something else (a union's default index beyond its members) or that end
// the process in the broker's decoder (fixed-point digits and scale out of
// their limits) are refused.
TEST(BagText, ServerTextsAreReadOrRefusedPromptly) {
    // A union whose discriminator is an alias of itself (through an indirection).
    const std::string kSelfAliasUnion =
        "0100000010000000500000000100000001000000000000000100000000000000150000001C00000001000000"
        "01000000000000000100000000000000FFFFFFFFE0FFFFFFFFFFFFFF0100000000000000020000006D000000"
        "0300000000000000";
    // array<array<null, 0xFFFFFFFF>, 0xFFFFFFFF>.
    const std::string kZeroSizeArrays =
        "01000000140000001C00000001000000140000000C0000000100000000000000FFFFFFFFFFFFFFFF";
    // A union with the default index 0x70002 and three members.
    const std::string kDefaultBeyondMembers =
        "01000000100000005C000000010000000A00000049444C3A553A312E30000000020000005500000003000000"
        "0200070003000000020000000200000061000000030000000200000002000000620000001B0000000000000F"
        "00000049020000006300000002000000020000000400000068006900";
    const char* const kRefused = "position 8: not an encoded any value";
    struct Case {
        std::string text;
        const char* refusal;  // null: read as the empty bag
    };
    const Case cases[] = {
        {"", nullptr},
        {"PB3{}", nullptr},
        {"PB0{}", nullptr},
        {"PB3{71=a" + kSelfAliasUnion + ";}", kRefused},
        {"PB3{71=a" + kZeroSizeArrays + ";}", kRefused},
        {"PB3{71=a" + kDefaultBeyondMembers + ";}", kRefused},
        {"PB3{71=a010000001C000000010002000C;}", kRefused},                              // fixed<1,2>
        {"PB3{71=a010000001C00000000000000;}", kRefused},                                // fixed<0,0>
        {"PB3{71=a010000001C00000020000000" + std::string(32, '0') + "0C;}", kRefused},  // fixed<32,0>
    };
    PlxTest::RunWithWatchdog("reading server texts", [&] {
        for (const Case& c : cases) {
            if (c.refusal) {
                const std::string reason = Malformed(c.text);
                EXPECT_NE(reason.find(c.refusal), std::string::npos) << c.text << " -> " << reason;
                continue;
            }
            CSmartRefCountPtr<CPropWireObject> narrow = NewBag(), wide = NewBag();
            narrow->SetPropLong(5, 1);
            wide->SetPropLong(5, 1);
            narrow->Set(c.text);
            wide->Set(SWCharString(c.text.c_str()));
            EXPECT_EQ(narrow->GetCount(), 0) << c.text;
            EXPECT_EQ(wide->GetCount(), 0) << c.text;
        }
    });
    // An empty delta changes nothing.
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    bag->SetPropLong(5, 1);
    bag->ApplyDelta(std::string());
    EXPECT_EQ(bag->GetCount(), 1);
}

TEST(BagText, AnyWhoseTypeCodeTheCodecCannotCheckIsRefused) {
    // The type codes name a value type (a sequence alias with its kind
    // changed, the shape fuzzing found), a native and an object reference
    // (whose decoding ends the process while no broker runs): the codec's
    // own walk follows none, so none may reach the broker's decoder.
    const char* const cases[] = {
        "PB3{3=a010000001D00000050000000010000002000000049444C3A76616E7469782E636F6D2F504C582F5365714E616"
        "D65733A312E3000090000005365714E616D6573000000001300000010000000010000001B00000000000000000000000"
        "20000000E000000FFFE53005F004E0041004D0045000C000000FFFE53005F0049004400;}",
        "PB3{3=a010000001F00000033000000010000001E00000049444C3A76616E7469782E636F6D2F504C582F48616E646C6"
        "53A312E300000000700000048616E646C6500;}",
        "PB3{3=a010000000E0000001A000000010000000A00000049444C3A583A312E3000000002000000580000000100000000"
        "00000000000000;}",
    };
    for (const char* text : cases) {
        const std::string reason = Malformed(text);
        EXPECT_NE(reason.find("position 7: not an encoded any value"), std::string::npos)
            << text << " -> " << reason;
    }
}

TEST(BagText, WideTextRefusesRawLoneSurrogates) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    SWCharString text(u"PB3{3=s\"");
    text.push_back(0xD800);
    text += u"\";}";
    EXPECT_THROW(bag->Set(text), GenericClientException);
    bag->Set(SWCharString(u"PB3{3=s\"\\uD800\";}"));
    SWCharString s;
    ASSERT_TRUE(bag->GetPropString(3, s));
    EXPECT_EQ(s.length(), 1u);
    EXPECT_EQ(s[0], 0xD800);
}

TEST(BagText, RegisteredNamesTravelByName) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    const unsigned int id = LookupPropertyId(u"ServerParameter.MaxJobs");
    ASSERT_TRUE(IsRegisteredPropertyId(id));
    bag->SetPropLong(id, 12);
    bag->SetPropLong(MemberPropertyId(3), 1);
    bag->CleanupDirtyProperties();
    EXPECT_EQ(bag->MakeURLA(), "PB3{503316483=l1;\"ServerParameter.MaxJobs\"=l12;}");
}

// Keys in any order are read into id order, so the text written back is the
// ordered one; a key repeated out of order is refused where it repeats; a
// large text in descending order is read promptly.
TEST(BagText, KeysInAnyOrderAreReadInIdOrder) {
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    bag->Set(std::string("PB3{9=l9;3=s\"c\";5=p{8=l8;2=l2;};4=l4;}"));
    EXPECT_EQ(bag->MakeURLA(), "PB3{3=s\"c\";4=l4;5=p{2=l2;8=l8;};9=l9;}");
    EXPECT_NE(Malformed("PB3{9=l9;3=l3;9=l1;}").find("position 14: property given twice"), std::string::npos);

    std::string descending = "PB3{";
    for (unsigned int id = 200000; id >= 1; --id) descending += std::to_string(id) + "=l1;";
    descending += "}";
    PlxTest::RunWithWatchdog("reading a descending text", [&] {
        CSmartRefCountPtr<CPropWireObject> big = NewBag();
        big->Set(descending);
        EXPECT_EQ(big->GetCount(), 200000);
        Kestrel400::SIArray<unsigned int> ids;
        big->GetPropertyIds(ids);
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    });
}

// A property sequence that names one property twice keeps the last value, as
// the sequence reads; the order of the sequence does not matter.
TEST(BagText, PropertySequenceKeepsTheLastOfARepeatedName) {
    CSmartRefCountPtr<CPropWireObject> source = NewBag();
    source->SetPropLong(9, 1);
    source->SetPropLong(3, 2);
    PLX_SeqProperty props;
    source->Get(props, ePropOptAll, false);
    const CORBA::ULong n = props.length();
    props.length(n + 1);
    props[n] = props[0];  // the first name again, another value
    props[n].value <<= static_cast<CORBA::Long>(7);
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    bag->Set(props, ePropOptAll, false);
    int32_t first = 0, other = 0;
    const unsigned int firstId = CWireObject::LookupProperty(SWCharString(Broker::FromCorbaWString(props[0].name.in())));
    const unsigned int otherId = firstId == 3 ? 9 : 3;
    EXPECT_TRUE(bag->GetPropLong(firstId, first));
    EXPECT_TRUE(bag->GetPropLong(otherId, other));
    EXPECT_EQ(first, 7);
    EXPECT_EQ(bag->GetCount(), 2);
}

// An any whose array type carries bytes after its parameters (which the
// broker drops when it writes the any again) reads the same way from the
// bag's own text; elements that take no bytes are bounded by their count,
// whatever the encoding's length.
TEST(BagText, AnAnyIsReadTheSameFromTheBagsOwnText) {
    const std::string nulls4288 =
        "01000000140000001C00000001000004010000"
        "00C01000004100000200000100020003000400"
        "0500";
    const std::string text = "PB3{71=a" + nulls4288 + ";}";
    CSmartRefCountPtr<CPropWireObject> bag = NewBag();
    bag->Set(text);
    CSmartRefCountPtr<CPropWireObject> again = NewBag();
    again->Set(bag->MakeURLW());
    EXPECT_TRUE(again->Equals(*bag));

    // array<null, 70000>: more nodes than the bound, refused at any length.
    const std::string tooMany = "PB3{71=a01000000140000000C0000000100000001000000" "70110100;}";
    EXPECT_NE(Malformed(tooMany).find("not an encoded any value"), std::string::npos);
}
