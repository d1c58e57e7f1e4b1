/*
 * Lets the user change the language, font, display switches and databases folder, and applies each
 * choice at once instead of waiting for an OK button. A handler writes its value into the shared
 * state s_, passes it to the window through the callbacks of host_, or does both; a callback left
 * unset is skipped. A folder typed by hand is the exception: it is taken when the dialog ends,
 * where done() runs closing() to check the folder and bring the catalogue in line with it.
 * applySettings() and storeSettings() carry the four switches between a Settings object and the
 * check boxes.
 */
#include "dialogs/setup_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/path_helpers.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/path_error_dialog.h"
#include "dialogs/version_dialog.h"
#include "net/version_fetch.h"
#include "store/catalogue.h"
#include "store/database_folder.h"
#include "texts/language.h"
#include "views/notices.h"

namespace tolvik {

namespace {

// Gathers the problems of a load into a single notice, one per line, titled with the catalogue's
// file name. An undamaged load shows nothing.
void reportDamage(QWidget* parent, const CatalogueLoadReport& report) {
    if (!report.damaged()) return;
    QStringList lines;
    for (const auto& p : report.problems) lines << qtext(p);
    showNotice(parent, Notice{NoticeKind::Warning, qtext(kCatalogueFileName), lines.join(QLatin1Char('\n'))});
}

// The databases are read before the ticks that belong to them. The report comes last, so that the
// state is complete while the notice is on screen.
void reloadCatalogue(QWidget* parent, TolvikState& s) {
    const CatalogueLoadReport report = ReadDataBases(s);
    readINICheckDB(s);
    reportDamage(parent, report);
}

}  // namespace

TSetupMain::TSetupMain(DialogHost& host, const QString& homePage, QWidget* parent)
    : QDialog(parent), host_(host), s_(host.state), homePage_(homePage) {
    setObjectName(QStringLiteral("TSetupMain"));
    setModal(true);
    // Replaceable, so a folder can be supplied without the system prompt. An empty result means
    // the user cancelled.
    chooseFolder = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
    };

    LabelLanguage = new QLabel(this);
    ComboLanguage = new QComboBox(this);
    LabelFont = new QLabel(this);
    ComboFont = new QComboBox(this);
    LabelSize = new QLabel(this);
    ComboFontSize = new QComboBox(this);
    PanelTranslator = new QLabel(this);
    CheckBoxGrid = new QCheckBox(this);
    CheckBoxOriginalFiles = new QCheckBox(this);
    CheckBoxShowIcons = new QCheckBox(this);
    CheckBoxSearchAsYouType = new QCheckBox(this);
    LabelDBPath = new QLabel(this);
    EditDBPath = new QLineEdit(this);
    SpeedButtonDBPath = new QToolButton(this);
    BitBtnCheckVersion = new QPushButton(this);
    PanelTranslateUTF8 = new QLabel(this);
    // Gives the widgets the object names by which findChild and style sheets can reach them. A new
    // widget needs a row here.
    const std::pair<QObject*, const char*> names[] = {
        {LabelLanguage, "LabelLanguage"},
        {ComboLanguage, "ComboLanguage"},
        {LabelFont, "LabelFont"},
        {ComboFont, "ComboFont"},
        {LabelSize, "LabelSize"},
        {ComboFontSize, "ComboFontSize"},
        {PanelTranslator, "PanelTranslator"},
        {CheckBoxGrid, "CheckBoxGrid"},
        {CheckBoxOriginalFiles, "CheckBoxOriginalFiles"},
        {CheckBoxShowIcons, "CheckBoxShowIcons"},
        {CheckBoxSearchAsYouType, "CheckBoxSearchAsYouType"},
        {LabelDBPath, "LabelDBPath"},
        {EditDBPath, "EditDBPath"},
        {SpeedButtonDBPath, "SpeedButtonDBPath"},
        {BitBtnCheckVersion, "BitBtnCheckVersion"},
        {PanelTranslateUTF8, "PanelTranslateUTF8"},
    };
    for (const auto& [w, n] : names) w->setObjectName(QString::fromLatin1(n));

