/*
 * Shows the results model as a flat list with multiple selection and turns clicks, keys and menu
 * entries into actions on its rows. Selection changes and model resets drive the status panels,
 * the sort mark and the find-copies action. Menu actions that open or show rows pass through
 * selectionWithinLimit(); copying takes any number of rows, and export hands over the whole table.
 * Changing paths and finding copies are left to handlers set from outside, whose actions are
 * disabled without them. Results are told through told() or a notice.
 */
#include "views/results_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "core/format.h"
#include "store/results_columns.h"
#include "store/state.h"
#include "views/file_launcher.h"
#include "views/grid_lines.h"
#include "views/notices.h"
#include "views/results_actions.h"

namespace tolvik {

namespace {

constexpr int kHeaderHeight = 24;
constexpr int kNumberMin = 34, kNumberMax = 150;

// These three texts are the notice's own; no language changes them.
const char* const kOpenManyTitle = "Open more than 10 Items ?";
const char* const kOpenManyText = "No More than 10 Items can be Opened !";

// Width that shows a whole date and time of the system's format: the widest of a late day of each month
// at a late hour, plus the cell's margins.
int modifiedWidthFor(const QFontMetrics& fm) {
    ModifiedFormatter format;
    int widest = 0;
    // Each month is measured because names and digits differ in width; day 28 exists in all
    // twelve, so the date is always valid.
    for (int month = 1; month <= 12; ++month) {
        const int64_t moment =
            QDateTime(QDate(2026, month, 28), QTime(22, 58, 58), Qt::UTC).toSecsSinceEpoch();
        widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(format.format(moment))));
    }
    // A widest text of 120 pixels with an average character of 7 gives 120 + 14 + 8 = 142.
    return widest + 2 * fm.averageCharWidth() + 8;
}

QString menuCaption(const TolvikState& s, const char* key) {
    return QString::fromStdString(s.captions.get(key));
}

// The open-many notice TOpen10Main: centred on the window, fixed size, one "Ok".
bool presentOpenMany(QWidget* parent, const Notice& notice) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("TOpen10Main"));
    adoptWindowFont(&box, parent);
    box.setWindowTitle(notice.title);
    box.setText(notice.text);
    box.setIcon(QMessageBox::Information);
    QPushButton* ok = box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BitBtnOk"));
    box.setDefaultButton(ok);
    // Holds the caller until the box is closed; the answer is true whichever way that happens.
    box.exec();
    return true;
}

}  // namespace

// Measured anew at each call, so the result follows the font the list has at that moment.
int ResultsView::modifiedColumnWidth() const { return modifiedWidthFor(fontMetrics()); }

