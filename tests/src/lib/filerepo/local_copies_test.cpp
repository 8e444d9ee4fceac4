// Copies between local disk and the repository: trees both ways, hostile
// listings that never leave the target folder, a full disk that leaves the
// old local file whole, and the overwrite of what was copied.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "filerepo/file_repository_object.h"
#include "filerepo_test_support.h"

using namespace FileRepoTest;
using Kestrel400::SWCharString;
namespace fs = std::filesystem;

namespace {

PLX::PLXfs::FilePropSeq Listing(std::initializer_list<std::pair<std::u16string, int>> entries) {
    PLX::PLXfs::FilePropSeq seq;
    seq.length(static_cast<CORBA::ULong>(entries.size()));
    CORBA::ULong i = 0;
    for (const auto& [name, attr] : entries) {
        seq[i].m_filename = W(name);
        seq[i].m_attr = attr;
        seq[i].m_size = 1;
        ++i;
    }
    return seq;
}

std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

class LocalCopies : public ::testing::Test {
  protected:
    LocalCopies() : m_farm(1), m_mgr(m_farm.CmsName()) {}
    FileRepositoryMgr::ObjectPtr Get(const std::u16string& url) { return m_mgr->checkout(Url(url)); }
    void SetListing(const std::u16string& pattern, const PLX::PLXfs::FilePropSeq& entries) {
        FakeCms::Control_var control = m_farm.Control(0);
        CORBA::WString_var p = W(pattern);
        control->setFileListing(p.in(), entries);
    }
    FrsFarm m_farm;
    ManagerHolder m_mgr;
    TempDir m_dir;
};

TEST_F(LocalCopies, TreesTravelBothWays) {
    m_farm.Store(0, u"tree/a.txt", Pattern(10, 1));
    m_farm.Store(0, u"tree/sub/b.txt", Pattern(70000, 2));
    m_farm.Store(0, u"tree/sub/deeper/c.txt", Pattern(0, 3));
    FileRepositoryMgr::ObjectPtr tree = Get(u"frs://Input/tree/");
    tree->copyto(m_dir.Wide("out"), false);
    EXPECT_EQ((std::vector<std::string>{"a.txt", "sub/", "sub/b.txt", "sub/deeper/", "sub/deeper/c.txt"}),
              Tree(m_dir.Path() + "/out"));
    EXPECT_EQ(Pattern(70000, 2), ReadLocal(m_dir.Path() + "/out/sub/b.txt"));
    struct stat st;
    ASSERT_EQ(0, ::stat((m_dir.Path() + "/out/a.txt").c_str(), &st));
    EXPECT_EQ(0u, st.st_mode & 0111) << "not executable";

    WriteLocal(m_dir.Path() + "/out/sub/b.txt", Pattern(5, 9));
    tree->overwrite(SWCharString());  // sends the local copy back
    Bytes stored;
    ASSERT_TRUE(m_farm.Content(0, u"tree/sub/b.txt", stored));
    EXPECT_EQ(Pattern(5, 9), stored);

    // a child that cannot be read fails the overwrite, the others are sent
    WriteLocal(m_dir.Path() + "/out/a.txt", Pattern(3, 4));
    ::chmod((m_dir.Path() + "/out/sub/b.txt").c_str(), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(std::make_pair(14, 46622u), Raised([&] { tree->overwrite(m_dir.Wide("out")); }));
        ASSERT_TRUE(m_farm.Content(0, u"tree/a.txt", stored));
        EXPECT_EQ(Pattern(3, 4), stored);
    }
}

TEST_F(LocalCopies, FileCopiesKeepTheOldFileOnFailure) {
    const Bytes remote = Pattern(3 * 65536, 5);
    m_farm.Store(0, u"f.bin", remote);
    FileRepositoryMgr::ObjectPtr file = Get(u"frs://Input/f.bin");
    const std::string target = m_dir.Path() + "/f.bin";
    WriteLocal(target, Pattern(7, 6));

    EXPECT_EQ(std::make_pair(11, 46447u), Raised([&] { file->copyto(SWCharString(target), false); }));
    EXPECT_EQ(std::make_pair(12, 46604u), Raised([&] { file->overwrite(SWCharString()); }));

    // the server ends in the middle: no other server, the old file stays
    m_farm.Fault(0, "reader.getContentImmediate", 1, FakeCms::Control::ff_abuse, 0x1906, 1);
    EXPECT_EQ(5, Raised([&] { file->copyto(SWCharString(target), true); }).first);
    EXPECT_EQ(Pattern(7, 6), ReadLocal(target));
    EXPECT_EQ(SWCharString(u"UNDEFINED"), file->getLocalFilePath()) << "a failed copy names no local copy";

    // a full disk: the write fails, the old file stays, nothing is left beside it
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto full = Raised([&] { file->copyto(SWCharString(target), true); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(std::make_pair(5, 46607u), full);
    EXPECT_EQ(Pattern(7, 6), ReadLocal(target));
    EXPECT_EQ((std::vector<std::string>{"f.bin"}), Tree(m_dir.Path()));

    file->copyto(m_dir.Wide(""), true);  // a folder: the remote name is kept
    EXPECT_EQ(remote, ReadLocal(target));
    EXPECT_EQ(SWCharString(target), file->getLocalFilePath());
}

// An overwritten local file keeps its mode through the rename; a new one has
// what the umask leaves of 0666.
TEST_F(LocalCopies, CopiesKeepTheModeOfTheFileTheyReplace) {
    m_farm.Store(0, u"m.bin", Pattern(70000, 3));
    FileRepositoryMgr::ObjectPtr file = Get(u"frs://Input/m.bin");
    auto modeOf = [](const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    const mode_t oldMask = ::umask(022);
    for (int mode : {0600, 0640, 0444, 0750, 0604}) {
        SCOPED_TRACE(mode);
        const std::string target = m_dir.Path() + "/kept-" + std::to_string(mode);
        WriteLocal(target, Pattern(5, 1));
        ASSERT_EQ(0, ::chmod(target.c_str(), static_cast<mode_t>(mode)));
        file->copyto(SWCharString(target), true);
        EXPECT_EQ(Pattern(70000, 3), ReadLocal(target));
        EXPECT_EQ(mode, modeOf(target));
    }
    for (mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        const std::string target = m_dir.Path() + "/new-" + std::to_string(mask);
        file->copyto(SWCharString(target), true);
        EXPECT_EQ(static_cast<int>(0666 & ~mask), modeOf(target));
    }
    ::umask(oldMask);
}

TEST_F(LocalCopies, HostileListingsStayInTheTargetFolder) {
    const std::string outside = m_dir.Path() + "/outside";
    fs::create_directory(m_dir.Path() + "/target");
    m_farm.Store(0, u"h/ok.txt", Pattern(4, 1));
    m_farm.Store(0, u"evil", Pattern(4, 2));
    struct Case {
        const char* what;
        PLX::PLXfs::FilePropSeq listing;
    } cases[] = {
        {"parent", Listing({{u"..", 1}})},
        {"parent file", Listing({{u"../outside", 0}})},
        {"separator", Listing({{u"a/../../outside", 0}})},
        {"backslash", Listing({{u"..\\outside", 0}})},
        {"absolute", Listing({{u"/tmp/outside", 0}})},
        {"dot", Listing({{u".", 1}})},
        {"empty", Listing({{u"", 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetListing(u"/h/*.*", c.listing);
        FileRepositoryMgr::ObjectPtr dir = Get(u"frs://Input/h/");
        EXPECT_EQ(std::make_pair(13, 46621u), Raised([&] { dir->copyto(m_dir.Wide("target/"), true); }));
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_TRUE(Tree(m_dir.Path() + "/target").empty());
    }
    // a directory that lists itself: the walk stops at its depth
    for (int depth = 0; depth < 70; ++depth) {
        std::u16string pattern = u"/h/";
        for (int n = 0; n < depth; ++n) pattern += u"h/";
        SetListing(pattern + u"*.*", Listing({{u"h", 1}}));
    }
    FileRepositoryMgr::ObjectPtr loop = Get(u"frs://Input/h/");
    EXPECT_EQ(std::make_pair(13, 46621u), Raised([&] { loop->copyto(m_dir.Wide("target/"), true); }));
}

TEST_F(LocalCopies, HugeListingsAreRefused) {
    PLX::PLXfs::FilePropSeq huge;
    huge.length((1u << 20) + 1);
    for (CORBA::ULong i = 0; i < huge.length(); ++i) {
        huge[i].m_filename = W(u"x");
        huge[i].m_attr = 0;
        huge[i].m_size = 0;
    }
    SetListing(u"/big/*.*", huge);
    m_farm.Store(0, u"big/x", Pattern(1));
    EXPECT_EQ(std::make_pair(13, 46621u), Raised([&] { m_mgr->listing(u"Input", u"/big/*.*"); }));
    FileRepositoryMgr::ObjectPtr big = Get(u"frs://Input/big/");
    EXPECT_EQ(std::make_pair(13, 46621u), Raised([&] { big->copyto(m_dir.Wide("big/"), true); }));
}

}  // namespace