    LabelLanguage->setBuddy(ComboLanguage);
    LabelFont->setBuddy(ComboFont);
    LabelSize->setBuddy(ComboFontSize);
    LabelDBPath->setBuddy(EditDBPath);
    ComboLanguage->setMaxVisibleItems(16);
    ComboFont->setMaxVisibleItems(16);
    // Sizes the box for 14 characters rather than for its longest entry, so one long font name
    // cannot widen the dialog.
    ComboFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboFont->setMinimumContentsLength(14);
    ComboLanguage->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The box is not editable, so setCurrentText() with a size outside 6 to 12 changes nothing:
    // asked for "14" while it shows 10, it goes on showing 10.
    for (int size = 6; size <= 12; ++size) ComboFontSize->addItem(QString::number(size));
    ComboFontSize->setCurrentText(QStringLiteral("10"));
    PanelTranslator->setFrameShape(QFrame::StyledPanel);
    PanelTranslator->setAlignment(Qt::AlignCenter);
    PanelTranslator->setMargin(4);
    PanelTranslator->setWordWrap(true);
    // These starting values hold until applySettings() replaces them. No handler is connected yet,
    // so neither the state nor the window is touched.
    CheckBoxGrid->setChecked(true);
    CheckBoxOriginalFiles->setChecked(false);
    CheckBoxShowIcons->setChecked(true);
    CheckBoxSearchAsYouType->setChecked(true);
    SpeedButtonDBPath->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    EditDBPath->setMinimumWidth(380);
    PanelTranslateUTF8->setWordWrap(true);
    PanelTranslateUTF8->setFrameShape(QFrame::StyledPanel);
    PanelTranslateUTF8->setMargin(6);
    PanelTranslateUTF8->setAlignment(Qt::AlignCenter);
    PanelTranslateUTF8->setMinimumHeight(60);
    // This is the only push button of the dialog. Left auto-default, it would be pressed by Enter
    // in the path field and start the version check.
    BitBtnCheckVersion->setAutoDefault(false);

    auto* choices = new QGridLayout;
    choices->addWidget(LabelLanguage, 0, 0);
    choices->addWidget(ComboLanguage, 1, 0);
    choices->addWidget(LabelFont, 0, 1);
    choices->addWidget(ComboFont, 1, 1);
    choices->addWidget(LabelSize, 0, 2);
    choices->addWidget(ComboFontSize, 1, 2);
    choices->setColumnStretch(0, 1);
    choices->setColumnStretch(1, 2);
    auto* path = new QHBoxLayout;
    path->addWidget(EditDBPath, 1);
    path->addWidget(SpeedButtonDBPath);

    auto* top = new QVBoxLayout(this);
    top->addLayout(choices);
    top->addWidget(PanelTranslator);
    top->addSpacing(4);
    top->addWidget(CheckBoxGrid);
    top->addWidget(CheckBoxOriginalFiles);
    top->addWidget(CheckBoxShowIcons);
    top->addWidget(CheckBoxSearchAsYouType);
    top->addSpacing(4);
    top->addWidget(LabelDBPath);
    top->addLayout(path);
    top->addWidget(PanelTranslateUTF8, 1);
    top->addWidget(BitBtnCheckVersion);
    setTabOrder(ComboLanguage, ComboFont);
    setTabOrder(ComboFont, ComboFontSize);
    setTabOrder(ComboFontSize, CheckBoxGrid);
    setTabOrder(CheckBoxGrid, CheckBoxOriginalFiles);
    setTabOrder(CheckBoxOriginalFiles, CheckBoxShowIcons);
    setTabOrder(CheckBoxShowIcons, CheckBoxSearchAsYouType);
    setTabOrder(CheckBoxSearchAsYouType, EditDBPath);
    setTabOrder(EditDBPath, SpeedButtonDBPath);
    setTabOrder(SpeedButtonDBPath, BitBtnCheckVersion);

