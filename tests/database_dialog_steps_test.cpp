/*
 * Pins down when a dialog may open and what closing it leaves behind, on a state built over a
 * fresh temporary home. Opening weighs the semaphore file, the running index and search, and the
 * selected row or the list. A shown dialog other than Settings sets vEditDB, which holds the
 * schedule timer off until closeDatabaseDialog clears it. Closing writes the catalogue only if
 * vWriteDatabaseIni is set, and drops both flags even when that write fails.
 */
#include "store/database_dialog_steps.h"

#include <gtest/gtest.h>

#include "core/semaphore.h"
#include "store/catalogue.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::exists;
using test::TempDir;
using test::writeFile;

IndexRow row(const char* realName) {
    IndexRow r;
    r.entry.Name = realName;
    r.entry.RealName = realName;
    r.entry.Items = "0";
    r.entry.SizeBytes = "0";
    r.entry.LastUpdate = "0";
    return r;
}

// Several rows break more than one condition, so the wanted answer shows which one wins. "search
// before a missing row" has a search running and no row for Edit, and must give StopSearchNotice,
// not Nothing.
TEST(DatabaseDialogSteps, RefusalsComeInTheirOrder) {
    using D = DatabaseDialog;
    using O = DialogOpening;
    enum Semaphore { None, Stale, Live };
    struct Case {
        const char* what;
        Semaphore semaphore;
        bool indexing, searching, rowSelected, emptyList;
        D dialog;
        O want;
    } cases[] = {
        {"semaphore of a live run before all", Live, false, true, false, false, D::New, O::StopIndexNotice},
        {"a stale semaphore blocks nothing", Stale, false, false, false, false, D::New, O::Show},
        {"index run before a search", None, true, true, true, false, D::Edit, O::StopIndexNotice},
        {"search", None, false, true, true, false, D::Delete, O::StopSearchNotice},
        {"search before a missing row", None, false, true, false, false, D::Edit, O::StopSearchNotice},
        {"edit without a row", None, false, false, false, false, D::Edit, O::Nothing},
        {"delete without a row", None, false, false, false, false, D::Delete, O::Nothing},
        {"new without a row", None, false, false, false, false, D::New, O::Show},
        {"import without a row", None, false, false, false, true, D::Import, O::Show},
        {"export of an empty list", None, false, false, true, true, D::Export, O::Nothing},
        {"export without a selected row", None, false, false, false, false, D::Export, O::Show},
        {"edit with a row", None, false, false, true, false, D::Edit, O::Show},
        {"settings while indexing", None, true, false, false, false, D::Settings, O::StopIndexNotice},
        {"settings", None, false, false, false, true, D::Settings, O::Show},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TolvikState s(home.path());
        // A live index run (another process) holds its semaphore file; one whose run died is stale.
        IndexSemaphore live;
        std::string why;
        // The semaphore object belongs to the loop body, not to this block, so the file is still
        // held when both opening calls run.
        if (c.semaphore == Live) {
            ASSERT_EQ(live.acquire(s.semaphorePath(), why), IndexSemaphore::Outcome::Held);
        }
        if (c.semaphore == Stale) writeFile(s.semaphorePath(), "\n");
        s.vHiloIndexStart = c.indexing;
        s.vHiloSearchStart = c.searching;
        // The list and the selection are set apart because the dialogs ask for different things:
        // Export needs a filled list, Edit and Delete need a selected row.
        if (!c.emptyList) s.indexList.push_back(row("aaaaaaaaaaaaa"));
        EXPECT_EQ(dialogOpening(s, c.dialog, c.rowSelected), c.want);
        EXPECT_EQ(openDatabaseDialog(s, c.dialog, c.rowSelected), c.want);
        EXPECT_EQ(exists(s.semaphorePath()), c.semaphore == Live) << "a stale semaphore file goes";
        // Only a database dialog that is shown holds the schedule timer off.
        const bool holds = c.want == O::Show && c.dialog != D::Settings;
        EXPECT_EQ(s.vEditDB, holds);
        // A semaphore held elsewhere does not stop the timer: in the first case vHiloIndexStart is
        // false, the dialog is refused and the timer runs.
        EXPECT_EQ(scheduleTimerRuns(s), !holds && !c.indexing);
    }
}

TEST(DatabaseDialogSteps, CloseWritesTheCatalogueOnlyWhenTheDialogChangedIt) {
    struct Case {
        bool changed;
        bool wantFile;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changed);
        TempDir home;
        TolvikState s(home.path());
        ASSERT_EQ(openDatabaseDialog(s, DatabaseDialog::New, false), DialogOpening::Show);
        EXPECT_FALSE(scheduleTimerRuns(s));
        // The row is added in both cases, so only the flag can decide whether Databases.ini
        // appears.
        s.indexList.push_back(row("bbbbbbbbbbbbb"));
        s.vWriteDatabaseIni = c.changed;
        EXPECT_TRUE(closeDatabaseDialog(s).ok);
        EXPECT_EQ(exists(s.vPathDB + "Databases.ini"), c.wantFile);
        EXPECT_FALSE(s.vWriteDatabaseIni);
        EXPECT_FALSE(s.vEditDB);
        EXPECT_TRUE(scheduleTimerRuns(s));
    }
}

TEST(DatabaseDialogSteps, AFailedWriteStillReleasesTheScheduleTimer) {
    TempDir home;
    TolvikState s(home.path());
    // A refused opening leaves vEditDB false, so it needs no matching close.
    ASSERT_EQ(openDatabaseDialog(s, DatabaseDialog::Edit, false), DialogOpening::Nothing);  // no row
    EXPECT_FALSE(s.vEditDB);
    s.indexList.push_back(row("ccccccccccccc"));
    ASSERT_EQ(openDatabaseDialog(s, DatabaseDialog::Edit, true), DialogOpening::Show);
    s.indexList[0].entry.Name = "a\nb";  // a value the catalogue refuses
    // Without this flag the close would skip the write and never meet the bad name.
    s.vWriteDatabaseIni = true;
    Status st = closeDatabaseDialog(s);
    EXPECT_FALSE(st.ok);
    EXPECT_FALSE(st.message.empty());
    EXPECT_FALSE(s.vEditDB);
    EXPECT_FALSE(s.vWriteDatabaseIni);
}

}  // namespace
}  // namespace tolvik
