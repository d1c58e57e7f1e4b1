/*
 * Lays out a query row above a splitter, search side left and results right, and reads those
 * controls into SearchOptions. The Search button, Enter in the query row and the filters' own
 * press signal all leave as one searchPressed. readOptions() and currentOptions() share one
 * reading path, but only the former may change controls. The constructor leaves most texts blank:
 * setCaptions() writes them and can be called again for another language. Item order in the mode
 * box doubles as the SearchMode value, so the two have to stay in step.
 */
#include "views/search_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "search/presets.h"
#include "search/search_run.h"
#include "store/database_lists.h"
#include "views/database_list_models.h"
#include "views/database_list_view.h"
#include "views/grid_lines.h"
#include "views/hover_help.h"
#include "views/panel_helpers.h"
#include "views/panel_layout.h"
#include "views/prompt_text.h"
#include "views/results_pane.h"
#include "views/results_view.h"
#include "views/search_filters.h"
#include "views/typeahead_controller.h"

namespace tolvik {

SearchPanel::SearchPanel(TolvikState& state, DatabaseListModel* selection, QWidget* parent)
    : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("SearchTabMain"));
    auto* tab = new QVBoxLayout(this);
    tab->setContentsMargins(4, 4, 4, 4);
    tab->setSpacing(4);
    buildQueryRow();
    tab->addWidget(queryRow_);

    splitter_ = named(new QSplitter(Qt::Horizontal, this), "SplitterSearch");
    splitter_->setHandleWidth(11);
    splitter_->setChildrenCollapsible(false);
    tab->addWidget(splitter_, 1);
    side_ = buildSide(selection);
    results_ = new ResultsPane(state_, splitter_);
    splitter_->addWidget(side_);
    splitter_->addWidget(results_);
    // Width gained by the window goes to the results; the side keeps its own.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({kSideMin, kDesignWidth - kSideMin});
    // Comes last, since it needs the controls made by buildQueryRow() and buildSide() as well as
    // the results view.
    chainTabOrder();
}

