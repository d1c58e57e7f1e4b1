/*
 * Builds the form shared by the New and Edit database dialogs and moves its contents between the
 * widgets and a DatabaseForm. FormShow fills the controls through setForm() and
 * showIndexOnConnect(); OK reads them back with form() and stores them through newDatabase() or
 * applyEdit(). The volume record and the three per-database boxes follow only after a successful
 * store, because both are filed under the RealName of a stored row. A refused form leaves the
 * dialog open. Dates travel as local wall-clock seconds that the pickers show in UTC, so what is
 * read back is the clock time that was displayed.
 */
#include "dialogs/database_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimeEdit>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/connected.h"
#include "core/file_names.h"
#include "core/local_time.h"
#include "core/volume_record.h"
#include "dialogs/dialog_texts.h"
#include "views/date_boxes.h"
#include "views/notices.h"

namespace tolvik {

namespace {

// Local seconds are the wall clock counted as if it were universal time (the pickers run in UTC).
QDateTime wallClock(int64_t localSeconds) { return pickerValueFromLocalSeconds(localSeconds); }
// The inverse of wallClock(): date and time are joined under UTC, where every clock time exists,
// so nothing is shifted by a daylight-saving change.
int64_t localSeconds(const QDate& date, const QTime& time) {
    return localSecondsFromPicker(QDateTime(date, time, QTimeZone::utc()));
}

// Cancelling gives an empty text, which folderClick() takes as "nothing chosen".
QString chooseFolderWithDialog(QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
}

}  // namespace

// Creates the widgets first, then layout, tab order and connections, because the two calls at the
// end touch nearly all the controls. The folder chooser and the volume query get working defaults
// here; the other hooks stay unset until the owner assigns them. In this class `editing` only
// selects the window title.
TDatabaseDialog::TDatabaseDialog(TolvikState& state, bool editing, QWidget* parent)
    : QDialog(parent), s_(state), editing_(editing) {
    setModal(true);
    chooseFolder = chooseFolderWithDialog;
    volumes = queryVolumes;

    LabelDBTitle = new QLabel(this);
    EditDBTitle = new QLineEdit(this);
    LabelInclFolder = new QLabel(this);
    MemoInclFolder = new QPlainTextEdit(this);
    SpeedButtonIncFolder = new QToolButton(this);
    LabelExclFolder = new QLabel(this);
    MemoExclFolder = new QPlainTextEdit(this);
    SpeedButtonExcFolder = new QToolButton(this);
    CheckBoxScheduledUpdates = new QCheckBox(this);
    CheckBoxIndexOnConnect = new QCheckBox(this);
    CheckBoxListArchives = new QCheckBox(this);
    CheckBoxFingerprints = new QCheckBox(this);
    LabelEvery = new QLabel(this);
    EditTimeEvery = new QLineEdit(this);
    ComboBoxTimeEvery = new QComboBox(this);
    LabelStart = new QLabel(this);
    DateTimePickerStartDate = new WholeDateEdit(this);
    DateTimePickerStartTime = new QTimeEdit(this);
    BitBtnCancel = new QPushButton(this);
    BitBtnOk = new QPushButton(this);

    // Each control gets its member name as Qt object name, the key by which findChild() and style
    // sheets address it.
    const std::pair<QObject*, const char*> names[] = {
        {LabelDBTitle, "LabelDBTitle"},
        {EditDBTitle, "EditDBTitle"},
        {LabelInclFolder, "LabelInclFolder"},
        {MemoInclFolder, "MemoInclFolder"},
        {SpeedButtonIncFolder, "SpeedButtonIncFolder"},
        {LabelExclFolder, "LabelExclFolder"},
        {MemoExclFolder, "MemoExclFolder"},
        {SpeedButtonExcFolder, "SpeedButtonExcFolder"},
        {CheckBoxScheduledUpdates, "CheckBoxScheduledUpdates"},
        {CheckBoxIndexOnConnect, "CheckBoxIndexOnConnect"},
        {CheckBoxListArchives, "CheckBoxListArchives"},
        {CheckBoxFingerprints, "CheckBoxFingerprints"},
        {LabelEvery, "LabelEvery"},
        {EditTimeEvery, "EditTimeEvery"},
        {ComboBoxTimeEvery, "ComboBoxTimeEvery"},
        {LabelStart, "LabelStart"},
        {DateTimePickerStartDate, "DateTimePickerStartDate"},
        {DateTimePickerStartTime, "DateTimePickerStartTime"},
        {BitBtnCancel, "BitBtnCancel"},
        {BitBtnOk, "BitBtnOk"},
    };
    for (const auto& [w, n] : names) w->setObjectName(QString::fromLatin1(n));

    // A buddy receives the focus when the label's mnemonic is pressed. LabelStart stands before
    // two pickers and leads to the first, the date.
    LabelDBTitle->setBuddy(EditDBTitle);
    LabelInclFolder->setBuddy(MemoInclFolder);
    LabelExclFolder->setBuddy(MemoExclFolder);
    LabelEvery->setBuddy(EditTimeEvery);
    LabelStart->setBuddy(DateTimePickerStartDate);
    for (QPlainTextEdit* memo : {MemoInclFolder, MemoExclFolder}) {
        // Each line is one folder, so a long path must not wrap and look like two. Tab moves on to
        // the next control instead of entering a tab character into a path.
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setTabChangesFocus(true);
        memo->setMinimumHeight(90);
    }
    for (QToolButton* b : {SpeedButtonIncFolder, SpeedButtonExcFolder}) {
        b->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        b->setAutoRaise(false);
    }
    // The pattern also matches the empty text, so the field can be cleared while typing. It sets
    // no upper bound; form() hands the digits on as text.
    EditTimeEvery->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditTimeEvery));
    EditTimeEvery->setMinimumWidth(48);
    EditTimeEvery->setMaximumWidth(70);
    // Four empty items reserve the indexes 0 to 3. retranslate() then only replaces their texts,
    // so a language change keeps the selected unit.
    ComboBoxTimeEvery->addItems({QString(), QString(), QString(), QString()});
    DateTimePickerStartDate->setCalendarPopup(true);
    // Both pickers must run in UTC like wallClock(). Under local time, Qt could move a clock time
    // that the spring change skips.
    DateTimePickerStartDate->setTimeSpec(Qt::UTC);
    DateTimePickerStartTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DateTimePickerStartTime->setTimeSpec(Qt::UTC);
    BitBtnOk->setDefault(true);
    BitBtnOk->setAutoDefault(true);
    // Without autoDefault, Cancel does not become the default button when it gets the focus; that
    // role stays with OK.
    BitBtnCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(LabelDBTitle, 0, 0);
    // The last two numbers are the row and column span: the title field covers columns 1 and 2,
    // each list covers all three, and each folder button sits in column 2 above the list it fills.
    grid->addWidget(EditDBTitle, 0, 1, 1, 2);
    grid->addWidget(LabelInclFolder, 1, 0, 1, 2);
    grid->addWidget(SpeedButtonIncFolder, 1, 2, Qt::AlignRight);
    grid->addWidget(MemoInclFolder, 2, 0, 1, 3);
    grid->addWidget(LabelExclFolder, 3, 0, 1, 2);
    grid->addWidget(SpeedButtonExcFolder, 3, 2, Qt::AlignRight);
    grid->addWidget(MemoExclFolder, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* schedule = new QHBoxLayout;
    schedule->addWidget(LabelEvery);
    schedule->addWidget(EditTimeEvery);
    schedule->addWidget(ComboBoxTimeEvery);
    schedule->addSpacing(16);
    schedule->addWidget(LabelStart);
    schedule->addWidget(DateTimePickerStartDate);
    schedule->addWidget(DateTimePickerStartTime);
    schedule->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnCancel);
    buttons->addWidget(BitBtnOk);

    auto* top = new QVBoxLayout(this);
    // Only the grid has a stretch factor, so extra height goes to the folder lists and not between
    // the boxes.
    top->addLayout(grid, 1);
    top->addWidget(CheckBoxScheduledUpdates);
    top->addLayout(schedule);
    top->addWidget(CheckBoxIndexOnConnect);
    top->addWidget(CheckBoxListArchives);
    top->addWidget(CheckBoxFingerprints);
    top->addSpacing(6);
    top->addLayout(buttons);

    // Each call links one pair, so the calls form a chain in which the second widget of one is the
    // first of the next. A new control has to be linked in on both sides. Creation order would
    // visit the other three boxes before the schedule fields; this chain puts those fields right
    // after the box that enables them.
    setTabOrder(EditDBTitle, MemoInclFolder);
    setTabOrder(MemoInclFolder, SpeedButtonIncFolder);
    setTabOrder(SpeedButtonIncFolder, MemoExclFolder);
    setTabOrder(MemoExclFolder, SpeedButtonExcFolder);
    setTabOrder(SpeedButtonExcFolder, CheckBoxScheduledUpdates);
    setTabOrder(CheckBoxScheduledUpdates, EditTimeEvery);
    setTabOrder(EditTimeEvery, ComboBoxTimeEvery);
    setTabOrder(ComboBoxTimeEvery, DateTimePickerStartDate);
    setTabOrder(DateTimePickerStartDate, DateTimePickerStartTime);
    setTabOrder(DateTimePickerStartTime, CheckBoxIndexOnConnect);
    setTabOrder(CheckBoxIndexOnConnect, CheckBoxListArchives);
    setTabOrder(CheckBoxListArchives, CheckBoxFingerprints);
    setTabOrder(CheckBoxFingerprints, BitBtnCancel);
    setTabOrder(BitBtnCancel, BitBtnOk);

    // toggled is also sent by setChecked(), but only when the state really changes, which is why
    // setForm() calls the handler itself as well.
    connect(CheckBoxScheduledUpdates, &QCheckBox::toggled, this,
            [this] { CheckBoxScheduledUpdatesChange(); });
    connect(SpeedButtonIncFolder, &QToolButton::clicked, this, [this] { SpeedButtonIncFolderClick(); });
    connect(SpeedButtonExcFolder, &QToolButton::clicked, this, [this] { SpeedButtonExcFolderClick(); });
    // The virtual call is resolved at the click, not here in the base constructor, so the version
    // of the New or Edit dialog runs.
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });

    retranslate();
    // No toggled signal has been sent yet, so this first call disables the schedule controls to
    // match the unticked box.
    CheckBoxScheduledUpdatesChange();
    resize(560, 460);
}

