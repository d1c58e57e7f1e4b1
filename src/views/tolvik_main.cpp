#include "views/tolvik_main.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/file_names.h"
#include "core/run_guards.h"
#include "search/query.h"
#include "search/search_run.h"
#include "store/catalogue.h"
#include "store/database_dialog_steps.h"
#include "store/database_folder.h"
#include "texts/language.h"
#include "views/database_list_models.h"
#include "views/database_list_view.h"
#include "views/first_start_hint.h"
#include "views/help_tab.h"
#include "views/hover_help.h"
#include "views/index_panel.h"
#include "views/notices.h"
#include "views/panel_helpers.h"
#include "views/panel_layout.h"
#include "views/results_model.h"
#include "views/results_pane.h"
#include "views/results_view.h"
#include "views/run_controller.h"
#include "views/search_panel.h"
#include "views/statistics_view.h"
#include "views/status_row.h"
#include "views/typeahead_controller.h"
#include "views/window_settings.h"

// The logo lives in the window library's resources, which a static library must register itself.
static void initLogoResource() { Q_INIT_RESOURCE(logo); }

namespace tolvik {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TTolvikMain::TTolvikMain(TolvikState& state, QWidget* parent)
    : QMainWindow(parent), state_(state), indexRun_(std::make_unique<IndexRun>(state)) {
    setObjectName(QStringLiteral("TTolvikMain"));
    setWindowTitle(qs(state_.windowTitle()));
    initLogoResource();
    QIcon logo;
    for (int size : {16, 32, 48, 128, 256}) logo.addFile(QStringLiteral(":/logo/tolvik-%1.png").arg(size));
    setWindowIcon(logo);
    setMinimumSize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight);

    indexModel_ = new DatabaseListModel(state_, ListId::Index, this);
    searchModel_ = new DatabaseListModel(state_, ListId::Search, this);
    hub_ = std::make_unique<ListNoticeHub>(indexModel_, searchModel_);
    state_.setListener(hub_.get());
    runs_ = new RunController(state_, *indexRun_, this);

    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("PanelMain"));
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(3, 3, 3, 3);
    mainLayout->setSpacing(3);
    mainLayout->addWidget(buildTabs(main), 1);
    statusRow_ = new StatusRow(main);
    mainLayout->addWidget(statusRow_);
    setCentralWidget(main);
    buildTray();
    connectRuns();
    // Search as you type: the query box's text changes, ticks and run ends go to its controller.
    typeahead_ = new TypeaheadController(state_, settings_, *runs_, *resultsView()->results(), *searchModel_,
                                         searchPanel_->typeaheadControls(), this);
    connect(typeahead_, &TypeaheadController::resultsShown, searchPanel_->results(),
            &ResultsPane::typeaheadShown);
    connect(typeahead_, &TypeaheadController::turnedOff, searchPanel_->results(),
            &ResultsPane::setTypeaheadOff);
    connect(typeahead_, &TypeaheadController::unreadableChanged, searchPanel_->results(),
            &ResultsPane::setUnreadable);
    attachConnectionMarks();  // disks that come and go, and Find Copies (views/window_disks.cpp)
    // With no database yet, both lists say where to begin; the first database takes the line away.
    auto noDatabase = [this] { return state_.indexList.empty(); };
    indexHint_ = new FirstStartHint(indexPanel_->list(), noDatabase, "LabelFirstStartIndex");
    resultsHint_ = new FirstStartHint(resultsView(), noDatabase, "LabelFirstStartSearch");
    auto refreshHints = [this] {
        indexHint_->refresh();
        resultsHint_->refresh();
    };
    connect(indexModel_, &QAbstractItemModel::modelReset, this, refreshHints);
    connect(indexModel_, &QAbstractItemModel::rowsInserted, this, refreshHints);
    connect(indexModel_, &QAbstractItemModel::rowsRemoved, this, refreshHints);

    hoverHelp_ = new HoverHelp(state_.captions, statusRow_->helpLine(), this);
    registerHoverHelp();
    pushCaptions();
    syncRunControls();
}

TTolvikMain::~TTolvikMain() {
    delete typeahead_;  // search as you type: stops its worker and waits for it
    typeahead_ = nullptr;
    delete runs_;  // stops the runs and waits for the workers before the index run goes
    runs_ = nullptr;
    if (state_.listListener == hub_.get()) state_.setListener(nullptr);
}

