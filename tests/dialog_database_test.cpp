// New, Edit and Delete through the dialogs and their openers: the catalogue on disk, vEditDB and the
// schedule timer around each dialog, silent refusals, the stop notices, and a scheduled database.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>

#include "core/local_time.h"
#include "core/semaphore.h"
#include "core/volume_record.h"
#include "dialogs/database_dialog.h"
#include "dialogs/delete_dialog.h"
#include "dialogs/export_dialog.h"
#include "dialogs/import_dialog.h"
#include "dialogs/setup_dialog.h"
#include "dialogs/tolvik_dialogs.h"
#include "index/index_run.h"
#include "store/catalogue.h"
#include "support/dialog_testing.h"

namespace tolvik::test {
namespace {

// The type is part of the search: a widget with the right name but of another class gives null as
// well. The failure is recorded with the name, but null is still returned, and most callers use
// the result at once.
template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Ties the host's callbacks to counters, so a test sees what the openers ask for without a main
// window. A focus of -1 means no row, and tests that open Edit or Delete set it first. The
// callbacks hold a pointer to this object, so it has to stay where it was built.
struct HostFixture : DialogFixture {
    // Takes the state from the base class, which is complete before this member is built.
    DialogHost host{*state};
    int focused = -1;
    std::vector<bool> timerCalls;
    int listsChanged = 0, treeCleared = 0, resultsCleared = 0;
    HostFixture() {
        host.focusedIndexRow = [this] { return focused; };
        host.setScheduleTimer = [this](bool on) { timerCalls.push_back(on); };
        host.databaseListsChanged = [this] { ++listsChanged; };
        host.clearTreePreview = [this] { ++treeCleared; };
        host.clearResults = [this] { ++resultsCleared; };
    }
    // Reads the file anew at each call, so the checks see what was saved and not what the state
    // holds in memory.
    std::string catalogue() const { return readFile(state->vPathDB + kCatalogueFileName); }
};

// One database goes through all the stages, each starting from the row the one before has left, so
// the order of the parts cannot be changed.
TEST(DatabaseDialogs, NewThenEditThenDeleteKeepTheCatalogueOnDisk) {
    HostFixture f;
    TempDir data;
    makeDirs(data / "photos");
    const QString photos = QString::fromStdString(data / "photos");
    TolvikDialogs dialogs(f.host);
    VolumeList volumes = {{"/", "ROOT-UUID"}};
    dialogs.newDialog().chooseFolder = [&](QWidget*, const QString&) { return photos; };
    // The variable is captured by reference, so a new value given to volumes later is what the
    // next dialog gets to see.
    dialogs.newDialog().volumes = [&] { return volumes; };
    dialogs.editDialog().volumes = [&] { return volumes; };

    bool editFlagWhileOpen = false;
    onNextModal([&](QWidget* w) {
        // Noted while the dialog is open, because the flag is down again once the opener has
        // returned.
        editFlagWhileOpen = f.state->vEditDB;
        child<QToolButton>(w, "SpeedButtonIncFolder")->click();
        child<QToolButton>(w, "SpeedButtonIncFolder")->click();  // the same folder again: added once
        EXPECT_EQ(child<QPlainTextEdit>(w, "MemoInclFolder")->toPlainText(), photos);
        // With no title typed yet, the chosen folder supplies one, here the path and a semicolon.
        // The title set next replaces it and is stored without the blanks around it, as "Photos".
        EXPECT_EQ(child<QLineEdit>(w, "EditDBTitle")->text(), photos + ";");
        child<QLineEdit>(w, "EditDBTitle")->setText(QStringLiteral("  Photos "));
        child<QPushButton>(w, "BitBtnOk")->click();
    });
    dialogs.BitBtnNewDBClick();
    EXPECT_TRUE(editFlagWhileOpen);
    EXPECT_FALSE(f.state->vEditDB);
    EXPECT_FALSE(f.state->vWriteDatabaseIni);
    // One stop before the dialog and one start after it. A missing second call would leave the
    // schedule timer off.
    EXPECT_EQ(f.timerCalls, (std::vector<bool>{false, true}));
    ASSERT_EQ(f.state->indexList.size(), 1u);
    // A new database arrives ticked and queued, with no further step by the user.
    EXPECT_TRUE(f.state->indexList[0].ticked);
    EXPECT_EQ(f.state->indexList[0].entry.Status, "Queued");
    EXPECT_NE(f.catalogue().find("   NameDatabase:Photos\n"), std::string::npos);
    // In the file each folder is closed by the separator [///], the last or only one too.
    EXPECT_NE(f.catalogue().find("        Include:" + (data / "photos") + "[///]\n"), std::string::npos);
    EXPECT_NE(f.catalogue().find("             ID:<ROOT-UUID>\n"), std::string::npos);

    // Editing only the title keeps the DiskId although the volumes changed meanwhile.
    volumes = {{"/", "OTHER-UUID"}};
    // Edit and Delete work on the focused row. Without one they return at once and the callback
    // below would not run.
    f.focused = 0;
    onNextModal([&](QWidget* w) {
        EXPECT_EQ(child<QLineEdit>(w, "EditDBTitle")->text(), QStringLiteral("Photos"));
        EXPECT_EQ(child<QPlainTextEdit>(w, "MemoInclFolder")->toPlainText(), photos);
        child<QLineEdit>(w, "EditDBTitle")->setText(QStringLiteral("Pictures"));
        child<QPushButton>(w, "BitBtnOk")->click();
    });
    dialogs.BitBtnEditDBClick();
    EXPECT_NE(f.catalogue().find("   NameDatabase:Pictures\n"), std::string::npos);
    EXPECT_NE(f.catalogue().find("             ID:<ROOT-UUID>\n"), std::string::npos);
    EXPECT_FALSE(f.state->vEditDB);

    // Cancel changes nothing.
    onNextModal([&](QWidget* w) {
        // The dialog shows the title as edited, so it reads the present row.
        EXPECT_EQ(child<QLabel>(w, "PanelDelete")->text(), QStringLiteral("Pictures"));
        child<QPushButton>(w, "BitBtnCancel")->click();
    });
    dialogs.BitBtnDeleteDBClick();
    EXPECT_EQ(f.state->indexList.size(), 1u);
    EXPECT_TRUE(exists(f.state->vPathDB + kCatalogueFileName));

    // Deleting the last database removes the catalogue and empties the preview and the results.
    writeFile(f.state->vPathDB + f.state->indexList[0].entry.RealName + ".dbt", "x\n");
    onNextModal([&](QWidget* w) { child<QPushButton>(w, "BitBtnOk")->click(); });
    dialogs.BitBtnDeleteDBClick();
    EXPECT_TRUE(f.state->indexList.empty());
    // With the last row gone the file itself is removed, not rewritten with a count of zero. The
    // outline file tree.txt goes with it.
    EXPECT_FALSE(exists(f.state->vPathDB + kCatalogueFileName));
    EXPECT_FALSE(exists(f.state->vPathDB + "tree.txt"));
    // The counters run over the whole test, so 1 also shows that New, Edit and the cancelled
    // Delete left the preview and the results alone.
    EXPECT_EQ(f.treeCleared, 1);
    EXPECT_EQ(f.resultsCleared, 1);
    EXPECT_FALSE(f.state->vEditDB);
}

// A database made before its disk's volume could be read gets it at the next OK of Edit while its disk is
// there, the title alone changed; with another volume under its folder, Edit keeps the recorded one.
TEST(DatabaseDialogs, EditRecordsTheVolumeAfreshWhileTheDiskIsConnected) {
    HostFixture f;
    TempDir data;
    makeDirs(data / "photos");
    const std::string photos = data / "photos";
    TolvikDialogs dialogs(f.host);
    // Empty while the database is made, so New writes <null> as its ID and the volume record has
    // no entry. Both dialogs read this variable by reference, and the loop below changes it
    // between edits.
    VolumeList volumes;  // nothing known yet
    dialogs.newDialog().volumes = [&] { return volumes; };
    dialogs.editDialog().volumes = [&] { return volumes; };
    onNextModal([&](QWidget* w) {
        child<QLineEdit>(w, "EditDBTitle")->setText(QStringLiteral("Photos"));
        child<QPlainTextEdit>(w, "MemoInclFolder")->setPlainText(QString::fromStdString(photos));
        child<QPushButton>(w, "BitBtnOk")->click();
    });
    dialogs.BitBtnNewDBClick();
    ASSERT_EQ(f.state->indexList.size(), 1u);
    // The path is made from RealName, which a change of title leaves as it is, so it can be worked
    // out once and used after both edits.
    const std::string record = volumeRecordPath(f.state->vPathDB, f.state->indexList[0].entry.RealName);
    EXPECT_NE(f.catalogue().find("             ID:<null>\n"), std::string::npos);
    EXPECT_TRUE(readVolumeRecord(record).empty());

    // The order of the two passes matters. In the first nothing is recorded yet, so ROOT-UUID is
    // taken from the volumes of the moment. In the second the folder lies on OTHER-UUID, but the
    // entry from the first pass wins. That is why both passes expect the same values.
    for (const char* uuid : {"ROOT-UUID", "OTHER-UUID"}) {
        SCOPED_TRACE(uuid);
        volumes = {{"/", uuid}};
        f.focused = 0;
        onNextModal([&](QWidget* w) {
            // The uuid doubles as the new title, so each OK changes the title and nothing else in
            // the dialog.
            child<QLineEdit>(w, "EditDBTitle")->setText(QString::fromLatin1(uuid));
            child<QPushButton>(w, "BitBtnOk")->click();
        });
        dialogs.BitBtnEditDBClick();
        EXPECT_NE(f.catalogue().find("             ID:<ROOT-UUID>\n"), std::string::npos) << f.catalogue();
        const VolumeRecord got = readVolumeRecord(record);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].folder, photos);
        EXPECT_EQ(got[0].volume.uuid, "ROOT-UUID");
    }
}