// Replaces texts only, so it can run while the dialog is in use without losing what was typed or
// chosen.
void TDatabaseDialog::retranslate() {
    const TolvikState& s = s_;
    setWindowTitle(captionText(s, editing_ ? "vHlp1010" : "vHlp1000"));
    LabelDBTitle->setText(captionText(s, "vCap3000"));
    LabelInclFolder->setText(captionText(s, "vCap3010"));
    LabelExclFolder->setText(captionText(s, "vCap3020"));
    CheckBoxScheduledUpdates->setText(captionText(s, "vCap3030"));
    CheckBoxIndexOnConnect->setText(captionText(s, "vCap3035"));
    CheckBoxListArchives->setText(captionText(s, "vCap3036"));
    CheckBoxFingerprints->setText(captionText(s, "vCap7901"));
    LabelEvery->setText(captionText(s, "vCap3040"));
    LabelStart->setText(captionText(s, "vCap3050"));
    // The order of these keys gives each index its meaning: DatabaseForm::unit stores the index,
    // so swapping two keys would relabel the intervals already stored.
    const char* units[] = {"vCap3060", "vCap3070", "vCap3080", "vCap3090"};
    for (int i = 0; i < 4; ++i) ComboBoxTimeEvery->setItemText(i, captionText(s, units[i]));
    BitBtnCancel->setText(captionText(s, "vCap4130"));
    BitBtnOk->setText(captionText(s, "vCap4140"));
    // Screen readers: the folder buttons have an icon only; the lists and pickers are named.
    SpeedButtonIncFolder->setAccessibleName(captionText(s, "vCap3015"));
    SpeedButtonIncFolder->setToolTip(captionText(s, "vCap3015"));
    SpeedButtonExcFolder->setAccessibleName(captionText(s, "vCap3025"));
    SpeedButtonExcFolder->setToolTip(captionText(s, "vCap3025"));
    MemoInclFolder->setAccessibleName(captionText(s, "vCap3010"));
    MemoExclFolder->setAccessibleName(captionText(s, "vCap3020"));
    // The unit box and the time picker have no label of their own and borrow the caption of the
    // group they belong to.
    ComboBoxTimeEvery->setAccessibleName(captionText(s, "vCap3040"));
    DateTimePickerStartDate->setAccessibleName(captionText(s, "vCap3050"));
    DateTimePickerStartTime->setAccessibleName(captionText(s, "vCap3050"));
}

