/*
 * Checks what constructing a TolvikState does to a program folder on disk. The scratch folder
 * tests lay out their files first, because the constructor itself clears tmp/ and creates
 * databases/, and they look at the disk afterwards. The last test compares the version number with
 * the label and window title that go with it.
 */
#include "store/state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"

namespace tolvik {
namespace {

using test::exists;
using test::makeDirs;
using test::TempDir;
using test::writeFile;

// Gives the permission bits, or 0 when stat fails. A link is followed, so the answer is about its
// target.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(StartUpFolders, ScratchFolderLosesEveryFileAndGoesOnlyWhenNoSubFolderRemains) {
    struct Case {
        const char* what;
        std::vector<std::string> files;    // relative to tmp/, written read-only
        std::vector<std::string> folders;  // relative to tmp/
        const char* readOnlyFolder;        // made read-only after it was filled, or ""
        bool tmpRemains;
    } cases[] = {
        {"files only", {"a.txt", "b.dbt"}, {}, "", false},
        {"empty", {}, {}, "", false},
        {"files in sub-folders", {"a", "sub/b", "sub/deeper/c"}, {"sub/deeper"}, "", true},
        {"a read-only sub-folder", {"ro/x"}, {"ro"}, "ro", true},
        {"an empty sub-folder", {}, {"left"}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        const std::string tmp = home / "tmp/";
        makeDirs(tmp);
        for (const auto& f : c.folders) makeDirs(tmp + f);
        for (const auto& f : c.files) {
            writeFile(tmp + f, "x");
            ASSERT_EQ(::chmod((tmp + f).c_str(), 0444), 0);
        }
        // This comes after the files are written, since an ordinary user cannot add files to a
        // 0555 folder. The constructor has to get past the same mode to delete ro/x.
        if (*c.readOnlyFolder) {
            ASSERT_EQ(::chmod((tmp + c.readOnlyFolder).c_str(), 0555), 0);
        }

        TolvikState s(home.path());

        EXPECT_EQ(s.vPathTmp, tmp);
        for (const auto& f : c.files) {
            EXPECT_FALSE(exists(tmp + f)) << f;
        }
        // One sub-folder is enough to keep tmp/, even the empty "left"; files alone are not.
        EXPECT_EQ(exists(tmp), c.tmpRemains);
        for (const auto& f : c.folders) {
            EXPECT_TRUE(exists(tmp + f)) << f;  // emptied, not removed
        }
    }
}

TEST(StartUpFolders, ALinkInTheScratchFolderGoesButItsTargetIsUntouched) {
    TempDir home, outside;
    const std::string target = outside / "keep.txt";
    writeFile(target, "keep");
    // If the clean-up changed a file's mode through the link before deleting it, this 0444 would
    // be lost, and the mode check below would show it.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    makeDirs(outside / "keepdir");
    writeFile(outside / "keepdir/inner", "keep");
    makeDirs(home / "tmp");
    ASSERT_EQ(::symlink(target.c_str(), (home / "tmp/link").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "keepdir").c_str(), (home / "tmp/dirlink").c_str()), 0);

    TolvikState s(home.path());

    // tmp/ can go only if dirlink is removed as a link and not taken for a sub-folder.
    EXPECT_FALSE(exists(home / "tmp"));
    EXPECT_EQ(test::readFile(target), "keep");
    EXPECT_EQ(modeOf(target), 0444u);
    EXPECT_EQ(test::readFile(outside / "keepdir/inner"), "keep");
}

TEST(StartUpFolders, DatabasesFolderIsCreatedOneLevelOnly) {
    TempDir home;
    TolvikState s(home.path());
    // The path ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(s.vPathDB, home / "databases/");
    EXPECT_TRUE(exists(home / "databases"));

    // A program folder that does not exist: its missing parent is not created.
    TolvikState t(home / "missing/program");
    EXPECT_FALSE(exists(home / "missing"));
}

}  // namespace
}  // namespace tolvik

namespace tolvik {
namespace {

// The version number and the title's label come from the one build version and agree.
TEST(Version, NumberAndTitleLabelAgree) {
    TempDir home;
    TolvikState s(home.path(), false);
    const int32_t v = s.TolvikVersion;
    EXPECT_GE(v / 10, 2023);
    // The last digit goes after the point: 20231 would read " - [ 2023.1 ]".
    EXPECT_EQ(s.versionLabel, " - [ " + std::to_string(v / 10) + "." + std::to_string(v % 10) + " ]");
    EXPECT_EQ(s.windowTitle(), "Tolvik for Mac" + s.versionLabel);
}

}  // namespace
}  // namespace tolvik