TEST(DatabaseDialogs, EditAndDeleteNeedASelectedRow) {
    HostFixture f;
    // A row does exist, so it is the missing focus and not an empty list that makes both openers
    // return.
    f.state->indexList.push_back({});
    f.state->indexList[0].entry.Name = "A";
    TolvikDialogs dialogs(f.host);
    f.focused = -1;
    dialogs.BitBtnEditDBClick();  // would wait for a modal window if it opened one
    dialogs.BitBtnDeleteDBClick();
    // The refusal comes before the timer is stopped, so there is nothing to start again.
    EXPECT_TRUE(f.timerCalls.empty());
    EXPECT_FALSE(f.state->vEditDB);
}

TEST(DatabaseDialogs, OkRefusesEmptyTitleOrFoldersSilentlyAndTrimsFolders) {
    DialogFixture f;
    NoticeRecorder notices;
    TNewDBMain d(*f.state);
    d.volumes = [] { return VolumeList{}; };
    d.FormShow();
    // Shown without a modal loop, so isVisible() tells after each click whether OK has closed the
    // dialog.
    d.show();
    auto* title = child<QLineEdit>(&d, "EditDBTitle");
    auto* include = child<QPlainTextEdit>(&d, "MemoInclFolder");
    auto* ok = child<QPushButton>(&d, "BitBtnOk");

    ok->click();  // empty title and list
    title->setText(QStringLiteral("T"));
    ok->click();  // empty list
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_TRUE(f.state->indexList.empty());

    include->setPlainText(QStringLiteral("/a[///]b"));  // the field separator cannot be stored
    ok->click();
    EXPECT_TRUE(d.isVisible());
    // The first notice of the test: a missing title or folder is refused without a word, while a
    // folder holding the separator gets a warning. The dialog stays open in each of these cases.
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].kind, NoticeKind::Warning);

    include->setPlainText(QStringLiteral("  /a  \n\n /b"));
    ok->click();
    EXPECT_FALSE(d.isVisible());
    // The lines are trimmed in the box, but the empty one stays there. Storing leaves it out, so
    // Include names two folders, and DiskId has one <null> for each of the two.
    EXPECT_EQ(include->toPlainText(), QStringLiteral("/a\n\n/b"));
    ASSERT_EQ(f.state->indexList.size(), 1u);
    EXPECT_EQ(f.state->indexList[0].entry.Include, "/a[///]/b[///]");
    EXPECT_EQ(f.state->indexList[0].entry.IncludeShown, "/a;/b;");
    EXPECT_EQ(f.state->indexList[0].entry.DiskId, "<null><null>");
}

