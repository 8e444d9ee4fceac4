// Destinations: the SMTP check on the schedule options, emptiness by the
// check flag, and the member lists of a destination.
#include <gtest/gtest.h>

#include "ruduzadar/destination_info.h"

namespace {

using Kestrel400::CSmartRefCountPtr;
using Kestrel400::SWCharString;
using Plxlibhelper400::CPropWireObject;
using Plxlibhelper400::CPropWireObjectPtr;
namespace P = DestinationProps;

// Wraps property bags in CDestinationInfo and checks both what the object reports and what it
// writes into the bag it was given. The bag is shared and not copied: the tests keep their own
// pointer to it and look there for changes made through the destination or its nested lists. A
// null kind leaves the kind property out altogether, which the tests use for a destination without
// a plug-in.
CPropWireObjectPtr DestinationBag(const char16_t* kind) {
    CPropWireObjectPtr bag(new CPropWireObject(Plxlibhelper400::PLX_URL_VERSION_CURRENT));
    if (kind) bag->SetPropString(P::kPluginKind, SWCharString(kind));
    return bag;
}

TEST(Destination, SmtpCheckSwitchesOffAttachments) {
    enum Options { eNone, eAttachmentsOn, eAttachmentsOff, eOptionsWithoutFlag };
    struct Case {
        const char* name;
        const char16_t* kind;
        Options options;
        bool result;
        // Whether the bag's text differs afterwards. This is separate from the result, which only
        // tells whether the kind is SMTP: with attachments already off the result is true and
        // nothing changes.
        bool changed;
    } cases[] = {
        {"no options", u"VantixMeridor.Smtp", eNone, true, true},
        {"letter case differs", u"vantixmeridor.SMTP", eNone, true, true},
        {"attachments on", u"VantixMeridor.Smtp", eAttachmentsOn, true, true},
        {"attachments already off", u"VantixMeridor.Smtp", eAttachmentsOff, true, false},
        {"options without the flag", u"VantixMeridor.Smtp", eOptionsWithoutFlag, true, true},
        {"file destination", u"VantixMeridor.DiskUnmanaged", eAttachmentsOn, false, false},
        {"no kind", nullptr, eNone, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPropWireObjectPtr bag = DestinationBag(c.kind);
        if (c.options != eNone) {
            ASSERT_TRUE(bag->AddPropertyBag(P::kScheduleOptions));
            CPropWireObjectPtr options;
            bag->GetPropertyBag(P::kScheduleOptions, options);
            if (c.options != eOptionsWithoutFlag)
                options->SetPropBool(P::kEnableAttachments, c.options == eAttachmentsOn);
            // A second property keeps the options from being empty in the case without the flag.
            options->SetPropLong(4500, 1);
        }
        // Dirty marks left by the setup are cleared before the text is taken, so a later
        // difference comes from the check alone.
        bag->CleanupDirtyProperties();
        const std::string before = bag->MakeURLA();
        CDestinationInfoPtr d(new CDestinationInfo(bag));
        EXPECT_EQ(c.result, d->CheckAndFixSMTPLinkDestination());
        EXPECT_EQ(c.changed, before != bag->MakeURLA());
        // For other kinds the check adds nothing, so there may be no options to look at.
        if (!c.result) continue;
        CPropWireObjectPtr options;
        d->GetScheduleOptions(options);
        ASSERT_TRUE(options);
        // Starting from true shows that the false was really read. The flag must also be stored
        // explicitly, even where the bag had no options at all before.
        bool on = true;
        EXPECT_TRUE(options->GetPropBool(P::kEnableAttachments, on));
        EXPECT_FALSE(on);
    }
}

TEST(Destination, EmptyOnlyWithTheCheckFlag) {
    // Being empty takes both the check flag and a missing kind; the next two lines each drop one
    // of these conditions.
    EXPECT_TRUE(CDestinationInfoPtr(new CDestinationInfo(DestinationBag(nullptr), true))->IsEmpty());
    EXPECT_FALSE(CDestinationInfoPtr(new CDestinationInfo(DestinationBag(nullptr), false))->IsEmpty());
    EXPECT_FALSE(CDestinationInfoPtr(new CDestinationInfo(DestinationBag(u"VantixMeridor.Smtp"), true))->IsEmpty());
    CDestinationInfoPtr dropped(new CDestinationInfo(DestinationBag(u"VantixMeridor.Smtp"), true));
    // Once its references are dropped, the destination answers as if it had no kind, and the SMTP
    // check returns false.
    dropped->RemoveChildReferences();
    EXPECT_TRUE(dropped->GetPluginKind().isEmpty());
    EXPECT_FALSE(dropped->CheckAndFixSMTPLinkDestination());
}

TEST(Destination, FormatsWithDocumentFormatsAndTheOtherLists) {
    CPropWireObjectPtr bag = DestinationBag(u"VantixMeridor.Smtp");
    CDestinationInfoPtr d(new CDestinationInfo(bag));
    CSmartRefCountPtr<CDestinationFormatItems> formats;
    // Zero means success here. The bag holds no formats yet, so the list is created by this first
    // request.
    ASSERT_EQ(0u, d->GetFormats(formats));
    CSmartRefCountPtr<CDestinationFormatItems> again;
    d->GetFormats(again);
    // A repeated request must return the same list object, so that items added through one pointer
    // are seen through the other.
    EXPECT_EQ(formats.get(), again.get());
    ASSERT_EQ(1, formats->AddItem());
    CSmartRefCountPtr<CDestinationFormat> format;
    // Items count from 1, so the first one added is item 1.
    ASSERT_TRUE(formats->GetItem(1, format));
    format->SetInt2587(3);
    format->SetText190(SWCharString(u"pdf"));
    CSmartRefCountPtr<CDestinationDocumentFormatItems> documents;
    ASSERT_EQ(0u, format->GetDocumentFormats(documents));
    ASSERT_EQ(1, documents->AddItem());
    CSmartRefCountPtr<CDestinationDocumentFormat> document;
    ASSERT_TRUE(documents->GetItem(1, document));
    document->SetInt2888(12);

    // All of it lives in the destination's own bag.
    CPropWireObjectPtr formatBag, documentsBag, documentBag;
    ASSERT_EQ(0, bag->GetPropertyBag(P::kFormats, formatBag));
    // The variable is input and output at once: it goes in as the bag of the whole list and comes
    // out as the bag of its first member. GetPropertyBag reports success as 0, but GetMemberBag as
    // true.
    ASSERT_TRUE(formatBag->GetMemberBag(1, formatBag));
    int32_t value = 0;
    EXPECT_TRUE(formatBag->GetPropLong(P::kFormatInt2587, value));
    EXPECT_EQ(3, value);
    ASSERT_EQ(0, formatBag->GetPropertyBag(P::kDocumentFormats, documentsBag));
    ASSERT_TRUE(documentsBag->GetMemberBag(1, documentBag));
    EXPECT_TRUE(documentBag->GetPropLong(P::kItemInt2888, value));
    EXPECT_EQ(12, value);
    EXPECT_EQ(u"pdf", format->GetText190().str());

    CSmartRefCountPtr<CDestinationPluginArtifactItems> artifacts;
    CSmartRefCountPtr<CDestinationStaticDocumentItems> statics;
    EXPECT_EQ(0u, d->GetPluginArtifacts(artifacts));
    EXPECT_EQ(0u, d->GetStaticDocuments(statics));
    // A list that was never filled still comes back as an object with no items, and asking it for
    // item 1 fails without a crash.
    EXPECT_EQ(0, artifacts->GetCount());
    CSmartRefCountPtr<CDestinationPluginArtifact> none;
    EXPECT_FALSE(artifacts->GetItem(1, none));
}

}  // namespace