QWidget* TTolvikMain::buildTabs(QWidget* parent) {
    tabs_ = new QTabWidget(parent);
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    tabs_->setDocumentMode(false);
    // The Setup and About links stand over the tab titles, at the right.
    auto* links = new QWidget(tabs_);
    auto* linksLayout = new QHBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 6, 0);
    linksLayout->setSpacing(12);
    setup_ = new QToolButton(links);
    about_ = new QToolButton(links);
    setup_->setObjectName(QStringLiteral("StaticTextSetup"));
    about_->setObjectName(QStringLiteral("StaticTextAbout"));
    for (QToolButton* b : {setup_, about_}) {
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        // A link with the keyboard focus shows a frame; the transparent one keeps the place without it.
        b->setStyleSheet(QStringLiteral(
            "QToolButton { color: palette(link); text-decoration: underline; border: 1px solid transparent; }"
            "QToolButton:focus { border: 1px dotted palette(highlight); }"));
        linksLayout->addWidget(b);
    }
    tabs_->setCornerWidget(links, Qt::TopRightCorner);
    connect(setup_, &QToolButton::clicked, this, &TTolvikMain::setupPressed);
    connect(about_, &QToolButton::clicked, this, &TTolvikMain::aboutPressed);

    searchPanel_ = new SearchPanel(state_, searchModel_);
    indexPanel_ = new IndexPanel(state_, indexModel_);
    helpTab_ = new HelpTab;
    tabs_->addTab(searchPanel_, QString());
    tabs_->addTab(indexPanel_, QString());
    tabs_->addTab(helpTab_, QString());
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        static const char* keys[] = {"vHlp0010", "vHlp0020", "vHlp0030"};
        if (index >= 0 && index < 3)
            statusRow_->helpLine()->setText(captionText(state_.captions, keys[index]));
    });
    return tabs_;
}

void TTolvikMain::buildTray() {
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->setObjectName(QStringLiteral("TrayIcon"));
    tray_->setToolTip(QStringLiteral("Tolvik"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupTh"));
    showTolvik_ = menu->addAction(QString());
    showTolvik_->setObjectName(QStringLiteral("ShowTolvik"));
    connect(showTolvik_, &QAction::triggered, this, &TTolvikMain::showTray);
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) showTray();
    });
}

void TTolvikMain::connectRuns() {
    connect(runs_, &RunController::indexFinished, this, &TTolvikMain::indexRunFinished);
    connect(runs_, &RunController::searchFinished, this, &TTolvikMain::searchRunFinished);
    connect(runs_, &RunController::contentFileChanged, searchPanel_->results(),
            &ResultsPane::showContentFile);
    connect(runs_, &RunController::indexTicked, this, [this] {
        showIndexPanels();
        statusRow_->setIndexLit(indexRun_->indicatorLit());
    });
    connect(runs_, &RunController::scheduledPress, this, &TTolvikMain::handleIndexPress);
    // A run started by hand that found nothing in a database with entries empties it only when confirmed.
    runs_->setEmptyQuestion([this](const QString& title) {
        if (closed_ || closePending_) return false;
        return showNotice(
            this, {NoticeKind::Question, windowTitle(),
                   title + QStringLiteral("\n\n") + captionText(state_.captions, caption::kConfirmEmptyIndex),
                   captionText(state_.captions, caption::kScheduledYes),
                   captionText(state_.captions, caption::kScheduledNo)});
    });
    // A close asked for while a run worked goes on when the last run has finished.
    connect(runs_, &RunController::idle, this, [this] {
        if (closePending_) close();
    });
    connect(indexPanel_, &IndexPanel::indexPressed, this, &TTolvikMain::pressIndex);
    connect(indexPanel_, &IndexPanel::sortRefused, this, &TTolvikMain::showStopIndexNotice);
    connect(indexPanel_, &IndexPanel::statisticsPressed, this, &TTolvikMain::openStatistics);
    connect(searchPanel_, &SearchPanel::searchPressed, this, &TTolvikMain::pressSearch);
    connect(resultsView(), &ResultsView::told, statusRow_, &StatusRow::say);
}