TEST(DatabaseDialogs, ScheduleControlsFollowTheirBoxAndTheIntervalTakesDigitsOnly) {
    DialogFixture f;
    TNewDBMain d(*f.state);
    d.FormShow();
    auto* box = child<QCheckBox>(&d, "CheckBoxScheduledUpdates");
    auto* every = child<QLineEdit>(&d, "EditTimeEvery");
    EXPECT_EQ(every->text(), QStringLiteral("12"));
    EXPECT_EQ(child<QComboBox>(&d, "ComboBoxTimeEvery")->currentIndex(), 1);
    // Off, on and off again, so the controls are also seen to be disabled after they have been
    // enabled.
    for (bool on : {false, true, false}) {
        box->setChecked(on);
        for (const char* name : {"LabelEvery", "LabelStart", "EditTimeEvery", "ComboBoxTimeEvery",
                                 "DateTimePickerStartDate", "DateTimePickerStartTime"})
            EXPECT_EQ(child<QWidget>(&d, name)->isEnabled(), on) << name;
    }
    for (auto [text, accepted] : std::vector<std::pair<QString, bool>>{
             {"0", true}, {"123", true}, {"", true}, {"1a", false}, {"-1", false}, {" 5", false}}) {
        // validate takes text and position by reference and may change them. The copy keeps the
        // case's own text for the failure message.
        QString t = text;
        int pos = 0;
        EXPECT_EQ(every->validator()->validate(t, pos) == QValidator::Acceptable, accepted)
            << text.toStdString();
    }
    // Every edit box and list has a label or a name a screen reader can speak.
    EXPECT_EQ(unlabelledInputs(&d), QStringList());
}

