/*
 * Reads one database into a folder tree and lists one chosen folder beside it. Index list focus or
 * the switch leads to open(), which fills preview_ and selects the first node; that selection
 * leads to folderClicked(), which fills the item model. The folder model holds a bare pointer into
 * preview_, so it must let go before that data is cleared or freed. Reading runs inside the call,
 * bracketed by busyChanged.
 */
#include "views/tree_preview.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

#include "store/state.h"
#include "views/folder_list_model.h"
#include "views/tree_preview_model.h"

namespace tolvik {

TreePreview::TreePreview(TolvikState& state, QObject* parent)
    : QObject(parent),
      state_(state),
      preview_(std::make_unique<DatabasePreview>()),
      folderModel_(new TreePreviewModel(this)),
      itemModel_(new FolderListModel(state.captions, this)) {}

// preview_ is freed as a member before the QObject base deletes the child models, so the folder
// model must drop its pointer in this body.
TreePreview::~TreePreview() {
    // The models may outlive this object inside a view: leave them empty, never pointing at freed data.
    folderModel_->setPreview(nullptr);
    itemModel_->setListing(nullptr);
}

void TreePreview::attach(QTreeView* folders, QTreeView* items) {
    folders_ = folders;
    items_ = items;
    if (folders) {
        folders->setModel(folderModel_);
        folders->setHeaderHidden(true);
        folders->setRootIsDecorated(true);
        folders->setEditTriggers(QAbstractItemView::NoEditTriggers);
        folders->setSelectionMode(QAbstractItemView::SingleSelection);
        folders->setSelectionBehavior(QAbstractItemView::SelectRows);
        folders->setUniformRowHeights(true);
        folders->setTextElideMode(Qt::ElideMiddle);  // long top paths keep both ends
        if (folders->accessibleName().isEmpty())
            folders->setAccessibleName(QString::fromStdString(state_.captions.get("vCap1310")));
        // Connect after setModel(), which gives the view a new selection model; a connection made
        // to an earlier one would miss the clicks.
        connect(folders->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { folderClicked(current); });
    }
    if (items) {
        items->setModel(itemModel_);
        items->setRootIsDecorated(false);
        items->setItemsExpandable(false);
        items->setUniformRowHeights(true);
        items->setTextElideMode(Qt::ElideMiddle);  // folders and names keep both ends
        items->setEditTriggers(QAbstractItemView::NoEditTriggers);
        items->setSelectionMode(QAbstractItemView::SingleSelection);
        items->setSelectionBehavior(QAbstractItemView::SelectRows);
        if (items->accessibleName().isEmpty())
            items->setAccessibleName(QString::fromStdString(state_.captions.get("vCap1460")));
        QHeaderView* header = items->header();
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(true);
        header->setSortIndicator(-1, Qt::AscendingOrder);
        header->setSectionsMovable(true);
        // Widths go by logical column. Entries from SizeHidden on are not applied, which needs the
        // hidden columns to come last in FolderColumn.
        const int widths[kFolderColumnCount] = {24, 150, 150, 100, 100, 150, 150, 0, 0, 0, 0};
        for (int c = 0; c < kFolderColumnCount; ++c) {
            if (c >= static_cast<int>(FolderColumn::SizeHidden))
                items->setColumnHidden(c, true);
            else
                header->resizeSection(c, widths[c]);
        }
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        connect(header, &QHeaderView::sectionClicked, this, &TreePreview::headerClicked);
    }
}

QString TreePreview::switchCaption() const {
    return QString::fromStdString(state_.captions.get(switchOn_ ? "vCap1300" : "vCap1305"));
}

void TreePreview::setBusy(bool busy) {
    // Signals only a real change; open() gives one true/false pair for the build, and
    // folderClicked() another for the listing.
    if (busy_ == busy) return;
    busy_ = busy;
    Q_EMIT busyChanged(busy);
}

void TreePreview::clearItems() { itemModel_->setListing(nullptr); }

void TreePreview::clear() {
    clearItems();
    folderModel_->setPreview(nullptr);
    preview_->clear();
}

void TreePreview::focusChanged(int focusedRow, bool anySelected) {
    switch (previewActionFor(state_, focusedRow, anySelected, switchOn_)) {
        case PreviewAction::Keep:
            return;
        case PreviewAction::Clear:
            clear();
            return;
        case PreviewAction::Build:
            // The row is not range-checked here, so Build must come only for a row in indexList.
            // open() gets a reference into that list, so busyChanged slots must not alter it.
            open(state_.indexList[static_cast<size_t>(focusedRow)].entry);
            return;
    }
}

void TreePreview::switchChanged(bool on, int focusedRow, bool anySelected) {
    switchOn_ = on;
    if (!on) {
        clear();
        return;
    }
    if (anySelected && focusedRow >= 0) focusChanged(focusedRow, anySelected);
}

void TreePreview::open(const DatabaseEntry& entry) {
    clear();
    lastError_.clear();
    setBusy(true);
    DatabasePreview::Outcome outcome;
    Status s = preview_->build(state_, entry, outcome);
    if (!s) lastError_ = QString::fromStdString(s.message);
    // A failed build only records its message; whatever nodes preview_ holds are still shown.
    folderModel_->setPreview(preview_->empty() ? nullptr : preview_.get());
    setBusy(false);
    if (preview_->empty()) return;

    // The first node read (the first top folder) is expanded and selected, which lists it.
    const QModelIndex first = folderModel_->indexOfNode(preview_->tree().firstNode());
    if (folders_) {
        folders_->expand(first);
        folders_->setCurrentIndex(first);  // lists it through the selection
        // A node that is already current sends no currentChanged, so the list would stay empty
        // after clear().
        if (itemModel_->listing() == nullptr) folderClicked(first);
    } else {
        folderClicked(first);
    }
}

void TreePreview::folderClicked(const QModelIndex& index) {
    const uint32_t node = folderModel_->nodeOf(index);
    if (!index.isValid() || node == FolderTree::kRoot) return;
    clearItems();
    auto listing = std::make_unique<FolderListing>();
    DatabasePreview::Outcome outcome;
    setBusy(true);
    Status s = preview_->list(state_, node, *listing, outcome);
    setBusy(false);
    // The index run can take the database after the tree was built; then the tree goes too, and
    // lastError_ is left alone.
    if (outcome == DatabasePreview::Outcome::BeingIndexed) {
        clear();
        return;
    }
    if (!s) lastError_ = QString::fromStdString(s.message);
    // Handed over even after a failure. Only open() resets lastError_, so the message outlasts
    // later clicks on other folders.
    itemModel_->setListing(std::move(listing));
}

void TreePreview::titleClicked() {
    if (folders_ && !preview_->empty()) {
        if (state_.TreeExpandCollapse)
            folders_->collapseAll();
        else
            folders_->expandAll();
    }
    // Flips even with no tree shown, and open() does not reset it: after one expanding click, the
    // next database's first click collapses.
    state_.TreeExpandCollapse = !state_.TreeExpandCollapse;
}

void TreePreview::headerClicked(int column) {
    // The model decides the order and the arrow follows. The column is a logical index, so
    // dragging columns does not upset it.
    const Qt::SortOrder order = itemModel_->headerClicked(column);
    if (items_) items_->header()->setSortIndicator(column, order);
}

}  // namespace tolvik
