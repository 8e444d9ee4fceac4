// Commit identifiers as texts: their layout, and how the readers take texts
// made elsewhere (other letter case, extra properties, the other kind, no
// object URL at all). Whether a writer may be contacted is the manager's
// check (commit_check_test).
#include <gtest/gtest.h>

#include "filerepo/file_put_info.h"
#include "kestrel/object_url.h"

using Kestrel400::SWCharString;

namespace {

const char* const kIor = "IOR:010000001b00000049444c3a504c582f504c586674702f46696c65536571577269746572";

SWCharString Object(const char16_t* className, std::initializer_list<std::pair<const char16_t*, SWCharString>> props) {
    CObUrl url;
    url.SetClassName(className);
    for (const auto& [name, value] : props) url.SetPropString(name, value);
    return url.MakeURL();
}

SWCharString Transfer(const char16_t* className, const char16_t* propName, const char* ior = kIor) {
    return Object(className, {{propName, SWCharString(ior)}});
}

TEST(CommitId, PutIdentifierIsTheObjectUrlOfItsRecord) {
    FilePutInfo info;
    info.m_frsName = u"Input";
    info.m_url = FRSUrl(SWCharString(u"frs://Input/reports/a.rpt"));
    info.m_transferId = kIor;
    const SWCharString id = MakePutCommitId(info);

    const CObUrl outer(id);
    ASSERT_TRUE(outer.IsValid());
    EXPECT_EQ(SWCharString(u"FRSFilePutID"), outer.GetClassNameW());
    EXPECT_EQ(2u, outer.GetPropCount()) << "the file's URL is not carried";
    SWCharString name, transfer, ior;
    ASSERT_TRUE(outer.GetPropString(u"FRSName", name));
    EXPECT_EQ(SWCharString(u"Input"), name);
    ASSERT_TRUE(outer.GetPropString(u"TransferID", transfer));
    EXPECT_EQ(MakeTransferId(kIor), transfer);
    const CObUrl inner(transfer);
    EXPECT_TRUE(inner.GetClassNameW().isEmpty());
    EXPECT_EQ(1u, inner.GetPropCount());
    ASSERT_TRUE(inner.GetPropString(u"FileWriterIOR", ior));
    EXPECT_EQ(SWCharString(kIor), ior);

    FilePutInfo back;
    back.m_url = FRSUrl(SWCharString(u"frs://Output/kept"));
    ASSERT_TRUE(ParsePutCommitId(id, back));
    EXPECT_EQ(SWCharString(u"Input"), back.m_frsName);
    EXPECT_EQ(kIor, back.m_transferId);
    EXPECT_EQ(SWCharString(u"frs://Output/kept"), back.m_url.MakeURL()) << "the reader leaves the URL as it was";
    FilePutInfo fresh;
    ASSERT_TRUE(ParsePutCommitId(id, fresh));
    EXPECT_EQ(FRSUrl().MakeURL(), fresh.m_url.MakeURL()) << "a record read back has no URL";
    FRSUrl url;
    EXPECT_FALSE(ParseRemovalCommitId(id, url));
}

TEST(CommitId, PutIdentifiersWrittenElsewhereAreReadByTheirElements) {
    const SWCharString transfer = Transfer(u"", u"FileWriterIOR");
    struct Case {
        const char* what;
        SWCharString text;
        bool accepted;
    } cases[] = {
        {"lower-case class", Object(u"frsfileputid", {{u"FRSName", u"Output"}, {u"TransferID", transfer}}), true},
        {"upper-case class", Object(u"FRSFILEPUTID", {{u"FRSName", u"Output"}, {u"TransferID", transfer}}), true},
        {"property names in other case",
         Object(u"FRSFilePutID", {{u"frsname", u"Output"}, {u"TRANSFERID", Transfer(u"", u"filewriterior")}}), true},
        {"a transfer identifier with a class name",
         Object(u"FRSFilePutID", {{u"FRSName", u"Output"}, {u"TransferID", Transfer(u"Writer", u"FileWriterIOR")}}),
         true},
        {"other properties beside",
         Object(u"FRSFilePutID", {{u"Extra", u"1"}, {u"FRSName", u"Output"}, {u"TransferID", transfer}}), true},
        {"another class", Object(u"FRSFilePut", {{u"FRSName", u"Output"}, {u"TransferID", transfer}}), false},
        {"no FRSName", Object(u"FRSFilePutID", {{u"TransferID", transfer}}), false},
        {"no TransferID", Object(u"FRSFilePutID", {{u"FRSName", u"Output"}}), false},
        {"a transfer identifier without FileWriterIOR",
         Object(u"FRSFilePutID", {{u"FRSName", u"Output"}, {u"TransferID", Transfer(u"", u"TransferToken")}}), false},
        {"a transfer identifier that is no object URL",
         Object(u"FRSFilePutID", {{u"FRSName", u"Output"}, {u"TransferID", u"%zz"}}), false},
        {"a removal identifier", MakeRemovalCommitId(FRSUrl(SWCharString(u"frs://Output/a"))), false},
        {"the empty text", SWCharString(), false},
        {"no object URL", SWCharString(u"%zz?a"), false},
        {"truncated", MakePutCommitId(FilePutInfo{u"Output", FRSUrl(), kIor}).left(20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilePutInfo info;
        ASSERT_EQ(c.accepted, ParsePutCommitId(c.text, info)) << c.text.toUTF8();
        if (!c.accepted) continue;
        EXPECT_EQ(SWCharString(u"Output"), info.m_frsName);
        EXPECT_EQ(kIor, info.m_transferId);
    }
}

TEST(CommitId, RemovalIdentifierRoundTrips) {
    const FRSUrl url(SWCharString(u"frs://Output/a b/c%&=.txt"));
    const SWCharString id = MakeRemovalCommitId(url);
    const CObUrl text(id);
    EXPECT_EQ(SWCharString(u"FRSFileRemovalID"), text.GetClassNameW());
    EXPECT_EQ(1u, text.GetPropCount());
    FRSUrl back;
    ASSERT_TRUE(ParseRemovalCommitId(id, back));
    EXPECT_EQ(url.MakeURL(), back.MakeURL());
    FilePutInfo info;
    EXPECT_FALSE(ParsePutCommitId(id, info));
    CObUrl notUrl;
    notUrl.SetClassName(u"FRSFILEREMOVALID");
    notUrl.SetPropString(u"frsurl", u"not an frs url");
    EXPECT_FALSE(ParseRemovalCommitId(notUrl.MakeURL(), back));
    notUrl.SetPropString(u"frsurl", u"FRS://Input/x");
    EXPECT_TRUE(ParseRemovalCommitId(notUrl.MakeURL(), back)) << "names and class without case";
    EXPECT_FALSE(ParseRemovalCommitId(SWCharString(), back));
    EXPECT_FALSE(ParseRemovalCommitId(SWCharString(u"%zz"), back));
}

}  // namespace