TEST(DatabaseDialogs, ScheduledDatabaseWithPastStartIsIndexedAtTheNextTimerTick) {
    DialogFixture f;
    TempDir data;
    writeFile(data / "a.txt", "a");
    TNewDBMain d(*f.state);
    d.volumes = [] { return VolumeList{}; };
    d.FormShow();
    child<QLineEdit>(&d, "EditDBTitle")->setText(QStringLiteral("Due"));
    child<QPlainTextEdit>(&d, "MemoInclFolder")->setPlainText(QString::fromStdString(data.path()));
    // The box has to be ticked for the schedule to count; the interval stays at the dialog's own
    // value.
    child<QCheckBox>(&d, "CheckBoxScheduledUpdates")->setChecked(true);
    auto* date = child<QDateEdit>(&d, "DateTimePickerStartDate");
    // Moves the start one day back, so the database is already due when the first tick comes.
    date->setDate(date->date().addDays(-1));
    d.BitBtnOkClick();
    ASSERT_EQ(f.state->indexList.size(), 1u);
    // No opener is at work here to save the list, so it is written by hand before the run, whose
    // own save reads the catalogue again.
    ASSERT_TRUE(WriteDataBases(*f.state));
    {
        // The inner block ends the life of this reference before the run, which reloads the rows
        // and would leave it pointing at an old one.
        const DatabaseEntry& e = f.state->indexList[0].entry;
        EXPECT_EQ(e.ScheduledCode, "1");
        // A day has 86400 seconds, so 80000 leaves 6400 seconds of room between the start time in
        // the dialog and the present time.
        EXPECT_LT(std::stoll(e.StartDate), nowLocalSeconds() - 80000);
    }

    IndexRun run(*f.state);
    auto press = run.scheduledTick(nowLocalSeconds());
    // The optional is checked with ASSERT because reading an empty one on the next line would be
    // undefined behaviour.
    ASSERT_TRUE(press.has_value());
    EXPECT_EQ(*press, IndexPress::Ran);
    // The run's save re-reads the catalogue, so the row is looked up again after it.
    const DatabaseEntry& e = f.state->indexList[0].entry;
    EXPECT_TRUE(exists(f.state->vPathDB + e.RealName + ".dbt"));
    EXPECT_EQ(e.StatusCode, "07");  // "Scheduled Completed"
    EXPECT_EQ(e.Items, "1");

    // Unticking the schedule in the edit dialog keeps the interval and start values.
    const DatabaseEntry before = e;
    TEditDBMain edit(*f.state);
    edit.volumes = [] { return VolumeList{}; };
    // The 0 is the row to edit, given directly because no opener is there to pass on the focused
    // one.
    edit.FormShow(0);
    child<QCheckBox>(&edit, "CheckBoxScheduledUpdates")->setChecked(false);
    edit.BitBtnOkClick();
    const DatabaseEntry& edited = f.state->indexList[0].entry;
    EXPECT_EQ(edited.ScheduledCode, "0");
    EXPECT_EQ(edited.ScheduledShown, "No");
    EXPECT_EQ(edited.Every, before.Every);
    EXPECT_EQ(edited.TimeEvery, before.TimeEvery);
    EXPECT_EQ(edited.StartDate, before.StartDate);
    EXPECT_EQ(edited.StartTime, before.StartTime);
}

