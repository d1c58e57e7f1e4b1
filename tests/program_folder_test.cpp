// Where the program keeps its files: beside the executable when writable, else the user data folder.
#include "core/program_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_support.h"

namespace tolvik {
namespace {

TEST(ProgramFolder, ExecutableFolderWhenWritableElseUserDataFolder) {
    test::TempDir prefix;
    test::makeDirs(prefix / "bin");
    const std::string bin = prefix / "bin";

    ProgramFolders portable = programFoldersFor(bin, "/data", "/home/u");
    EXPECT_TRUE(portable.portable);
    EXPECT_EQ(portable.folder, bin + "/");
    EXPECT_EQ(portable.langFolder, bin + "/lang/");

    ASSERT_EQ(::chmod(bin.c_str(), 0555), 0);  // no write bit: not writable, even for root
    struct Case {
        const char* xdg;
        const char* home;
        std::string folder;
    } cases[] = {
        {"/data", "/home/u", "/data/tolvik/"},
        {"/data/", "/home/u", "/data/tolvik/"},
        {nullptr, "/home/u", "/home/u/.local/share/tolvik/"},
        {"", "/home/u/", "/home/u/.local/share/tolvik/"},
        {"relative/data", "/home/u", "/home/u/.local/share/tolvik/"},  // must be absolute
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        ProgramFolders installed = programFoldersFor(bin, c.xdg, c.home);
        EXPECT_FALSE(installed.portable);
        EXPECT_EQ(installed.folder, c.folder);
        EXPECT_EQ(installed.langFolder, prefix / "share/tolvik/lang/");
    }
    ::chmod(bin.c_str(), 0755);
}

}  // namespace
}  // namespace tolvik