ResultsView::ResultsView(TolvikState& state, QWidget* parent)
    : QTreeView(parent), state_(state), model_(new ResultsModel(state, this)) {
    setObjectName(QStringLiteral("VSTSelectFilesINFO"));
    // A static initialiser runs once per process: the first view registers the presenter and later
    // ones leave it in place.
    static const bool presenterSet = [] {
        setNoticePresenter(NoticeKind::OpenMany, presentOpenMany);
        return true;
    }();
    (void)presenterSet;

    // Comes before the connections below because it creates the selection model they use. Setting
    // another model later would bring a new selection model and leave them on the old one.
    setModel(model_);
    installGridLines(this);  // rows of the list's height, grid lines on
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets Qt take the height of one row for all of them instead of measuring each, which counts
    // in a long list.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);  // the focus marks one cell: a double click acts by its column
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideMiddle);  // long names and folders keep both ends
    setIconSize(QSize(16, 16));
    setExpandsOnDoubleClick(false);

    QHeaderView* h = header();
    h->setMinimumHeight(kHeaderHeight);
    h->setSectionsClickable(true);
    h->setSectionsMovable(true);
    h->setFirstSectionMovable(false);  // " #" stays first
    h->setStretchLastSection(false);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(model_->sortColumn(), model_->sortOrder());
    // A new search's rows come in the extension order whatever the list was sorted by: the mark follows.
    connect(model_, &QAbstractItemModel::modelReset, this,
            [this] { header()->setSortIndicator(model_->sortColumn(), model_->sortOrder()); });
    for (int c = 0; c < kColumnCount; ++c) {
        if (hasColumnFlag(c, kColumnHidden))
            setColumnHidden(c, true);
        else
            h->resizeSection(c, kFileColumns[c].defaultWidth);
    }

    // Keeps the number column between 34 and 150 pixels: dragged to 20 it returns to 34, dragged
    // to 400 it stops at 150. The inner resizeSection() emits this signal again, but with a size
    // inside the limits, so it ends there.
    connect(h, &QHeaderView::sectionResized, this, [h](int logical, int, int size) {
        if (logical == 0 && (size < kNumberMin || size > kNumberMax))
            h->resizeSection(0, std::clamp(size, kNumberMin, kNumberMax));
    });
    connect(h, &QHeaderView::sectionClicked, this, &ResultsView::VSTSelectFilesINFOHeaderClick);
    connect(this, &QAbstractItemView::doubleClicked, this, &ResultsView::VSTSelectFilesINFODblClick);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ResultsView::VSTSelectFilesINFOChange);
    connect(model_, &QAbstractItemModel::modelReset, this, &ResultsView::VSTSelectFilesINFOStructureChange);

    PopupMenuVSTFiles = new QMenu(this);
    PopupMenuVSTFiles->setObjectName(QStringLiteral("PopupMenuVSTFiles"));
    PopupMenuVSTFiles->addSeparator();
    MenuItemOpenFile = PopupMenuVSTFiles->addAction(QIcon::fromTheme(QStringLiteral("document-open")), {});
    MenuItemOpenFolder = PopupMenuVSTFiles->addAction(QIcon::fromTheme(QStringLiteral("folder-open")), {});
    PopupMenuVSTFiles->addSeparator();
    MenuItemPath = PopupMenuVSTFiles->addAction(QIcon::fromTheme(QStringLiteral("edit-find-replace")), {});
    MenuItemOpenFile->setObjectName(QStringLiteral("MenuItemOpenFile"));
    MenuItemOpenFolder->setObjectName(QStringLiteral("MenuItemOpenFolder"));
    MenuItemPath->setObjectName(QStringLiteral("MenuItemPath"));
    // Enabled by setChangePathHandler() once there is something to call.
    MenuItemPath->setEnabled(false);
    connect(MenuItemOpenFile, &QAction::triggered, this, &ResultsView::MenuItemOpenFileClick);
    connect(MenuItemOpenFolder, &QAction::triggered, this, &ResultsView::MenuItemOpenFolderClick);
    connect(MenuItemPath, &QAction::triggered, this, &ResultsView::MenuItemPathClick);

    // Taking results elsewhere: each action's keys work while the list has the focus, and the menu shows
    // them.
    auto makeAction = [this](const char* name, const char* icon, QList<QKeySequence> keys,
                             void (ResultsView::*slot)()) {
        QAction* a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), {}, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        // With this context a key works only through a widget the action was added to, and only
        // while that widget has the focus. Hence addAction() on the list below; being in the menu
        // would not be enough.
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setShortcutVisibleInContextMenu(true);
        this->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    MenuItemCopyPath = makeAction("MenuItemCopyPath", "edit-copy", {QKeySequence::Copy},
                                  &ResultsView::MenuItemCopyPathClick);
    MenuItemCopyName =
        makeAction("MenuItemCopyName", "edit-copy", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
                   &ResultsView::MenuItemCopyNameClick);
    MenuItemShowInFolder =
        makeAction("MenuItemShowInFolder", "system-file-manager",
                   {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
                   &ResultsView::MenuItemShowInFolderClick);
    MenuItemExport = makeAction("MenuItemExport", "document-save-as", {QKeySequence(Qt::CTRL | Qt::Key_S)},
                                &ResultsView::MenuItemExportClick);
    // Open File, Open Folder, Show in Folder | Copy Path, Copy Name | Change Path | Find Copies |
    // Export Results…
    QAction* pathSeparator =
        PopupMenuVSTFiles->actions().at(PopupMenuVSTFiles->actions().indexOf(MenuItemPath) - 1);
    // At this point the menu is separator, Open File, Open Folder, separator, Change Path, so
    // pathSeparator is the fourth entry. Inserting before it keeps Show in Folder in the opening
    // group, while the copy actions go after it.
    PopupMenuVSTFiles->insertAction(pathSeparator, MenuItemShowInFolder);
    PopupMenuVSTFiles->insertAction(MenuItemPath, MenuItemCopyPath);
    PopupMenuVSTFiles->insertAction(MenuItemPath, MenuItemCopyName);
    PopupMenuVSTFiles->insertSeparator(MenuItemPath);
    // Made without makeAction() because it has no keys; it is reached through the menu only.
    MenuItemFindCopies = new QAction(QIcon::fromTheme(QStringLiteral("edit-find")), {}, this);
    MenuItemFindCopies->setObjectName(QStringLiteral("MenuItemFindCopies"));
    MenuItemFindCopies->setEnabled(false);
    connect(MenuItemFindCopies, &QAction::triggered, this, &ResultsView::MenuItemFindCopiesClick);
    // Enabled while the focused row is a selected file, whatever moved the focus or the selection.
    auto findCopiesFollows = [this] { MenuItemFindCopies->setEnabled(findCopiesRow() >= 0); };
    // findCopiesRow() depends on both the focused row and the selection, and each can change
    // without the other. A reset clears both without either signal, so modelReset is needed as
    // well.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, findCopiesFollows);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, findCopiesFollows);
    connect(model_, &QAbstractItemModel::modelReset, this, findCopiesFollows);
    PopupMenuVSTFiles->addSeparator();
    PopupMenuVSTFiles->addAction(MenuItemFindCopies);
    PopupMenuVSTFiles->addSeparator();
    PopupMenuVSTFiles->addAction(MenuItemExport);

    // Rows drag out as file URIs and paths; nothing drops in.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    // Last, because it sets the text of each action and so needs all of them to exist.
    captionsChanged();
}

