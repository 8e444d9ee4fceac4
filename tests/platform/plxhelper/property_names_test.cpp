// The property-name table: fixed names both ways without regard to case,
// the default names of unnamed ids, member numbers, registered names.
#include "plxhelper/property_names.h"

#include <gtest/gtest.h>

using namespace Plxlibhelper400;
using Kestrel400::SWCharString;

TEST(PropertyNames, FixedNamesBothWays) {
    struct Case {
        const char16_t* name;
        unsigned int id;
    };
    const Case cases[] = {
        {WP_SI_ID_W, 2},
        {WP_SI_NAME_W, 3},
        {WP_SI_PARENTID_W, 21},
        {WP_SI_TOTAL_W, 32},
        {WP_SI_SERVER_IOR_W, 236},
        {WP_SI_SERVER_IS_ALIVE_W, 237},
        {WP_SI_SERVER_NAME_W, 239},
        {WP_SI_CLUSTER_NAME_W, 240},
        {WP_SI_OptionsReportLocationOnAPS_T, 306},
        {WP_SI_DEST_SCHEDULEOPTIONS_W, 379},
        {WP_SI_SMTP_ENABLEATTACHMENTS_W, 518},
        {WP_SI_LOCALE_W, 1755},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LookupPropertyId(c.name), c.id) << SWCharString(c.name).toUTF8();
        // The id gives the name back in the spelling of the table, however it was written in a
        // lookup.
        EXPECT_EQ(LookupPropertyName(c.id), SWCharString(c.name));
        EXPECT_EQ(LookupPropertyId(SWCharString(c.name).toLower()), c.id);
        EXPECT_TRUE(isExistingPropName(SWCharString(c.name).toLower()));
        EXPECT_TRUE(HasFixedPropertyName(c.id));
    }
}

TEST(PropertyNames, EveryFixedNameAndIdIsUnique) {
    std::set<unsigned int> ids;
    std::set<SWCharString> names;
// The list header is included with this macro in force, so each of its entries turns into these
// checks. Names are compared in upper case because two that differ only in case would be one name
// to a lookup. Ids must stay below the member base, or a fixed property could take the id of a
// member.
#define PLX_PROPERTY(symbol, text, id)                                          \
    EXPECT_TRUE(ids.insert(id).second) << "id " << id;                          \
    EXPECT_TRUE(names.insert(SWCharString(u"" text).toUpper()).second) << text; \
    EXPECT_LT(id, PLX_PROPID_MEMBER_BASE);
#include "plxhelper/property_name_list.h"
#undef PLX_PROPERTY
}

TEST(PropertyNames, DefaultsForUnnamedIdsAndMembers) {
    EXPECT_EQ(LookupPropertyName(1860), u"#1860");
    EXPECT_EQ(LookupPropertyId(u"#1860"), 1860u);
    // The # form also works for an id that has a fixed name.
    EXPECT_EQ(LookupPropertyId(u"#2"), 2u);
    // A plain decimal number names a member of a list, not the property with that id: "1" is
    // member 1, while "#1" would be property 1.
    EXPECT_EQ(LookupPropertyId(u"1"), MemberPropertyId(1));
    EXPECT_EQ(LookupPropertyName(MemberPropertyId(12)), u"12");
    EXPECT_EQ(MemberNumber(LookupPropertyId(u"12")), 12u);
    EXPECT_EQ(LookupPropertyId(u""), 0u);
    EXPECT_EQ(LookupPropertyName(0), u"");
    EXPECT_EQ(LookupPropertyName(0x20000003u), u"");  // a qualified id is no property id
    EXPECT_FALSE(isExistingPropName(u""));
}

TEST(PropertyNames, UnknownNamesAreRegisteredOnceWithoutRegardToCase) {
    // This check has to come before the lookup, because looking up an unknown name registers it.
    EXPECT_FALSE(isExistingPropName(u"Test_Registered_Property"));
    const unsigned int id = LookupPropertyId(u"Test_Registered_Property");
    EXPECT_TRUE(IsRegisteredPropertyId(id));
    EXPECT_EQ(LookupPropertyId(u"TEST_REGISTERED_PROPERTY"), id);
    // The spelling of the first lookup is the one that is kept.
    EXPECT_EQ(LookupPropertyName(id), u"Test_Registered_Property");
    EXPECT_TRUE(isExistingPropName(u"test_registered_property"));
    // Names that only look like numbers are names: "01", "#0", "#abc".
    for (const char16_t* odd : {u"01", u"#0", u"#abc", u"0"})
        EXPECT_TRUE(IsRegisteredPropertyId(LookupPropertyId(odd)));
}

TEST(PropertyNames, InitializeAndTerminateCountUsers) {
    // The count belongs to the whole process and need not be 0 here, so the checks are relative to
    // it.
    const int before = StaticPropertyMapUsers();
    InitializeStaticPropertyMap();
    InitializeStaticPropertyMap();
    EXPECT_EQ(StaticPropertyMapUsers(), before + 2);
    TerminateStaticPropertyMap();
    TerminateStaticPropertyMap();
    TerminateStaticPropertyMap();  // one too many is harmless
    // Two starts and three ends leave one less than before, but never less than 0: 3 becomes 2,
    // and 0 stays 0.
    EXPECT_EQ(StaticPropertyMapUsers(), before > 0 ? before - 1 : 0);
    EXPECT_EQ(LookupPropertyId(WP_SI_NAME_W), 3u);  // the table stays usable
}