    // activated and clicked answer the user and stay silent when code sets a value. Filling the
    // lists therefore runs no handler, and applySettings() has to call the check box handlers
    // itself.
    connect(ComboLanguage, &QComboBox::activated, this, [this] { ComboLanguageChange(); });
    connect(ComboFont, &QComboBox::activated, this, [this] { ComboFontChange(); });
    connect(ComboFontSize, &QComboBox::activated, this, [this] { ComboFontSizeChange(); });
    connect(CheckBoxGrid, &QCheckBox::clicked, this, [this] { CheckBoxGridClick(); });
    connect(CheckBoxOriginalFiles, &QCheckBox::clicked, this, [this] { CheckBoxOriginalFilesClick(); });
    connect(CheckBoxShowIcons, &QCheckBox::clicked, this, [this] { CheckBoxShowIconsClick(); });
    connect(CheckBoxSearchAsYouType, &QCheckBox::clicked, this, [this] { CheckBoxSearchAsYouTypeClick(); });
    connect(SpeedButtonDBPath, &QToolButton::clicked, this, [this] { SpeedButtonDBPathClick(); });
    connect(BitBtnCheckVersion, &QPushButton::clicked, this, [this] { BitBtnCheckVersionClick(); });

    fillLists();
    retranslate();
    resize(560, 440);
}

void TSetupMain::retranslate() {
    setWindowTitle(captionText(s_, "vCap0040"));
    LabelLanguage->setText(captionText(s_, "vCap4150"));
    LabelFont->setText(captionText(s_, "vCap4170"));
    LabelSize->setText(captionText(s_, "vCap4160"));
    PanelTranslator->setText(captionText(s_, "vCap0000"));
    CheckBoxGrid->setText(captionText(s_, "vCap6030"));
    CheckBoxOriginalFiles->setText(captionText(s_, "vCap6040"));
    CheckBoxShowIcons->setText(captionText(s_, "vCap6035"));
    CheckBoxSearchAsYouType->setText(captionText(s_, "vCap6036"));
    LabelDBPath->setText(captionText(s_, "vCap6050"));
    BitBtnCheckVersion->setText(captionText(s_, "vCap6130"));
    PanelTranslateUTF8->setText(captionText(s_, "vCap2000"));
    SpeedButtonDBPath->setAccessibleName(captionText(s_, "vCap6050"));
    SpeedButtonDBPath->setToolTip(captionText(s_, "vCap6050"));
}

void TSetupMain::fillLists() {
    // Cleared first, so that a repeated call does not list the fonts twice; the languages below
    // are treated the same way.
    ComboFont->clear();
    ComboFont->addItems(QFontDatabase::families());
    // When the stored font is not installed, nothing matches and the box stays on the first
    // family, while vFontName keeps its value.
    ComboFont->setCurrentText(qtext(s_.vFontName));
    ComboLanguage->clear();
    for (const std::string& name : languageFileChoices(s_)) ComboLanguage->addItem(qtext(name));
    const int current = ComboLanguage->findText(qtext(s_.vLangTolvik));
    ComboLanguage->setCurrentIndex(current);  // none shown when the language in force has no file here
    EditDBPath->setText(qtext(s_.vPathDB));
}

// Takes the language, font and folder from s_ and the four switches from the settings. The first
// three are only displayed; each switch also has its handler run, so that the state and the window
// follow the box.
void TSetupMain::applySettings(const Settings& settings) {
    const int lang = ComboLanguage->findText(qtext(s_.vLangTolvik));
    // A language missing from the list leaves the box as it was, whereas fillLists() would show no
    // choice.
    if (lang >= 0) ComboLanguage->setCurrentIndex(lang);
    ComboFont->setCurrentText(qtext(s_.vFontName));
    ComboFontSize->setCurrentText(qtext(s_.vFontSize));
    CheckBoxGrid->setChecked(settings.gridLines);
    CheckBoxGridClick();
    CheckBoxOriginalFiles->setChecked(settings.CreateIconOK);
    CheckBoxOriginalFilesClick();
    CheckBoxShowIcons->setChecked(settings.xShowIcons);
    CheckBoxShowIconsClick();
    CheckBoxSearchAsYouType->setChecked(settings.searchAsYouType);
    CheckBoxSearchAsYouTypeClick();
    EditDBPath->setText(qtext(s_.vPathDB));
}