void TTolvikMain::registerHoverHelp() {
    HoverHelp& h = *hoverHelp_;
    h.add(this, "");
    h.add(centralWidget(), "");
    h.add(setup_, "vHlp0040");
    h.add(about_, "vHlp0050");
    statusRow_->registerHoverHelp(h);
    searchPanel_->registerHoverHelp(h);
    indexPanel_->registerHoverHelp(h);
    // The Help tab keeps the line as it is.
    h.addSilent(helpTab_);
    h.addSilent(tabs_);
}

TreePreview* TTolvikMain::treePreview() const { return indexPanel_->treePreview(); }
ResultsView* TTolvikMain::resultsView() const { return searchPanel_->results()->view(); }

void TTolvikMain::pushCaptions() {
    const Captions& c = state_.captions;
    tabs_->setTabText(0, captionText(c, "vCap0010"));
    tabs_->setTabText(1, captionText(c, "vCap0020"));
    tabs_->setTabText(2, captionText(c, "vCap0030"));
    setup_->setText(captionText(c, "vCap0040"));
    about_->setText(captionText(c, "vCap0050"));
    showTolvik_->setText(captionText(c, "vCap9000"));
    searchPanel_->setCaptions(c, state_.vHiloSearchStart);
    indexPanel_->setCaptions(c, state_.vHiloIndexStart);
    helpTab_->setCaptions(c);
    if (indexHint_) {
        indexHint_->setText(captionText(c, "vCap8501"));
        resultsHint_->setText(captionText(c, "vCap8501"));
    }
    statusRow_->helpLine()->setText(captionText(c, "vCap0900"));
    hoverHelp_->updateDescriptions();
}

void TTolvikMain::changeLanguage(const std::string& name) {
    bool loaded = false;
    Status st = ChangeLanguage(state_, state_, state_.captions, state_, name, &loaded);
    if (!st) {
        showWarning(qs(st.message));
        return;
    }
    if (loaded) pushCaptions();
}

// ---------------------------------------------------------------------------------------------------
// Start-up, settings, shutdown

void TTolvikMain::startUp() {
    state_.xShowIcons = true;
    state_.captions.ResetLang();
    pushCaptions();
    // The font in force until the settings file names another: the desktop's, not a built-in name.
    const QFont desktop = QApplication::font();
    state_.vFontName = desktop.family().toStdString();
    if (desktop.pointSize() > 0) state_.vFontSize = std::to_string(desktop.pointSize());
    readINI();
    indexRun_->setHistoryBytes(int64_t(settings_.historyMegabytes) << 20);
    indexRun_->setFingerprintNames(settings_.fingerprints);
    indexRunSettingsChanged();
    const CatalogueLoadReport report = ReadDataBases(state_);
    readINICheckDB(state_);
    if (report.damaged()) {
        QString text = captionText(state_.captions, "vCap0910") + QLatin1Char('\n');
        for (const std::string& p : report.problems) text += QLatin1Char('\n') + qs(p);
        showWarning(text);
    }
    // A semaphore file left by a run that died goes; one a live index run holds (tolvik-cli) stays.
    indexRunActive(state_);
    fallBackToDefaultDatabases();  // the settings named a databases folder that is gone
    typeahead_->windowStarted();   // search as you type: the ticked databases are loaded on its worker
}

void TTolvikMain::fallBackToDefaultDatabases() {
    const DatabaseFolderFallback fb = fallBackWhenDatabaseFolderMissing(state_);
    if (!fb.fellBack && fb.problem.empty()) return;
    if (fb.showNotice)
        // The notice names the folder now in use; its window words the message around it.
        showNotice(this, {NoticeKind::DatabasePathError, QString::fromLatin1(kDatabaseFolderNoticeTitle),
                          qs(state_.vPathDB)});
    QString text = qs(fb.problem);
    for (const std::string& p : fb.report.problems) text += QLatin1Char('\n') + qs(p);
    if (!text.trimmed().isEmpty()) showWarning(text.trimmed());
}

void TTolvikMain::readINI() {
    const SettingsReadReport report = tolvik::readINI(state_);
    if (state_.vLangTolvik != "Default") pushCaptions();  // readINI loaded a language file
    if (report.found) applyStateFont(state_);             // the window and every dialog
    placeWindow(*this, settings_);
    const WindowLists lists{resultsView(), searchPanel_->selectionList(), indexPanel_->list()};
    applyColumnLayouts(lists, settings_, resultsView()->modifiedColumnWidth());
    indexPanel_->setTreePreviewOn(settings_.treePreview);
    searchPanel_->setSideWidth(settings_.splitter, width());
    // The stored options take effect as the settings dialog's check boxes would apply them.
    setGridLines(settings_.gridLines);
    setShowIcons(settings_.xShowIcons);
}