ResultsView::~ResultsView() = default;

// Either label may be null, as both handlers test before they write. The labels are not owned here
// and must outlive their use by the list.
void ResultsView::attachStatusPanels(QLabel* selected, QLabel* size) {
    selectedPanel_ = selected;
    sizePanel_ = size;
}

// An empty function is accepted and disables the menu entry again.
void ResultsView::setChangePathHandler(std::function<void()> handler) {
    changePath_ = std::move(handler);
    MenuItemPath->setEnabled(static_cast<bool>(changePath_));
}

void ResultsView::setFindCopiesHandler(std::function<void(int row)> handler) {
    findCopies_ = std::move(handler);
    MenuItemFindCopies->setEnabled(findCopiesRow() >= 0);
}

int ResultsView::findCopiesRow() const {
    const QModelIndex current = currentIndex();
    // The row has to be focused and selected at once: after Ctrl+click takes the focused row out
    // of the selection, the answer is -1. Without a handler it is -1 too, which keeps the action
    // disabled.
    if (!findCopies_ || !current.isValid() || current.row() >= model_->rowCount() ||
        !selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    return model_->table().kind(static_cast<size_t>(current.row())) == 'a' ? current.row() : -1;
}

void ResultsView::MenuItemFindCopiesClick() {
    // Asked again at the click, so the handler never gets -1.
    const int row = findCopiesRow();
    if (row >= 0) findCopies_(row);
}

void ResultsView::captionsChanged() {
    model_->captionsChanged();
    MenuItemOpenFile->setText(menuCaption(state_, "vCap9030"));
    MenuItemOpenFolder->setText(menuCaption(state_, "vCap9040"));
    MenuItemPath->setText(menuCaption(state_, "vCap9095"));
    MenuItemCopyPath->setText(menuCaption(state_, "vCap0700"));
    MenuItemCopyName->setText(menuCaption(state_, "vCap0710"));
    MenuItemShowInFolder->setText(menuCaption(state_, "vCap0720"));
    MenuItemExport->setText(menuCaption(state_, "vCap0730"));
    MenuItemFindCopies->setText(menuCaption(state_, "vCap0760"));
    setAccessibleName(menuCaption(state_, "vCap0560"));
}

// The qualified name is needed: inside the class, plain setGridLines would find this one-argument
// member and not the free function.
void ResultsView::setGridLines(bool on) { tolvik::setGridLines(this, on); }

bool ResultsView::gridLines() const { return gridLinesShown(this); }

void ResultsView::VSTSelectFilesINFOHeaderClick(int column) {
    // The model alone sorts. The view's own sorting is not switched on, so setting the indicator
    // afterwards only moves the mark and does not sort a second time.
    model_->headerClicked(column);
    // A click on a title that does not sort must not move the mark either.
    header()->setSortIndicator(model_->sortColumn(), model_->sortOrder());
}

void ResultsView::VSTSelectFilesINFOChange() {
    // Counted afresh from the whole selection, not from the signal's difference, so overlapping
    // ranges cannot add up wrongly over time.
    const SelectionTotals t = selectionTotals(model_->table(), selectionModel()->selection());
    if (selectedPanel_) selectedPanel_->setText(selectedPanelText(state_.captions, t.rows));
    // With nothing selected the size panel keeps the last total.
    if (t.rows > 0 && sizePanel_) sizePanel_->setText(sizePanelText(state_.captions, t.bytes));
}

// QItemSelectionModel clears itself on a reset without emitting a signal, so selectionChanged does
// not report it and the count has to be renewed here. The size panel is left as it is.
void ResultsView::VSTSelectFilesINFOStructureChange() {
    if (!selectedPanel_) return;
    const SelectionTotals t = selectionTotals(model_->table(), selectionModel()->selection());
    selectedPanel_->setText(selectedPanelText(state_.captions, t.rows));
}

// The column decides through its flags: some open the file, some the folder, and a column with
// neither flag does nothing.
void ResultsView::VSTSelectFilesINFODblClick(const QModelIndex& index) {
    if (!index.isValid()) return;
    const int column = index.column();
    if (hasColumnFlag(column, kColumnOpensFile))
        openFileWithDesktop(model_->filePath(index.row()));
    else if (hasColumnFlag(column, kColumnOpensFolder))
        showFolderWithDesktop(model_->folderPath(index.row()));
}

// Works on the focused row whatever is selected, so the limit on opening many does not come into
// it.
void ResultsView::openFocusedFile() {
    const QModelIndex current = currentIndex();
    if (current.isValid()) openFileWithDesktop(model_->filePath(current.row()));
}

// Fills `rows` only when it returns true. The limit is all or nothing: one row above kOpenLimit
// shows the notice and opens none. An empty list, which is also what a running fill looks like, or
// an empty selection returns false without a notice.
bool ResultsView::selectionWithinLimit(std::vector<int>& rows) {
    if (model_->rowCount() == 0) return false;
    const SelectionTotals t = selectionTotals(model_->table(), selectionModel()->selection());
    if (t.rows == 0) return false;
    // Tested on the count, before the selection is spread out into single rows.
    if (t.rows > kOpenLimit) {
        showNotice(this, {NoticeKind::OpenMany, QString::fromLatin1(kOpenManyTitle),
                          QString::fromLatin1(kOpenManyText)});
        return false;
    }
    rows = selectedRowsTopDown(selectionModel()->selection());
    return true;
}

void ResultsView::MenuItemOpenFileClick() {
    std::vector<int> rows;
    if (selectionWithinLimit(rows))
        for (int r : rows) openFileWithDesktop(model_->filePath(r));
    viewport()->update();
}

void ResultsView::MenuItemOpenFolderClick() {
    std::vector<int> rows;
    // Called once per row, also where several rows lie in the same folder.
    if (selectionWithinLimit(rows))
        for (int r : rows) showFolderWithDesktop(model_->folderPath(r));
}

void ResultsView::MenuItemPathClick() {
    if (changePath_) changePath_();
}

std::vector<int> ResultsView::selectedRows() const {
    return selectedRowsTopDown(selectionModel()->selection());
}

namespace {
void putOnClipboard(const std::string& text) {
    auto* mime = new QMimeData;
    // The bytes go in as they are and not by way of QString, which would alter a name that is not
    // valid UTF-8. The clipboard takes ownership of the object.
    mime->setData(QStringLiteral("text/plain"), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
}
}  // namespace

// "%1 paths copied" and its kin: the one-row caption for one, else the other, with the count formatted.
QString ResultsView::countText(const char* one, const char* many, size_t n) const {
    // Only %1 is filled in here; a %2 in the caption stays for the caller, as in exportTo().
    return menuCaption(state_, n == 1 ? one : many)
        .replace(QStringLiteral("%1"), QString::fromStdString(FormatCount(static_cast<int64_t>(n))));
}

void ResultsView::MenuItemCopyPathClick() {
    const std::vector<int> rows = selectedRows();
    // With nothing selected the clipboard keeps what it holds and nothing is told.
    if (rows.empty()) return;
    putOnClipboard(resultPathsText(model_->table(), rows));
    Q_EMIT told(countText("vCap8502", "vCap8503", rows.size()));
}

void ResultsView::MenuItemCopyNameClick() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) return;
    putOnClipboard(resultNamesText(model_->table(), rows));
    Q_EMIT told(countText("vCap8504", "vCap8505", rows.size()));
}