// Disabled controls keep their values, so form() still returns the interval and start of a
// schedule that is off, and ticking the box again brings them back unchanged.
void TDatabaseDialog::CheckBoxScheduledUpdatesChange() {
    const bool on = CheckBoxScheduledUpdates->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{LabelEvery, LabelStart, EditTimeEvery, ComboBoxTimeEvery,
                                         DateTimePickerStartDate, DateTimePickerStartTime})
        w->setEnabled(on);
}

// Loads the fields of a DatabaseForm and leaves the three per-database boxes alone, since they are
// not part of it; FormShow sets those through showIndexOnConnect().
void TDatabaseDialog::setForm(const DatabaseForm& f) {
    EditDBTitle->setText(qtext(f.title));
    // A stored list ends with a separator: shown without an empty line after the last folder.
    auto shown = [](std::string text) {
        // Just one newline is taken off. A text ending in two newlines therefore still shows one
        // empty line at the end.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return qtext(text);
    };
    MemoInclFolder->setPlainText(shown(f.includeText));
    MemoExclFolder->setPlainText(shown(f.excludeText));
    CheckBoxScheduledUpdates->setChecked(f.scheduled);
    EditTimeEvery->setText(qtext(f.every));
    // The combo box knows the indexes 0 to 3. Any other stored unit, such as 7 or -1, selects
    // index 1 instead of leaving the box without a selection.
    ComboBoxTimeEvery->setCurrentIndex(f.unit >= 0 && f.unit <= 3 ? f.unit : 1);
    // Each loaded value is a full date and time of which its picker shows only one half. form()
    // needs the hidden half later, so both are remembered before the pickers are filled.
    loadedDate_ = f.startDate;
    loadedTime_ = f.startTime;
    DateTimePickerStartDate->setDate(wallClock(f.startDate).date());
    DateTimePickerStartTime->setTime(wallClock(f.startTime).time());
    CheckBoxScheduledUpdatesChange();
    EditDBTitle->setFocus();
}

