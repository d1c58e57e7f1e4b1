// The database tree preview of the Index tab: builds the folder tree of the focused database, lists the
// chosen folder's entries, expands or collapses the tree, sorts the item list; refuses any database the
// index run is writing. The main window passes its events in and shows `busyChanged` as its indicator.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "search/database_preview.h"

class QTreeView;
class QModelIndex;

namespace tolvik {

class TolvikState;
class TreePreviewModel;
class FolderListModel;

// Wiring in the main window, for example:
//   preview_ = new TreePreview(state_, this);
//   preview_->attach(TreeViewDB, VSTreeView);
//   VSTIndexDB focus change      -> preview_->focusChanged(focusedRow, anyRowSelected)
//   CheckBoxTreeView toggled(on) -> preview_->switchChanged(on, focusedRow, anyRowSelected);
//                                   CheckBoxTreeView->setText(preview_->switchCaption())
//   PanelDBTree clicked          -> preview_->titleClicked()
//   preview_->busyChanged(b)     -> light ProgressBarTreeView and repaint() it at once
class TreePreview : public QObject {
    Q_OBJECT
  public:
    explicit TreePreview(TolvikState& state, QObject* parent = nullptr);
    ~TreePreview() override;

    TreePreviewModel* folderModel() const { return folderModel_; }
    FolderListModel* itemModel() const { return itemModel_; }
    const DatabasePreview& preview() const { return *preview_; }

    // Gives the views their models and settings (read-only tree with root lines and tooltips; a list with
    // single selection, column widths, hidden columns) and connects the selection and header clicks.
    void attach(QTreeView* folders, QTreeView* items);

    // The index list's focus moved (`focusedRow` -1 for none; `anySelected`: a row is selected).
    void focusChanged(int focusedRow, bool anySelected);
    // The switch changed: off empties both views, on builds the tree of the focused row, if any.
    void switchChanged(bool on, int focusedRow, bool anySelected);
    bool switchOn() const { return switchOn_; }
    // Caption of the switch: "On" or "Off" in the current language.
    QString switchCaption() const;

    // Empties both views and builds the folder tree of `entry`, then expands and selects its first node,
    // which lists that folder.
    void open(const DatabaseEntry& entry);
    // Empties both views.
    void clear();

    // The folder tree's selection changed to `index`: lists that folder's entries.
    void folderClicked(const QModelIndex& index);
    // A click on the title: expands every node, the next one collapses every node, and so on.
    void titleClicked();
    // A left click on a column title of the item list.
    void headerClicked(int column);

    bool busy() const { return busy_; }
    // The last failure met (an unreadable file, a tree file that could not be written); empty when none.
    QString lastError() const { return lastError_; }

  Q_SIGNALS:
    // Lit while database files are read; a receiver should repaint its indicator at once.
    void busyChanged(bool busy);

  private:
    void setBusy(bool busy);
    void clearItems();

    TolvikState& state_;
    std::unique_ptr<DatabasePreview> preview_;
    TreePreviewModel* folderModel_;
    FolderListModel* itemModel_;
    QPointer<QTreeView> folders_, items_;
    bool switchOn_ = true;
    bool busy_ = false;
    QString lastError_;
};

}  // namespace tolvik
