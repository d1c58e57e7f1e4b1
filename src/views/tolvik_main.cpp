#include "views/tolvik_main.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <array>

#include "core/format.h"
#include "core/language.h"
#include "core/local_time.h"
#include "core/semaphore.h"
#include "search/presets.h"
#include "search/query.h"
#include "search/search_run.h"
#include "store/catalogue.h"
#include "store/database_dialog_steps.h"
#include "store/database_folder.h"
#include "store/database_lists.h"
#include "views/database_list_models.h"
#include "views/folder_list_model.h"
#include "views/grid_lines.h"
#include "views/hover_help.h"
#include "views/notices.h"
#include "views/panel_layout.h"
#include "views/results_model.h"
#include "views/results_view.h"
#include "views/roll_out_panel.h"
#include "views/run_controller.h"
#include "views/tree_preview.h"
#include "views/typeahead_controller.h"
#include "views/window_placement.h"

// The logo lives in the window library's resources, which a static library must register itself.
static void initLogoResource() { Q_INIT_RESOURCE(logo); }

namespace tolvik {
namespace {

constexpr int kDesignWidth = 938;
constexpr int kDesignHeight = 400;
constexpr int kSearchSideMin = 336;
constexpr int kSearchSideMax = 450;
constexpr int kIndexListMinHeight = 120;

QString qs(const std::string& s) { return QString::fromStdString(s); }

QLabel* statusPanel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setTextFormat(Qt::PlainText);
    return l;
}

template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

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
    settings_.pathDB = state_.vPathDB;

    indexModel_ = new DatabaseListModel(state_, ListId::Index, this);
    searchModel_ = new DatabaseListModel(state_, ListId::Search, this);
    hub_ = std::make_unique<ListNoticeHub>(indexModel_, searchModel_);
    state_.listListener = hub_.get();
    runs_ = new RunController(state_, *indexRun_, this);
    connect(runs_, &RunController::indexFinished, this, &TTolvikMain::indexRunFinished);
    connect(runs_, &RunController::searchFinished, this, &TTolvikMain::searchRunFinished);
    connect(runs_, &RunController::contentFileChanged, this, [this](const QString& path) {
        const QFontMetrics fm(PanelProgressFiles->font());
        PanelProgressFiles->setText(
            fm.elidedText(path, Qt::ElideMiddle, std::max(40, PanelProgressFiles->width() - 10)));
    });
    // A close asked for while a run worked goes on when the last run has finished.
    connect(runs_, &RunController::idle, this, [this] {
        if (closePending_) close();
    });

    PanelMain = named(new QWidget(this), "PanelMain");
    auto* mainLayout = new QVBoxLayout(PanelMain);
    mainLayout->setContentsMargins(3, 3, 3, 3);
    mainLayout->setSpacing(3);
    PageControl1 = named(new QTabWidget(PanelMain), "PageControl1");
    PageControl1->setDocumentMode(false);

    // The Setup and About links stand over the tab titles, at the right.
    auto* links = new QWidget(PageControl1);
    auto* linksLayout = new QHBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 6, 0);
    linksLayout->setSpacing(12);
    StaticTextSetup = named(new QToolButton(links), "StaticTextSetup");
    StaticTextAbout = named(new QToolButton(links), "StaticTextAbout");
    for (QToolButton* b : {StaticTextSetup, StaticTextAbout}) {
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral(
            "QToolButton { color: palette(link); text-decoration: underline; border: none; }"));
        linksLayout->addWidget(b);
    }
    PageControl1->setCornerWidget(links, Qt::TopRightCorner);

    SearchTabMain = named(new QWidget, "SearchTabMain");
    IndexTabMain = named(new QWidget, "IndexTabMain");
    HelpTabMain = named(new QWidget, "HelpTabMain");
    PageControl1->addTab(SearchTabMain, QString());
    PageControl1->addTab(IndexTabMain, QString());
    PageControl1->addTab(HelpTabMain, QString());
    mainLayout->addWidget(PageControl1, 1);

    buildSearchTab();
    buildIndexTab();
    buildHelpTab();
    buildStatusRow();
    mainLayout->addWidget(PanelStatusHelp);
    setCentralWidget(PanelMain);

    TimerIndex = named(new QTimer(this), "TimerIndex");
    TimerIndex->setInterval(250);
    connect(TimerIndex, &QTimer::timeout, this, &TTolvikMain::TimerIndexTimer);
    TimerScheduled = named(new QTimer(this), "TimerScheduled");
    TimerScheduled->setInterval(5000);
    connect(TimerScheduled, &QTimer::timeout, this, &TTolvikMain::TimerScheduledTimer);
    TimerScheduled->start();

    TrayIcon = named(new QSystemTrayIcon(windowIcon(), this), "TrayIcon");
    TrayIcon->setToolTip(QStringLiteral("Tolvik"));
    PopupTh = named(new QMenu(this), "PopupTh");
    ShowTolvik = PopupTh->addAction(QString());
    ShowTolvik->setObjectName(QStringLiteral("ShowTolvik"));
    connect(ShowTolvik, &QAction::triggered, this, &TTolvikMain::ShowTolvikClick);
    TrayIcon->setContextMenu(PopupTh);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) ShowTolvikClick();
    });

    connect(PageControl1, &QTabWidget::currentChanged, this, &TTolvikMain::PageControl1Change);
    connect(BitBtnIndexDB, &QPushButton::clicked, this, &TTolvikMain::BitBtnIndexDBClick);
    connect(BitBtnSearch, &QPushButton::clicked, this, &TTolvikMain::BitBtnSearchClick);
    connect(BitBtnAllDB, &QPushButton::clicked, this, &TTolvikMain::BitBtnAllDBClick);
    connect(BitBtnNoneDB, &QPushButton::clicked, this, &TTolvikMain::BitBtnNoneDBClick);
    connect(BitBtnInverDB, &QPushButton::clicked, this, &TTolvikMain::BitBtnInverDBClick);
    connect(VSTIndexDB->header(), &QHeaderView::sectionClicked, this, &TTolvikMain::VSTIndexDBHeaderClick);
    connect(VSTSearchDB->header(), &QHeaderView::sectionClicked, this, &TTolvikMain::VSTSearchDBHeaderClick);
    // Search as you type: the query box's text changes, ticks and run ends go to its controller.
    typeahead_ = new TypeaheadController(
        state_, settings_, *runs_, *results_->results(), *searchModel_,
        {ComboTypeYourSearch, ComboBoxTypeSearch, CheckDate, DateTimePicker01, DateTimePicker02, CheckSize,
         EditSize01, EditSize02, ComboSize01, ComboSize02, CheckText, PanelFoundFiles, PanelSelectedFiles,
         PanelSizeFiles, PanelTimeFiles, PanelProgressFiles},
        this);
    connect(typeahead_, &TypeaheadController::resultsShown, this, &TTolvikMain::layoutPanels);

    hoverHelp_ = new HoverHelp(state_.captions, PanelHelpInfo, this);
    registerHoverHelp();

    // Keyboard order: query, type, Search, roll-outs, database list, buttons, then the results.
    setTabOrder(ComboTypeYourSearch, ComboBoxTypeSearch);
    setTabOrder(ComboBoxTypeSearch, BitBtnSearch);
    setTabOrder(BitBtnSearch, JvRollOut1->titleButton());
    setTabOrder(JvRollOut1->titleButton(), CheckDate);
    setTabOrder(CheckDate, DateTimePicker01);
    setTabOrder(DateTimePicker01, DateTimePicker02);
    setTabOrder(DateTimePicker02, CheckSize);
    setTabOrder(CheckSize, EditSize01);
    setTabOrder(EditSize01, ComboSize01);
    setTabOrder(ComboSize01, EditSize02);
    setTabOrder(EditSize02, ComboSize02);
    setTabOrder(ComboSize02, JvRollOut2->titleButton());
    setTabOrder(JvRollOut2->titleButton(), CheckText);
    setTabOrder(CheckText, ComboTypeYourContent);
    setTabOrder(ComboTypeYourContent, CheckWhole);
    setTabOrder(CheckWhole, CheckCase);
    setTabOrder(CheckCase, VSTSearchDB);
    setTabOrder(VSTSearchDB, BitBtnAllDB);
    setTabOrder(BitBtnAllDB, BitBtnNoneDB);
    setTabOrder(BitBtnNoneDB, BitBtnInverDB);
    setTabOrder(BitBtnInverDB, VSTSelectFilesINFO);
    setTabOrder(BitBtnNewDB, BitBtnEditDB);
    setTabOrder(BitBtnEditDB, BitBtnDeleteDB);
    setTabOrder(BitBtnDeleteDB, BitBtnImportDB);
    setTabOrder(BitBtnImportDB, BitBtnExportDB);
    setTabOrder(BitBtnExportDB, BitBtnIndexDB);
    setTabOrder(BitBtnIndexDB, VSTIndexDB);
    setTabOrder(VSTIndexDB, CheckBoxTreeView);

    attachConnectionMarks();  // disks that come and go, and Find Copies (views/window_disks.cpp)

    pushCaptions();
    PanelHelpInfo->setText(cap("vCap0900"));
    syncRunControls();
}