// The reverse of applySettings() for the four switches only. Language, font and folder are not
// copied, as their handlers keep them in s_.
void TSetupMain::storeSettings(Settings& settings) const {
    settings.gridLines = CheckBoxGrid->isChecked();
    settings.CreateIconOK = CheckBoxOriginalFiles->isChecked();
    settings.xShowIcons = CheckBoxShowIcons->isChecked();
    settings.searchAsYouType = CheckBoxSearchAsYouType->isChecked();
}

void TSetupMain::showCurrentPath() { EditDBPath->setText(qtext(s_.vPathDB)); }

void TSetupMain::ComboLanguageChange() {
    // Stored before the load is tried, and not put back here when the load fails, so the state
    // then names the language chosen while the captions on screen stay as they are.
    s_.vLangTolvik = utf8(ComboLanguage->currentText());
    bool loaded = false;
    Status st = ChangeLanguage(s_, s_, s_.captions, s_, s_.vLangTolvik, &loaded);
    // A file can load and still be reported (its "Yes" and "No" were unusable and the built-in pair kept):
    // the rest of its captions are pushed all the same.
    if (!st) showNotice(this, Notice{NoticeKind::Warning, windowTitle(), qtext(st.message)});
    if (!loaded) return;  // "Default", a vanished or unreadable file: nothing else changes
    // Widgets hold their own copy of each caption, so new captions show only after being set
    // again: in the other dialogs, in this one, then in the main window.
    if (retranslateDialogs) retranslateDialogs();
    retranslate();
    if (host_.languageChanged) host_.languageChanged();
}

void TSetupMain::ComboFontChange() {
    s_.vFontName = utf8(ComboFont->currentText());
    // Text that is not a number gives 0, which the main window's applyFont takes as a request to
    // leave the size alone.
    const int size = ComboFontSize->currentText().toInt();
    if (host_.applyFont) host_.applyFont(ComboFont->currentText(), size);
    if (applyFontToDialogs) applyFontToDialogs(ComboFont->currentText(), size);
}

void TSetupMain::ComboFontSizeChange() {
    s_.vFontSize = utf8(ComboFontSize->currentText());
    const int size = ComboFontSize->currentText().toInt();
    // The family comes from the state and not from the box, which may show another one when the
    // stored font is not installed. Changing the size thus leaves the chosen family as it is.
    if (host_.applyFont) host_.applyFont(qtext(s_.vFontName), size);
    if (applyFontToDialogs) applyFontToDialogs(qtext(s_.vFontName), size);
}

// Neither this switch nor search-as-you-type is put into s_ here: they reach the window through
// the host, and storeSettings() reads them from their boxes.
void TSetupMain::CheckBoxGridClick() {
    if (host_.setGridLines) host_.setGridLines(CheckBoxGrid->isChecked());
}

void TSetupMain::CheckBoxOriginalFilesClick() {
    s_.CreateIconOK = CheckBoxOriginalFiles->isChecked();
    if (host_.repaintResults) host_.repaintResults();
}

void TSetupMain::CheckBoxShowIconsClick() {
    s_.xShowIcons = CheckBoxShowIcons->isChecked();
    if (host_.setShowIcons) host_.setShowIcons(s_.xShowIcons);
}

void TSetupMain::CheckBoxSearchAsYouTypeClick() {
    if (host_.setSearchAsYouType) host_.setSearchAsYouType(CheckBoxSearchAsYouType->isChecked());
}

