/*
 * Builds the index tab: a button row, the database list with its status line, and below a splitter
 * handle the tree preview. Buttons and menu actions lead to the panel's own pressed members, while
 * the focused list row is passed to the preview through a timer that gathers several changes into
 * one. The status labels and the splitter's halves are placed by the event filter when their
 * containers change size. Texts come from setCaptions(), which has to run after construction and
 * after each language change.
 */
#include "views/index_panel.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "index/index_run.h"
#include "store/database_lists.h"
#include "views/database_list_models.h"
#include "views/database_list_view.h"
#include "views/folder_list_model.h"
#include "views/grid_lines.h"
#include "views/hover_help.h"
#include "views/panel_helpers.h"
#include "views/roll_out_panel.h"
#include "views/status_row.h"
#include "views/tree_preview.h"

namespace tolvik {
namespace {

// Holds twice: as the list panel's minimum height and as the lower bound when the splitter is
// divided anew.
constexpr int kListMinHeight = 120;

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The order of the build steps matters. The splitter must exist before buildList() and
// buildTreeFrame(), which use it as parent, and the list before the tree frame, whose
// connectPreview() connects to the list's selection model.
IndexPanel::IndexPanel(TolvikState& state, DatabaseListModel* list, QWidget* parent)
    : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("IndexTabMain"));
    auto* tab = new QVBoxLayout(this);
    tab->setContentsMargins(4, 4, 4, 4);
    tab->setSpacing(4);
    tab->addWidget(buildButtons());

    divide_ = named(new QWidget(this), "PanelDivideIndex");
    auto* divide = new QVBoxLayout(divide_);
    divide->setContentsMargins(0, 0, 0, 0);
    splitter_ = named(new QSplitter(Qt::Vertical, divide_), "SplitterIndexHor");
    splitter_->setHandleWidth(11);
    // Neither pane can be dragged down to nothing; both stop at their minimum size.
    splitter_->setChildrenCollapsible(false);
    divide->addWidget(splitter_);
    tab->addWidget(divide_, 1);
    QWidget* listPanel = buildList(list);
    QWidget* treeFrame = buildTreeFrame();
    splitter_->addWidget(listPanel);
    splitter_->addWidget(treeFrame);
    divide_->installEventFilter(this);

    // Carries the tab order on from the index button to the list, the preview switch and the
    // history button. Each call places a widget after the previous one, so the pairs have to be
    // set from front to back.
    QWidget* previous = index_;
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(treeSwitch_),
                       static_cast<QWidget*>(history_)}) {
        setTabOrder(previous, w);
        previous = w;
    }
}

QWidget* IndexPanel::buildButtons() {
    buttons_ = named(new QWidget(this), "PanelButtonIndex");
    buttons_->setFixedHeight(45);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(6);
    // `button` is a reference to one of the panel's pointer members, so assigning through it in
    // the loop below fills new_, edit_ and the others, even though the table is const.
    struct Button {
        QPushButton*& button;
        const char* name;
        const char* icon;
        void (IndexPanel::*pressed)();
    };
    // The order of these lines is both the order on screen and the tab order.
    const Button buttons[] = {
        {new_, "BitBtnNewDB", "document-new", &IndexPanel::newPressed},
        {edit_, "BitBtnEditDB", "document-properties", &IndexPanel::editPressed},
        {delete_, "BitBtnDeleteDB", "edit-delete", &IndexPanel::deletePressed},
        {import_, "BitBtnImportDB", "document-import", &IndexPanel::importPressed},
        {export_, "BitBtnExportDB", "document-export", &IndexPanel::exportPressed},
        {index_, "BitBtnIndexDB", "view-refresh", &IndexPanel::indexPressed},
        {statistics_, "BitBtnStatisticsDB", "view-statistics", &IndexPanel::statisticsPressed},
    };
    QWidget* previous = nullptr;
    for (const Button& b : buttons) {
        b.button = named(new QPushButton(buttons_), b.name);
        b.button->setIcon(QIcon::fromTheme(QLatin1String(b.icon)));
        b.button->setMinimumWidth(100);
        row->addWidget(b.button);
        connect(b.button, &QPushButton::clicked, this, b.pressed);
        if (previous) setTabOrder(previous, b.button);
        previous = b.button;
    }
    row->addStretch(1);
    return buttons_;
}

