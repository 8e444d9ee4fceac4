#include <gtest/gtest.h>

#include "filerepo/file_put_info.h"
#include "kestrel/object_url.h"

using Kestrel400::SWCharString;

namespace {

FilePutInfo Record(const char* ior) {
    FilePutInfo info;
    info.m_frsName = u"Input";
    info.m_url = FRSUrl(SWCharString(u"frs://Input/reports/a.rpt"));
    info.m_transferId = ior;
    return info;
}

TEST(CommitId, PutIdentifierRoundTripsThroughTheTable) {
    const FilePutInfo info = Record("IOR:0001");
    const SWCharString id = MakePutCommitId(info);
    EXPECT_EQ(std::u16string::npos, id.str().find(u"IOR:0001")) << "the writer's reference stays in the process";
    EXPECT_EQ(id, MakePutCommitId(info)) << "one token per writer";
    FilePutInfo back;
    ASSERT_TRUE(ParsePutCommitId(id, back));
    EXPECT_EQ(SWCharString(u"Input"), back.m_frsName);
    EXPECT_EQ("IOR:0001", back.m_transferId);
    FRSUrl url;
    EXPECT_FALSE(ParseRemovalCommitId(id, url));
    // a committed transfer is gone from the table
    EXPECT_TRUE(OpenTransfers::Take("IOR:0001"));
    EXPECT_FALSE(ParsePutCommitId(id, back));
    EXPECT_FALSE(OpenTransfers::Take("IOR:0001"));
}

TEST(CommitId, ForgedAndTruncatedIdentifiersAreRefused) {
    const SWCharString id = MakePutCommitId(Record("IOR:0002"));
    std::string token;
    CObUrl outer(id);
    SWCharString transfer;
    ASSERT_TRUE(outer.GetPropString(u"TransferID", transfer));
    ASSERT_TRUE(ParseTransferId(transfer, token));

    auto withToken = [&](const std::string& t, const char16_t* group = u"Input") {
        CObUrl forged;
        forged.SetClassName(u"frsfileputid");
        forged.SetPropString(u"FRSName", group);
        forged.SetPropString(u"TransferID", MakeTransferId(t));
        return forged.MakeURL();
    };
    std::string flipped = token;
    flipped[0] = flipped[0] == 'a' ? 'b' : 'a';
    CObUrl ior;
    ior.SetPropString(u"FileWriterIOR", u"IOR:0002");
    CObUrl withIor;
    withIor.SetClassName(u"FRSFilePutID");
    withIor.SetPropString(u"FRSName", u"Input");
    withIor.SetPropString(u"TransferID", ior.MakeURL());

    FilePutInfo info;
    EXPECT_TRUE(ParsePutCommitId(withToken(token), info)) << "the class name is compared without case";
    for (const SWCharString& bad :
         {withToken(flipped), withToken(token.substr(0, 31)), withToken(token + "0"), withToken(token, u"Output"),
          withIor.MakeURL(), id.left(id.length() / 2), SWCharString(), SWCharString(u"FRSFilePutID?"),
          SWCharString(u"%zz")}) {
        FilePutInfo out;
        EXPECT_FALSE(ParsePutCommitId(bad, out)) << bad.toUTF8();
    }
    OpenTransfers::Take("IOR:0002");
}

TEST(CommitId, RemovalIdentifierRoundTrips) {
    const FRSUrl url(SWCharString(u"frs://Output/a b/c%&=.txt"));
    const SWCharString id = MakeRemovalCommitId(url);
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
}

}  // namespace
