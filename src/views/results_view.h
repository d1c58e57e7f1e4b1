// The results list VSTSelectFilesINFO: a tree view over ResultsModel with the list's settings, header
// sorting, the selection totals of the status panels, and the file actions (double click by column,
// Enter, the context menu with its limit of ten items), every launch going through views/file_launcher.h;
// copy, drag, Show in Folder and export hand rows to other programs (views/results_actions.h).
#pragma once
#include <QPointer>
#include <QTreeView>
#include <functional>

#include "core/result.h"
#include "search/result_export.h"
#include "views/results_model.h"

class QAction;
class QLabel;
class QMenu;

namespace tolvik {

class TolvikState;

class ResultsView : public QTreeView {
    Q_OBJECT
  public:
    explicit ResultsView(TolvikState& state, QWidget* parent = nullptr);
    ~ResultsView() override;

    ResultsModel* results() const { return model_; }

    // The two status panels the selection writes: " Selected: " and " Size: ".
    void attachStatusPanels(QLabel* selected, QLabel* size);
    // "Change Path" calls this; the item stays disabled while none is set.
    void setChangePathHandler(std::function<void()> handler);
    // "Find Copies" calls this with the selected file's row; the item is enabled only while the focused
    // row is a selected file (not a folder, not a link) and a handler is set.
    void setFindCopiesHandler(std::function<void(int row)> handler);
    // The row "Find Copies" acts on, or -1.
    int findCopiesRow() const;
    // Titles, menu texts and the accessible name again from the captions.
    void captionsChanged();
    // Horizontal and vertical grid lines (on from the start).
    void setGridLines(bool on);
    bool gridLines() const;
    // Width of the Modified column that shows a whole date and time in the system's format.
    int modifiedColumnWidth() const;

    // Handlers.
    void VSTSelectFilesINFOHeaderClick(int column);
    void VSTSelectFilesINFOChange();           // selection changed: both panels
    void VSTSelectFilesINFOStructureChange();  // rows added or removed: the selected count
    void VSTSelectFilesINFODblClick(const QModelIndex& index);
    void MenuItemOpenFileClick();
    void MenuItemOpenFolderClick();
    void MenuItemPathClick();
    void MenuItemCopyPathClick();      // Ctrl+C too: the selected rows' paths, in list order
    void MenuItemCopyNameClick();      // their names
    void MenuItemShowInFolderClick();  // Ctrl+Enter too
    void MenuItemExportClick();        // a file dialog, then exportTo
    void MenuItemFindCopiesClick();
    // Writes every row, in the list's order, to `path`; a failure is reported in a notice and leaves no
    // file. Returns what the write gave.
    Status exportTo(const QString& path, ExportFormat format);
    // Enter: the file of the focused row.
    void openFocusedFile();
    // True where the context menu opens: over a column of the list (0-6).
    bool menuAllowedAt(const QPoint& viewportPos) const;

    QMenu* PopupMenuVSTFiles;
    QAction* MenuItemOpenFile;
    QAction* MenuItemOpenFolder;
    QAction* MenuItemPath;
    QAction* MenuItemCopyPath;
    QAction* MenuItemCopyName;
    QAction* MenuItemShowInFolder;
    QAction* MenuItemExport;
    QAction* MenuItemFindCopies;

    // Most selected rows the menu opens at once.
    static constexpr int kOpenLimit = 10;

  Q_SIGNALS:
    // What Copy Path, Copy Name or Export did, for the status row to show a moment.
    void told(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    QString countText(const char* one, const char* many, size_t n) const;
    std::vector<int> selectedRows() const;
    // False (after the open-many notice) when more rows than the limit are selected.
    bool selectionWithinLimit(std::vector<int>& rows);

    TolvikState& state_;
    ResultsModel* model_;
    QPointer<QLabel> selectedPanel_, sizePanel_;
    std::function<void()> changePath_;
    std::function<void(int)> findCopies_;
};

}  // namespace tolvik
