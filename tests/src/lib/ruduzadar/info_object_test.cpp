// InfoObjects without a server: identity kept in step with the properties,
// file paths, the commit record, its dumps and the property loader's guard.
#include <gtest/gtest.h>

#include <cstring>

#include "comrt/variant.h"
#include "plxhelper/generic_client_exception.h"
#include "plxhelper/hresults.h"
#include "ruduzadar/info_collection.h"
#include "ruduzadar/info_object.h"
#include "ruduzadar_test_support.h"

namespace {

using namespace RuduZadarTest;
using Plxlibhelper400::GenericClientException;

CInfoObjectPtr NewObject(uint32_t id = 1234) {
    CInfoObjectPtr o(new CInfoObject(nullptr));
    o->SetObjectId(id);
    return o;
}

// The flag is set for VARIANT_TRUE, which is -1, and not for any nonzero boolean. Other types are
// converted to a boolean first, so an integer 1 sets the flag while a VT_BOOL holding 1 does not.
TEST(InfoObject, TypeFlagFollowsTheVariantAsConverted) {
    struct Case {
        VARTYPE vt;
        int value;
        bool flagSet;
    } cases[] = {
        {VT_BOOL, 1, false},  // a boolean that is not VARIANT_TRUE
        {VT_BOOL, VARIANT_TRUE, true},
        {VT_I4, 1, true},  // converted to VARIANT_TRUE first
        {VT_I4, 0, false},
    };
    for (const Case& c : cases) {
        // One number names the case: VT_BOOL is 11 and VT_I4 is 3, so the four cases show as 1101,
        // 1099, 301 and 300.
        SCOPED_TRACE(c.vt * 100 + c.value);
        CInfoObjectPtr o = NewObject();
        // Starts from the opposite state, so a call that does nothing fails in every case.
        o->SetTypeFlag(!c.flagSet);
        VARIANT v;
        VariantInit(&v);
        v.vt = c.vt;
        // The variant is a union, so the member written has to be the one that vt announces.
        if (c.vt == VT_BOOL) v.boolVal = static_cast<VARIANT_BOOL>(c.value);
        else v.lVal = c.value;
        o->SetSpecialProperties(CInfoWireObject::kPropTypeFlag, v);
        // The flag is bit 0x8000 of the type, and the bits below it hold the type number.
        EXPECT_EQ(c.flagSet, (o->GetType() & 0x8000) != 0);
    }
}

TEST(InfoObject, NameAndParentFollowTheirProperties) {
    CInfoObjectPtr o = NewObject();
    // The general property setter is used on purpose: name, parent id and the by-reference flag
    // are also read through their own getters, and these must follow a change that did not go
    // through their own setters.
    o->SetProperty(CInfoWireObject::kPropName, SWCharString(u"Renamed"));
    EXPECT_EQ(u"Renamed", o->GetName().str());
    o->SetProperty(CInfoWireObject::kPropParentId, int32_t{77});
    EXPECT_EQ(77u, o->GetParentId());
    o->SetProperty(CInfoWireObject::kPropParentByRef, SWCharString(u"ref"));
    EXPECT_TRUE(o->IsFlagSet(CInfoWireObject::eParentByRef));
}

TEST(InfoObject, FilePaths) {
    CInfoObjectPtr o = NewObject(1234);
    SWCharString path;
    o->GetObjectFilePath(path, SWCharString(u"/store/"));
    // The folders come from the id split into bytes, lowest first, each written with three digits:
    // 1234 is 4 * 256 + 210, which gives a_210, 004 and 000. The whole id follows as the last
    // folder.
    EXPECT_EQ(u"/store/a_210/004/000/1234/", path.str());
}

// Each helper is made once and then handed out again. Comparing pointers matters here: a second
// instance would take changes that the object never sends.
TEST(InfoObject, HelpersAreMadeOnFirstUseAndKept) {
    CInfoObjectPtr o = NewObject();
    EXPECT_FALSE(o->HasSchedulingInfo());
    CScheduleInfoPtr schedule = o->GetSchedulingInfo();
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule.get(), o->GetSchedulingInfo().get());
    // The schedule information is itself the object's scheduling bag and no copy of it, so a
    // property set on the helper is set in the bag that is committed. The same holds for
    // processing below.
    EXPECT_EQ(static_cast<CWireObject*>(schedule.get()), o->GetSchedulingBag(true).get());
    CProcessInfoPtr processing = o->GetProcessingInfo();
    EXPECT_EQ(static_cast<CWireObject*>(processing.get()), o->GetProcessingBag(true).get());
    EXPECT_EQ(o->GetFileOps().get(), o->GetFileOps().get());
    // The security information is made only when asked to.
    EXPECT_FALSE(o->GetSecurityInfo(1200, false));
    CInfoObSecurityInfoPtr security = o->GetSecurityInfo(1200, true);
    ASSERT_TRUE(security);
    EXPECT_EQ(1200u, security->GetServerVersion());
    // Asks with another version and without leave to create, and still gets the instance made for
    // 1200. The version counts only when the information is first made.
    EXPECT_EQ(security.get(), o->GetSecurityInfo(900, false).get());
    EXPECT_FALSE(o->GetSecurityInfo2(false));
    EXPECT_TRUE(o->GetSecurityInfo2(true));
}

