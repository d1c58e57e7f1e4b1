// The main window TTolvikMain: Search, Index Menu and Help tabs, the two database lists, the index run
// with its timers and panels, the tray, hover help and the language push. Handlers read controls, call
// the core and show what comes back; every modal notice goes through views/notices.h.
#pragma once
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "index/index_run.h"
#include "store/settings.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QHeaderView;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeView;
class QAction;

namespace tolvik {

class ConnectionMarks;
class ResultsView;
class RunController;
class TypeaheadController;  // search as you type
struct SearchOptions;
struct SearchSummary;

class DatabaseListModel;
class HoverHelp;
class IndicatorShape;
class ListNoticeHub;
class RollOutPanel;
class TreePreview;

class TTolvikMain : public QMainWindow {
    Q_OBJECT
  public:
    // When the databases folder in use is gone: back to the default one, the catalogue reloaded from there,
    // and the database-path notice, as at start-up. Does nothing while the folder is there.
    void fallBackToDefaultDatabases();
    // FormCreate: builds the window for `state`; its runs go to worker threads (views/run_controller.h).
    explicit TTolvikMain(TolvikState& state, QWidget* parent = nullptr);
    ~TTolvikMain() override;

    // The start-up form's loading sequence: English captions, settings applied to the window, catalogue
    // and stored ticks, stale semaphore removed, missing databases folder replaced (with its notice).
    void startUp();
    // Shows the window in the state the settings gave it.
    void showAsStored();

    // Handlers.
    void BitBtnIndexDBClick();
    void BitBtnSearchClick();
    void TimerIndexTimer();
    void TimerScheduledTimer();
    void BitBtnAllDBClick();
    void BitBtnNoneDBClick();
    void BitBtnInverDBClick();
    void VSTIndexDBHeaderClick(int column);
    void VSTSearchDBHeaderClick(int column);
    void PageControl1Change(int index);
    void ShowTolvikClick();

    // Loads a language file and pushes every caption into the window (ChangeLanguage).
    void changeLanguage(const std::string& name);
    // Pushes the current captions into every control (steps 5 to 7 of ChangeLanguage).
    void pushCaptions();

    // readINI applied to the controls / WriteIni from them.
    void readINI();
    Status WriteIni();
    // What the settings file holds for the window and the settings dialog (grid lines, icons, ...): the
    // settings dialog reads and changes its options here; WriteIni stores them.
    Settings& settings() { return settings_; }
    // Grid lines on the index list, the search-selection list, the results list and the preview's item
    // list (CheckBoxGridClick); kept in the settings.
    void setGridLines(bool on);
    // Icons of the results list (CheckBoxShowIconsClick); kept in the settings.
    void setShowIcons(bool on);

    // FormCloseQuery asks the runs to stop (a close while one works waits for its end, without a busy
    // wait); FormClose writes the settings. Both run by closeEvent.
    void FormCloseQuery();
    void FormClose();

    TolvikState& state() { return state_; }
    IndexRun& indexRun() { return *indexRun_; }
    RunController& runs() const { return *runs_; }
    TypeaheadController& typeahead() const { return *typeahead_; }  // search as you type
    HoverHelp* hoverHelp() const { return hoverHelp_; }
    DatabaseListModel* indexModel() const { return indexModel_; }
    DatabaseListModel* searchModel() const { return searchModel_; }
    TreePreview* treePreview() const { return preview_; }
    ResultsView* resultsView() const { return results_; }

    // Disks that come and go, and Find Copies (views/window_disks.cpp).
    ConnectionMarks* connectionMarks() const { return connectionMarks_; }
    // Databases whose disk was connected, waiting for their index run (RealNames).
    const std::set<std::string>& connectQueue() const { return connectQueue_; }
    // "Find Copies" of results row `row`: its copies in the ticked databases fill the list, as a search.
    void findCopiesClick(int row);

    // Controls, named as the window has always named them.
    QWidget* PanelMain;
    QToolButton* StaticTextSetup;
    QToolButton* StaticTextAbout;
    QTabWidget* PageControl1;
    QWidget* SearchTabMain;
    QWidget* IndexTabMain;
    QWidget* HelpTabMain;
    QWidget* PanelStatusHelp;
    QLabel* PanelHelpInfo;
    QWidget* Panel38;
    QWidget* Panel37;
    IndicatorShape* ProgressBarSearch;
    IndicatorShape* ProgressBarIndex;