QWidget* IndexPanel::buildList(DatabaseListModel* model) {
    auto* panel = named(new QWidget(splitter_), "PanelIndexDB");
    panel->setMinimumHeight(kListMinHeight);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    list_ = new DatabaseListView(model, "VSTIndexDB", static_cast<int>(IndexColumn::Status), panel);
    connect(list_, &DatabaseListView::sortRefused, this, &IndexPanel::sortRefused);
    // The context menu: the history of the database under the pointer (the menu key: the focused one).
    historyAction_ = new QAction(this);
    connect(historyAction_, &QAction::triggered, this, &IndexPanel::historyPressed);
    verifyAction_ = new QAction(this);
    connect(verifyAction_, &QAction::triggered, this, &IndexPanel::verifyPressed);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // For a scrolling view the requested position is in viewport coordinates, which is what
        // indexAt() expects and why it is mapped through the viewport below.
        const QModelIndex under = list_->indexAt(at);
        // Over the empty part of the list no menu opens.
        if (!under.isValid()) return;
        // The actions carry no row, so the row under the pointer has to become the current one
        // before either can be triggered.
        list_->setCurrentIndex(under);
        QMenu menu(list_);
        menu.addAction(historyAction_);
        // Read afresh at each opening: verifying cannot be chosen while vHiloIndexStart is set.
        verifyAction_->setEnabled(!state_.vHiloIndexStart);
        menu.addAction(verifyAction_);
        menu.exec(list_->viewport()->mapToGlobal(at));
    });
    layout->addWidget(list_, 1);
    status_ = named(new QWidget(panel), "PanelStatusIndex");
    status_->setFixedHeight(25);
    indexed_ = statusLabel(status_, "PanelIndexedDB");
    file_ = statusLabel(status_, "PanelFileDB");
    time_ = statusLabel(status_, "PanelTimeDB");
    database_ = statusLabel(status_, "PanelDatabaseDB");
    // The four labels are in no layout; the filter calls layoutStatus() whenever this row changes
    // size.
    status_->installEventFilter(this);
    layout->addWidget(status_);
    return panel;
}

QWidget* IndexPanel::buildTreeFrame() {
    // The tree preview: filled by its own models; here its frame and switch.
    treeFrame_ = named(new QWidget(splitter_), "PanelTreeView");
    auto* tree = new QVBoxLayout(treeFrame_);
    tree->setContentsMargins(0, 0, 0, 0);
    tree->setSpacing(2);
    auto* title = new QHBoxLayout;
    treeSwitch_ = named(new QCheckBox(treeFrame_), "CheckBoxTreeView");
    treeTitle_ = named(new QLabel(treeFrame_), "PanelDBTree");
    treeTitle_->setAlignment(Qt::AlignCenter);
    treeTitle_->setFrameShape(QFrame::StyledPanel);
    treeBusy_ = named(new IndicatorShape(treeFrame_), "ProgressBarTreeView");
    treeBusy_->setFixedSize(50, 22);
    history_ = named(new QPushButton(treeFrame_), "BitBtnHistoryDB");
    history_->setIcon(QIcon::fromTheme(QStringLiteral("document-open-recent")));
    connect(history_, &QPushButton::clicked, this, &IndexPanel::historyPressed);
    title->addWidget(treeSwitch_);
    title->addWidget(history_);
    title->addWidget(treeTitle_, 1);
    title->addWidget(treeBusy_);
    tree->addLayout(title);
    auto* treeSplit = named(new QSplitter(Qt::Horizontal, treeFrame_), "SplitterTreeView");
    folders_ = named(new QTreeView(treeSplit), "TreeViewDB");
    items_ = named(new QTreeView(treeSplit), "VSTreeView");
    // The items form a flat list, so no space is kept for expand marks.
    items_->setRootIsDecorated(false);
    installGridLines(items_);
    treeSplit->setHandleWidth(11);
    treeSplit->setChildrenCollapsible(false);
    folders_->setMinimumWidth(100);
    items_->setMinimumWidth(100);
    tree->addWidget(treeSplit, 1);
    // Comes after the switch, the busy lamp and both trees have been made, since it connects or
    // attaches all of them.
    connectPreview(treeSplit);
    treeTitle_->installEventFilter(this);
    return treeFrame_;
}