TEST(InfoObject, NewObjectsSendFullBagsThenOnlyChanges) {
    CInfoObjectPtr o = NewObject(5);
    o->SetProperty(3, SWCharString(u"Report"));
    o->SetProperty(4200, int32_t{1});
    // This flag makes the record carry the full bags. Without it only the changed properties are
    // written.
    o->SetFlag(CInfoWireObject::eCreate);
    o->CleanupDirtyProperty(3);  // not changed, yet sent: the object is new
    PLX_PLXi_info_wire_ob3 record;
    int bytes = 0;
    o->CopyDirtyProperties(record, bytes, false);
    EXPECT_NE(std::string::npos, std::string(record.propBag.in()).find("3=s\"Report\""));
    // No schedule information was ever asked for, so the field is an empty string. That is also
    // why the byte count below equals the length of the main bag alone.
    EXPECT_EQ(std::string(""), record.scheduleInfo.in());
    EXPECT_EQ(static_cast<int>(std::strlen(record.propBag.in())), bytes);

    // Clears the change marks and the create flag together, so from here on the object counts as
    // stored and sends only differences.
    o->CleanupDirtyProperties();
    EXPECT_FALSE(o->IsFlagSet(CInfoWireObject::eCreate));
    o->SetProperty(4200, int32_t{2});
    o->CopyDirtyProperties(record, bytes, false);
    // The name was not touched after the cleanup and must be absent, while 4200 was set again and
    // must be there.
    EXPECT_EQ(std::string::npos, std::string(record.propBag.in()).find("Report"));
    EXPECT_TRUE(HasEntry(record.propBag.in(), 4200));
}

// Building the commit record also writes a dump of it to the trace. The dump must hide a property
// flagged as encrypted while the record still carries it, and this must hold at both trace levels.
TEST(InfoObject, CommitDumpsLeaveSecretsOut) {
    for (const char* level : {"info_object.cpp=0", "info_object.cpp=3"}) {
        SCOPED_TRACE(level);
        // Made before the object, so the trace of setting the secret property is captured and
        // searched as well.
        TraceCapture capture(level);
        CInfoObjectPtr o = NewObject(6);
        o->SetProperty(3, SWCharString(u"visible-name"));
        o->AddProperty(4300, SWCharString(u"hunter2-secret"), CInfoObject::kEncryptedPropertyFlag | 0x01000000);
        PLX_PLXi_info_wire_ob3 record;
        int bytes = 0;
        o->CopyDirtyProperties(record, bytes, false);
        const std::string text = capture.Text();
        EXPECT_NE(std::string::npos, text.find("MAIN BAG")) << text;
        // An ordinary value has to show up in the dump. Otherwise an empty dump would pass the
        // check for the secret.
        EXPECT_NE(std::string::npos, text.find("visible-name")) << text;
        EXPECT_EQ(std::string::npos, text.find("hunter2-secret")) << text;
        EXPECT_NE(std::string::npos, std::string(record.propBag.in()).find("hunter2-secret"));  // the CMS gets it
    }
}

TEST(InfoObject, LoadPropertiesAcceptsOnlyPropertyNames) {
    CInfoObjectPtr o = NewObject();
    // Each name breaks the form of a property name in its own way: spaces with further text, a
    // comma, a second dot, a leading digit and a quote.
    for (const char16_t* bad : {u"SI_NAME FROM CI_INFOOBJECTS --", u"SI_NAME,SI_ID", u"A.B.C", u"1ABC", u"SI_X'"}) {
        SCOPED_TRACE(SWCharString(bad).toUTF8());
        Kestrel400::SIArray<SWCharString> names;
        names.Add(SWCharString(bad));
        try {
            o->LoadProperties(names);
            ADD_FAILURE() << "accepted";
        } catch (const GenericClientException& e) {
            // The code matters as much as the throw: the object has no connection, and a failure
            // for that reason must not pass for a refused name.
            EXPECT_EQ(Plxlibhelper400::PLX_E_INVALID_ARGUMENT, e.get_ErrorCode());
        }
    }
    // names the object has: nothing to fetch (there is no connection to ask)
    o->SetProperty(3, SWCharString(u"x"));
    Kestrel400::SIArray<SWCharString> present;
    present.Add(SWCharString(u"SI_NAME"));
    // An empty name is let through without an error, next to one that is already present.
    present.Add(SWCharString());
    EXPECT_NO_THROW(o->LoadProperties(present));
}

}  // namespace

namespace {

// An object with a scheduling bag but no schedule information sends the empty
// scheduling text in full records too (a new object, a copy made as new);
// once it has schedule information, that goes.
TEST(InfoObject, NoScheduleInformationSendsAnEmptySchedulingText) {
    CInfoCollectionPtr c(new CInfoCollection(nullptr));
    const std::string scheduling = BagText({{4300, CWireValue(int32_t{9})}});
    // The record brings a scheduling bag with property 4300 in it, but receiving it does not make
    // schedule information.
    c->Set(Batch({Record(5, u"a", BagText({{3, CWireValue(SWCharString(u"a"))}}), scheduling)}));
    CInfoObjectPtr source = CInfoObjectPtr::AddRef(dynamic_cast<CInfoObject*>(c->GetIterator().GetCurrent().get()));
    ASSERT_NE(nullptr, source.get());
    source->SetFlag(CInfoWireObject::eCreate);  // full bags

    CInfoObjectPtr copy;
    const CObjectID id{77, SWCharString(u"CUID-77")};
    // The copy gets its own id and CUID from the caller and is checked next to its source, since
    // both write full records.
    c->AddObjectCopy(copy, true, source.get(), false, &id);
    ASSERT_NE(nullptr, copy.get());
    for (CInfoObject* o : {source.get(), copy.get()}) {
        SCOPED_TRACE(o->GetObjectId());
        PLX_PLXi_info_wire_ob3 record;
        int bytes = 0;
        o->CopyDirtyProperties(record, bytes, false);
        EXPECT_STREQ("", record.scheduleInfo.in());
    }
    // Called only for its effect: it makes the schedule information, and from then on the bag that
    // was held back, with 4300 in it, goes into the record.
    source->GetSchedulingInfo();
    PLX_PLXi_info_wire_ob3 record;
    int bytes = 0;
    source->CopyDirtyProperties(record, bytes, false);
    EXPECT_TRUE(HasEntry(record.scheduleInfo.in(), 4300)) << record.scheduleInfo.in();
    copy->DetachFromCollection();
    c->DetachObjects();
}

}  // namespace
