// The main window TTolvikMain: the Search, Index Menu and Help tabs (panels of their own), the Setup and
// About links, the tray, the window's state and the close. It joins the panels to the runs: presses come
// in as signals, outcomes go out to the panels; every modal notice goes through views/notices.h.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "index/index_run.h"
#include "store/settings.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolButton;

namespace tolvik {

class ConnectionMarks;
class DatabaseListModel;
class FirstStartHint;
class HelpTab;
class HoverHelp;
class IndexPanel;
class ListNoticeHub;
class ResultsView;
class RunController;
class SearchPanel;
class StatusRow;
class TreePreview;
class TypeaheadController;
struct SearchSummary;

class TTolvikMain : public QMainWindow {
    Q_OBJECT
  public:
    // FormCreate: builds the window for `state`; its runs go to worker threads (views/run_controller.h).
    explicit TTolvikMain(TolvikState& state, QWidget* parent = nullptr);
    ~TTolvikMain() override;

    // The start-up form's loading sequence: English captions, settings applied to the window, catalogue
    // and stored ticks, stale semaphore removed, missing databases folder replaced (with its notice).
    void startUp();
    // Shows the window in the state the settings gave it.
    void showAsStored();
    // When the databases folder in use is gone: back to the default one, the catalogue reloaded from there,
    // and the database-path notice, as at start-up. Does nothing while the folder is there.
    void fallBackToDefaultDatabases();

    // Loads a language file and pushes every caption into the window (ChangeLanguage).
    void changeLanguage(const std::string& name);
    // Pushes the current captions into every panel.
    void pushCaptions();

    // readINI applied to the window / WriteIni from it.
    void readINI();
    Status WriteIni();
    // What the settings file holds for the window and the settings dialog (grid lines, icons, ...): the
    // state's one Settings; the settings dialog reads and changes its options there; WriteIni stores them.
    Settings& settings() { return settings_; }
    // Hands the settings' databases that list archives to the index run (after a database dialog).
    void indexRunSettingsChanged();
    // Grid lines on the index list, the search-selection list, the results list and the preview's item
    // list; kept in the settings.
    void setGridLines(bool on);
    // Icons of the results list; kept in the settings.
    void setShowIcons(bool on);

    TolvikState& state() { return state_; }
    IndexRun& indexRun() { return *indexRun_; }
    RunController& runs() const { return *runs_; }
    HoverHelp* hoverHelp() const { return hoverHelp_; }
    DatabaseListModel* indexModel() const { return indexModel_; }
    DatabaseListModel* searchModel() const { return searchModel_; }
    IndexPanel* indexPanel() const { return indexPanel_; }
    SearchPanel* searchPanel() const { return searchPanel_; }
    TreePreview* treePreview() const;
    ResultsView* resultsView() const;
    TypeaheadController& typeahead() const { return *typeahead_; }  // search as you type

    // Disks that come and go, and Find Copies (views/window_disks.cpp).
    ConnectionMarks* connectionMarks() const { return connectionMarks_; }
    // Databases whose disk was connected, waiting for their index run (RealNames).
    const std::set<std::string>& connectQueue() const { return connectQueue_; }
    // "Find Copies" of results row `row`: its copies in the ticked databases fill the list, as a search.
    void findCopiesClick(int row);

  Q_SIGNALS:
    void setupPressed();
    void aboutPressed();

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* buildTabs(QWidget* parent);
    void buildTray();
    void connectRuns();
    void registerHoverHelp();
    void syncRunControls();
    void showIndexPanels();
    void pressIndex();
    void handleIndexPress(IndexPress press);
    void indexRunFinished();
    void pressSearch();
    void searchRunFinished(const SearchSummary& summary);
    void showStopIndexNotice();
    void openStatistics();
    void showWarning(const QString& text);
    void showTray();
    void FormClose();
    // Disks that come and go (views/window_disks.cpp).
    void attachConnectionMarks();
    void diskConnected(const QStringList& realNames);
    std::optional<IndexPress> startConnectedDatabases(int64_t nowLocal);

    TolvikState& state_;
    std::unique_ptr<IndexRun> indexRun_;
    Settings& settings_ = state_;
    DatabaseListModel* indexModel_ = nullptr;
    DatabaseListModel* searchModel_ = nullptr;
    std::unique_ptr<ListNoticeHub> hub_;
    RunController* runs_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QToolButton* setup_ = nullptr;
    QToolButton* about_ = nullptr;
    SearchPanel* searchPanel_ = nullptr;
    IndexPanel* indexPanel_ = nullptr;
    QPointer<QWidget> statistics_;  // the Statistics window, while open
    HelpTab* helpTab_ = nullptr;
    StatusRow* statusRow_ = nullptr;
    HoverHelp* hoverHelp_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QAction* showTolvik_ = nullptr;
    bool closed_ = false;
    bool closePending_ = false;                 // a close waits for the runs' end
    TypeaheadController* typeahead_ = nullptr;  // search as you type
    FirstStartHint* indexHint_ = nullptr;       // over the index list while no database exists
    FirstStartHint* resultsHint_ = nullptr;     // over the results list, the same
    ConnectionMarks* connectionMarks_ = nullptr;
    std::set<std::string> connectQueue_;
    QTimer* connectRetry_ = nullptr;
};

}  // namespace tolvik