void IndexPanel::connectPreview(QSplitter* treeSplit) {
    // The preview follows the index list's focused row while its switch is on.
    preview_ = new TreePreview(state_, this);
    preview_->attach(folders_, items_);
    // Gives -1 when the list has no current row.
    auto focusedRow = [this] {
        const QModelIndex current = list_->currentIndex();
        return current.isValid() ? current.row() : -1;
    };
    // A click moves the current row before it selects it: both changes are taken together, once.
    auto* focusSettled = new QTimer(this);
    focusSettled->setSingleShot(true);
    // Zero means the next pass of the event loop, after the click has been dealt with. A second
    // start before then only restarts the timer, so focusChanged() runs once with the final row
    // and selection.
    focusSettled->setInterval(0);
    connect(focusSettled, &QTimer::timeout, this, [this, focusedRow] {
        preview_->focusChanged(focusedRow(), list_->selectionModel()->hasSelection());
    });
    // The signal's arguments are dropped: qOverload picks the start() without parameters, and the
    // row is read when the timer fires.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, focusSettled,
            qOverload<>(&QTimer::start));
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, focusSettled,
            qOverload<>(&QTimer::start));
    connect(treeSwitch_, &QCheckBox::toggled, this, [this, focusedRow, treeSplit](bool on) {
        if (on) {  // the preview opens with the tree at half the width
            const int w = treeSplit->width();
            // The second part is the remainder, so an odd width is used up: 801 gives 400 and 401.
            treeSplit->setSizes({w / 2, w - w / 2});
        }
        preview_->switchChanged(on, focusedRow(), list_->selectionModel()->hasSelection());
        // Asked only after switchChanged(), so that the caption belongs to the new state.
        treeSwitch_->setText(preview_->switchCaption());
    });
    connect(preview_, &TreePreview::busyChanged, this, [this](bool busy) {
        treeBusy_->setLit(busy);
        // Draws the lamp at once. A mere update would wait for the event loop, which long work in
        // the preview may not reach until it is over.
        treeBusy_->repaint();
    });
    preview_->switchChanged(false, -1, false);  // off until the settings switch it on
}

bool IndexPanel::treePreviewOn() const { return treeSwitch_->isChecked(); }

void IndexPanel::setTreePreviewOn(bool on) {
    // setChecked() emits toggled, and the handler in connectPreview() does the actual switching.
    // Without a change there is no signal.
    if (treeSwitch_->isChecked() != on) treeSwitch_->setChecked(on);
}

void IndexPanel::setIndexing(bool on, const Captions& c) {
    index_->setText(captionText(c, on ? "vCap1055" : "vCap1050"));
}

// A null `p` means that no run is going on.
void IndexPanel::showRunPanels(const IndexPanels* p, const Captions& c) {
    if (!p) {  // idle: the captions alone, in the current language
        indexed_->setText(captionText(c, "vCap1200"));
        file_->setText(captionText(c, "vCap1210"));
        time_->setText(captionText(c, "vCap1220"));
        database_->setText(captionText(c, "vCap1230"));
        return;
    }
    indexed_->setText(qs(p->indexed));
    const QFontMetrics fm(file_->font());
    // The path is cut in the middle so its start and file name stay readable. A label 300 wide
    // leaves 260 for the text; one 50 wide would leave 10, so 20 is used.
    file_->setText(fm.elidedText(qs(p->file), Qt::ElideMiddle, std::max(20, file_->width() - 40)));
    time_->setText(qs(p->time));
    database_->setText(qs(p->database));
}