TEST(DatabaseDialogs, OpenersRefuseWhileIndexingOrSearching) {
    // With a run and a search both active the notice is about the index, so that condition is
    // asked about first. The semaphore case has neither flag set: the held file alone is enough to
    // refuse.
    struct Case {
        const char* what;
        bool semaphore, indexing, searching;
        NoticeKind expected;
    };
    const Case cases[] = {
        {"semaphore file", true, false, false, NoticeKind::StopIndex},
        {"index run", false, true, false, NoticeKind::StopIndex},
        {"search", false, false, true, NoticeKind::StopSearch},
        {"index run and search", false, true, true, NoticeKind::StopIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostFixture f;
        // A focused row is in place, so a missing row or an empty list cannot be the reason why
        // Edit, Delete or Export stays closed. The refusal has to come from the run or the search.
        f.state->indexList.push_back({});
        f.focused = 0;
        IndexSemaphore live;  // held as a live index run holds it
        std::string why;
        if (c.semaphore) {
            ASSERT_EQ(live.acquire(f.state->semaphorePath(), why), IndexSemaphore::Outcome::Held);
        }
        f.state->vHiloIndexStart = c.indexing;
        f.state->vHiloSearchStart = c.searching;
        NoticeRecorder notices;
        TolvikDialogs dialogs(f.host);
        int settingsWritten = 0;
        f.host.writeSettings = [&] { ++settingsWritten; };
        const std::vector<std::function<void()>> openers = {
            [&] { dialogs.BitBtnNewDBClick(); },    [&] { dialogs.BitBtnEditDBClick(); },
            [&] { dialogs.BitBtnDeleteDBClick(); }, [&] { dialogs.BitBtnExportDBClick(); },
            [&] { dialogs.BitBtnImportDBClick(); }, [&] { dialogs.StaticTextSetupClick(); }};
        for (const auto& open : openers) open();
        // Exactly one notice per opener, Setup included. No callback waits for a modal window, so
        // an opener that went on to its dialog would hold up the test.
        ASSERT_EQ(notices.notices.size(), openers.size());
        for (const Notice& n : notices.notices) EXPECT_EQ(n.kind, c.expected);
        EXPECT_EQ(notices.notices[0].text.toStdString(),
                  c.expected == NoticeKind::StopIndex ? "Please, Stop Index" : "Please, Stop Search");
        // The refusal comes before anything is changed: the timer has not been stopped, no
        // settings were written and vEditDB is down.
        EXPECT_TRUE(f.timerCalls.empty());
        EXPECT_EQ(settingsWritten, 0);
        EXPECT_FALSE(f.state->vEditDB);
    }
}

}  // namespace
}  // namespace tolvik::test

namespace tolvik::test {
namespace {

// The New dialog from the keyboard: Escape cancels, Enter in the title confirms (Ok is the default button).
TEST(DatabaseDialogs, EnterConfirmsAndEscapeCancels) {
    HostFixture f;
    TempDir data;
    makeDirs(data / "docs");
    TolvikDialogs dialogs(f.host);
    dialogs.newDialog().volumes = [] { return VolumeList{}; };
    // The fixture lives through all three cases, so rows is a running total: Escape adds nothing,
    // Return makes it 1 and the keypad's Enter 2. The second database has the same title and
    // folder as the first and is accepted all the same.
    const struct {
        Qt::Key key;
        size_t rows;
    } cases[] = {{Qt::Key_Escape, 0}, {Qt::Key_Return, 1}, {Qt::Key_Enter, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        onNextModal([&](QWidget* w) {
            child<QPlainTextEdit>(w, "MemoInclFolder")->setPlainText(QString::fromStdString(data / "docs"));
            auto* title = child<QLineEdit>(w, "EditDBTitle");
            title->setText(QStringLiteral("Docs"));
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            // The event goes to the title box, as a typed key would. Qt passes a key the box does
            // not use on to the dialog, where Escape rejects and Enter presses the default button.
            QApplication::sendEvent(title, &press);
        });
        dialogs.BitBtnNewDBClick();
        EXPECT_EQ(f.state->indexList.size(), c.rows);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace
}  // namespace tolvik::test

namespace tolvik::test {
namespace {

// Include folders of blanks only are refused as silently as none at all: the dialog stays open, no notice.
TEST(DatabaseDialogs, BlankIncludeFoldersAreRefusedSilently) {
    HostFixture f;
    TolvikDialogs dialogs(f.host);
    NoticeRecorder notices;
    bool stayedOpen = false;
    onNextModal([&](QWidget* w) {
        child<QLineEdit>(w, "EditDBTitle")->setText(QStringLiteral("Docs"));
        // Blanks, a tab and line ends, so the box is not empty as text, but no line has a folder
        // left once it is trimmed.
        child<QPlainTextEdit>(w, "MemoInclFolder")->setPlainText(QStringLiteral("   \n \t \n"));
        child<QPushButton>(w, "BitBtnOk")->click();
        // Has to be asked between the two clicks: Cancel closes the dialog in either case, so
        // afterwards a refused OK could not be told from an accepted one.
        stayedOpen = QApplication::activeModalWidget() == w;
        // OK was refused, so this click is what closes the dialog and lets the opener below
        // return.
        child<QPushButton>(w, "BitBtnCancel")->click();
    });
    dialogs.BitBtnNewDBClick();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_TRUE(f.state->indexList.empty());
}

}  // namespace
}  // namespace tolvik::test
