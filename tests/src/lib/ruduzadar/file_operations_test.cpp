// File operations of an InfoObject: cancelling and replacing entries,
// closing gaps, copies that share temporary files (each deleted only when
// its last holder goes) and temporary paths that would leave the temporary
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kestrel/sassert.h"
#include "ruduzadar/file_operations.h"

namespace {

using Kestrel400::SWCharString;
namespace fs = std::filesystem;

// Checks the pending file operations of an object and the temporary files tied to them by index.
// Each test works in its own folder, made in SetUp and removed in TearDown. The folder has to lie
// below TemporaryFolder, because AddTempFile refuses paths outside it. Process id and test name in
// the folder name keep runs at the same time apart.
class FileOperations : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = fs::path(CInfoObjFileOpInfo::TemporaryFolder().toUTF8()) /
                   ("fileops-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    SWCharString MakeFile(const std::string& name) {
        const fs::path path = m_folder / name;
        // The unnamed stream is destroyed at the end of the statement, so the file is written and
        // closed before its path is handed out.
        std::ofstream(path) << "content";
        return SWCharString(path.string());
    }

    static std::map<long, uint32_t> Operations(const CInfoObjFileOpInfo& info) {
        Kestrel400::SIArray<CInfoObjFileOpEntryPtr> entries;
        info.GetEntries(entries);
        std::map<long, uint32_t> out;
        // Keyed by index for easy comparison; two entries with the same index would show up as
        // one, the later.
        for (const auto& e : entries) out[e->GetIndex()] = e->GetOperation();
        return out;
    }

    fs::path m_folder;
};

TEST_F(FileOperations, RemovalCancelsAPendingAddAndReplacesOtherOperations) {
    struct Case {
        uint32_t pending;
        // Removal wipes out pending operations 1 and 5 together with their temporary file. For 2
        // and 3 a removal stays behind instead, and the file is kept.
        bool cancelled;
    } cases[] = {{1, true}, {5, true}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        CInfoObjFileOpInfoPtr info(new CInfoObjFileOpInfo());
        const SWCharString file = MakeFile("pending" + std::to_string(c.pending));
        info->AddEntry(c.pending, 4, nullptr, nullptr, SWCharString(u"a.rpt"));
        // The file is registered under the entry's index 4, which is how the removal finds it.
        ASSERT_TRUE(info->AddTempFile(4, file));
        info->AddEntry(CInfoObjFileOpEntry::kOpRemove, 4, nullptr, nullptr, SWCharString());
        CInfoObjFileOpInfo::CTempFiles temps;
        info->GetTempFiles(temps);
        if (c.cancelled) {
            EXPECT_TRUE(Operations(*info).empty());
            EXPECT_TRUE(temps.empty());
            EXPECT_FALSE(fs::exists(file.toUTF8()));  // its last holder let it go
        } else {
            // The removal operation reads back as 3, so removing twice leaves a single removal.
            EXPECT_EQ((std::map<long, uint32_t>{{4, 3}}), Operations(*info));
            EXPECT_EQ(1u, temps.size());
        }
    }
}

TEST_F(FileOperations, ShiftDownClosesTheGap) {
    CInfoObjFileOpInfoPtr info(new CInfoObjFileOpInfo());
    // The operation is 10 plus the starting index, so each entry can be recognised after it has
    // moved: 13 is the one that began at 3.
    for (long i : {1, 3, 4, 5, 7}) info->AddEntry(10 + static_cast<uint32_t>(i), static_cast<int32_t>(i), nullptr, nullptr, SWCharString());
    ASSERT_TRUE(info->AddTempFile(4, MakeFile("four")));
    // Index 2 is free, so 3, 4 and 5 move down to 2, 3 and 4. Entries 1 and 7 lie outside the
    // range and stay.
    info->ShiftDown(2, 5);
    EXPECT_EQ((std::map<long, uint32_t>{{1, 11}, {2, 13}, {3, 14}, {4, 15}, {7, 17}}), Operations(*info));
    CInfoObjFileOpInfo::CTempFiles temps;
    info->GetTempFiles(temps);
    // The temporary file has to move with its entry, from 4 to 3, or it would belong to the wrong
    // one.
    EXPECT_EQ(1u, temps.count(3));
    info->ShiftDown(5, 5);  // nothing to close
    EXPECT_EQ(5u, Operations(*info).size());
}