void TSetupMain::SpeedButtonDBPathClick() {
    const QString chosen = chooseFolder ? chooseFolder(this, qtext(s_.vPathDB)) : QString();
    if (!chosen.isEmpty()) {
        QString folder = chosen.trimmed();
        // vPathDB is kept with a slash at its end: "/data/db" becomes "/data/db/", and a path that
        // already ends in one is left alone.
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        s_.vPathDB = utf8(folder);
    }
    EditDBPath->setText(qtext(s_.vPathDB));
    // Runs after a cancel as well, so a folder in use that has vanished is created again if
    // possible. A failure is not reported here; closing() looks at the folder once more. The
    // catalogue is not read again until then either.
    if (!isFolder(s_.vPathDB)) QDir().mkpath(qtext(s_.vPathDB));
}

void TSetupMain::BitBtnCheckVersionClick() {
    const std::string endpoint = versionEndpoint(utf8(homePage_));
    if (endpoint.empty()) {  // a build without a home page: the check fails, saying why
        showNotice(this, Notice{NoticeKind::Warning, QStringLiteral("Version"),
                                QStringLiteral("Error: ") + captionText(s_, "vCap8500")});
        return;
    }
    // The request waits in an event loop: the dialog keeps painting but takes no clicks meanwhile.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const VersionCheck result = checkForNewVersion(endpoint, s_.TolvikVersion, s_.TolvikVersionWeb);
    // Cursor and dialog are restored before the outcome is looked at, so a notice or the version
    // window never opens under the wait cursor.
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    switch (result.outcome) {
        case VersionCheck::Outcome::Failed:
            showNotice(this, Notice{NoticeKind::Warning, QStringLiteral("Version"),
                                    QStringLiteral("Error: ") + qtext(result.message)});
            return;
        case VersionCheck::Outcome::Empty:
            return;
        // An empty answer has ended quietly above. These two both go on to the version window,
        // which is given s_ and not the result itself.
        case VersionCheck::Outcome::Latest:
        case VersionCheck::Outcome::Old:
            break;
    }
    TVersionTolvikMain version(s_, homePage_, this);
    QFont f = version.font();
    // A stored size that is not a positive number leaves the window's own font size in place.
    if (const int size = qtext(s_.vFontSize).toInt(); size > 0)
        f.setPointSize(size);  // the size, not the name
    version.setFont(f);
    version.FormActivate();
    version.exec();
}

// Reads the folder from the field, so a path typed by hand counts as much as a chosen one. It is
// brought into the same form as in SpeedButtonDBPathClick(): " /data/db " becomes "/data/db/".
void TSetupMain::closing() {
    QString typed = EditDBPath->text().trimmed();
    if (!typed.endsWith(QLatin1Char('/'))) typed += QLatin1Char('/');
    s_.vPathDB = utf8(typed);
    // May replace vPathDB, which is why the field is filled from the state again below.
    const DatabaseFolderFallback fallback = fallBackWhenDatabaseFolderMissing(s_);
    if (fallback.fellBack) {
        EditDBPath->setText(qtext(s_.vPathDB));
        if (fallback.showNotice) showDatabasePathError(this, s_);
        // Independent of the path notice above: the user may see either, both or neither.
        if (!fallback.problem.empty())
            showNotice(this, Notice{NoticeKind::Warning, windowTitle(), qtext(fallback.problem)});
        // The fallback brings its own load report, so reloadCatalogue() is left to the other
        // branch.
        reportDamage(this, fallback.report);
    } else {
        reloadCatalogue(this, s_);  // the folder in use, perhaps another one: its databases and ticks
    }
    // Called after both branches, even when the path is the same as before, because the catalogue
    // may have been read anew.
    if (host_.databaseListsChanged) host_.databaseListsChanged();
}

// Escape and the title bar's close button go through reject() and end here too, so closing() runs
// however the user leaves, and the result does not matter: no way out discards the typed path. It
// runs before QDialog::done() so that its notices still have a visible parent.
void TSetupMain::done(int result) {
    closing();
    QDialog::done(result);
}

}  // namespace tolvik