TTolvikMain::~TTolvikMain() {
    delete typeahead_;  // search as you type: stops its worker and waits for it
    typeahead_ = nullptr;
    delete runs_;  // stops the runs and waits for the workers before the index run goes
    runs_ = nullptr;
    if (state_.listListener == hub_.get()) state_.listListener = nullptr;
}

QString TTolvikMain::cap(const char* key) const { return qs(state_.captions.get(key)); }

void TTolvikMain::setUpList(QTreeView* view, DatabaseListModel* model) {
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(true);
    view->setTextElideMode(Qt::ElideMiddle);  // folders keep both ends
    view->setStyleSheet(QStringLiteral("QTreeView::item { height: 21px; }"));
    QHeaderView* h = view->header();
    h->setSectionsMovable(true);
    h->setFirstSectionMovable(false);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setStretchLastSection(false);
    h->setMinimumHeight(24);
    h->setSectionResizeMode(0, QHeaderView::Fixed);
    h->resizeSection(0, 25);
    installGridLines(view);
    view->installEventFilter(this);
}

void TTolvikMain::buildSearchTab() {
    auto* tab = new QVBoxLayout(SearchTabMain);
    tab->setContentsMargins(4, 4, 4, 4);
    tab->setSpacing(4);

    PanelMainSearch = named(new QWidget(SearchTabMain), "PanelMainSearch");
    auto* query = new QHBoxLayout(PanelMainSearch);
    query->setContentsMargins(0, 0, 0, 0);
    query->setSpacing(18);
    ComboTypeYourSearch = named(new QComboBox(PanelMainSearch), "ComboTypeYourSearch");
    ComboTypeYourSearch->setEditable(true);
    ComboTypeYourSearch->setInsertPolicy(QComboBox::NoInsert);  // typed queries are not added
    for (std::string_view preset : kPresetQueries) ComboTypeYourSearch->addItem(qs(std::string(preset)));
    ComboTypeYourSearch->setMaxVisibleItems(kPresetRowsShown);
    ComboTypeYourSearch->setCurrentIndex(-1);  // the initial text is the caption, set with the others
    ComboTypeYourSearch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ComboBoxTypeSearch = named(new QComboBox(PanelMainSearch), "ComboBoxTypeSearch");
    ComboBoxTypeSearch->addItems({QString(), QString(), QString(), QString()});
    ComboBoxTypeSearch->setMinimumWidth(100);
    ComboBoxTypeSearch->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    query->addWidget(ComboTypeYourSearch, 1);
    query->addWidget(ComboBoxTypeSearch, 0);
    tab->addWidget(PanelMainSearch);
    connect(ComboTypeYourSearch->lineEdit(), &QLineEdit::returnPressed, this,
            &TTolvikMain::BitBtnSearchClick);
    // The line edit ignores the Enter it acted on, and the combo box hands it back to the line edit,
    // which would press Search a second time (and stop the run it just started): the box drops it.
    ComboTypeYourSearch->installEventFilter(this);

    SplitterSearch = named(new QSplitter(Qt::Horizontal, SearchTabMain), "SplitterSearch");
    SplitterSearch->setHandleWidth(11);
    SplitterSearch->setChildrenCollapsible(false);
    tab->addWidget(SplitterSearch, 1);

    // The search side.
    PanelSearch = named(new QWidget(SplitterSearch), "PanelSearch");
    PanelSearch->setMinimumWidth(kSearchSideMin);
    PanelSearch->setMaximumWidth(kSearchSideMax);
    // Its content scrolls when an open roll-out needs more height than a small window has.
    auto* sideOuter = new QVBoxLayout(PanelSearch);
    sideOuter->setContentsMargins(0, 0, 0, 0);
    auto* sideScroll = named(new QScrollArea(PanelSearch), "ScrollSearchSide");
    sideScroll->setWidgetResizable(true);
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideScroll->setFocusPolicy(Qt::NoFocus);  // a scroll area is no stop of its own for Tab; its controls are
    auto* sideContent = new QWidget(sideScroll);
    sideScroll->setWidget(sideContent);
    sideOuter->addWidget(sideScroll);
    auto* side = new QVBoxLayout(sideContent);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(4);
    auto* buttonPanel = named(new QWidget(PanelSearch), "PanelBitBtnSearch");
    buttonPanel->setFixedHeight(60);
    auto* buttonLayout = new QHBoxLayout(buttonPanel);
    buttonLayout->setContentsMargins(4, 6, 4, 6);
    BitBtnSearch = named(new QPushButton(buttonPanel), "BitBtnSearch");
    BitBtnSearch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    BitBtnSearch->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    QFont big = BitBtnSearch->font();
    big.setBold(true);
    BitBtnSearch->setFont(big);
    buttonLayout->addWidget(BitBtnSearch);
    side->addWidget(buttonPanel);

    JvRollOut1 = named(new RollOutPanel(PanelSearch), "JvRollOut1");
    PanelTypeSearch = named(JvRollOut1->body(), "PanelTypeSearch");
    auto* dateSize = new QGridLayout(PanelTypeSearch);
    dateSize->setContentsMargins(6, 2, 6, 6);
    dateSize->setHorizontalSpacing(6);
    CheckDate = named(new QCheckBox(PanelTypeSearch), "CheckDate");
    DateTimePicker01 = named(new QDateEdit(QDate::currentDate(), PanelTypeSearch), "DateTimePicker01");
    DateTimePicker02 = named(new QDateEdit(QDate::currentDate(), PanelTypeSearch), "DateTimePicker02");
    for (QDateEdit* d : {DateTimePicker01, DateTimePicker02}) {
        d->setCalendarPopup(true);
        d->setEnabled(false);
    }
    CheckSize = named(new QCheckBox(PanelTypeSearch), "CheckSize");
    EditSize01 = named(new QLineEdit(QStringLiteral("0"), PanelTypeSearch), "EditSize01");
    EditSize02 = named(new QLineEdit(QStringLiteral("0"), PanelTypeSearch), "EditSize02");
    ComboSize01 = named(new QComboBox(PanelTypeSearch), "ComboSize01");
    ComboSize02 = named(new QComboBox(PanelTypeSearch), "ComboSize02");
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (QLineEdit* e : {EditSize01, EditSize02}) {
        e->setValidator(digits);
        e->setEnabled(false);
    }
    for (QComboBox* c : {ComboSize01, ComboSize02}) {
        c->addItems({QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"),
                     QStringLiteral("GB"), QStringLiteral("TB")});
        c->setCurrentIndex(1);
        c->setEnabled(false);
    }
    dateSize->addWidget(CheckDate, 0, 0, 1, 2);
    dateSize->addWidget(DateTimePicker01, 1, 0);
    dateSize->addWidget(DateTimePicker02, 1, 1);
    dateSize->addWidget(CheckSize, 2, 0, 1, 2);
    auto* size1 = new QHBoxLayout;
    size1->addWidget(EditSize01, 1);
    size1->addWidget(ComboSize01);
    auto* size2 = new QHBoxLayout;
    size2->addWidget(EditSize02, 1);
    size2->addWidget(ComboSize02);
    dateSize->addLayout(size1, 3, 0);
    dateSize->addLayout(size2, 3, 1);
    connect(CheckDate, &QCheckBox::toggled, this, [this](bool on) {
        DateTimePicker01->setEnabled(on);
        DateTimePicker02->setEnabled(on);
    });
    connect(CheckSize, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{EditSize01, EditSize02, ComboSize01, ComboSize02})
            w->setEnabled(on);
    });
    side->addWidget(JvRollOut1);

    JvRollOut2 = named(new RollOutPanel(PanelSearch), "JvRollOut2");
    PanelContent = named(JvRollOut2->body(), "PanelContent");
    auto* content = new QGridLayout(PanelContent);
    content->setContentsMargins(6, 2, 6, 6);
    CheckText = named(new QCheckBox(PanelContent), "CheckText");
    ComboTypeYourContent = named(new QComboBox(PanelContent), "ComboTypeYourContent");
    ComboTypeYourContent->setEditable(true);
    ComboTypeYourContent->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view preset : kContentPresets) ComboTypeYourContent->addItem(qs(std::string(preset)));
    ComboTypeYourContent->setMaxVisibleItems(kPresetRowsShown);
    ComboTypeYourContent->setCurrentIndex(-1);
    CheckWhole = named(new QCheckBox(PanelContent), "CheckWhole");
    CheckCase = named(new QCheckBox(PanelContent), "CheckCase");
    for (QWidget* w : std::initializer_list<QWidget*>{ComboTypeYourContent, CheckWhole, CheckCase})
        w->setEnabled(false);
    content->addWidget(CheckText, 0, 0, 1, 2);
    content->addWidget(ComboTypeYourContent, 1, 0, 1, 2);
    content->addWidget(CheckWhole, 2, 0, 1, 2);  // one per row: longer languages keep the side's width
    content->addWidget(CheckCase, 3, 0, 1, 2);
    connect(CheckText, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{ComboTypeYourContent, CheckWhole, CheckCase})
            w->setEnabled(on);
    });
    connect(ComboTypeYourContent->lineEdit(), &QLineEdit::returnPressed, this,
            &TTolvikMain::BitBtnSearchClick);
    ComboTypeYourContent->installEventFilter(this);
    side->addWidget(JvRollOut2);

    PanelWinMacLinux = named(new QLabel(PanelSearch), "PanelWinMacLinux");
    PanelWinMacLinux->setAlignment(Qt::AlignCenter);
    PanelWinMacLinux->setFrameShape(QFrame::StyledPanel);
    PanelWinMacLinux->setMinimumHeight(24);
    side->addWidget(PanelWinMacLinux);
    VSTSearchDB = named(new QTreeView(PanelSearch), "VSTSearchDB");
    setUpList(VSTSearchDB, searchModel_);
    VSTSearchDB->setMinimumHeight(100);
    PanelWinMacLinux->setBuddy(VSTSearchDB);
    side->addWidget(VSTSearchDB, 1);
    PanelSelectSButtonDB = named(new QWidget(PanelSearch), "PanelSelectSButtonDB");
    PanelSelectSButtonDB->setFixedHeight(32);
    BitBtnAllDB = named(new QPushButton(PanelSelectSButtonDB), "BitBtnAllDB");
    BitBtnNoneDB = named(new QPushButton(PanelSelectSButtonDB), "BitBtnNoneDB");
    BitBtnInverDB = named(new QPushButton(PanelSelectSButtonDB), "BitBtnInverDB");
    PanelSelectSButtonDB->installEventFilter(this);
    side->addWidget(PanelSelectSButtonDB);

    // The results side.
    PanelListFiles = named(new QWidget(SplitterSearch), "PanelListFiles");
    auto* results = new QVBoxLayout(PanelListFiles);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(2);
    results_ = new ResultsView(state_, PanelListFiles);  // named VSTSelectFilesINFO, cells made on demand
    VSTSelectFilesINFO = results_;
    results->addWidget(VSTSelectFilesINFO, 1);
    PanelStatusFiles = named(new QWidget(PanelListFiles), "PanelStatusFiles");
    PanelStatusFiles->setFixedHeight(25);
    PanelFoundFiles = statusPanel(PanelStatusFiles, "PanelFoundFiles");
    PanelSelectedFiles = statusPanel(PanelStatusFiles, "PanelSelectedFiles");
    PanelSizeFiles = statusPanel(PanelStatusFiles, "PanelSizeFiles");
    PanelTimeFiles = statusPanel(PanelStatusFiles, "PanelTimeFiles");
    results_->attachStatusPanels(PanelSelectedFiles, PanelSizeFiles);
    // The selection rewrites two panels: a longer text widens its panel as a longer caption does.
    // Queued: it runs once the list has written the panels, whatever the order of the connections.
    connect(
        results_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { layoutPanels(); },
        Qt::QueuedConnection);
    PanelProgressFiles = statusPanel(PanelStatusFiles, "PanelProgressFiles");
    PanelStatusFiles->installEventFilter(this);
    results->addWidget(PanelStatusFiles);

    SplitterSearch->addWidget(PanelSearch);
    SplitterSearch->addWidget(PanelListFiles);
    SplitterSearch->setStretchFactor(0, 0);
    SplitterSearch->setStretchFactor(1, 1);
    SplitterSearch->setSizes({kSearchSideMin, kDesignWidth - kSearchSideMin});
}