void ResultsView::MenuItemShowInFolderClick() {
    std::vector<int> rows;
    if (!selectionWithinLimit(rows)) return;
    std::vector<std::string> present;
    for (int r : rows) {
        std::string path = resultRowPath(model_->table(), static_cast<size_t>(r));
        // Each missing item gets a notice of its own with its path, while the ones that exist are
        // gathered and shown together in a single call.
        if (presentHere(path)) {
            present.push_back(std::move(path));
        } else {
            showNotice(this,
                       {NoticeKind::Warning, MenuItemShowInFolder->text(),
                        menuCaption(state_, "vCap0750") + QLatin1Char('\n') + QString::fromStdString(path)});
        }
    }
    // The callback may run after this view is gone. The QPointer then reads null and the notice is
    // skipped, where a captured `this` would dangle.
    QPointer<ResultsView> self(this);
    showInFileManager(present, this, [self] {
        if (self)
            showNotice(self, {NoticeKind::Warning, self->MenuItemShowInFolder->text(),
                              menuCaption(self->state_, "vCap8508")});
    });
}

void ResultsView::MenuItemExportClick() {
    if (model_->filling()) return;  // the rows appear when the run ends
    // Works both ways: it preselects the first format, and the dialog writes the chosen one back
    // for exportFormatFor().
    QString filter = exportFilters().front();
    // The menu text ends in an ellipsis character, which a window title does without: "Export
    // Results…" becomes "Export Results".
    const QString title = MenuItemExport->text().remove(QChar(0x2026)).trimmed();
    const QString path =
        QFileDialog::getSaveFileName(this, title, QDir::home().filePath(QStringLiteral("results.tsv")),
                                     exportFilters().join(QStringLiteral(";;")), &filter);
    // The dialog returns an empty path when it is cancelled.
    if (path.isEmpty()) return;
    exportTo(path, exportFormatFor(filter, path));
}

