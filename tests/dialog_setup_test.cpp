// The Setup dialog: the language list, language change reaching every dialog, grid lines and icon
// options reaching the window, font size, and the databases folder with its fallback on close.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/database_dialog.h"
#include "dialogs/setup_dialog.h"
#include "dialogs/tolvik_dialogs.h"
#include "store/catalogue.h"
#include "support/archive_fixtures.h"
#include "support/dialog_testing.h"

namespace tolvik::test {
namespace {

// Finds a child widget by type and object name. Qt returns a null pointer when either does not
// fit, and the callers use the result at once, so the names here have to follow those set in the
// dialog.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

TEST(SetupDialog, LanguageListIsTheTextFilesOrDefault) {
    DialogFixture f;  // its lang/ folder is empty
    DialogHost host(*f.state);
    TSetupMain setup(host, QString());
    auto* combo = child<QComboBox>(&setup, "ComboLanguage");
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Default"));
    setup.ComboLanguageChange();  // "Default" has no file: nothing else changes
    EXPECT_EQ(setup.windowTitle(), QStringLiteral("Setup"));
    EXPECT_FALSE(child<QPushButton>(&setup, "BitBtnCheckVersion")->isHidden());  // even without a home page
    EXPECT_EQ(unlabelledInputs(&setup), QStringList());

    makeDirs(f.state->vPathLng);
    // Written in the order b, A, so the expected list shows sorting and not the order of creation.
    // "notes.lng" is passed over for its ending, and "Default" disappears as soon as there is a
    // text file; the exact list also shows that filling again replaces the old items.
    for (const char* n : {"b.txt", "A.txt", "notes.lng"}) writeFile(f.state->vPathLng + n, "");
    setup.fillLists();
    QStringList names;
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    EXPECT_EQ(names, (QStringList{"A.txt", "b.txt"}));
}

TEST(SetupDialog, LanguageChangeReachesEveryDialogAndTheWindow) {
    DialogFixture f;
    makeDirs(f.state->vPathLng);
    // Uses the German file from the source tree, so the captions it ships with are the ones
    // loaded.
    writeFile(f.state->vPathLng + "Deutsch.txt",
              readFile(std::string(TOLVIK_SOURCE_DIR) + "/lang/Deutsch.txt"));
    DialogHost host(*f.state);
    int windowRetranslated = 0;
    host.languageChanged = [&] { ++windowRetranslated; };
    TolvikDialogs dialogs(host);
    // Both dialogs exist before the language changes, so their titles can only become German if
    // open dialogs are given the new captions, not just those built later.
    TNewDBMain& created = dialogs.newDialog();
    TSetupMain& setup = dialogs.setupDialog();
    auto* combo = child<QComboBox>(&setup, "ComboLanguage");
    combo->setCurrentText(QStringLiteral("Deutsch.txt"));
    setup.ComboLanguageChange();
    EXPECT_EQ(f.state->vLangTolvik, "Deutsch.txt");
    EXPECT_EQ(windowRetranslated, 1);
    EXPECT_EQ(setup.windowTitle(), QString::fromStdString(f.state->captions.get("vCap0040")));
    // The expected titles are read from the captions just loaded, so no German text is repeated
    // here. The check after it is needed because this one would also hold if the file had not been
    // loaded and everything were still English.
    EXPECT_EQ(created.windowTitle(), QString::fromStdString(f.state->captions.get("vHlp1000")));
    EXPECT_NE(created.windowTitle(), QStringLiteral("Create Database"));
}

TEST(SetupDialog, OptionsReachTheWindowAtOnce) {
    DialogFixture f;
    DialogHost host(*f.state);
    // Every call is recorded, not just the last value, so a callback that runs twice or in the
    // wrong order shows up in the comparison.
    std::vector<bool> grid, icons, typeahead;
    int repaints = 0;
    std::vector<int> sizes;
    host.setGridLines = [&](bool on) { grid.push_back(on); };
    host.setShowIcons = [&](bool on) { icons.push_back(on); };
    host.setSearchAsYouType = [&](bool on) { typeahead.push_back(on); };
    host.repaintResults = [&] { ++repaints; };
    host.applyFont = [&](const QString&, int size) { sizes.push_back(size); };
    TolvikDialogs dialogs(host);
    TSetupMain& setup = dialogs.setupDialog();
    // A second dialog, there to show that a new font size goes beyond the Setup dialog.
    TNewDBMain& other = dialogs.newDialog();

    auto* gridBox = child<QCheckBox>(&setup, "CheckBoxGrid");
    EXPECT_TRUE(gridBox->isChecked());
    // The box starts checked, so two clicks give off and then on, and the host must hear of both.
    // The grid is left on for the stored options below.
    gridBox->click();
    gridBox->click();
    EXPECT_EQ(grid, (std::vector<bool>{false, true}));

    child<QCheckBox>(&setup, "CheckBoxShowIcons")->click();
    EXPECT_EQ(icons, std::vector<bool>{false});
    EXPECT_FALSE(f.state->xShowIcons);
    child<QCheckBox>(&setup, "CheckBoxOriginalFiles")->click();
    EXPECT_TRUE(f.state->CreateIconOK);
    // Counts both icon clicks above: together they ask for one repaint through this callback.
    EXPECT_EQ(repaints, 1);
    auto* typeaheadBox = child<QCheckBox>(&setup, "CheckBoxSearchAsYouType");
    EXPECT_TRUE(typeaheadBox->isChecked());  // on by default
    EXPECT_EQ(typeaheadBox->text(), QStringLiteral("Search as you type"));
    typeaheadBox->click();
    EXPECT_EQ(typeahead, std::vector<bool>{false});

    auto* size = child<QComboBox>(&setup, "ComboFontSize");
    QStringList items;
    for (int i = 0; i < size->count(); ++i) items << size->itemText(i);
    EXPECT_EQ(items, (QStringList{"6", "7", "8", "9", "10", "11", "12"}));
    EXPECT_EQ(size->currentText(), QStringLiteral("10"));
    // The size is kept as the text "8" in the state but reaches the host as the number 8, and the
    // other dialog takes it as its point size.
    size->setCurrentText(QStringLiteral("8"));
    setup.ComboFontSizeChange();
    EXPECT_EQ(f.state->vFontSize, "8");
    EXPECT_EQ(sizes, std::vector<int>{8});
    EXPECT_EQ(other.font().pointSize(), 8);

    // The stored options come back through the same handlers.
    Settings stored;
    // Each of these three is the opposite of what the clicks left behind (grid on, icons off,
    // search as you type off), so the last recorded values below can only come from applySettings.
    stored.gridLines = false;
    stored.xShowIcons = true;
    stored.searchAsYouType = true;
    setup.applySettings(stored);
    EXPECT_EQ(grid.back(), false);
    EXPECT_EQ(icons.back(), true);
    EXPECT_EQ(typeahead.back(), true);
    EXPECT_FALSE(f.state->CreateIconOK);  // the stored value (off) replaced the click above
    Settings out;
    // Filled beforehand with the opposite of what is expected, so a field that storeSettings left
    // alone would fail its check.
    out.gridLines = out.CreateIconOK = true;
    out.xShowIcons = false;
    out.searchAsYouType = false;
    setup.storeSettings(out);
    EXPECT_FALSE(out.gridLines);
    EXPECT_FALSE(out.CreateIconOK);
    EXPECT_TRUE(out.xShowIcons);
    EXPECT_TRUE(out.searchAsYouType);
}

// Follows the folder through three ways of setting it: closing the dialog with an existing folder,
// closing it with a missing one, and the folder chooser.
TEST(SetupDialog, DatabasesFolderIsTakenOnCloseOrFallsBackWithTheNotice) {
    DialogFixture f;
    // Another folder with one database in its catalogue.
    const std::string other = f.home / "elsewhere";
    makeDirs(other);
    {
        // A separate state writes the catalogue of the other folder and is gone before the dialogs
        // exist. The state under test can therefore learn of "far" only by reading that folder.
        TolvikState second(f.home.path(), false);
        second.vPathDB = other + "/";
        // Adds the entry in memory only; WriteDataBases is what puts it on disk.
        addDatabase(second, sampleEntry("far", "fffffffffffff"));
        ASSERT_TRUE(WriteDataBases(second));
    }
    DialogHost host(*f.state);
    int reloads = 0, settingsWritten = 0;
    host.databaseListsChanged = [&] { ++reloads; };
    host.writeSettings = [&] { ++settingsWritten; };
    TolvikDialogs dialogs(host);
    TSetupMain& setup = dialogs.setupDialog();
    auto* path = child<QLineEdit>(&setup, "EditDBPath");
    EXPECT_EQ(path->text().toStdString(), f.state->defaultPathDB());

    NoticeRecorder notices;
    // The Setup dialog is itself the modal window here. It is closed with reject, and the folder
    // is still taken: leaving the dialog in this way does not discard the path.
    onNextModal([&](QWidget* w) {
        EXPECT_EQ(w, &setup);
        path->setText(QString::fromStdString(" " + other + " "));  // trimmed, "/" added
        setup.reject();
    });
    // Returns only after the handler has closed the dialog, so the checks below see the state
    // after closing.
    dialogs.StaticTextSetupClick();
    EXPECT_EQ(settingsWritten, 1);  // the settings file is written before the dialog opens
    EXPECT_EQ(f.state->vPathDB, other + "/");
    // The list now comes from the catalogue in the new folder, and the host was told once to load
    // its lists again.
    ASSERT_EQ(f.state->indexList.size(), 1u);
    EXPECT_EQ(f.state->indexList[0].entry.Name, "far");
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(notices.notices.empty());

    path->setText(QString::fromStdString(f.home / "gone"));
    // Shown directly and not through StaticTextSetupClick, so nothing blocks and accept can be
    // called on the next line.
    setup.show();
    setup.accept();
    EXPECT_EQ(f.state->vPathDB, f.state->defaultPathDB());
    EXPECT_EQ(path->text().toStdString(), f.state->defaultPathDB());
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].kind, NoticeKind::DatabasePathError);
    // The notice names the folder that is used from now on, not the missing one that was typed.
    EXPECT_EQ(notices.notices[0].text.toStdString(), f.state->defaultPathDB());
    EXPECT_TRUE(f.state->indexList.empty());  // reloaded from the default folder
    // A missing folder is refused, not created.
    EXPECT_FALSE(exists(f.home / "gone"));