// Reads the controls as they stand, without checking or trimming. A caller that wants trimmed
// folder lines runs trimFolderLines() first and then calls this again.
DatabaseForm TDatabaseDialog::form() const {
    DatabaseForm f;
    f.title = utf8(EditDBTitle->text());
    f.includeText = utf8(MemoInclFolder->toPlainText());
    f.excludeText = utf8(MemoExclFolder->toPlainText());
    f.scheduled = CheckBoxScheduledUpdates->isChecked();
    f.every = utf8(EditTimeEvery->text());
    f.unit = ComboBoxTimeEvery->currentIndex();
    // A picker left alone keeps its stored value exactly; a changed one keeps the other part.
    const QDateTime date = wallClock(loadedDate_), time = wallClock(loadedTime_);
    const QDate chosenDate = DateTimePickerStartDate->date();
    const QTime chosenTime = DateTimePickerStartTime->time();
    // With 10 March 14:30:05 loaded and 12 March picked, the result is 12 March 14:30:05, which is
    // 172800 seconds more. The start time works the other way round and keeps its loaded date.
    f.startDate = chosenDate == date.date() ? loadedDate_ : localSeconds(chosenDate, date.time());
    f.startTime = chosenTime == time.time() ? loadedTime_ : localSeconds(time.date(), chosenTime);
    return f;
}