void SearchPanel::buildQueryRow() {
    queryRow_ = named(new QWidget(this), "PanelMainSearch");
    auto* row = new QHBoxLayout(queryRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    query_ = named(new QComboBox(queryRow_), "ComboTypeYourSearch");
    query_->setEditable(true);
    query_->setInsertPolicy(QComboBox::NoInsert);  // typed queries are not added
    for (std::string_view preset : kPresetQueries)
        query_->addItem(QString::fromStdString(std::string(preset)));
    query_->setMaxVisibleItems(kPresetRowsShown);
    query_->setCurrentIndex(-1);  // the initial text is the caption, set with the others
    query_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mode_ = named(new QComboBox(queryRow_), "ComboBoxTypeSearch");
    // Four blank rows hold the places: setCaptions() writes their texts by index, and
    // setItemText() does nothing for a row that does not exist.
    mode_->addItems({QString(), QString(), QString(), QString()});
    mode_->setMinimumWidth(100);
    mode_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(query_, 1);
    row->addWidget(mode_, 0);
    // Enter presses Search once, whichever of the two gets the key: the window system delivers it to the
    // combo box (the focus widget, which hands it on to its line edit), a direct send to the line edit.
    // Taken here, it never reaches returnPressed, whose ignored key the box would pass back to the line
    // edit for a second press (stopping the run just started).
    query_->installEventFilter(this);
    query_->lineEdit()->installEventFilter(this);
    // The caption is looked up when the function is called, so the prompt follows a change of
    // captions.
    new PromptText(query_->lineEdit(), [this] { return captionText(state_.captions, "vCap0060"); });
}

QWidget* SearchPanel::buildSide(DatabaseListModel* selection) {
    auto* panel = named(new QWidget(splitter_), "PanelSearch");
    panel->setMinimumWidth(kSideMin);
    // The same bounds as the clamp in setSideWidth(), so dragging the splitter and setting the
    // width by code agree.
    panel->setMaximumWidth(kSideMax);
    // Its content scrolls when an open roll-out needs more height than a small window has.
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = named(new QScrollArea(panel), "ScrollSearchSide");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);  // a scroll area is no stop of its own for Tab; its controls are
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* side = new QVBoxLayout(content);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(4);

    // This panel and the widgets added below it are created under `panel`, but side->addWidget()
    // moves them to the scrolled content.
    auto* buttonPanel = named(new QWidget(panel), "PanelBitBtnSearch");
    buttonPanel->setFixedHeight(60);
    auto* buttonLayout = new QHBoxLayout(buttonPanel);
    buttonLayout->setContentsMargins(4, 6, 4, 6);
    search_ = named(new QPushButton(buttonPanel), "BitBtnSearch");
    // Grows both ways to fill the panel: 60 high less the margins of 6 and 6 leaves 48.
    search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    search_->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    QFont big = search_->font();
    big.setBold(true);
    search_->setFont(big);
    buttonLayout->addWidget(search_);
    side->addWidget(buttonPanel);
    connect(search_, &QPushButton::clicked, this, &SearchPanel::searchPressed);

    filters_ = new SearchFilters(panel);
    side->addWidget(filters_);
    // The content box belongs to the filters and is found by its object name; if that name changes
    // there, the prompt is lost without an error. A box that is not editable has no line edit and
    // gets none.
    if (auto* content = filters_->findChild<QComboBox*>(QStringLiteral("ComboTypeYourContent"));
        content && content->lineEdit())
        new PromptText(content->lineEdit(), [this] { return captionText(state_.captions, "vCap0310"); });
    connect(filters_, &SearchFilters::searchPressed, this, &SearchPanel::searchPressed);

    listTitle_ = named(new QLabel(panel), "PanelWinMacLinux");
    listTitle_->setAlignment(Qt::AlignCenter);
    listTitle_->setFrameShape(QFrame::StyledPanel);
    listTitle_->setMinimumHeight(24);
    side->addWidget(listTitle_);
    list_ = new DatabaseListView(selection, "VSTSearchDB", static_cast<int>(SelectColumn::Status), panel);
    list_->setMinimumHeight(100);
    listTitle_->setBuddy(list_);
    side->addWidget(list_, 1);

    selectButtons_ = named(new QWidget(panel), "PanelSelectSButtonDB");
    // This strip has no layout. layoutSelectButtons() places the three buttons by hand, run by the
    // event filter at a resize and by setCaptions().
    selectButtons_->setFixedHeight(32);
    all_ = named(new QPushButton(selectButtons_), "BitBtnAllDB");
    none_ = named(new QPushButton(selectButtons_), "BitBtnNoneDB");
    invert_ = named(new QPushButton(selectButtons_), "BitBtnInverDB");
    // The three buttons change the ticks through state_, not through the list widget.
    connect(all_, &QPushButton::clicked, this, [this] { bulkTickSearch(state_, BulkTick::All); });
    connect(none_, &QPushButton::clicked, this, [this] { bulkTickSearch(state_, BulkTick::None); });
    connect(invert_, &QPushButton::clicked, this, [this] { bulkTickSearch(state_, BulkTick::Invert); });
    selectButtons_->installEventFilter(this);
    side->addWidget(selectButtons_);
    return panel;
}

void SearchPanel::chainTabOrder() {
    // Keyboard order: query, type, Search, roll-outs, database list, buttons, then the results.
    setTabOrder(query_, mode_);
    setTabOrder(mode_, search_);
    // The filters chain their own controls after Search and hand back the last one, so the list
    // can follow without this class knowing what they contain.
    QWidget* previous = filters_->chainTabOrder(search_);
    for (QWidget* w :
         {static_cast<QWidget*>(list_), static_cast<QWidget*>(all_), static_cast<QWidget*>(none_),
          static_cast<QWidget*>(invert_), static_cast<QWidget*>(results_->view())}) {
        setTabOrder(previous, w);
        previous = w;
    }
}

const char* SearchPanel::currentOptions(SearchOptions& o, QLineEdit** badBox) const {
    o.query = query_->currentText().toStdString();
    // The index is the SearchMode value. With no row chosen it is -1, which the clamp turns into
    // 0, the first mode.
    o.mode = static_cast<SearchMode>(std::clamp(mode_->currentIndex(), 0, 3));
    return filters_->read(o, badBox);
}

const char* SearchPanel::readOptions(SearchOptions& o) {
    // Done before reading, so that the box shows the 0 an empty one counts as.
    filters_->fillEmptySizeBoxes();
    QLineEdit* bad = nullptr;
    const char* notice = currentOptions(o, &bad);
    // Stays null unless read() names a box. The wrong entry is selected whole, so the next key
    // typed replaces it.
    if (bad) {
        bad->setFocus();
        bad->selectAll();
    }
    return notice;
}

void SearchPanel::setSearching(bool on, const Captions& c) {
    // Only the caption changes: a press during a run leaves as the same searchPressed signal as
    // one that starts it.
    search_->setText(captionText(c, on ? "vCap0105" : "vCap0100"));
}