void TTolvikMain::setGridLines(bool on) {
    settings_.gridLines = on;
    searchPanel_->setGridLines(on);
    indexPanel_->setGridLines(on);
}

void TTolvikMain::setShowIcons(bool on) {
    settings_.xShowIcons = on;
    resultsView()->results()->setShowIcons(on);
}

void TTolvikMain::indexRunSettingsChanged() {
    indexRun_->setArchiveNames(settings_.archives);
    indexRun_->setArchiveReadBudget(int64_t(settings_.archiveBudgetMegabytes) << 20);
}

Status TTolvikMain::WriteIni() {
    collectWindowPlace(*this, tray_->isVisible(), settings_);
    collectColumnLayouts({resultsView(), searchPanel_->selectionList(), indexPanel_->list()}, settings_);
    settings_.treePreview = indexPanel_->treePreviewOn();
    settings_.splitter = searchPanel_->sideWidth();
    return tolvik::WriteIni(state_);
}

void TTolvikMain::FormClose() {
    if (Status st = WriteIni(); !st) showWarning(qs(st.message));
    ::unlink((state_.vPathDB + std::string(kTreeFileName)).c_str());
    indexRunActive(state_);  // the semaphore file goes unless a live index run still holds it
    tray_->hide();
}

void TTolvikMain::closeEvent(QCloseEvent* event) {
    if (!closed_ && runs_->busy()) {
        runs_->stopAll();      // each run is asked to stop; the close goes on when the workers have finished
        closePending_ = true;  // closed again by the controller's idle signal, without a wait here
        event->ignore();
        return;
    }
    if (!closed_) {
        FormClose();
        closed_ = true;
    }
    closePending_ = false;
    event->accept();
}

void TTolvikMain::showAsStored() {
    switch (settings_.windowState) {
        case WindowState::Maximized:
            showMaximized();
            break;
        case WindowState::FullScreen:
            showFullScreen();
            break;
        case WindowState::Minimized:
            showMinimized();
            break;
        case WindowState::Normal:
            show();
            break;
    }
    // Typing starts a query at once: the query box has the keyboard focus, its initial text selected.
    searchPanel_->focusQuery();
}

void TTolvikMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // Minimised into the tray, where the desktop has one.
    if ((windowState() & Qt::WindowMinimized) && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_->show();
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

void TTolvikMain::showTray() {
    setWindowState(Qt::WindowMaximized);
    showMaximized();
    tray_->hide();
    activateWindow();
}

void TTolvikMain::showWarning(const QString& text) {
    showNotice(this, {NoticeKind::Warning, windowTitle(), text});
}

void TTolvikMain::showStopIndexNotice() { showNotice(this, stopIndexNotice(state_.captions)); }

// The ticked databases that have items, else the selected one; read only, so a search may run meanwhile,
// but not while an index run replaces the files.
void TTolvikMain::openStatistics() {
    if (state_.vHiloIndexStart || indexRunActive(state_)) {
        showStopIndexNotice();
        return;
    }
    StatsRequest request;
    request.folder = state_.vPathDB;
    for (const IndexRow& row : state_.indexList)
        if (row.ticked && row.entry.numbers.items > 0)
            request.databases.push_back({row.entry.RealName, row.entry.Name});
    const int focused = indexPanel_->list()->focusedSelectedRow();
    if (request.databases.empty() && focused >= 0 && static_cast<size_t>(focused) < state_.indexList.size() &&
        state_.indexList[static_cast<size_t>(focused)].entry.numbers.items > 0) {
        const DatabaseEntry& e = state_.indexList[static_cast<size_t>(focused)].entry;
        request.databases.push_back({e.RealName, e.Name});
    }
    if (request.databases.empty()) {
        showWarning(captionText(state_.captions, "vCap7732"));
        return;
    }
    if (statistics_) statistics_->close();
    auto* window = new StatisticsWindow(state_.captions, std::move(request), this);
    statistics_ = window;
    window->show();
    window->start();
}

// ---------------------------------------------------------------------------------------------------
// Runs

void TTolvikMain::syncRunControls() {
    const bool indexing = state_.vHiloIndexStart;
    indexPanel_->setIndexing(indexing, state_.captions);
    searchPanel_->setSearching(state_.vHiloSearchStart, state_.captions);
    statusRow_->setIndexLit(indexing);
    statusRow_->setSearchLit(state_.vHiloSearchStart);
    runs_->syncTimers();
}

void TTolvikMain::showIndexPanels() {
    indexPanel_->showRunPanels(state_.vHiloIndexStart ? &indexRun_->panels() : nullptr, state_.captions);
}

void TTolvikMain::pressIndex() { handleIndexPress(runs_->pressIndex()); }

void TTolvikMain::handleIndexPress(IndexPress press) {
    syncRunControls();
    switch (press) {
        case IndexPress::DatabaseFolderMissing:
            fallBackToDefaultDatabases();
            break;
        case IndexPress::StopSearchNotice:
            showNotice(this, stopSearchNotice(state_.captions));
            break;
        case IndexPress::StopIndexNotice:
            showStopIndexNotice();
            break;
        case IndexPress::SemaphoreFailed: {  // no run: the databases folder refused the semaphore file
            QString text;
            for (const std::string& p : indexRun_->problems()) text += qs(p) + QLatin1Char('\n');
            if (!closed_) showWarning(text.trimmed());
            showIndexPanels();
            break;
        }
        case IndexPress::Ran:  // the end is shown by indexRunFinished
        case IndexPress::Stopped:
        case IndexPress::NothingTicked:
            showIndexPanels();
            break;
    }
}

void TTolvikMain::indexRunFinished() {
    syncRunControls();
    showIndexPanels();
    QString text;
    QStringList notConnected;
    for (const VisitedDatabase& v : indexRun_->visited()) {
        if (v.outcome == DatabaseOutcome::WriteError) text += qs(v.message) + QLatin1Char('\n');
        if (v.outcome == DatabaseOutcome::PathNotFound && !v.notConnected.empty())
            notConnected << qs(v.entry.Name) + QStringLiteral(": ") +
                                captionText(state_.captions, caption::kNotConnected) + QLatin1Char(' ') +
                                qs(v.notConnected);
    }
    // Why a database kept its files, in the status row's line (its row reads "Error: Path not Found").
    if (!notConnected.isEmpty()) statusRow_->helpLine()->setText(notConnected.join(QStringLiteral("; ")));
    for (const std::string& p : indexRun_->problems()) text += qs(p) + QLatin1Char('\n');
    if (!text.isEmpty() && !closed_ && !closePending_) showWarning(text.trimmed());
}

void TTolvikMain::pressSearch() {
    if (runs_->searchRunning()) {  // Stop Search: the run ends at its next poll and reports then
        runs_->stopSearch();
        return;
    }
    if (!databaseFolderPresent(state_)) {
        fallBackToDefaultDatabases();  // the databases folder went while the window ran
        return;
    }
    SearchOptions o;
    if (const char* problem = searchPanel_->readOptions(o)) {
        showWarning(captionText(state_.captions, problem));
        return;
    }
    if (indexRunActive(state_)) {  // a stale semaphore file (its run died) is removed
        showStopIndexNotice();
        return;
    }
    if (state_.indexList.empty()) {  // a first start: nothing to search yet, and where to begin
        showWarning(captionText(state_.captions, "vCap8501"));
        return;
    }
    const bool anyTicked = std::any_of(state_.searchList.begin(), state_.searchList.end(),
                                       [](const SearchRow& r) { return r.ticked; });
    if (trimQueryText(o.query).empty() || !anyTicked) return;  // no run: nothing changes
    searchPanel_->results()->showIdle(state_.captions, false);
    runs_->startSearch(o, *resultsView()->results());
    syncRunControls();
}

void TTolvikMain::searchRunFinished(const SearchSummary& summary) {
    syncRunControls();
    switch (summary.outcome) {
        case SearchOutcome::Refused:
            if (!closePending_) showStopIndexNotice();
            break;
        case SearchOutcome::Finished:
        case SearchOutcome::Stopped: {
            QStringList unreadable;
            for (const std::string& title : summary.unreadable) unreadable.push_back(qs(title));
            searchPanel_->results()->setUnreadable(unreadable);
            searchPanel_->results()->showFound(state_.captions, summary.found, summary.elapsedMs);
            break;
        }
        case SearchOutcome::NotStarted:
            break;
    }
}

}  // namespace tolvik