void TTolvikMain::buildIndexTab() {
    auto* tab = new QVBoxLayout(IndexTabMain);
    tab->setContentsMargins(4, 4, 4, 4);
    tab->setSpacing(4);
    PanelButtonIndex = named(new QWidget(IndexTabMain), "PanelButtonIndex");
    PanelButtonIndex->setFixedHeight(45);
    auto* buttons = new QHBoxLayout(PanelButtonIndex);
    buttons->setContentsMargins(0, 4, 0, 4);
    buttons->setSpacing(6);
    BitBtnNewDB = named(new QPushButton(PanelButtonIndex), "BitBtnNewDB");
    BitBtnEditDB = named(new QPushButton(PanelButtonIndex), "BitBtnEditDB");
    BitBtnDeleteDB = named(new QPushButton(PanelButtonIndex), "BitBtnDeleteDB");
    BitBtnImportDB = named(new QPushButton(PanelButtonIndex), "BitBtnImportDB");
    BitBtnExportDB = named(new QPushButton(PanelButtonIndex), "BitBtnExportDB");
    BitBtnIndexDB = named(new QPushButton(PanelButtonIndex), "BitBtnIndexDB");
    const char* icons[] = {"document-new",    "document-properties", "edit-delete",
                           "document-import", "document-export",     "view-refresh"};
    int k = 0;
    for (QPushButton* b :
         {BitBtnNewDB, BitBtnEditDB, BitBtnDeleteDB, BitBtnImportDB, BitBtnExportDB, BitBtnIndexDB}) {
        b->setIcon(QIcon::fromTheme(QLatin1String(icons[k++])));
        b->setMinimumWidth(100);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    tab->addWidget(PanelButtonIndex);

    PanelDivideIndex = named(new QWidget(IndexTabMain), "PanelDivideIndex");
    auto* divide = new QVBoxLayout(PanelDivideIndex);
    divide->setContentsMargins(0, 0, 0, 0);
    SplitterIndexHor = named(new QSplitter(Qt::Vertical, PanelDivideIndex), "SplitterIndexHor");
    SplitterIndexHor->setHandleWidth(11);
    SplitterIndexHor->setChildrenCollapsible(false);
    divide->addWidget(SplitterIndexHor);
    tab->addWidget(PanelDivideIndex, 1);

    auto* listPanel = named(new QWidget(SplitterIndexHor), "PanelIndexDB");
    listPanel->setMinimumHeight(kIndexListMinHeight);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    VSTIndexDB = named(new QTreeView(listPanel), "VSTIndexDB");
    setUpList(VSTIndexDB, indexModel_);
    VSTIndexDB->setColumnHidden(1, true);
    for (int c = 11; c <= 19; ++c) VSTIndexDB->setColumnHidden(c, true);
    for (int c = 21; c <= 24; ++c) VSTIndexDB->setColumnHidden(c, true);
    VSTIndexDB->header()->setSortIndicator(indexSortColumn_, Qt::AscendingOrder);
    VSTSearchDB->header()->setSortIndicator(searchSortColumn_, Qt::AscendingOrder);
    listLayout->addWidget(VSTIndexDB, 1);
    PanelStatusIndex = named(new QWidget(listPanel), "PanelStatusIndex");
    PanelStatusIndex->setFixedHeight(25);
    PanelIndexedDB = statusPanel(PanelStatusIndex, "PanelIndexedDB");
    PanelFileDB = statusPanel(PanelStatusIndex, "PanelFileDB");
    PanelTimeDB = statusPanel(PanelStatusIndex, "PanelTimeDB");
    PanelDatabaseDB = statusPanel(PanelStatusIndex, "PanelDatabaseDB");
    PanelStatusIndex->installEventFilter(this);
    listLayout->addWidget(PanelStatusIndex);

    // The tree preview: filled by its own models; here its frame and switch.
    PanelTreeView = named(new QWidget(SplitterIndexHor), "PanelTreeView");
    auto* tree = new QVBoxLayout(PanelTreeView);
    tree->setContentsMargins(0, 0, 0, 0);
    tree->setSpacing(2);
    auto* treeTitle = new QHBoxLayout;
    CheckBoxTreeView = named(new QCheckBox(PanelTreeView), "CheckBoxTreeView");
    PanelDBTree = named(new QLabel(PanelTreeView), "PanelDBTree");
    PanelDBTree->setAlignment(Qt::AlignCenter);
    PanelDBTree->setFrameShape(QFrame::StyledPanel);
    ProgressBarTreeView = named(new IndicatorShape(PanelTreeView), "ProgressBarTreeView");
    ProgressBarTreeView->setFixedSize(50, 22);
    treeTitle->addWidget(CheckBoxTreeView);
    treeTitle->addWidget(PanelDBTree, 1);
    treeTitle->addWidget(ProgressBarTreeView);
    tree->addLayout(treeTitle);
    auto* treeSplit = named(new QSplitter(Qt::Horizontal, PanelTreeView), "SplitterTreeView");
    TreeViewDB = named(new QTreeView(treeSplit), "TreeViewDB");
    VSTreeView = named(new QTreeView(treeSplit), "VSTreeView");
    VSTreeView->setRootIsDecorated(false);
    installGridLines(VSTreeView);
    treeSplit->setHandleWidth(11);
    treeSplit->setChildrenCollapsible(false);
    TreeViewDB->setMinimumWidth(100);
    VSTreeView->setMinimumWidth(100);
    tree->addWidget(treeSplit, 1);
    // The preview follows the index list's focused row while its switch is on.
    preview_ = new TreePreview(state_, this);
    preview_->attach(TreeViewDB, VSTreeView);
    auto focusedRow = [this] {
        const QModelIndex current = VSTIndexDB->currentIndex();
        return current.isValid() ? current.row() : -1;
    };
    // A click moves the current row before it selects it: both changes are taken together, once.
    auto* focusSettled = new QTimer(this);
    focusSettled->setSingleShot(true);
    focusSettled->setInterval(0);
    connect(focusSettled, &QTimer::timeout, this, [this, focusedRow] {
        preview_->focusChanged(focusedRow(), VSTIndexDB->selectionModel()->hasSelection());
    });
    connect(VSTIndexDB->selectionModel(), &QItemSelectionModel::currentRowChanged, focusSettled,
            qOverload<>(&QTimer::start));
    connect(VSTIndexDB->selectionModel(), &QItemSelectionModel::selectionChanged, focusSettled,
            qOverload<>(&QTimer::start));
    connect(CheckBoxTreeView, &QCheckBox::toggled, this, [this, focusedRow, treeSplit](bool on) {
        if (on) {  // the preview opens with the tree at half the width
            const int w = treeSplit->width();
            treeSplit->setSizes({w / 2, w - w / 2});
        }
        preview_->switchChanged(on, focusedRow(), VSTIndexDB->selectionModel()->hasSelection());
        CheckBoxTreeView->setText(preview_->switchCaption());
    });
    connect(preview_, &TreePreview::busyChanged, this, [this](bool busy) {
        ProgressBarTreeView->setLit(busy);
        ProgressBarTreeView->repaint();
    });
    preview_->switchChanged(false, -1, false);  // off until the settings switch it on
    PanelDBTree->installEventFilter(this);

    SplitterIndexHor->addWidget(listPanel);
    SplitterIndexHor->addWidget(PanelTreeView);
    PanelDivideIndex->installEventFilter(this);
}

void TTolvikMain::buildHelpTab() {
    auto* tab = new QVBoxLayout(HelpTabMain);
    tab->setContentsMargins(4, 4, 4, 4);
    PageControlHelp = named(new QTabWidget(HelpTabMain), "PageControlHelp");
    TabSheetOperator = named(new QWidget, "TabSheetOperator");
    TabSheetSearch = named(new QWidget, "TabSheetSearch");
    PageControlHelp->addTab(TabSheetOperator, QString());
    PageControlHelp->addTab(TabSheetSearch, QString());
    // Each page scrolls, so its rows keep their height in a small window.
    auto page = [](QWidget* sheet) {
        auto* outer = new QVBoxLayout(sheet);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(sheet);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* inner = new QWidget(scroll);
        auto* grid = new QGridLayout(inner);
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(0);
        grid->setContentsMargins(8, 8, 8, 8);
        scroll->setWidget(inner);
        outer->addWidget(scroll);
        return grid;
    };
    operatorGrid_ = page(TabSheetOperator);
    searchHelpGrid_ = page(TabSheetSearch);
    tab->addWidget(PageControlHelp, 1);
    PanelTextUnicode = named(new QLabel(HelpTabMain), "PanelTextUnicode");
    PanelTextUnicode->setWordWrap(true);
    PanelTextUnicode->setFrameShape(QFrame::StyledPanel);
    PanelTextUnicode->setMargin(4);
    tab->addWidget(PanelTextUnicode);
}

void TTolvikMain::buildStatusRow() {
    PanelStatusHelp = named(new QWidget(PanelMain), "PanelStatusHelp");
    PanelStatusHelp->setFixedHeight(28);
    auto* row = new QHBoxLayout(PanelStatusHelp);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    PanelHelpInfo = statusPanel(PanelStatusHelp, "PanelHelpInfo");
    PanelHelpInfo->setMargin(2);
    PanelHelpInfo->setMinimumWidth(1);
    PanelHelpInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(PanelHelpInfo, 1);
    Panel38 = named(new QFrame(PanelStatusHelp), "Panel38");
    Panel37 = named(new QFrame(PanelStatusHelp), "Panel37");
    ProgressBarSearch = named(new IndicatorShape(Panel38), "ProgressBarSearch");
    ProgressBarIndex = named(new IndicatorShape(Panel37), "ProgressBarIndex");
    for (auto [frame, shape] :
         {std::pair<QWidget*, QWidget*>{Panel38, ProgressBarSearch}, {Panel37, ProgressBarIndex}}) {
        static_cast<QFrame*>(frame)->setFrameShape(QFrame::Panel);
        static_cast<QFrame*>(frame)->setFrameShadow(QFrame::Sunken);
        frame->setFixedWidth(50);
        auto* l = new QHBoxLayout(frame);
        l->setContentsMargins(1, 1, 1, 1);
        l->addWidget(shape);
        row->addWidget(frame);
    }
}

void TTolvikMain::registerHoverHelp() {
    HoverHelp* h = hoverHelp_;
    for (QWidget* w : {static_cast<QWidget*>(this), PanelMain, PanelMainSearch, PanelTypeSearch, PanelContent,
                       PanelButtonIndex, Panel37, Panel38})
        h->add(w, "");
    h->add(PanelHelpInfo, "vHlp0900");
    h->add(ProgressBarSearch, "vHlp0910");
    h->add(ProgressBarIndex, "vHlp0920");
    h->add(StaticTextSetup, "vHlp0040");
    h->add(StaticTextAbout, "vHlp0050");
    h->add(ComboTypeYourSearch, "vHlp0060");
    h->add(ComboBoxTypeSearch, "vHlp0070");
    h->add(JvRollOut1->titleButton(), "vHlp0080");
    h->add(JvRollOut2->titleButton(), "vHlp0090");
    h->add(BitBtnSearch, "vHlp0100");
    h->add(CheckDate, "vHlp0110");
    h->add(DateTimePicker01, "vHlp0112");
    h->add(DateTimePicker02, "vHlp0114");
    h->add(CheckSize, "vHlp0120");
    h->add(EditSize01, "vHlp0122");
    h->add(EditSize02, "vHlp0124");
    h->add(ComboSize01, "vHlp0126");
    h->add(ComboSize02, "vHlp0126");
    h->add(CheckText, "vHlp0300");
    h->add(ComboTypeYourContent, "vHlp0310");
    h->add(CheckWhole, "vHlp0320");
    h->add(CheckCase, "vHlp0330");
    h->add(PanelWinMacLinux, "vHlp0400");
    h->add(VSTSearchDB, "vHlp0400");
    h->add(BitBtnAllDB, "vHlp0450");
    h->add(BitBtnNoneDB, "vHlp0460");
    h->add(BitBtnInverDB, "vHlp0470");
    h->add(PanelFoundFiles, "vHlp0600");
    h->add(PanelSelectedFiles, "vHlp0610");
    h->add(PanelSizeFiles, "vHlp0620");
    h->add(PanelTimeFiles, "vHlp0630");
    h->add(PanelProgressFiles, "vHlp0640");
    h->add(BitBtnNewDB, "vHlp1000");
    h->add(BitBtnEditDB, "vHlp1010");
    h->add(BitBtnDeleteDB, "vHlp1020");
    h->add(BitBtnImportDB, "vHlp1030");
    h->add(BitBtnExportDB, "vHlp1040");
    h->add(BitBtnIndexDB, "vHlp1050");
    h->add(VSTIndexDB, "vHlp1100");
    h->add(PanelIndexedDB, "vHlp1200");
    h->add(PanelFileDB, "vHlp1210");
    h->add(PanelTimeDB, "vHlp1220");
    h->add(PanelDatabaseDB, "vHlp1230");
    h->add(CheckBoxTreeView, "vHlp1300");
    h->add(PanelDBTree, "vHlp1310");
    h->add(ProgressBarTreeView, "vHlp1320");
    h->add(TreeViewDB, "vHlp1330");
    h->add(VSTreeView, "vHlp1400");
    // The results list and the Help tab keep the line as it is.
    h->addSilent(VSTSelectFilesINFO);
    h->addSilent(PanelListFiles);
    h->addSilent(HelpTabMain);
    h->addSilent(PageControl1);
    h->addSilent(PanelSearch);
    h->addSilent(PanelStatusFiles);
    h->addSilent(PanelStatusIndex);
    h->addSilent(PanelTreeView);
    h->addSilent(PanelSelectSButtonDB);
    h->addSilent(SplitterSearch);
    h->addSilent(SplitterIndexHor);
}

void TTolvikMain::refillHelpPages() {
    auto clear = [](QGridLayout* g) {
        while (QLayoutItem* item = g->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    };
    clear(operatorGrid_);
    clear(searchHelpGrid_);
    struct Cell {
        const char* key;    // caption key, or nullptr for a fixed text
        const char* fixed;  // fixed text when key is nullptr
    };
    auto put = [this](QGridLayout* g, int row, int column, Cell c, bool heading) {
        auto* l = new QLabel(c.key ? cap(c.key) : QString::fromUtf8(c.fixed), g->parentWidget());
        l->setTextFormat(Qt::PlainText);
        l->setContentsMargins(8, 3, 8, 3);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, p.color(heading ? QPalette::Mid : QPalette::Base));
        if (heading) p.setColor(QPalette::WindowText, p.color(QPalette::BrightText));
        l->setPalette(p);
        if (heading) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        g->addWidget(l, row, column);
    };
    struct Row3 {
        Cell left, middle, right;
        bool heading;
    };
    const Row3 op[] = {
        {{"vCap4500", nullptr}, {nullptr, ""}, {"vCap4510", nullptr}, true},
        {{"vCap4520", nullptr}, {nullptr, ""}, {"vCap4530", nullptr}, false},
        {{nullptr, "//"}, {nullptr, ""}, {"vCap4540", nullptr}, false},
        {{nullptr, "<>"}, {nullptr, ""}, {"vCap4550", nullptr}, false},
        {{"vCap4640", nullptr}, {nullptr, ""}, {"vCap4510", nullptr}, true},
        {{nullptr, "*"}, {nullptr, ""}, {"vCap4560", nullptr}, false},
        {{nullptr, "?"}, {nullptr, ""}, {"vCap4570", nullptr}, false},
        {{"vCap4580", nullptr}, {nullptr, ""}, {"vCap4510", nullptr}, true},
        {{"vCap4610", nullptr}, {nullptr, ""}, {"vCap4590", nullptr}, false},
        {{"vCap4620", nullptr}, {nullptr, ""}, {"vCap4590", nullptr}, false},
        {{"vCap4630", nullptr}, {nullptr, ""}, {"vCap4600", nullptr}, false},
        {{"vCap4650", nullptr}, {nullptr, ""}, {"vHlp2005", nullptr}, true},
        {{"vCap6090", nullptr}, {nullptr, "program"}, {nullptr, "tjvinterpreterprogram.bmp"}, false},
        {{"vCap6100", nullptr}, {nullptr, "program.*"}, {nullptr, "program.pt"}, false},
        {{"vCap6110", nullptr}, {nullptr, "rpgoram fioels"}, {nullptr, "Program Files"}, false},
        {{"vCap6120", nullptr}, {nullptr, "ProGram.*"}, {nullptr, "ProGram.txt"}, false},
    };
    int r = 0;
    for (const Row3& row : op) {
        put(operatorGrid_, r, 0, row.left, row.heading);
        put(operatorGrid_, r, 1, row.middle, row.heading);
        put(operatorGrid_, r, 2, row.right, row.heading);
        ++r;
    }
    operatorGrid_->setRowStretch(r, 1);
    operatorGrid_->setColumnStretch(2, 1);
    const Row3 search[] = {
        {{"vHlp2000", nullptr}, {}, {"vHlp2005", nullptr}, true},
        {{nullptr, "*.*"}, {}, {"vHlp2010", nullptr}, false},
        {{nullptr, "doc"}, {}, {"vHlp2020", nullptr}, false},
        {{nullptr, "peter doc"}, {}, {"vHlp2030", nullptr}, false},
        {{nullptr, "peter doc // mike jpg"}, {}, {"vHlp2040", nullptr}, false},
        {{"vHlp2050", nullptr}, {}, {"vHlp2005", nullptr}, true},
        {{nullptr, "*.doc"}, {}, {"vHlp2060", nullptr}, false},
        {{nullptr, "a*.*"}, {}, {"vHlp2070", nullptr}, false},
        {{nullptr, "a*.* // b*.*"}, {}, {"vHlp2080", nullptr}, false},
        {{nullptr, "*?is???t*"}, {}, {nullptr, "This is a test"}, false},
        {{"vHlp2100", nullptr}, {}, {"vHlp2005", nullptr}, true},
        {{nullptr, "*.* <system32>"}, {}, {"vHlp2110", nullptr}, false},
        {{nullptr, "*.jpg <Canon> <Nikon>"}, {}, {"vHlp2120", nullptr}, false},
        {{nullptr, "*.* <d:\\test>"}, {}, {"vHlp2130", nullptr}, false},
    };
    r = 0;
    for (const Row3& row : search) {
        put(searchHelpGrid_, r, 0, row.left, row.heading);
        put(searchHelpGrid_, r, 1, row.right, row.heading);
        ++r;
    }
    searchHelpGrid_->setRowStretch(r, 1);
    searchHelpGrid_->setColumnStretch(1, 1);
}

void TTolvikMain::pushCaptions() {
    PageControl1->setTabText(0, cap("vCap0010"));
    PageControl1->setTabText(1, cap("vCap0020"));
    PageControl1->setTabText(2, cap("vCap0030"));
    StaticTextSetup->setText(cap("vCap0040"));
    StaticTextAbout->setText(cap("vCap0050"));
    ShowTolvik->setText(cap("vCap9000"));

    ComboTypeYourSearch->setEditText(cap("vCap0060"));
    ComboTypeYourSearch->lineEdit()->setAccessibleName(cap("vCap0010"));
    ComboBoxTypeSearch->setAccessibleName(cap("vHlp0070"));
    const char* modes[] = {"vCap6090", "vCap6100", "vCap6110", "vCap6120"};
    for (int i = 0; i < 4; ++i) ComboBoxTypeSearch->setItemText(i, cap(modes[i]));
    BitBtnSearch->setText(cap(state_.vHiloSearchStart ? "vCap0105" : "vCap0100"));
    JvRollOut1->setTitle(cap("vCap0130"));
    JvRollOut2->setTitle(cap("vCap0140"));
    CheckDate->setText(cap("vCap0110"));
    CheckSize->setText(cap("vCap0120"));
    DateTimePicker01->setAccessibleName(cap("vHlp0112"));
    DateTimePicker02->setAccessibleName(cap("vHlp0114"));
    EditSize01->setAccessibleName(cap("vHlp0122"));
    EditSize02->setAccessibleName(cap("vHlp0124"));
    ComboSize01->setAccessibleName(cap("vHlp0126"));
    ComboSize02->setAccessibleName(cap("vHlp0126"));
    CheckText->setText(cap("vCap0300"));
    ComboTypeYourContent->setEditText(cap("vCap0310"));
    ComboTypeYourContent->setAccessibleName(cap("vCap0300"));
    ComboTypeYourContent->lineEdit()->setAccessibleName(cap("vCap0300"));
    CheckWhole->setText(cap("vCap0320"));
    CheckCase->setText(cap("vCap0330"));
    PanelWinMacLinux->setText(cap("vCap0400"));
    VSTSearchDB->setAccessibleName(cap("vCap0400"));
    BitBtnAllDB->setText(cap("vCap0440"));
    BitBtnNoneDB->setText(cap("vCap0450"));
    BitBtnInverDB->setText(cap("vCap0460"));
    searchModel_->setColumnTitles({QStringLiteral("\u2713"), cap("vCap0410"), cap("vCap0420"),
                                   cap("vCap0430"), QStringLiteral("NameRealHide"),
                                   QStringLiteral("ItemRealHide"), QStringLiteral("TypeStatus (Hide)")});
    VSTSearchDB->setColumnHidden(4, true);
    VSTSearchDB->setColumnHidden(5, true);
    VSTSearchDB->setColumnHidden(6, true);
    results_->captionsChanged();
    PanelFoundFiles->setText(cap("vCap0600"));
    PanelSelectedFiles->setText(cap("vCap0610"));
    PanelSizeFiles->setText(cap("vCap0620"));
    PanelTimeFiles->setText(cap("vCap0630"));
    PanelProgressFiles->setText(cap("vCap0640"));

    BitBtnNewDB->setText(cap("vCap1000"));
    BitBtnEditDB->setText(cap("vCap1010"));
    BitBtnDeleteDB->setText(cap("vCap1020"));
    BitBtnImportDB->setText(cap("vCap1030"));
    BitBtnExportDB->setText(cap("vCap1040"));
    BitBtnIndexDB->setText(cap(state_.vHiloIndexStart ? "vCap1055" : "vCap1050"));
    QStringList indexTitles = {QStringLiteral("\u2713"), QStringLiteral("#")};
    for (const char* key : {"vCap1100", "vCap1110", "vCap1120", "vCap1130", "vCap1140", "vCap1150",
                            "vCap1160", "vCap1170", "vCap1180"})
        indexTitles << cap(key);
    indexTitles << QStringLiteral("Every (Hide)") << QStringLiteral("TimeEvery (Hide)")
                << QStringLiteral("StarDate (Hide)") << QStringLiteral("StartTime (Hide)")
                << QStringLiteral("RealName (Hide)") << QStringLiteral("SizeBytes (Hide)")
                << QStringLiteral("Included Folder (Hide)") << QStringLiteral("Excluded Folder (Hide)")
                << QStringLiteral("Last Update (Hide)") << cap("vCap1190") << QStringLiteral("Items (Hide)")
                << QStringLiteral("SheduledRun (Hide)") << QStringLiteral("TypeStatus (Hide)")
                << QStringLiteral("TypeSheduled (Hide)");
    indexModel_->setColumnTitles(indexTitles);
    if (preview_) preview_->itemModel()->captionsChanged();
    // A title longer than its column (another language) widens the column; narrower titles keep widths.
    for (QTreeView* view : {VSTIndexDB, VSTSearchDB, VSTSelectFilesINFO, VSTreeView}) {
        QHeaderView* h = view->header();
        for (int c = 1; c < h->count(); ++c)
            if (!h->isSectionHidden(c) && h->sectionSize(c) < h->sectionSizeHint(c))
                h->resizeSection(c, h->sectionSizeHint(c));
    }
    VSTIndexDB->setAccessibleName(cap("vCap1090"));
    if (!state_.vHiloIndexStart) showIndexPanels();
    CheckBoxTreeView->setText(cap(CheckBoxTreeView->isChecked() ? "vCap1300" : "vCap1305"));
    PanelDBTree->setText(cap("vCap1310"));
    TreeViewDB->setAccessibleName(cap("vCap1310"));
    VSTreeView->setAccessibleName(cap("vCap1460"));

    PageControlHelp->setTabText(0, cap("vCap5000"));
    PageControlHelp->setTabText(1, cap("vHlp2000"));
    PanelTextUnicode->setText(cap("vCap2000"));
    refillHelpPages();

    PanelHelpInfo->setText(cap("vCap0900"));
    if (hoverHelp_) hoverHelp_->updateDescriptions();
    layoutPanels();
}

void TTolvikMain::changeLanguage(const std::string& name) {
    bool loaded = false;
    Status st = ChangeLanguage(state_, name, &loaded);
    if (!st) {
        showNotice(this, {NoticeKind::Warning, windowTitle(), qs(st.message)});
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
    const CatalogueLoadReport report = ReadDataBases(state_);
    readINICheckDB(state_);
    if (report.damaged()) {
        QString text = cap("vCap0910") + QLatin1Char('\n');
        for (const std::string& p : report.problems) text += QLatin1Char('\n') + qs(p);
        showNotice(this, {NoticeKind::Warning, windowTitle(), text});
    }
    // A semaphore file left by a run that died goes; one a live index run holds (tolvik-cli) stays.
    semaphoreInUse(state_.semaphorePath());
    fallBackToDefaultDatabases();  // the settings named a databases folder that is gone
    typeahead_->windowStarted();   // search as you type: the ticked databases are loaded on its worker
}

void TTolvikMain::fallBackToDefaultDatabases() {
    const DatabaseFolderFallback fb = fallBackWhenDatabaseFolderMissing(state_);
    if (!fb.fellBack && fb.problem.empty()) return;
    settings_.pathDB = state_.vPathDB;
    if (fb.showNotice)
        // The notice names the folder now in use; its window words the message around it.
        showNotice(this, {NoticeKind::DatabasePathError, QString::fromLatin1(kDatabaseFolderNoticeTitle),
                          qs(state_.vPathDB)});
    QString text = qs(fb.problem);
    for (const std::string& p : fb.report.problems) text += QLatin1Char('\n') + qs(p);
    if (!text.trimmed().isEmpty()) showNotice(this, {NoticeKind::Warning, windowTitle(), text.trimmed()});
}

void TTolvikMain::readINI() {
    const SettingsReadReport report = tolvik::readINI(state_, settings_);
    if (state_.vLangTolvik != "Default") pushCaptions();  // readINI loaded a language file
    // Font: the window and every dialog.
    bool sizeOk = false;
    const int points = qs(state_.vFontSize).trimmed().toInt(&sizeOk);
    QFont f = QApplication::font();
    if (!state_.vFontName.empty()) f.setFamily(qs(state_.vFontName));
    if (sizeOk && points > 0 && points < 100) f.setPointSize(points);
    if (report.found) QApplication::setFont(f);

    // Fitted to the screen it opens on: a stored size or place out of bounds is not applied (nor saved back).
    const QRect stored(settings_.left, settings_.top, settings_.width, settings_.height);
    QScreen* screen = QGuiApplication::screenAt(stored.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect placed = placeOnScreen(stored, screen ? screen->availableGeometry() : QRect(), minimumSize(),
                                       settings_.centred);
    if (!settings_.centred) {
        setGeometry(placed);
    } else {
        resize(placed.size());
        QRect r = frameGeometry();
        r.moveCenter(placed.center());
        move(r.topLeft());
    }
    applyColumnLayouts();
    if (CheckBoxTreeView->isChecked() != settings_.treePreview)
        CheckBoxTreeView->setChecked(settings_.treePreview);
    const int side = std::clamp(settings_.splitter, kSearchSideMin, kSearchSideMax);
    SplitterSearch->setSizes({side, std::max(100, width() - side)});
    // The stored options take effect as the settings dialog's check boxes would apply them.
    setGridLines(settings_.gridLines);
    state_.CreateIconOK = settings_.originalIcons;
    setShowIcons(settings_.showIcons);
}

void TTolvikMain::setGridLines(bool on) {
    settings_.gridLines = on;
    for (QTreeView* view : {VSTSearchDB, VSTSelectFilesINFO, VSTIndexDB, VSTreeView})
        tolvik::setGridLines(view, on);
}

void TTolvikMain::setShowIcons(bool on) {
    settings_.showIcons = on;
    state_.xShowIcons = on;
    results_->results()->setShowIcons(on);
}

void TTolvikMain::applyColumnLayouts() {
    auto apply = [](QTreeView* view, const auto& layout, auto columnOf) {
        QHeaderView* h = view->header();
        for (size_t i = 0; i < layout.widths.size(); ++i) {
            const int column = columnOf(static_cast<int>(i));
            if (column >= h->count()) continue;
            if (layout.widths[i] > 0) h->resizeSection(column, layout.widths[i]);
        }
        for (size_t i = 0; i < layout.positions.size(); ++i) {
            const int column = columnOf(static_cast<int>(i));
            const int to = layout.positions[i];
            if (column >= h->count() || to < 1 || to >= h->count()) continue;  // the tick column stays first
            h->moveSection(h->visualIndex(column), to);
        }
    };
    // The default width of the Modified column is too narrow for a whole date and time in many locales:
    // while it holds the default, the column shows whole dates; a width the user chose stays.
    auto results = settings_.results;
    const size_t modified = static_cast<size_t>(Column::Modified) - 1;
    if (results.widths[modified] == Settings{}.results.widths[modified])
        results.widths[modified] = std::max(results.widths[modified], results_->modifiedColumnWidth());
    apply(VSTSelectFilesINFO, results, [](int i) { return i + 1; });
    apply(VSTSearchDB, settings_.selectDb, [](int i) { return i + 1; });
    apply(VSTIndexDB, settings_.indexDb, [](int i) { return i < 9 ? i + 2 : kIndexDiskIdColumn; });
}

Status TTolvikMain::WriteIni() {
    Settings s = settings_;
    switch (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        case Qt::WindowMinimized:
            s.windowState = WindowState::Minimized;
            break;
        case Qt::WindowMaximized:
            s.windowState = WindowState::Maximized;
            break;
        case Qt::WindowFullScreen:
            s.windowState = WindowState::FullScreen;
            break;
        default:
            s.windowState = WindowState::Normal;
            break;
    }
    if (!isVisible() && !TrayIcon->isVisible() && windowState() == Qt::WindowNoState)
        s.windowState = settings_.windowState;
    if (TrayIcon->isVisible()) s.windowState = WindowState::Minimized;
    const QRect g = (windowState() == Qt::WindowNoState) ? geometry() : normalGeometry();
    if (g.isValid()) {
        s.width = g.width();
        s.height = g.height();
        s.top = g.top();
        s.left = g.left();
    }
    auto collect = [](QTreeView* view, auto& layout, auto columnOf) {
        QHeaderView* h = view->header();
        for (size_t i = 0; i < layout.widths.size(); ++i) {
            const int column = columnOf(static_cast<int>(i));
            if (column >= h->count()) continue;
            layout.widths[i] = h->sectionSize(column);
            layout.positions[i] = h->visualIndex(column);
        }
    };
    collect(VSTSelectFilesINFO, s.results, [](int i) { return i + 1; });
    collect(VSTSearchDB, s.selectDb, [](int i) { return i + 1; });
    collect(VSTIndexDB, s.indexDb, [](int i) { return i < 9 ? i + 2 : kIndexDiskIdColumn; });
    s.treePreview = CheckBoxTreeView->isChecked();
    s.splitter = PanelSearch->width();
    settings_ = s;
    return tolvik::WriteIni(state_, s);
}

void TTolvikMain::FormCloseQuery() {
    // Each run is asked to stop; the close goes on when the workers say they have finished.
    runs_->stopAll();
}

void TTolvikMain::FormClose() {
    if (Status st = WriteIni(); !st) showNotice(this, {NoticeKind::Warning, windowTitle(), qs(st.message)});
    ::unlink((state_.vPathDB + "tree.txt").c_str());
    semaphoreInUse(state_.semaphorePath());  // removed unless a live index run still holds it
    TrayIcon->hide();
}

void TTolvikMain::closeEvent(QCloseEvent* event) {
    if (!closed_ && runs_->busy()) {
        FormCloseQuery();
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
    ComboTypeYourSearch->setFocus(Qt::OtherFocusReason);
    ComboTypeYourSearch->lineEdit()->selectAll();
}

void TTolvikMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // FormWindowStateChange: minimised into the tray, where the desktop has one.
    if ((windowState() & Qt::WindowMinimized) && QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon->show();
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

void TTolvikMain::ShowTolvikClick() {
    setWindowState(Qt::WindowMaximized);
    showMaximized();
    TrayIcon->hide();
    activateWindow();
}

// ---------------------------------------------------------------------------------------------------
// Index run

void TTolvikMain::syncRunControls() {
    const bool indexing = state_.vHiloIndexStart;
    BitBtnIndexDB->setText(cap(indexing ? "vCap1055" : "vCap1050"));
    BitBtnSearch->setText(cap(state_.vHiloSearchStart ? "vCap0105" : "vCap0100"));
    ProgressBarIndex->setLit(indexing);
    ProgressBarSearch->setLit(state_.vHiloSearchStart);
    if (indexing && !TimerIndex->isActive()) TimerIndex->start();
    if (!indexing && TimerIndex->isActive()) TimerIndex->stop();
    const bool scheduleRuns = scheduleTimerRuns(state_);
    if (!scheduleRuns && TimerScheduled->isActive()) TimerScheduled->stop();
    if (scheduleRuns && !TimerScheduled->isActive()) TimerScheduled->start();
}

void TTolvikMain::showIndexPanels() {
    if (!state_.vHiloIndexStart) {  // idle: the captions alone, in the current language
        PanelIndexedDB->setText(cap("vCap1200"));
        PanelFileDB->setText(cap("vCap1210"));
        PanelTimeDB->setText(cap("vCap1220"));
        PanelDatabaseDB->setText(cap("vCap1230"));
        return;
    }
    const IndexPanels& p = indexRun_->panels();
    PanelIndexedDB->setText(qs(p.indexed));
    const QFontMetrics fm(PanelFileDB->font());
    PanelFileDB->setText(fm.elidedText(qs(p.file), Qt::ElideMiddle, std::max(20, PanelFileDB->width() - 40)));
    PanelTimeDB->setText(qs(p.time));
    PanelDatabaseDB->setText(qs(p.database));
}

void TTolvikMain::BitBtnIndexDBClick() {
    const IndexPress press = indexRun_->press();
    handleIndexPress(press);
}

void TTolvikMain::handleIndexPress(IndexPress press) {
    syncRunControls();
    switch (press) {
        case IndexPress::DatabaseFolderMissing:
            fallBackToDefaultDatabases();
            break;
        case IndexPress::StopSearchNotice:
            showNotice(this, {NoticeKind::StopSearch, cap("vCap0105"), cap("vCap4190")});
            break;
        case IndexPress::StopIndexNotice:
            showNotice(this, {NoticeKind::StopIndex, cap("vCap1055"), cap("vCap4180")});
            break;
        case IndexPress::Ran:  // the end is shown by indexRunFinished
            showIndexPanels();
            break;
        case IndexPress::SemaphoreFailed: {  // no run: the databases folder refused the semaphore file
            QString text;
            for (const std::string& p : indexRun_->problems()) text += qs(p) + QLatin1Char('\n');
            if (!closed_) showNotice(this, {NoticeKind::Warning, windowTitle(), text.trimmed()});
            showIndexPanels();
            break;
        }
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
    for (const VisitedDatabase& v : indexRun_->visited())
        if (v.outcome == DatabaseOutcome::WriteError) text += qs(v.message) + QLatin1Char('\n');
    for (const std::string& p : indexRun_->problems()) text += qs(p) + QLatin1Char('\n');
    if (!text.isEmpty() && !closed_ && !closePending_)
        showNotice(this, {NoticeKind::Warning, windowTitle(), text.trimmed()});
}

void TTolvikMain::TimerIndexTimer() {
    if (!state_.vHiloIndexStart) return;
    indexRun_->TimerIndexTimer();
    showIndexPanels();
    ProgressBarIndex->setLit(indexRun_->indicatorLit());
}

void TTolvikMain::TimerScheduledTimer() {
    // Databases whose disk was connected go first, the due ones with them in one run (window_disks.cpp).
    std::optional<IndexPress> press = startConnectedDatabases(nowLocalSeconds());
    if (!press) press = indexRun_->scheduledTick(nowLocalSeconds());
    if (press) handleIndexPress(*press);
}

// ---------------------------------------------------------------------------------------------------
// Search button: runs the search and shows its figures; the results list fills from its own model.

void TTolvikMain::BitBtnSearchClick() {
    if (runs_->searchRunning()) {  // Stop Search: the run ends at its next poll and reports then
        runs_->stopSearch();
        return;
    }
    if (!databaseFolderPresent(state_)) {
        fallBackToDefaultDatabases();  // the databases folder went while the window ran
        return;
    }
    SearchOptions o;
    if (!readSearchOptions(o)) return;
    if (semaphoreInUse(state_.semaphorePath())) {  // a stale one (its run died) is removed
        showNotice(this, {NoticeKind::StopIndex, cap("vCap1055"), cap("vCap4180")});
        return;
    }
    const bool anyTicked = std::any_of(state_.searchList.begin(), state_.searchList.end(),
                                       [](const SearchRow& r) { return r.ticked; });
    if (trimQueryText(o.query).empty() || !anyTicked) return;  // no run: nothing changes
    PanelFoundFiles->setText(cap("vCap0600"));
    PanelSelectedFiles->setText(cap("vCap0610"));
    PanelSizeFiles->setText(cap("vCap0620"));
    PanelTimeFiles->setText(cap("vCap0630"));
    runs_->startSearch(o, *results_->results());
    syncRunControls();
    layoutPanels();
}

bool TTolvikMain::readSearchOptions(SearchOptions& o) {
    o.query = ComboTypeYourSearch->currentText().toStdString();
    o.mode = static_cast<SearchMode>(std::clamp(ComboBoxTypeSearch->currentIndex(), 0, 3));
    o.dateFilter = CheckDate->isChecked();
    const QDate epoch(1970, 1, 1);
    o.fromDay = epoch.daysTo(DateTimePicker01->date());
    o.toDay = epoch.daysTo(DateTimePicker02->date());
    if (o.fromDay > o.toDay) std::swap(o.fromDay, o.toDay);
    o.sizeFilter = CheckSize->isChecked();
    if (o.sizeFilter) {
        // Typing lets only digits through, but a pasted or dropped text may hold anything.
        static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]*$"));
        for (QLineEdit* e : {EditSize01, EditSize02}) {
            if (e->text().isEmpty()) e->setText(QStringLiteral("0"));
            if (!digitsOnly.match(e->text()).hasMatch()) {
                showNotice(this, {NoticeKind::Warning, windowTitle(), cap("vCap0125")});
                e->setFocus();
                e->selectAll();
                return false;
            }
        }
        if (!sizeFromBox(EditSize01->text().toStdString(), ComboSize01->currentIndex(), o.minSize) ||
            !sizeFromBox(EditSize02->text().toStdString(), ComboSize02->currentIndex(), o.maxSize)) {
            showNotice(this, {NoticeKind::Warning, windowTitle(), cap("vCap0127")});
            return false;
        }
    }
    o.contentFilter = CheckText->isChecked();
    o.content = ComboTypeYourContent->currentText().toStdString();
    o.caseSensitive = CheckCase->isChecked();
    o.wholeWords = CheckWhole->isChecked();
    return true;
}

void TTolvikMain::searchRunFinished(const SearchSummary& summary) {
    syncRunControls();
    switch (summary.outcome) {
        case SearchOutcome::Refused:
            if (!closePending_) showNotice(this, {NoticeKind::StopIndex, cap("vCap1055"), cap("vCap4180")});
            break;
        case SearchOutcome::Finished:
        case SearchOutcome::Stopped:
            PanelFoundFiles->setText(cap("vCap0600") + qs(FormatCount(summary.found)));
            PanelTimeFiles->setText(cap("vCap0630") + qs(FormatDuration(static_cast<int32_t>(
                                                          std::min<int64_t>(summary.elapsedMs, INT32_MAX)))));
            PanelProgressFiles->setText(cap("vCap0640"));
            break;
        case SearchOutcome::NotStarted:
            break;
    }
    layoutPanels();
}

// ---------------------------------------------------------------------------------------------------
// Database lists

void TTolvikMain::BitBtnAllDBClick() { bulkTickSearch(state_, BulkTick::All); }
void TTolvikMain::BitBtnNoneDBClick() { bulkTickSearch(state_, BulkTick::None); }
void TTolvikMain::BitBtnInverDBClick() { bulkTickSearch(state_, BulkTick::Invert); }

void TTolvikMain::VSTIndexDBHeaderClick(int column) {
    QHeaderView* h = VSTIndexDB->header();
    // The header flipped its own mark already: put back ours, and change it only when the sort happens.
    h->setSortIndicator(indexSortColumn_, indexAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (column == 0) return;
    if (state_.vHiloIndexStart) {
        showNotice(this, {NoticeKind::StopIndex, cap("vCap1055"), cap("vCap4180")});
        return;
    }
    const bool ascending = column == indexSortColumn_ ? !indexAscending_ : true;
    if (!indexModel_->sortRows(column, ascending)) return;
    indexSortColumn_ = column;
    indexAscending_ = ascending;
    h->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TTolvikMain::VSTSearchDBHeaderClick(int column) {
    QHeaderView* h = VSTSearchDB->header();
    h->setSortIndicator(searchSortColumn_, searchAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (column == 0) return;
    const bool ascending = column == searchSortColumn_ ? !searchAscending_ : true;
    if (!searchModel_->sortRows(column, ascending)) return;  // a search is running: the order stays
    searchSortColumn_ = column;
    searchAscending_ = ascending;
    h->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TTolvikMain::PageControl1Change(int index) {
    static const char* keys[] = {"vHlp0010", "vHlp0020", "vHlp0030"};
    if (index >= 0 && index < 3) PanelHelpInfo->setText(cap(keys[index]));
}

namespace {

// Places labels on their spans; a label whose text needs more room than its span (a longer language)
// is widened and the following labels move right, the last one giving up the width.
template <size_t N>
void placeLabels(QLabel* const (&labels)[N], std::array<Span, N> spans, int height, int totalWidth) {
    int shift = 0;
    for (size_t i = 0; i < N; ++i) {
        spans[i].left += shift;
        const int need = labels[i]->fontMetrics().horizontalAdvance(labels[i]->text()) + 12;
        if (i + 1 < N && spans[i].width < need) {
            shift += need - spans[i].width;
            spans[i].width = need;
        }
    }
    spans[N - 1].width = std::min(spans[N - 1].width, totalWidth - spans[N - 1].left);
    for (size_t i = 0; i < N; ++i)
        labels[i]->setGeometry(spans[i].left, 0, std::max(0, spans[i].width), height);
}

}  // namespace

void TTolvikMain::layoutPanels() {
    {
        const auto s = selectButtonSpans(PanelSelectSButtonDB->width());
        QPushButton* b[] = {BitBtnAllDB, BitBtnNoneDB, BitBtnInverDB};
        for (int i = 0; i < 3; ++i)
            b[i]->setGeometry(s[i].left, 1, s[i].width, PanelSelectSButtonDB->height() - 2);
    }
    QLabel* const index[] = {PanelIndexedDB, PanelFileDB, PanelTimeDB, PanelDatabaseDB};
    placeLabels(index, indexStatusSpans(PanelStatusIndex->width()), PanelStatusIndex->height(),
                PanelStatusIndex->width());
    QLabel* const files[] = {PanelFoundFiles, PanelSelectedFiles, PanelSizeFiles, PanelTimeFiles,
                             PanelProgressFiles};
    placeLabels(files, resultStatusSpans(PanelListFiles->width()), PanelStatusFiles->height(),
                PanelStatusFiles->width());
}

bool TTolvikMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watched == PanelDBTree) {
        preview_->titleClicked();  // expands every folder, the next click collapses them
        return true;
    }
    if (event->type() == QEvent::Resize) {
        if (watched == PanelDivideIndex) {
            const int h = PanelDivideIndex->height();
            SplitterIndexHor->setSizes({std::max(kIndexListMinHeight, h / 2), h - h / 2});
        } else if (watched == PanelSelectSButtonDB || watched == PanelStatusIndex ||
                   watched == PanelStatusFiles) {
            layoutPanels();
        }
    } else if (event->type() == QEvent::KeyPress &&
               (watched == ComboTypeYourSearch || watched == ComboTypeYourContent)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;  // its line edit pressed Search
    } else if (event->type() == QEvent::KeyPress && (watched == VSTIndexDB || watched == VSTSearchDB)) {
        // Space ticks the current row, whichever cell has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            auto* view = static_cast<QTreeView*>(watched);
            auto* model = static_cast<DatabaseListModel*>(view->model());
            const QModelIndex current = view->currentIndex();
            if (current.isValid()) model->setTicked(current.row(), !model->ticked(current.row()));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tolvik
