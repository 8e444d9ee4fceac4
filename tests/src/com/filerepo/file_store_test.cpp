// The file repository service: set-up, the server check, sizes and counts,
// existence, listings, puts with and without commit, copies, removals and
// commits.
#include "file_entries.h"
#include "filerepo_com_test_support.h"
#include "../trace_capture.h"

using namespace FileRepoComTest;
using FileRepoTest::Pattern;

namespace {

const HRESULT kFRError = static_cast<HRESULT>(0x80042A4A);

class FileStoreTest : public StoreTest {};

TEST(FileStoreSetUp, WithoutAManagerEveryMethodFails) {
    FakeSession session;
    ATL::CComPtr<ISFileRepository> store = MakeStore(nullptr, &session);
    LONG n = 0;
    ATL::CComBSTR group(u"Input");
    EXPECT_EQ(E_UNEXPECTED, store->get_Count(group, &n));
    EXPECT_EQ("The object has no internal implementation.", LastError());
    EXPECT_EQ(E_UNEXPECTED, store->Commit(group));
    ATL::CComQIPtr<ISInternalService> internal(store);
    ASSERT_TRUE(internal);
    EXPECT_EQ(E_FAIL, internal->SetImplPointers(nullptr, nullptr));
}

TEST(FileStoreSetUp, TakesTheSessionsLocaleWhenItCanBeRead) {
    ATL::CComObject<CFileStore>* store = nullptr;
    ASSERT_EQ(S_OK, SComCreateObject(&store));
    ATL::CComPtr<ISFileRepository> held(store);
    FakeSession german(S_OK, static_cast<VmLocale>(1031));
    EXPECT_EQ(S_OK, store->SetCOMSession(&german));
    EXPECT_EQ(1031u, store->m_ObjectLocale);
    FakeSession broken(E_FAIL);
    EXPECT_EQ(S_OK, store->SetCOMSession(&broken));
    EXPECT_EQ(S_OK, store->SetCOMSession(nullptr));
    EXPECT_EQ(1031u, store->m_ObjectLocale);
}

TEST_F(FileStoreTest, SizesAndCountsOfAGroupNamedDirectlyOrByAUrl) {
    farm.Store(0, u"a.bin", Pattern(1000));
    farm.Store(0, u"b/c.bin", Pattern(24));
    for (const char16_t* name : {u"Input", u"frs://Input/b/c.bin"}) {
        ATL::CComBSTR group(name);
        LONG total = 0, count = 0;
        ASSERT_EQ(S_OK, store->get_TotalSize(group, &total)) << LastError();
        ASSERT_EQ(S_OK, store->get_Count(group, &count)) << LastError();
        EXPECT_EQ(1024, total);
        EXPECT_EQ(2, count);
    }
    ATL::CComBSTR other(u"Output");
    LONG n = 0;
    EXPECT_EQ(kFRError, store->get_Count(other, &n));
    EXPECT_EQ("The file repository server group Output has no server that is up.", LastError());
    EXPECT_EQ(E_POINTER, store->get_Count(nullptr, &n));
    EXPECT_EQ(E_POINTER, store->get_Count(other, nullptr));
}

TEST_F(FileStoreTest, TotalsBeyondALongAreAnErrorNotANumber) {
    FakeCms::Control_var control = farm.Control(0);
    ATL::CComBSTR group(u"Input");
    LONG n = 0;
    control->setFileReportedSizes(5LL * 1024 * 1024 * 1024, 3000000000LL, -1);
    EXPECT_EQ(DISP_E_OVERFLOW, store->get_TotalSize(group, &n));
    EXPECT_NE(std::string::npos, LastError().find("5368709120")) << LastError();
    EXPECT_EQ(DISP_E_OVERFLOW, store->get_Count(group, &n));
    control->setFileReportedSizes(2147483647LL, 2147483647LL, -1);
    EXPECT_EQ(S_OK, store->get_TotalSize(group, &n));
    EXPECT_EQ(2147483647, n);
}

TEST_F(FileStoreTest, ExistsAsksOnlyForFrsUrls) {
    farm.Store(0, u"here.bin", Pattern(3));
    struct Case {
        const char16_t* path;
        VARIANT_BOOL expected;
    } cases[] = {{u"frs://Input/here.bin", VARIANT_TRUE},
                 {u"frs://Input/gone.bin", VARIANT_FALSE},
                 {u"here.bin", VARIANT_FALSE},
                 {u"", VARIANT_FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Kestrel400::SWCharString(c.path).toUTF8());
        VARIANT_BOOL found = 7;
        ATL::CComBSTR path(c.path);
        ASSERT_EQ(S_OK, store->Exists(path, &found)) << LastError();
        EXPECT_EQ(c.expected, found);
    }
    // a group that is not up is the manager's failure
    VARIANT_BOOL found = 0;
    ATL::CComBSTR elsewhere(u"frs://Output/here.bin");
    EXPECT_EQ(kFRError, store->Exists(elsewhere, &found));
    EXPECT_NE(std::string::npos, LastError().find("File repository error")) << LastError();
}

TEST_F(FileStoreTest, GetChecksTheServerOfThePath) {
    ATL::CComPtr<ISFileRepositoryObject> object;
    ATL::CComBSTR elsewhere(u"frs://Output/x.bin");
    EXPECT_EQ(kFRError, store->Get(elsewhere, &object));
    EXPECT_EQ("The file repository server group Output has no server that is up.", LastError());
    EXPECT_EQ(E_POINTER, store->Get(nullptr, &object));
    EXPECT_EQ(E_POINTER, store->Checkout(elsewhere, nullptr));
    ATL::CComBSTR notAUrl(u"Input");
    EXPECT_EQ(kFRError, store->Get(notAUrl, &object));
    EXPECT_FALSE(object);
}

TEST_F(FileStoreTest, ListingGivesEntriesInListingOrder) {
    PLX::PLXfs::FilePropSeq entries;
    entries.length(3);
    const std::u16string names[] = {u"zeta.txt", u"alpha", u"mid.bin"};
    const CORBA::Long attributes[] = {0x20, 0x11, 0};
    const CORBA::Long sizes[] = {10, 0, 65536};
    for (CORBA::ULong i = 0; i < 3; ++i) {
        entries[i].m_filename = FileRepoTest::W(names[i]);
        entries[i].m_attr = attributes[i];
        entries[i].m_size = sizes[i];
    }
    FakeCms::Control_var control = farm.Control(0);
    CORBA::WString_var pattern = FileRepoTest::W(u"/docs/*");
    control->setFileListing(pattern.in(), entries);

    ATL::CComPtr<ISFileEntries> listing;
    ATL::CComBSTR group(u"Input"), filter(u"/docs/*");
    ASSERT_EQ(S_OK, store->Listing(group, filter, &listing)) << LastError();
    LONG count = 0;
    ASSERT_EQ(S_OK, listing->get_Count(&count));
    ASSERT_EQ(3, count);
    for (LONG i = 0; i < 3; ++i) {
        ATL::CComPtr<ISFileEntry> entry;
        ASSERT_EQ(S_OK, listing->get_Item(ATL::CComVariant(i + 1), &entry));
        ATL::CComBSTR name;
        VARIANT_BOOL isDir = 0;
        LONG size = -1;
        ASSERT_EQ(S_OK, entry->get_Filename(&name));
        ASSERT_EQ(S_OK, entry->get_IsDirectory(&isDir));
        ASSERT_EQ(S_OK, entry->get_Size(&size));
        EXPECT_EQ(Kestrel400::SWCharString(names[i]), Kestrel400::SWCharString::FromBSTR(name));
        EXPECT_EQ(i == 1 ? VARIANT_TRUE : VARIANT_FALSE, isDir);
        EXPECT_EQ(sizes[i], size);
    }
    ATL::CComPtr<ISFileEntry> byName;
    EXPECT_EQ(static_cast<HRESULT>(0x80042A37), listing->get_Item(ATL::CComVariant(u"alpha"), &byName));

    ATL::CComPtr<ISFileEntries> none;
    ATL::CComBSTR nothing(u"/nothing/*");
    ASSERT_EQ(S_OK, store->Listing(group, nothing, &none)) << LastError();
    ASSERT_EQ(S_OK, none->get_Count(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(E_POINTER, store->Listing(group, nullptr, &none));
}

TEST_F(FileStoreTest, PutsBytesValuesAndLocalFiles) {
    ATL::CComBSTR group(u"Input");
    ATL::CComBSTR url;
    ATL::CComBSTR dest(u"put/bytes.bin");
    ASSERT_EQ(S_OK, store->Put(group, ByteArray(Pattern(70000, 3)), dest, &url)) << LastError();
    EXPECT_EQ(u"frs://Input/put/bytes.bin", Kestrel400::SWCharString::FromBSTR(url).str());
    EXPECT_EQ(Pattern(70000, 3), Stored(u"put/bytes.bin"));

    ATL::CComBSTR values(u"put/values.bin");
    url.Empty();
    ASSERT_EQ(S_OK, store->Put(group, VariantArray({65L, 66L, 67L}), values, &url)) << LastError();
    EXPECT_EQ(Bytes({0x41, 0x42, 0x43}), Stored(u"put/values.bin"));

    ATL::CComBSTR empty(u"put/empty.bin");
    url.Empty();
    ASSERT_EQ(S_OK, store->Put(group, ByteArray(Bytes()), empty, &url)) << LastError();
    EXPECT_EQ(Bytes(), Stored(u"put/empty.bin"));

    FileRepoTest::TempDir dir;
    const std::string local = dir.Path() + "/local.bin";
    FileRepoTest::WriteLocal(local, Pattern(500, 6));
    ATL::CComBSTR path(U16(local).c_str());
    VARIANT byRef;
    byRef.vt = VT_BSTR | VT_BYREF;
    byRef.pbstrVal = &path.m_str;
    ATL::CComBSTR fromFile(u"put/file.bin");
    url.Empty();
    // the group given by a URL of it
    ATL::CComBSTR groupUrl(u"frs://Input/any");
    ASSERT_EQ(S_OK, store->Put(groupUrl, byRef, fromFile, &url)) << LastError();
    EXPECT_EQ(Pattern(500, 6), Stored(u"put/file.bin"));

    ATL::CComBSTR unique;
    ATL::CComBSTR folder(u"uniq"), prefix(u"pre"), ext(u"bin");
    ASSERT_EQ(S_OK, store->PutUnique(group, ByteArray(Pattern(9)), folder, prefix, ext, &unique)) << LastError();
    const std::u16string uniqueUrl = Kestrel400::SWCharString::FromBSTR(unique).str();
    ASSERT_EQ(0u, uniqueUrl.rfind(u"frs://Input/uniq/pre", 0)) << Kestrel400::SWCharString(uniqueUrl).toUTF8();
    EXPECT_EQ(Pattern(9), Stored(uniqueUrl.substr(12)));
}

TEST_F(FileStoreTest, PutRefusesDataOfOtherKindsAndUploadsNothing) {
    ATL::CComBSTR group(u"Input"), dest(u"refused.bin");
    ATL::CComVariant i4(LONG{3});
    ATL::CComVariant shorts;
    shorts.vt = VT_ARRAY | VT_I2;
    shorts.parray = SafeArrayCreateVector(VT_I2, 0, 2);
    ATL::CComVariant texts;
    texts.vt = VT_ARRAY | VT_BSTR;
    texts.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ATL::CComVariant notByte = VariantArray({65L, 256L});
    ATL::CComVariant notNumber = VariantArray({65L, u"x"});
    for (const VARIANT* bad : {static_cast<const VARIANT*>(&i4), static_cast<const VARIANT*>(&shorts),
                               static_cast<const VARIANT*>(&texts), static_cast<const VARIANT*>(&notByte),
                               static_cast<const VARIANT*>(&notNumber)}) {
        SCOPED_TRACE(bad->vt);
        ClearError();
        ATL::CComBSTR url;
        EXPECT_EQ(E_INVALIDARG, store->Put(group, *bad, dest, &url));
        EXPECT_EQ("", LastError());
    }
    EXPECT_EQ(0u, farm.Calls(0, "put"));
    ATL::CComBSTR url;
    EXPECT_EQ(E_POINTER, store->PutWithoutCommit(group, ByteArray(Pattern(3)), dest, &url, nullptr));
}

TEST_F(FileStoreTest, PutsWithoutCommitAppearOnCommit) {
    ATL::CComBSTR group(u"Input"), dest(u"deferred.bin");
    ATL::CComBSTR url, commitId;
    ASSERT_EQ(S_OK, store->PutWithoutCommit(group, ByteArray(Pattern(100, 1)), dest, &url, &commitId)) << LastError();
    EXPECT_FALSE(IsStored(u"deferred.bin"));
    // any service of the same manager commits it
    ATL::CComPtr<ISFileRepository> other = MakeStore(mgr.get(), &session);
    ASSERT_EQ(S_OK, other->Commit(commitId)) << LastError();
    EXPECT_EQ(Pattern(100, 1), Stored(u"deferred.bin"));

    ATL::CComBSTR folder(u"later"), prefix(u"p"), ext(u"x"), uniqueUrl, uniqueId;
    ASSERT_EQ(S_OK, store->PutUniqueWithoutCommit(group, ByteArray(Pattern(4)), folder, prefix, ext, &uniqueUrl,
                                                  &uniqueId))
        << LastError();
    ASSERT_EQ(S_OK, store->Commit(uniqueId)) << LastError();
    EXPECT_EQ(Pattern(4), Stored(Kestrel400::SWCharString::FromBSTR(uniqueUrl).str().substr(12)));

    ATL::CComBSTR forged(u"not a commit identifier");
    EXPECT_EQ(static_cast<HRESULT>(0x80042A80), store->Commit(forged));
    EXPECT_EQ("The commit identifier is not valid.", LastError());
}

TEST_F(FileStoreTest, OpensANewFileWhoseObjectWritesTheContent) {
    ATL::CComBSTR group(u"Input"), dest(u"opened.bin"), url, commitId;
    ATL::CComPtr<ISFileRepositoryObject> object;
    ASSERT_EQ(S_OK, store->PutNonExistsWithoutCommit(group, 6, dest, &url, &commitId, &object)) << LastError();
    EXPECT_EQ(u"frs://Input/opened.bin", Kestrel400::SWCharString::FromBSTR(url).str());
    ATL::CComPtr<ISStreamingUploadSupport> upload;
    ASSERT_EQ(S_OK, object->get_StreamingUploadSupport(&upload));
    LONG written = 0;
    ASSERT_EQ(S_OK, upload->put_Next(ByteArray(Bytes({1, 2, 3, 4, 5, 6})), &written)) << LastError();
    upload.Release();
    object.Release();
    EXPECT_FALSE(IsStored(u"opened.bin"));
    ASSERT_EQ(S_OK, store->Commit(commitId)) << LastError();
    EXPECT_EQ(Bytes({1, 2, 3, 4, 5, 6}), Stored(u"opened.bin"));

    ATL::CComBSTR folder(u"opened"), prefix(u"n"), ext(u"bin"), url2, id2;
    ASSERT_EQ(S_OK, store->PutUniqueNonExistsWithoutCommit(group, 0, folder, prefix, ext, &url2, &id2, &object))
        << LastError();
    ASSERT_EQ(S_OK, store->Commit(id2)) << LastError();
    EXPECT_EQ(Bytes(), Stored(Kestrel400::SWCharString::FromBSTR(url2).str().substr(12)));

    // a null object pointer: the upload is opened and its strings are returned
    ATL::CComBSTR dest3(u"unseen.bin"), url3, id3;
    EXPECT_EQ(E_POINTER, store->PutNonExistsWithoutCommit(group, 1, dest3, &url3, &id3, nullptr));
    EXPECT_TRUE(url3 && id3);

    // a negative size is refused before anything is opened
    const unsigned long puts = farm.Calls(0, "put");
    ATL::CComBSTR url4, id4;
    ATL::CComPtr<ISFileRepositoryObject> none;
    EXPECT_EQ(E_INVALIDARG, store->PutNonExistsWithoutCommit(group, -1, dest3, &url4, &id4, &none));
    EXPECT_EQ(puts, farm.Calls(0, "put"));
}

TEST_F(FileStoreTest, CopiesWithinTheGroupOnly) {
    farm.Store(0, u"src.bin", Pattern(50, 1));
    farm.Store(0, u"dst.bin", Pattern(50, 2));
    ATL::CComBSTR group(u"Input"), src(u"src.bin"), dst(u"dst.bin"), fresh(u"frs://Input/fresh.bin");
    // 1 is not VARIANT_TRUE: no replacing
    EXPECT_EQ(kFRError, store->Copy(group, src, dst, 1));
    EXPECT_EQ(Pattern(50, 2), Stored(u"dst.bin"));
    ASSERT_EQ(S_OK, store->Copy(group, src, dst, VARIANT_TRUE)) << LastError();
    EXPECT_EQ(Pattern(50, 1), Stored(u"dst.bin"));
    ASSERT_EQ(S_OK, store->Copy(group, src, fresh, VARIANT_FALSE)) << LastError();
    EXPECT_EQ(Pattern(50, 1), Stored(u"fresh.bin"));

    // a URL of another server is refused, never taken as a path here
    ATL::CComBSTR foreign(u"frs://Output/src.bin"), target(u"copied.bin");
    EXPECT_EQ(E_INVALIDARG, store->Copy(group, foreign, target, VARIANT_TRUE));
    EXPECT_FALSE(IsStored(u"copied.bin"));
    ATL::CComBSTR foreignTarget(u"frs://Other/copied.bin");
    EXPECT_EQ(E_INVALIDARG, store->Copy(group, src, foreignTarget, VARIANT_TRUE));
    EXPECT_FALSE(IsStored(u"copied.bin"));
}

TEST_F(FileStoreTest, RemovesAtOnceOrOnCommit) {
    farm.Store(0, u"one.bin", Pattern(1));
    farm.Store(0, u"two.bin", Pattern(2));
    ATL::CComBSTR one(u"frs://Input/one.bin"), two(u"frs://Input/two.bin"), missing(u"frs://Input/none.bin");
    ASSERT_EQ(S_OK, store->Remove(one)) << LastError();
    EXPECT_FALSE(IsStored(u"one.bin"));
    ATL::CComBSTR id, idMissing;
    ASSERT_EQ(S_OK, store->RemoveWithoutCommit(two, &id)) << LastError();
    ASSERT_EQ(S_OK, store->RemoveWithoutCommit(missing, &idMissing)) << LastError();
    EXPECT_TRUE(IsStored(u"two.bin"));
    ASSERT_EQ(S_OK, store->Commit(id)) << LastError();
    EXPECT_FALSE(IsStored(u"two.bin"));
    EXPECT_EQ(kFRError, store->Commit(idMissing));
    EXPECT_EQ(E_POINTER, store->Remove(nullptr));
}

TEST_F(FileStoreTest, TraceLinesShowALibraryFailureAsEFail) {
    TraceCapture trace("file_store.cpp=3");
    farm.Fault(0, "counts", 0, FakeCms::Control::ff_abuse, 1, 1);
    ATL::CComBSTR group(u"Input");
    LONG n = 0;
    EXPECT_EQ(kFRError, store->get_Count(group, &n));
    const std::vector<std::string> lines = trace.Take();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[0].rfind("IN:\t[CFileStore::get_Count]\t[", 0)) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("]\t[-]\t[Input] []")) << lines[0];
    EXPECT_EQ(0u, lines[1].rfind("OUT:\t[CFileStore::get_Count]\t[", 0)) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find("[" + TraceCapture::Number(E_FAIL) + "]\t[Input] []")) << lines[1];

    FakeSession session2;
    ATL::CComPtr<ISFileRepository> bare = MakeStore(nullptr, &session2);
    trace.Take();
    EXPECT_EQ(E_UNEXPECTED, bare->get_Count(group, &n));
    // Only the diagnostic assertion, which tracing shows whatever the files' levels.
    const std::vector<std::string> refused = trace.Take();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].rfind("Assertion failed: Invalid implementation object m_FileRepository "
                               "(src/com/filerepo/file_store.cpp(",
                               0),
              0u)
        << refused[0];
}

}  // namespace