// Sets all three per-database boxes, not just the first. Each hook is tested before the call
// because calling an empty std::function throws. A new database has no RealName yet and passes an
// empty one, which also clears ticks left from an earlier showing.
void TDatabaseDialog::showIndexOnConnect(const std::string& realName) {
    CheckBoxIndexOnConnect->setChecked(!realName.empty() && indexesOnConnect && indexesOnConnect(realName));
    CheckBoxListArchives->setChecked(!realName.empty() && listsArchives && listsArchives(realName));
    CheckBoxFingerprints->setChecked(!realName.empty() && keepsFingerprints && keepsFingerprints(realName));
}

// Passes each box to its own hook, so an owner may set only some of them. The OK handlers call
// this after the store succeeded; a refused form thus changes no setting. The state is handed over
// even when the user did not touch the box.
void TDatabaseDialog::keepIndexOnConnectChoice(const std::string& realName) {
    if (keepIndexOnConnect && !realName.empty())
        keepIndexOnConnect(realName, CheckBoxIndexOnConnect->isChecked());
    if (keepListArchives && !realName.empty()) keepListArchives(realName, CheckBoxListArchives->isChecked());
    if (keepFingerprints && !realName.empty()) keepFingerprints(realName, CheckBoxFingerprints->isChecked());
}

// Only the ends of each line are trimmed. A blank line stays as an empty line, so the number of
// lines does not change.
void TDatabaseDialog::trimFolderLines() {
    for (QPlainTextEdit* memo : {MemoInclFolder, MemoExclFolder}) {
        QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
        for (QString& l : lines) l = l.trimmed();
        const QString text = lines.join(QLatin1Char('\n'));
        // setPlainText() resets the cursor and the undo history, so it is skipped when trimming
        // changed nothing.
        if (text != memo->toPlainText()) memo->setPlainText(text);
    }
}

void TDatabaseDialog::showRefusal(const Status& st) {
    showNotice(this, Notice{NoticeKind::Warning, windowTitle(), qtext(st.message)});
}

// Adds a picked folder to one of the lists by way of addChosenFolder(). The temporary form carries
// only the title and that list, and only these two are written back, so schedule and boxes are not
// affected. When the call returns false, both controls keep their text.
void TDatabaseDialog::folderClick(bool includeList) {
    QPlainTextEdit* memo = includeList ? MemoInclFolder : MemoExclFolder;
    const QString chosen = chooseFolder ? chooseFolder(this, QString()) : QString();
    if (!chosen.isEmpty()) {
        DatabaseForm f;
        f.title = utf8(EditDBTitle->text());
        (includeList ? f.includeText : f.excludeText) = utf8(memo->toPlainText());
        if (addChosenFolder(f, includeList, utf8(chosen))) {
            std::string text = includeList ? f.includeText : f.excludeText;
            if (!text.empty() && text.back() == '\n') text.pop_back();  // no empty line after the last
            memo->setPlainText(qtext(text));
            EditDBTitle->setText(qtext(f.title));
        }
    }
    // The focus goes to the list after a cancelled choice too, so typing can go on there.
    memo->setFocus();
}

// Needs the row to be stored already, because the record's file is named after the RealName of its
// entry. `now` comes from the caller, so the entry and its record describe the same state of the
// mounts.
void TDatabaseDialog::recordVolumes(int row, const VolumeList& now) {
    if (!volumes || row < 0 || row >= static_cast<int>(s_.indexList.size())) return;  // no volume query
    const DatabaseEntry& e = s_.indexList[static_cast<size_t>(row)].entry;
    // The name becomes part of a path under vPathDB, so anything but a plain file stem gets no
    // record.
    if (!isPlainFileStem(e.RealName)) return;
    // A record that cannot be written costs only itself: the next index writes it.
    writeVolumeRecord(volumeRecordPath(s_.vPathDB, e.RealName),
                      recordOfFolders(formFolderLines(form().includeText), now));
}

void TDatabaseDialog::SpeedButtonIncFolderClick() { folderClick(true); }
void TDatabaseDialog::SpeedButtonExcFolderClick() { folderClick(false); }