// Writes all rows in their present order, whatever is selected. A failure is shown here and also
// returned, so a caller need not show it again.
Status ResultsView::exportTo(const QString& path, ExportFormat format) {
    const QByteArray bytes = QFile::encodeName(path);  // the file system's bytes for the dialog's name
    Status s = exportResults(model_->table(), format,
                             std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!s) {
        showNotice(this,
                   {NoticeKind::Warning, MenuItemExport->text().remove(QChar(0x2026)).trimmed(),
                    menuCaption(state_, "vCap0740") + QLatin1Char('\n') + QString::fromStdString(s.message)});
        return s;
    }
    // The path goes in after the count, so a "%1" within a file name is not taken for the place of
    // the number.
    Q_EMIT told(countText("vCap8506", "vCap8507", static_cast<size_t>(model_->rowCount()))
                    .replace(QStringLiteral("%2"), QDir::toNativeSeparators(path)));
    return s;
}

bool ResultsView::menuAllowedAt(const QPoint& pos) const {
    // Only the x position counts, so the empty space under the last row still gives a menu. To the
    // right of the last column the index is -1 and there is none.
    const int column = header()->logicalIndexAt(pos.x());
    return column >= 0 && column < kFileColumnCount && !hasColumnFlag(column, kColumnHidden);
}

void ResultsView::keyPressEvent(QKeyEvent* event) {
    // The list's own Copy (the focused cell's text) gives way to the paths of the selected rows.
    if (event->matches(QKeySequence::Copy)) {
        MenuItemCopyPathClick();
        event->accept();
        return;
    }
    // Has to stand before the plain Enter test, which does not look at modifiers and would open
    // the file on Ctrl+Enter too. Key_Enter is the key of the number pad.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ControlModifier)) {
        MenuItemShowInFolderClick();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openFocusedFile();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ResultsView::contextMenuEvent(QContextMenuEvent* event) {
    QPoint pos = event->pos();  // a mouse click arrives through the viewport, in its coordinates
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key opens the menu at the focused cell (or the list's top left when there is none).
        const QRect cell = visualRect(currentIndex());
        // Without a focused cell visualRect() is empty and so not valid. Either position still has
        // to pass menuAllowedAt().
        pos = cell.isValid() ? cell.center() : QPoint(1, 1);
    }
    if (!menuAllowedAt(pos)) return;
    // popup() returns at once and the chosen action arrives by its signal. The position is in
    // viewport coordinates, so the viewport has to map it, not the list, whose origin lies above
    // the header.
    PopupMenuVSTFiles->popup(viewport()->mapToGlobal(pos));
    event->accept();
}

}  // namespace tolvik
