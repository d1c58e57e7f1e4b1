// Where the program keeps its files, and how a database is named by title or file stem.
#include "core/program_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/database_lookup.h"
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

TEST(DatabaseLookup, StemFirstThenExactTitle) {
    std::vector<IndexRow> rows(4);
    const char* titles[] = {"Photos", "Music", "Music", "aaaaaaaaaaaab"};
    const char* stems[] = {"aaaaaaaaaaaaa", "bbbbbbbbbbbbb", "ccccccccccccc", "ddddddddddddd"};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].entry.Name = titles[i];
        rows[i].entry.RealName = stems[i];
    }
    struct Case {
        const char* name;
        int row;              // -1: refused
        const char* message;  // part of the refusal
    } cases[] = {
        {"Photos", 0, ""},
        {"ccccccccccccc", 2, ""},
        {"aaaaaaaaaaaab", 3, ""},  // a title that looks like a stem
        {"photos", -1, "no database titled or named 'photos'"},
        {"Music", -1, "bbbbbbbbbbbbb ccccccccccccc"},
        {"", -1, "no database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseLookup found = findDatabase(rows, c.name);
        EXPECT_EQ(found.row, c.row);
        EXPECT_NE(found.error.find(c.message), std::string::npos) << found.error;
    }
    EXPECT_EQ(rowsTitled(rows, "Music", 1), std::vector<size_t>{2});
    EXPECT_TRUE(rowsTitled(rows, "Photos", 0).empty());
}

TEST(DatabaseLookup, SearchSelectionDefaultsAndNamedDatabases) {
    test::TempDir dir;
    TolvikState state(dir.path(), false);
    const char* titles[] = {"Work", "Play", "Play"};
    const char* stems[] = {"aaaaaaaaaaaaa", "bbbbbbbbbbbbb", "ccccccccccccc"};
    for (int i = 0; i < 3; ++i) {
        SearchRow r;
        r.entry.Name = titles[i];
        r.entry.NameRealHide = stems[i];
        state.searchList.push_back(r);
    }
    auto ticks = [&] {
        std::string t;
        for (const auto& r : state.searchList) t += r.ticked ? 't' : 'f';
        return t;
    };
    applyDefaultSearchSelection(state, true);  // stored ticks stay as read
    EXPECT_EQ(ticks(), "fff");
    EXPECT_FALSE(anySearchDatabaseTicked(state));
    applyDefaultSearchSelection(state, false);
    EXPECT_EQ(ticks(), "ttt");

    ASSERT_TRUE(selectSearchDatabases(state, {"Play"}));  // a title ticks every database it names
    EXPECT_EQ(ticks(), "ftt");
    ASSERT_TRUE(selectSearchDatabases(state, {"ccccccccccccc", "Work"}));
    EXPECT_EQ(ticks(), "tft");
    Status refused = selectSearchDatabases(state, {"Work", "Nothing"});
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message.find("'Nothing'"), std::string::npos);
    EXPECT_EQ(ticks(), "tft");  // unchanged
}

}  // namespace
}  // namespace tolvik