TNewDBMain::TNewDBMain(TolvikState& state, QWidget* parent) : TDatabaseDialog(state, false, parent) {
    setObjectName(QStringLiteral("TNewDBMain"));
}

void TNewDBMain::FormShow() {
    // Reset on each showing; otherwise a cancelled dialog would still report the row added by an
    // earlier one.
    addedRow_ = -1;
    setForm(newDatabaseForm(nowLocalSeconds()));
    showIndexOnConnect({});
}

void TNewDBMain::BitBtnOkClick() {
    s_.vWriteDatabaseIni = false;
    // Checked before anything is trimmed, so a silent refusal leaves the text exactly as it was
    // typed.
    const DatabaseForm raw = form();
    if (formRefusedSilently(raw)) return;  // stays open, says nothing (blank folders too)
    trimFolderLines();
    int row = -1;
    // Queried once and used for both the new entry and its record. Without a query, newDatabase()
    // gets an empty list and recordVolumes() writes nothing.
    const VolumeList now = volumes ? volumes() : VolumeList{};
    // form() is read a second time because trimFolderLines() may have changed the lists since
    // `raw` was taken.
    Status st = newDatabase(s_, form(), now, nowLocalSeconds(), true, row);
    if (!st) return showRefusal(st);
    addedRow_ = row;
    recordVolumes(row, now);
    // The RealName is taken from the stored row, as the controls hold none.
    if (row >= 0 && row < static_cast<int>(s_.indexList.size()))
        keepIndexOnConnectChoice(s_.indexList[static_cast<size_t>(row)].entry.RealName);
    accept();
}

TEditDBMain::TEditDBMain(TolvikState& state, QWidget* parent) : TDatabaseDialog(state, true, parent) {
    setObjectName(QStringLiteral("TEditDBMain"));
}

void TEditDBMain::FormShow(int row) {
    // The row is kept as an index, not as a copy of the entry. The index list must keep its order
    // until OK, or the edit would be stored in another database's row.
    row_ = row;
    if (row < 0 || row >= static_cast<int>(s_.indexList.size())) return;
    setForm(loadEditForm(s_, row));
    showIndexOnConnect(s_.indexList[static_cast<size_t>(row)].entry.RealName);
}

void TEditDBMain::BitBtnOkClick() {
    s_.vWriteDatabaseIni = false;
    const DatabaseForm raw = form();
    if (formRefusedSilently(raw)) return;
    trimFolderLines();
    const VolumeList now = volumes ? volumes() : VolumeList{};
    // The volumes under the folders are recorded afresh when they changed, or when the database's disk is
    // connected now (an identity an older version could not read is taken then); an edit while the disk
    // is out keeps the volume it was recorded on.
    bool afresh = false;
    // This must come before applyEdit(): the connection is judged by the entry as stored and by
    // its existing record, and the store may change the entry that `e` refers to.
    if (row_ >= 0 && row_ < static_cast<int>(s_.indexList.size())) {
        const DatabaseEntry& e = s_.indexList[static_cast<size_t>(row_)].entry;
        // A name that is no plain file stem has no record file to read; an empty record then
        // stands in for it.
        const VolumeRecord record = isPlainFileStem(e.RealName)
                                        ? readVolumeRecord(volumeRecordPath(s_.vPathDB, e.RealName))
                                        : VolumeRecord{};
        afresh = connectionOf(e, now, record).connected;
    }
    bool recomputed = false;
    Status st = applyEdit(s_, row_, form(), now, afresh, &recomputed);
    if (!st) return showRefusal(st);
    // When applyEdit() leaves `recomputed` false, the record file is not touched.
    if (recomputed) recordVolumes(row_, now);
    // The boxes are kept after every successful edit, whether or not the volumes were recorded
    // afresh.
    if (row_ >= 0 && row_ < static_cast<int>(s_.indexList.size()))
        keepIndexOnConnectChoice(s_.indexList[static_cast<size_t>(row_)].entry.RealName);
    accept();
}

}  // namespace tolvik