void SearchPanel::setCaptions(const Captions& c, bool searching) {
    // Replaces whatever the query box holds, a typed query included.
    query_->setEditText(captionText(c, "vCap0060"));
    query_->lineEdit()->setAccessibleName(captionText(c, "vCap0010"));
    mode_->setAccessibleName(captionText(c, "vHlp0070"));
    const char* modes[] = {"vCap6090", "vCap6100", "vCap6110", "vCap6120"};
    for (int i = 0; i < 4; ++i) mode_->setItemText(i, captionText(c, modes[i]));
    setSearching(searching, c);
    filters_->setCaptions(c);
    listTitle_->setText(captionText(c, "vCap0400"));
    list_->setAccessibleName(captionText(c, "vCap0400"));
    all_->setText(captionText(c, "vCap0440"));
    none_->setText(captionText(c, "vCap0450"));
    invert_->setText(captionText(c, "vCap0460"));
    list_->listModel()->setColumnTitles({QStringLiteral("\u2713"), captionText(c, "vCap0410"),
                                         captionText(c, "vCap0420"), captionText(c, "vCap0430")});
    results_->view()->captionsChanged();
    results_->showIdle(c);
    // Has to follow the new column titles, as the widths are fitted to them.
    widenColumnsToTitles(list_);
    widenColumnsToTitles(results_->view());
    layoutSelectButtons();
}

void SearchPanel::registerHoverHelp(HoverHelp& h) {
    // Help keys do not run parallel to caption keys: the All button has vCap0440 but vHlp0450,
    // None vCap0450 but vHlp0460.
    h.add(queryRow_, "");
    h.add(query_, "vHlp0060");
    h.add(mode_, "vHlp0070");
    h.add(search_, "vHlp0100");
    filters_->registerHoverHelp(h);
    h.add(listTitle_, "vHlp0400");
    h.add(list_, "vHlp0400");
    h.add(all_, "vHlp0450");
    h.add(none_, "vHlp0460");
    h.add(invert_, "vHlp0470");
    results_->registerHoverHelp(h);
    h.addSilent(side_);
    h.addSilent(selectButtons_);
    h.addSilent(splitter_);
}

void SearchPanel::setGridLines(bool on) {
    // The qualifier is needed: a plain setGridLines would find this member function and hide the
    // free one.
    tolvik::setGridLines(list_, on);
    tolvik::setGridLines(results_->view(), on);
}

int SearchPanel::sideWidth() const { return side_->width(); }

void SearchPanel::setSideWidth(int side, int total) {
    // A side of 500 in a total of 1200 becomes 450 and leaves 750. With a total of 400 and a side
    // of 336, the results get 100 rather than 64; the splitter then scales both sizes to the width
    // it really has.
    side = std::clamp(side, kSideMin, kSideMax);
    splitter_->setSizes({side, std::max(100, total - side)});
}

void SearchPanel::focusQuery() {
    query_->setFocus(Qt::OtherFocusReason);
    query_->lineEdit()->selectAll();
}

TypeaheadControls SearchPanel::typeaheadControls() const {
    TypeaheadControls c;
    c.query = query_;
    // Goes through currentOptions(), so reading while the user types neither fills a size box nor
    // moves the focus. True means there is no notice to show. The functions here capture `this`,
    // so the panel must outlive their use.
    c.readOptions = [this](SearchOptions& o) { return currentOptions(o) == nullptr; };
    c.watchOptions = [this](QObject* context, std::function<void()> changed) {
        // Tied to `context`: the connections end when that object or the sender is destroyed.
        connect(mode_, &QComboBox::currentIndexChanged, context, [changed] { changed(); });
        connect(filters_, &SearchFilters::optionsChanged, context, [changed] { changed(); });
    };
    results_->fillTypeaheadControls(c);
    return c;
}

void SearchPanel::layoutSelectButtons() {
    const auto s = selectButtonSpans(selectButtons_->width());
    QPushButton* b[] = {all_, none_, invert_};
    // One pixel stays free above and below, so a strip of 32 gives buttons 30 high.
    for (int i = 0; i < 3; ++i) b[i]->setGeometry(s[i].left, 1, s[i].width, selectButtons_->height() - 2);
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
    // The resize is only watched, not consumed; it still reaches the strip.
    if (watched == selectButtons_ && event->type() == QEvent::Resize) {
        layoutSelectButtons();
    } else if ((watched == query_ || watched == query_->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the number pad carries KeypadModifier, so that one is masked out. With Shift,
        // Ctrl or Alt held the key passes through untouched.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Q_EMIT searchPressed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolvik
