// The file repository's objects as a script meets them: members by name
// through IDispatch, default properties, results as VARIANTs.
#include "child_process.h"
#include "filerepo_com_test_support.h"
#include "forged_references.h"
#include "kestrel/object_url.h"

using namespace FileRepoComTest;
using FileRepoTest::Pattern;
using Kestrel400::SWCharString;

namespace {

class DispatchTest : public StoreTest {};

ATL::CComVariant Call(IDispatch* object, const char16_t* name, WORD flags, std::vector<ATL::CComVariant> args = {}) {
    ATL::CComVariant result;
    EXCEPINFO excep{};
    const HRESULT hr = CallByName(object, name, flags, std::move(args), &result, &excep);
    EXPECT_EQ(S_OK, hr) << Kestrel400::SWCharString(name).toUTF8() << ": "
                        << Kestrel400::SWCharString::FromBSTR(excep.bstrDescription).toUTF8();
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    return result;
}

IDispatch* AsDispatch(const VARIANT& v) {
    EXPECT_EQ(VT_DISPATCH, v.vt);
    return v.vt == VT_DISPATCH ? v.pdispVal : nullptr;
}

TEST_F(DispatchTest, AScriptPutsListsReadsStreamsAndCommits) {
    IDispatch* service = store;
    const WORD method = DISPATCH_METHOD, get = DISPATCH_PROPERTYGET;
    ATL::CComVariant url = Call(service, u"Put", method, {u"Input", ByteArray(Pattern(70000, 2)), u"s/one.bin"});
    ASSERT_EQ(VT_BSTR, url.vt);
    EXPECT_EQ(u"frs://Input/s/one.bin", Kestrel400::SWCharString::FromBSTR(url.bstrVal).str());
    EXPECT_EQ(VARIANT_TRUE, Call(service, u"exists", method, {url}).boolVal);
    EXPECT_EQ(1, Call(service, u"Count", get, {u"Input"}).lVal);
    EXPECT_EQ(70000, Call(service, u"TotalSize", get, {u"frs://Input/"}).lVal);

    ATL::CComVariant object = Call(service, u"Get", method, {url});
    IDispatch* file = AsDispatch(object);
    ASSERT_TRUE(file);
    EXPECT_EQ(70000, Call(file, u"Size", get).lVal);
    EXPECT_EQ(VARIANT_TRUE, Call(file, u"Readable", get).boolVal);
    ATL::CComVariant content;
    VARIANT byRef;
    byRef.vt = VT_VARIANT | VT_BYREF;
    byRef.pvarVal = &content;
    Call(file, u"CopyTo", method, {byRef});
    EXPECT_EQ(Pattern(70000, 2), BytesOf(content));

    ATL::CComVariant streamObject = Call(file, u"StreamingSupport", get);
    IDispatch* stream = AsDispatch(streamObject);
    ASSERT_TRUE(stream);
    EXPECT_EQ(65536u, BytesOf(Call(stream, u"Next", get)).size());
    EXPECT_EQ(4464u, BytesOf(Call(stream, u"Next", get)).size());

    // the listing's entries: Item by ordinal, Filename as default property
    ATL::CComVariant listing = Call(service, u"Listing", method, {u"Input", u"/s/*"});
    IDispatch* entries = AsDispatch(listing);
    ASSERT_TRUE(entries);
    EXPECT_EQ(1, Call(entries, u"Count", get).lVal);
    ATL::CComVariant entry = Call(entries, u"Item", get, {1L});
    ATL::CComVariant name;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(S_OK, AsDispatch(entry)->Invoke(DISPID_VALUE, IID_NULL, 0, get, &none, &name, nullptr, nullptr));
    EXPECT_EQ(u"one.bin", Kestrel400::SWCharString::FromBSTR(name.bstrVal).str());
    EXPECT_EQ(70000, Call(AsDispatch(entry), u"Size", get).lVal);

    // removal without commit, committed by a later call
    ATL::CComVariant removal = Call(service, u"RemoveWithoutCommit", method, {url});
    ASSERT_EQ(VT_BSTR, removal.vt);
    EXPECT_TRUE(IsStored(u"s/one.bin"));
    Call(service, u"Commit", method, {removal});
    EXPECT_FALSE(IsStored(u"s/one.bin"));
}

TEST_F(DispatchTest, AScriptWritesAFileInChunks) {
    IDispatch* service = store;
    ATL::CComVariant url, commitId, object;
    VARIANT urlRef, idRef, objectRef;
    urlRef.vt = VT_VARIANT | VT_BYREF;
    urlRef.pvarVal = &url;
    idRef.vt = VT_VARIANT | VT_BYREF;
    idRef.pvarVal = &commitId;
    objectRef.vt = VT_VARIANT | VT_BYREF;
    objectRef.pvarVal = &object;
    Call(service, u"PutNonExistsWithoutCommit", DISPATCH_METHOD,
         {u"Input", LONG{4}, u"w/new.bin", urlRef, idRef, objectRef});
    IDispatch* file = AsDispatch(object);
    ASSERT_TRUE(file);
    ATL::CComVariant uploadObject = Call(file, u"StreamingUploadSupport", DISPATCH_PROPERTYGET);
    IDispatch* upload = AsDispatch(uploadObject);
    ASSERT_TRUE(upload);
    LONG written = 0;
    VARIANT countRef;
    countRef.vt = VT_I4 | VT_BYREF;
    countRef.plVal = &written;
    // upload.Next(count) = bytes: the bytes are the value put, the count comes back
    Call(upload, u"Next", DISPATCH_PROPERTYPUT, {countRef, VariantArray({LONG{7}, u"8", LONG{9}, LONG{10}})});
    EXPECT_EQ(4, written);
    Call(service, u"Commit", DISPATCH_METHOD, {commitId});
    EXPECT_EQ(Bytes({7, 8, 9, 10}), Stored(u"w/new.bin"));
}

TEST_F(DispatchTest, FailuresReachTheScriptWithTheirDescription) {
    ATL::CComVariant result;
    EXCEPINFO excep{};
    const HRESULT hr = CallByName(store, u"Get", DISPATCH_METHOD, {u"frs://Output/x"}, &result, &excep);
    EXPECT_EQ(DISP_E_EXCEPTION, hr);
    EXPECT_EQ(static_cast<HRESULT>(0x80042A4A), excep.scode);
    EXPECT_EQ("The file repository server group Output has no server that is up.",
              Kestrel400::SWCharString::FromBSTR(excep.bstrDescription).toUTF8());
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
}

// PutWithoutCommit by name: its commit identifier.
std::u16string PutWithoutCommit(IDispatch* service, const char16_t* destination, const Bytes& bytes) {
    ATL::CComVariant url, commitId;
    VARIANT urlRef, idRef;
    urlRef.vt = VT_VARIANT | VT_BYREF;
    urlRef.pvarVal = &url;
    idRef.vt = VT_VARIANT | VT_BYREF;
    idRef.pvarVal = &commitId;
    Call(service, u"PutWithoutCommit", DISPATCH_METHOD, {u"Input", ByteArray(bytes), destination, urlRef, idRef});
    EXPECT_EQ(VT_BSTR, commitId.vt);
    return commitId.vt == VT_BSTR ? SWCharString::FromBSTR(commitId.bstrVal).str() : std::u16string();
}

std::u16string PutId(const char16_t* group, const std::string& ior) {
    CObUrl id;
    id.SetClassName(u"FRSFilePutID");
    id.SetPropString(u"FRSName", group);
    id.SetPropString(u"TransferID", MakeTransferId(ior));
    return id.MakeURL().str();
}

// The identifier is a text: a second process, with its own broker and its
// own manager of the same CMS, commits it while the server holds the writer.
// A forged one given to that process is refused there without a connection.
TEST_F(DispatchTest, AnIdentifierMadeInOneProcessCommitsInAnother) {
    FileRepoTest::WatchedPort port;
    const std::u16string id = PutWithoutCommit(store, u"elsewhere.bin", Pattern(70000, 5));
    ASSERT_FALSE(id.empty());
    EXPECT_FALSE(IsStored(u"elsewhere.bin"));
    const std::string forged = SWCharString(PutId(u"Input", FileRepoTest::MakeIor({{0, port.Address(), {}, {}}}))).toUTF8();

    FakeCmsTest::ChildProcess child(
        {FILEREPO_COMMIT_CHILD, SWCharString(farm.CmsName()).toUTF8(), SWCharString(id).toUTF8(), forged});
    std::string line;
    ASSERT_TRUE(child.ReadLine(line, 20000));
    EXPECT_EQ("0x00000000", line);
    ASSERT_TRUE(child.ReadLine(line, 20000));
    EXPECT_EQ("0x80020009 0x80042a80", line);
    EXPECT_EQ(1, child.WaitForExit(20000));
    EXPECT_EQ(Pattern(70000, 5), Stored(u"elsewhere.bin"));
    EXPECT_FALSE(port.Connected());
}

// Texts that are no identifier of a writer on a tracked server of their
// group: 48129 / 0x80042A80 to the script, and nothing is contacted.
TEST_F(DispatchTest, ACommitOfAnythingButAnOpenTransferIsRefusedUntouched) {
    FileRepoTest::WatchedPort port;
    const std::u16string open = PutWithoutCommit(store, u"open.bin", Pattern(10));
    FilePutInfo info;
    ASSERT_TRUE(ParsePutCommitId(SWCharString(open), info));
    FileRepoTest::Profile elsewhere{0, port.Address(), {}, {}};
    FileRepoTest::Profile unknownTag{0x4f4d4f00, {}, {}, {1, 2, 3, 4}};
    CObUrl otherClass{SWCharString(open)};
    otherClass.SetClassName(u"FRSFileCopyID");

    const struct Case {
        const char* what;
        std::u16string id;
    } cases[] = {
        {"a transfer identifier alone", MakeTransferId(info.m_transferId).str()},
        {"another class", otherClass.MakeURL().str()},
        {"truncated", open.substr(0, open.size() - 40)},
        {"an unreadable reference", PutId(u"Input", "IOR:01zz")},
        {"a reference of no IIOP profile", PutId(u"Input", FileRepoTest::MakeIor({unknownTag}))},
        {"an untracked host", PutId(u"Input", FileRepoTest::MakeIor({elsewhere}))},
        {"a group that does not hold the writer", PutId(u"Output", info.m_transferId)},
    };
    const unsigned long flushes = farm.Calls(0, "writer.flush");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ATL::CComVariant result;
        EXCEPINFO excep{};
        EXPECT_EQ(DISP_E_EXCEPTION, CallByName(store, u"Commit", DISPATCH_METHOD, {c.id.c_str()}, &result, &excep));
        EXPECT_EQ(static_cast<HRESULT>(0x80042A80), excep.scode);
        EXPECT_EQ("The commit identifier is not valid.", SWCharString::FromBSTR(excep.bstrDescription).toUTF8());
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
        EXPECT_FALSE(port.Connected());
    }
    EXPECT_EQ(flushes, farm.Calls(0, "writer.flush"));
    Call(store, u"Commit", DISPATCH_METHOD, {open.c_str()});
    EXPECT_EQ(Pattern(10), Stored(u"open.bin"));
}

}  // namespace
