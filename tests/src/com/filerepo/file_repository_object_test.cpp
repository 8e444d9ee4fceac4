// The file repository object: locked until its service opens it, its
// properties, copies to local disk and into bytes, overwrites and removals.
#include "filerepo_com_test_support.h"

using namespace FileRepoComTest;
using FileRepoTest::Pattern;

namespace {

const HRESULT kLocked = static_cast<HRESULT>(0x80042A3B);
const HRESULT kFRError = static_cast<HRESULT>(0x80042A4A);

class FileObjectTest : public StoreTest {
  protected:
    void SetUp() override { farm.Store(0, u"dir/file.bin", content); }
    const Bytes content = Pattern(70000, 5);
};

TEST_F(FileObjectTest, OnlyTheServiceOpensAnObjectNoMarkerDoes) {
    FileRepositoryMgr::ObjectPtr impl = mgr->get(FileRepoTest::Url(u"frs://Input/dir/file.bin"));
    ATL::CComObject<CFileRepositoryObject>* raw = nullptr;
    ASSERT_EQ(S_OK, SComCreateObject(&raw));
    ATL::CComPtr<ISFileRepositoryObject> object(raw);
    raw->Init(impl, 1033);

    // whatever a caller presents, by value or behind a pointer (even one
    // that points nowhere), the object stays locked and nothing is read
    static const char16_t text[] = u"anything-15-chr";
    ATL::CComVariant plain(text);
    VARIANT byRef;
    byRef.vt = VT_BYREF;
    byRef.byref = const_cast<char16_t*>(text);
    VARIANT wild;
    wild.vt = VT_BYREF;
    wild.byref = reinterpret_cast<void*>(uintptr_t{1});
    VARIANT null;
    null.vt = VT_BYREF;
    null.byref = nullptr;
    for (const VARIANT* marker : {static_cast<const VARIANT*>(&plain), static_cast<const VARIANT*>(&byRef),
                                   static_cast<const VARIANT*>(&wild), static_cast<const VARIANT*>(&null)})
        EXPECT_EQ(S_OK, object->SetInternal(*marker));
    EXPECT_FALSE(raw->IsInternal());

    VARIANT_BOOL flag = 0;
    LONG size = 0;
    ATL::CComBSTR text2;
    ATL::CComVariant data;
    ATL::CComPtr<ISStreamingSupport> stream;
    EXPECT_EQ(kLocked, object->get_Readable(&flag));
    EXPECT_EQ("The operation is not allowed.", LastError());
    EXPECT_EQ(kLocked, object->get_IsDirectory(&flag));
    EXPECT_EQ(kLocked, object->get_Size(&size));
    EXPECT_EQ(kLocked, object->get_RootPath(&text2));
    EXPECT_EQ(kLocked, object->CopyTo(&data));
    EXPECT_EQ(kLocked, object->Overwrite(ByteArray(Pattern(3))));
    EXPECT_EQ(kLocked, object->Remove());
    EXPECT_EQ(kLocked, object->get_StreamingSupport(&stream));
    EXPECT_EQ(content, Stored(u"dir/file.bin"));

    raw->UnlockInternal();
    EXPECT_EQ(S_OK, object->get_Size(&size));
    EXPECT_EQ(70000, size);
}

TEST_F(FileObjectTest, PropertiesOfAFileReadOrCheckedOut) {
    ATL::CComPtr<ISFileRepositoryObject> read = Get(u"frs://Input/dir/file.bin");
    ATL::CComPtr<ISFileRepositoryObject> written = Get(u"frs://Input/dir/file.bin", true);
    VARIANT_BOOL readable = 0, writable = -1, isDir = -1;
    ASSERT_EQ(S_OK, read->get_Readable(&readable));
    ASSERT_EQ(S_OK, read->get_Writable(&writable));
    ASSERT_EQ(S_OK, read->get_IsDirectory(&isDir));
    EXPECT_EQ(VARIANT_TRUE, readable);
    EXPECT_EQ(VARIANT_FALSE, writable);
    EXPECT_EQ(VARIANT_FALSE, isDir);
    ASSERT_EQ(S_OK, written->get_Writable(&writable));
    EXPECT_EQ(VARIANT_TRUE, writable);
    ATL::CComBSTR root;
    ASSERT_EQ(S_OK, read->get_RootPath(&root));
    EXPECT_EQ(0u, root.Length());
    EXPECT_EQ(E_POINTER, read->get_Size(nullptr));
    ATL::CComPtr<ISFileRepositoryObject> dir = Get(u"frs://Input/dir/");
    ASSERT_EQ(S_OK, dir->get_IsDirectory(&isDir));
    EXPECT_EQ(VARIANT_TRUE, isDir);
}

TEST_F(FileObjectTest, SizesBeyondALongAreAnErrorNotANumber) {
    ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/dir/file.bin");
    FakeCms::Control_var control = farm.Control(0);
    for (long long reported : {2147483648LL, 3000000000LL, 5000000000LL}) {
        SCOPED_TRACE(reported);
        control->setFileReportedSizes(-1, -1, reported);
        LONG size = 7;
        EXPECT_EQ(DISP_E_OVERFLOW, object->get_Size(&size));
        EXPECT_EQ(7, size);
    }
    control->setFileReportedSizes(-1, -1, 2147483647LL);
    LONG size = 0;
    EXPECT_EQ(S_OK, object->get_Size(&size));
    EXPECT_EQ(2147483647, size);
}

TEST_F(FileObjectTest, CopiesIntoBytesAndToLocalFiles) {
    ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/dir/file.bin");
    ATL::CComVariant bytes;
    ASSERT_EQ(S_OK, object->CopyTo(&bytes)) << LastError();
    EXPECT_EQ(content, BytesOf(bytes));

    farm.Store(0, u"empty.bin", Bytes());
    ATL::CComVariant none(5L);
    ASSERT_EQ(S_OK, Get(u"frs://Input/empty.bin")->CopyTo(&none));
    EXPECT_EQ(Bytes(), BytesOf(none));

    FileRepoTest::TempDir dir;
    const std::string local = dir.Path() + "/copy.bin";
    FileRepoTest::WriteLocal(local, Pattern(3));
    ATL::CComBSTR path(U16(local).c_str());
    ATL::CComVariant target(path);
    ASSERT_EQ(S_OK, object->CopyTo(&target)) << LastError();
    EXPECT_EQ(content, FileRepoTest::ReadLocal(local));
    EXPECT_EQ(VT_BSTR, target.vt);
    ATL::CComBSTR last;
    ASSERT_EQ(S_OK, object->get_LocalFilePath(&last));
    EXPECT_EQ(Kestrel400::SWCharString(local), Kestrel400::SWCharString::FromBSTR(last));
}

TEST_F(FileObjectTest, CopyIntoBytesHoldsWhatCameNotWhatTheSizePromised) {
    ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/dir/file.bin");
    FakeCms::Control_var control = farm.Control(0);
    control->setFileReportedSizes(-1, -1, 90000);
    ATL::CComVariant bytes;
    ASSERT_EQ(S_OK, object->CopyTo(&bytes)) << LastError();
    EXPECT_EQ(content, BytesOf(bytes));
}

TEST_F(FileObjectTest, OverwritesFromBytesValuesAndLocalFiles) {
    ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/dir/file.bin", true);
    ASSERT_EQ(S_OK, object->Overwrite(ByteArray(Pattern(1000, 2)))) << LastError();
    EXPECT_EQ(Pattern(1000, 2), Stored(u"dir/file.bin"));
    ASSERT_EQ(S_OK, object->Overwrite(VariantArray({1L, u"2", 255L}))) << LastError();
    EXPECT_EQ(Bytes({1, 2, 255}), Stored(u"dir/file.bin"));

    FileRepoTest::TempDir dir;
    const std::string local = dir.Path() + "/source.bin";
    FileRepoTest::WriteLocal(local, Pattern(300, 4));
    ATL::CComBSTR path(U16(local).c_str());
    ASSERT_EQ(S_OK, object->Overwrite(ATL::CComVariant(path))) << LastError();
    EXPECT_EQ(Pattern(300, 4), Stored(u"dir/file.bin"));

    // without commit: nothing changes until the identifier is committed
    ATL::CComBSTR commitId;
    ASSERT_EQ(S_OK, object->OverwriteWithoutCommit(ByteArray(Pattern(20, 8)), &commitId)) << LastError();
    EXPECT_EQ(Pattern(300, 4), Stored(u"dir/file.bin"));
    ASSERT_EQ(S_OK, store->Commit(commitId)) << LastError();
    EXPECT_EQ(Pattern(20, 8), Stored(u"dir/file.bin"));
    EXPECT_EQ(E_POINTER, object->OverwriteWithoutCommit(ATL::CComVariant(u"x"), nullptr));
}

TEST_F(FileObjectTest, OverwriteRefusesDataOfOtherKinds) {
    ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/dir/file.bin", true);
    ATL::CComVariant shorts;
    shorts.vt = VT_ARRAY | VT_I2;
    shorts.parray = SafeArrayCreateVector(VT_I2, 0, 2);
    ATL::CComVariant nullArray;
    nullArray.vt = VT_ARRAY | VT_UI1;
    nullArray.parray = nullptr;
    ATL::CComVariant i2;
    i2.vt = VT_I2;
    i2.iVal = 3;
    ATL::CComVariant r8(2.5), i4(LONG{3});
    const VARIANT* reported[] = {&i2, &r8, &shorts, &nullArray, &i4};
    for (const VARIANT* bad : reported) {
        SCOPED_TRACE(bad->vt);
        ClearError();
        EXPECT_EQ(E_INVALIDARG, object->Overwrite(*bad));
        EXPECT_EQ("One or more arguments are invalid.", LastError());
    }
    ClearError();
    EXPECT_EQ(E_INVALIDARG, object->Overwrite(VariantArray({1L, 256L})));
    EXPECT_EQ("", LastError());
    EXPECT_EQ(content, Stored(u"dir/file.bin"));
}

TEST_F(FileObjectTest, RemovalAtOnceOrByCommit) {
    farm.Store(0, u"later.bin", Pattern(5));
    ATL::CComPtr<ISFileRepositoryObject> later = Get(u"frs://Input/later.bin", true);
    ATL::CComBSTR commitId;
    ASSERT_EQ(S_OK, later->RemoveWithoutCommit(&commitId));
    EXPECT_TRUE(IsStored(u"later.bin"));
    ASSERT_EQ(S_OK, store->Commit(commitId)) << LastError();
    EXPECT_FALSE(IsStored(u"later.bin"));

    ATL::CComPtr<ISFileRepositoryObject> object = Get(u"frs://Input/dir/file.bin", true);
    ASSERT_EQ(S_OK, object->Remove()) << LastError();
    EXPECT_FALSE(IsStored(u"dir/file.bin"));
    VARIANT_BOOL flag = 0;
    EXPECT_EQ(kFRError, object->get_Readable(&flag));
    EXPECT_NE(std::string::npos, LastError().find("File repository error")) << LastError();
    ATL::CComBSTR root;
    EXPECT_EQ(S_OK, object->get_RootPath(&root));
    ATL::CComBSTR again;
    EXPECT_EQ(S_OK, object->RemoveWithoutCommit(&again));
}

}  // namespace