void IndexPanel::setCaptions(const Captions& c, bool indexing) {
    new_->setText(captionText(c, "vCap1000"));
    edit_->setText(captionText(c, "vCap1010"));
    delete_->setText(captionText(c, "vCap1020"));
    import_->setText(captionText(c, "vCap1030"));
    export_->setText(captionText(c, "vCap1040"));
    statistics_->setText(captionText(c, "vCap7700"));
    setIndexing(indexing, c);
    // The titles begin with a fixed check mark, the same in every language; the captions follow
    // from Status on.
    QStringList titles = {QStringLiteral("\u2713")};
    for (int column = static_cast<int>(IndexColumn::Status); column < kIndexColumnCount; ++column)
        titles << captionText(c, indexColumnCaptionKey(column));
    list_->listModel()->setColumnTitles(titles);
    preview_->itemModel()->captionsChanged();
    // Comes after both models have their new titles, because the widths go by them.
    widenColumnsToTitles(list_);
    widenColumnsToTitles(items_);
    list_->setAccessibleName(captionText(c, "vCap1090"));
    // During a run the four labels keep the run's texts, which would otherwise be overwritten by
    // the idle captions.
    if (!indexing) showRunPanels(nullptr, c);
    treeSwitch_->setText(captionText(c, treeSwitch_->isChecked() ? "vCap1300" : "vCap1305"));
    treeTitle_->setText(captionText(c, "vCap1310"));
    history_->setText(captionText(c, "vCap7300"));
    historyAction_->setText(captionText(c, "vCap7300"));
    verifyAction_->setText(captionText(c, "vCap7902"));
    folders_->setAccessibleName(captionText(c, "vCap1310"));
    items_->setAccessibleName(captionText(c, "vCap1460"));
    layoutStatus();
}

void IndexPanel::registerHoverHelp(HoverHelp& h) {
    // The empty key clears the help line when the pointer is on the row between two buttons.
    h.add(buttons_, "");
    h.add(new_, "vHlp1000");
    h.add(edit_, "vHlp1010");
    h.add(delete_, "vHlp1020");
    h.add(import_, "vHlp1030");
    h.add(export_, "vHlp1040");
    h.add(index_, "vHlp1050");
    h.add(statistics_, "vHlp7700");
    h.add(list_, "vHlp1100");
    h.add(indexed_, "vHlp1200");
    h.add(file_, "vHlp1210");
    h.add(time_, "vHlp1220");
    h.add(database_, "vHlp1230");
    h.add(treeSwitch_, "vHlp1300");
    h.add(treeTitle_, "vHlp1310");
    h.add(history_, "vHlp7300");
    h.add(treeBusy_, "vHlp1320");
    h.add(folders_, "vHlp1330");
    h.add(items_, "vHlp1400");
    // These containers are registered as silent so that the search for a key stops at them:
    // crossing a gap leaves the last help standing.
    h.addSilent(status_);
    h.addSilent(treeFrame_);
    h.addSilent(splitter_);
}

void IndexPanel::setGridLines(bool on) {
    // The namespace must be written out: inside the class the plain name finds this member, which
    // takes only one argument.
    tolvik::setGridLines(list_, on);
    tolvik::setGridLines(items_, on);
}

void IndexPanel::layoutStatus() {
    QLabel* const labels[] = {indexed_, file_, time_, database_};
    // The spans are worked out from the row's present width, so this is called again after each
    // resize.
    placeLabels(labels, indexStatusSpans(status_->width()), status_->height(), status_->width());
}

bool IndexPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == treeTitle_ && event->type() == QEvent::MouseButtonRelease) {
        preview_->titleClicked();  // expands every folder, the next click collapses them
        // The release is used up here and does not reach the label.
        return true;
    }
    if (event->type() == QEvent::Resize) {
        if (watched == divide_) {
            const int h = divide_->height();
            // Every resize divides the height in halves again, wherever the handle stood. A height
            // of 601 gives 300 and 301; 200 gives 120 and 100, which the splitter then fits to its
            // real height.
            splitter_->setSizes({std::max(kListMinHeight, h / 2), h - h / 2});
        } else if (watched == status_) {
            layoutStatus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolvik
