/*
 * Checks what happens when the folder that holds the databases has vanished: the state falls back
 * to the default folder in one step, making it if need be, loads the catalogue found there and
 * asks for a notice. A table varies which of the two folders exist. Each case runs in its own
 * temporary home and calls the check twice, since the second call must find the folder the first
 * one settled on.
 */
#include "store/database_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/settings.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::exists;
using test::makeDirs;
using test::TempDir;
using test::writeFile;

// Active is False here while the test expects a ticked row, so the tick has to come from outside
// this block.
const std::string kCatalogue =
    ";Databases - NOT EDIT - v.2020\nNumberDatabases:1\n\n"
    "         Active:False\n   NameDatabase:Home\n        Include:/home/[///]\n        Exclude:\n"
    "     TotalItems:5\n   SizeDatabase:10\n      TimeIndex:0s\n     LastUpdate:0\n    ScheduledDB:False\n"
    "          Every:1\n      TimeEvery:2\n      StartDate:0\n      StartTime:0\n"
    "       RealName:abcdefghijklm\n             ID:<null>\n\n";

TEST(DatabaseFolderFallback, OneStepWhateverIsMissing) {
    struct Case {
        const char* what;
        bool otherFolder;    // vPathDB names a folder other than the default
        bool otherExists;    // that folder exists
        bool defaultExists;  // the default folder exists (with a catalogue of one database)
        bool wantFellBack, wantNotice;
        size_t wantRows;
    } cases[] = {
        {"chosen folder exists: nothing", true, true, true, false, false, 0},
        {"chosen folder gone: default reloaded", true, false, true, true, true, 1},
        {"chosen and default gone: default made", true, false, false, true, true, 0},
        {"default gone: made again", false, false, false, true, true, 0},
        {"default exists: nothing", false, false, true, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TolvikState s(home.path());
        writeFile(home / "tolvik.ini", "00000800:t\n");
        if (c.defaultExists)
            writeFile(s.defaultPathDB() + "Databases.ini", kCatalogue);
        else
            std::filesystem::remove_all(s.defaultPathDB());
        if (c.otherFolder) {
            s.vPathDB = home / "elsewhere/";
            if (c.otherExists) makeDirs(s.vPathDB);
        }
        // Copied first, because the call may overwrite vPathDB.
        const std::string before = s.vPathDB;
        DatabaseFolderFallback f = fallBackWhenDatabaseFolderMissing(s);
        EXPECT_EQ(f.fellBack, c.wantFellBack);
        EXPECT_EQ(f.showNotice, c.wantNotice);
        EXPECT_TRUE(f.problem.empty());
        EXPECT_EQ(s.vPathDB, c.wantFellBack ? s.defaultPathDB() : before);
        EXPECT_TRUE(std::filesystem::is_directory(s.vPathDB));
        // Only the second case loads a row. A folder just made holds no catalogue, and when the
        // chosen folder exists the check reads nothing, so the default catalogue stays unloaded in
        // the first and last cases.
        EXPECT_EQ(s.indexList.size(), c.wantRows);
        if (c.wantRows) {
            EXPECT_TRUE(s.indexList[0].ticked);  // the stored ticks were applied
        }
        if (c.wantNotice) {
            EXPECT_EQ(
                databaseFolderNotice(s),
                "Warning: Database Path is Wrong .. \r\nChanging Database Path to: " + s.defaultPathDB());
        }

        // A second check (the next schedule tick) finds the folder and says nothing.
        DatabaseFolderFallback again = fallBackWhenDatabaseFolderMissing(s);
        EXPECT_FALSE(again.fellBack);
        EXPECT_FALSE(again.showNotice);
    }
}

}  // namespace
}  // namespace tolvik