    // The folder chooser: a chosen folder gets its "/", a cancelled one keeps the path.
    const std::string chosen = f.home / "chosen";
    makeDirs(chosen);
    // Replaces the system's folder window with a fixed answer. The choice takes effect on the
    // click itself: vPathDB is checked without closing the dialog.
    setup.chooseFolder = [&](QWidget*, const QString&) { return QString::fromStdString(chosen); };
    setup.SpeedButtonDBPathClick();
    EXPECT_EQ(f.state->vPathDB, chosen + "/");
    EXPECT_EQ(path->text().toStdString(), chosen + "/");
    setup.chooseFolder = [](QWidget*, const QString&) { return QString(); };
    setup.SpeedButtonDBPathClick();
    EXPECT_EQ(f.state->vPathDB, chosen + "/");
}

}  // namespace
}  // namespace tolvik::test

namespace tolvik::test {
namespace {

// A language file whose "Yes" and "No" are unusable is reported and keeps the built-in pair, and the
// rest of its captions still reach the dialogs and the window.
TEST(SetupDialog, LanguageWithUnusableYesNoIsReportedAndStillPushed) {
    DialogFixture f;
    makeDirs(f.state->vPathLng);
    // Yes and No would both read "Si", so a user could not tell them apart. The title caption is
    // sound, and its value is what stands between "=" and ";" without the space around it:
    // "Ajustes".
    writeFile(f.state->vPathLng + "Same.txt", "vCap0040= Ajustes;\nvCap4120= Si;\nvCap4110= Si;\n");
    DialogHost host(*f.state);
    int windowRetranslated = 0;
    host.languageChanged = [&] { ++windowRetranslated; };
    TolvikDialogs dialogs(host);
    TSetupMain& setup = dialogs.setupDialog();
    NoticeRecorder notices;
    child<QComboBox>(&setup, "ComboLanguage")->setCurrentText(QStringLiteral("Same.txt"));
    setup.ComboLanguageChange();
    ASSERT_EQ(notices.notices.size(), 1u);
    // The notice names the caption's key, so the entry can be found in the language file.
    EXPECT_TRUE(notices.notices[0].text.contains(QStringLiteral("vCap4120")));
    // Both captions go back to the built-in words, not just one of them, so the pair stays in one
    // language.
    EXPECT_EQ(f.state->captions.get("vCap4120"), "Yes");
    EXPECT_EQ(f.state->captions.get("vCap4110"), "No");
    // The problem with the pair does not stop the language change: the window is still told, once.
    EXPECT_EQ(windowRetranslated, 1);
    EXPECT_EQ(setup.windowTitle(), QStringLiteral("Ajustes"));
}

}  // namespace
}  // namespace tolvik::test