TEST_F(FileOperations, CopiesShareTemporaryFilesAndCloneOptions) {
    const SWCharString file = MakeFile("shared");
    CInfoObjFileOpInfoPtr source(new CInfoObjFileOpInfo());
    Plxlibhelper400::CPropWireObjectPtr options(new Plxlibhelper400::CPropWireObject());
    options->SetPropLong(4400, 8);
    VARIANT info;
    VariantInit(&info);
    // A VT_I4 variant owns no memory, so it needs no VariantClear.
    info.vt = VT_I4;
    info.lVal = 99;
    source->AddEntry(1, 2, &info, options, SWCharString(u"x.pdf"));
    ASSERT_TRUE(source->AddTempFile(2, file));
    CInfoObjFileOpInfoPtr target;
    source->CopyTo(target);
    ASSERT_TRUE(target);
    Kestrel400::SIArray<CInfoObjFileOpEntryPtr> copied;
    target->GetEntries(copied);
    ASSERT_EQ(1u, copied.size());
    EXPECT_EQ(99, copied[0]->GetOptionalInfo().lVal);
    EXPECT_EQ(u"x.pdf", copied[0]->GetName().str());
    ASSERT_TRUE(copied[0]->GetOptions());
    // The options are a separate bag with equal content, so a change in one copy does not reach
    // the other.
    EXPECT_NE(options.get(), copied[0]->GetOptions().get());
    int32_t value = 0;
    EXPECT_TRUE(copied[0]->GetOptions()->GetPropLong(4400, value));
    EXPECT_EQ(8, value);

    source = nullptr;
    EXPECT_TRUE(fs::exists(file.toUTF8()));  // the copy still holds it
    // The test's own references to the copied entries go first, so that dropping the target
    // releases the last of the copy.
    copied.clear();
    target = nullptr;
    EXPECT_FALSE(fs::exists(file.toUTF8()));
}

TEST_F(FileOperations, TemporaryPathsStayInTheTemporaryFolder) {
    CInfoObjFileOpInfoPtr info(new CInfoObjFileOpInfo());
    const std::string inside = (m_folder / "ok.tmp").string();
    const std::string tmp = CInfoObjFileOpInfo::TemporaryFolder().toUTF8();
    // In order: a path outside, one that climbs out through "..", the folder itself without and
    // with a slash, a relative path and an empty one. With /tmp as the temporary folder the second
    // resolves to /etc/passwd, although it begins with an allowed prefix.
    for (const std::string& path : {std::string("/etc/passwd"), m_folder.string() + "/../../etc/passwd", tmp,
                                     tmp + "/", std::string("relative.tmp"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(info->AddTempFile(1, SWCharString(path)));
    }
    CInfoObjFileOpInfo::CTempFiles temps;
    info->GetTempFiles(temps);
    EXPECT_TRUE(temps.empty());
    // The resolved path is what counts, so ".." is accepted as long as the result stays inside,
    // and the path is stored in its resolved form.
    EXPECT_TRUE(info->AddTempFile(1, SWCharString(m_folder.string() + "/sub/../ok.tmp")));
    info->GetTempFiles(temps);
    EXPECT_EQ(inside, temps[1]->GetPath().toUTF8());
}

TEST_F(FileOperations, AMissingTemporaryFileIsReportedNotThrown) {
    std::vector<Kestrel400::SAssertReport> reports;
    // The observer is global and refers to the local list of reports, so the previous one must be
    // put back before the test ends.
    auto previous = Kestrel400::SetAssertObserver([&](const Kestrel400::SAssertReport& r) { reports.push_back(r); });
    const SWCharString path(m_folder.string() + "/never-made");
    {
        // The object is destroyed while the observer is still set, so a second report from its
        // destructor would break the expected count of one.
        CInfoObjFileOpInfoPtr info(new CInfoObjFileOpInfo());
        // Adding does not require the file to exist; its absence shows only on removal.
        ASSERT_TRUE(info->AddTempFile(1, path));
        EXPECT_NO_THROW(info->RemoveTempFile(1));
    }
    Kestrel400::SetAssertObserver(previous);
    ASSERT_EQ(1u, reports.size());
    // Position 0 means that the message starts with this text; the reason after it is left open.
    EXPECT_EQ(0u, reports[0].message.find(SWCharString(u"Unable to remove file : ") + path + SWCharString(u" : ")));
}

}  // namespace