    // Search tab.
    QWidget* PanelMainSearch;
    QComboBox* ComboTypeYourSearch;
    QComboBox* ComboBoxTypeSearch;
    QSplitter* SplitterSearch;
    QWidget* PanelSearch;
    QPushButton* BitBtnSearch;
    RollOutPanel* JvRollOut1;
    QWidget* PanelTypeSearch;
    QCheckBox* CheckDate;
    QDateEdit* DateTimePicker01;
    QDateEdit* DateTimePicker02;
    QCheckBox* CheckSize;
    QLineEdit* EditSize01;
    QLineEdit* EditSize02;
    QComboBox* ComboSize01;
    QComboBox* ComboSize02;
    RollOutPanel* JvRollOut2;
    QWidget* PanelContent;
    QCheckBox* CheckText;
    QComboBox* ComboTypeYourContent;
    QCheckBox* CheckWhole;
    QCheckBox* CheckCase;
    QLabel* PanelWinMacLinux;
    QTreeView* VSTSearchDB;
    QWidget* PanelSelectSButtonDB;
    QPushButton* BitBtnAllDB;
    QPushButton* BitBtnNoneDB;
    QPushButton* BitBtnInverDB;
    QWidget* PanelListFiles;
    QTreeView* VSTSelectFilesINFO;
    QWidget* PanelStatusFiles;
    QLabel* PanelFoundFiles;
    QLabel* PanelSelectedFiles;
    QLabel* PanelSizeFiles;
    QLabel* PanelTimeFiles;
    QLabel* PanelProgressFiles;

    // Index Menu tab.
    QWidget* PanelButtonIndex;
    QPushButton* BitBtnNewDB;
    QPushButton* BitBtnEditDB;
    QPushButton* BitBtnDeleteDB;
    QPushButton* BitBtnImportDB;
    QPushButton* BitBtnExportDB;
    QPushButton* BitBtnIndexDB;
    QWidget* PanelDivideIndex;
    QSplitter* SplitterIndexHor;
    QTreeView* VSTIndexDB;
    QWidget* PanelStatusIndex;
    QLabel* PanelIndexedDB;
    QLabel* PanelFileDB;
    QLabel* PanelTimeDB;
    QLabel* PanelDatabaseDB;
    QWidget* PanelTreeView;
    QCheckBox* CheckBoxTreeView;
    QLabel* PanelDBTree;
    IndicatorShape* ProgressBarTreeView;
    QTreeView* TreeViewDB;
    QTreeView* VSTreeView;

    // Help tab.
    QTabWidget* PageControlHelp;
    QWidget* TabSheetOperator;
    QWidget* TabSheetSearch;
    QLabel* PanelTextUnicode;

    // Timers and tray.
    QTimer* TimerIndex;
    QTimer* TimerScheduled;
    QSystemTrayIcon* TrayIcon;
    QMenu* PopupTh;
    QAction* ShowTolvik;

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildSearchTab();
    void buildIndexTab();
    void buildHelpTab();
    void buildStatusRow();
    void registerHoverHelp();
    void setUpList(QTreeView* view, DatabaseListModel* model);
    void applyColumnLayouts();
    void syncRunControls();
    void showIndexPanels();
    void handleIndexPress(IndexPress press);
    void indexRunFinished();
    bool readSearchOptions(SearchOptions& options);
    void searchRunFinished(const SearchSummary& summary);
    void refillHelpPages();
    void layoutPanels();
    QString cap(const char* key) const;
    // Disks that come and go (views/window_disks.cpp).
    void attachConnectionMarks();
    void diskConnected(const QStringList& realNames);
    std::optional<IndexPress> startConnectedDatabases(int64_t nowLocal);

    TolvikState& state_;
    std::unique_ptr<IndexRun> indexRun_;
    Settings settings_;
    DatabaseListModel* indexModel_;
    DatabaseListModel* searchModel_;
    std::unique_ptr<ListNoticeHub> hub_;
    ResultsView* results_;
    HoverHelp* hoverHelp_ = nullptr;
    TreePreview* preview_ = nullptr;
    QGridLayout* operatorGrid_ = nullptr;
    QGridLayout* searchHelpGrid_ = nullptr;
    int indexSortColumn_ = 2;
    bool indexAscending_ = true;
    int searchSortColumn_ = 1;
    bool searchAscending_ = true;
    bool closed_ = false;
    bool closePending_ = false;  // a close waits for the runs' end
    RunController* runs_ = nullptr;
    TypeaheadController* typeahead_ = nullptr;  // search as you type
    ConnectionMarks* connectionMarks_ = nullptr;
    std::set<std::string> connectQueue_;
    QTimer* connectRetry_ = nullptr;
};

}  // namespace tolvik
