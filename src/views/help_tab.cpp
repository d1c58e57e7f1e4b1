/*
 * Builds three scrolling pages of label grids and a note below them, and fills them from constant
 * row tables. The constructor makes only the frame, without any text; setCaptions() then writes
 * the tab titles and the note and has refillPages() build the grids. Each later call throws the
 * old labels away and makes new ones, so a language change needs nothing more. A cell is either a
 * caption looked up by key or a fixed text used as it stands.
 */
#include "views/help_tab.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "views/panel_helpers.h"

namespace tolvik {
namespace {

// A page that scrolls, so its rows keep their height in a small window; returns its grid.
QGridLayout* scrollingPage(QWidget* sheet) {
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(sheet);
    // Lets the inner widget grow with the visible area; otherwise it would keep its own preferred
    // size and the column stretch would have no spare width to share out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* grid = new QGridLayout(inner);
    // No gaps between cells: each label paints its own background, so the cells of a heading row
    // join into one band. putCell() gives the texts their distance instead.
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(8, 8, 8, 8);
    // The grid must be on the inner widget before this call, since a layout added afterwards
    // leaves the widget invisible in the scroll area.
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    // The labels are added later, and putCell() finds their parent through this grid.
    return grid;
}

// A key wins over a fixed text. A cell written as {} has neither and only fills the place of an
// unused column.
struct Cell {
    const char* key;    // caption key, or nullptr for a fixed text
    const char* fixed;  // fixed text when key is nullptr
};

// The heading mark holds for the whole row: its cells get the heading colours and a bold font.
struct Row3 {
    Cell left, middle, right;
    bool heading;
};
// This table is laid out with all three columns. The middle cells are empty texts, but they are
// still placed, so their backgrounds close the row between left and right.
constexpr Row3 kOperatorRows[] = {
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

// Only left and right are placed for this table and the next one; the middle cell stays {}.
constexpr Row3 kSearchRows[] = {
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

// What the program does beyond the searches above: a page of its own.
constexpr Row3 kMoreRows[] = {
    {{"vCap8531", nullptr}, {}, {nullptr, ""}, true},
    {{nullptr, ""}, {}, {"vCap8532", nullptr}, false},
    {{"vCap8533", nullptr}, {}, {"vCap8534", nullptr}, true},
    {{nullptr, "Ctrl+C"}, {}, {"vCap8535", nullptr}, false},
    {{nullptr, "Ctrl+Shift+C"}, {}, {"vCap8536", nullptr}, false},
    {{nullptr, "Ctrl+Return"}, {}, {"vCap8537", nullptr}, false},
    {{nullptr, "Ctrl+S"}, {}, {"vCap8538", nullptr}, false},
    {{"vCap0760", nullptr}, {}, {nullptr, ""}, true},
    {{nullptr, ""}, {}, {"vCap8539", nullptr}, false},
    {{"vCap8540", nullptr}, {}, {nullptr, ""}, true},
    {{nullptr, ""}, {}, {"vCap8541", nullptr}, false},
    {{"vCap8542", nullptr}, {}, {nullptr, ""}, true},
    {{nullptr, ""}, {}, {"vCap8543", nullptr}, false},
    {{nullptr, "tolvik-cli new --title Photos --include ~/Pictures"}, {}, {"vCap8544", nullptr}, false},
    {{nullptr, "tolvik-cli index Photos"}, {}, {"vCap8545", nullptr}, false},
    {{nullptr, "tolvik-cli search \"*.jpg <Canon>\""}, {}, {"vCap8546", nullptr}, false},
    {{nullptr, "tolvik-cli watch"}, {}, {"vCap8547", nullptr}, false},
    {{nullptr, "tolvik-cli help"}, {}, {"vCap8548", nullptr}, false},
};

// Makes one label and puts it into the grid. The label becomes a child of the page's inner widget,
// so it goes with the page or earlier in refillPages().
void putCell(QGridLayout* g, int row, int column, Cell c, bool heading, const Captions& captions,
             bool wrap = false) {
    auto* l =
        new QLabel(c.key ? captionText(captions, c.key) : QString::fromUtf8(c.fixed), g->parentWidget());
    // The examples contain texts such as <Canon>, which a label guessing its format could take for
    // a markup tag and swallow.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    // Examples (queries, file names, commands) are the same in every language.
    if (!c.key) l->setProperty("fixedExample", true);
    l->setContentsMargins(8, 3, 8, 3);
    // A label leaves its background unpainted by default; without this the palette set below would
    // not show behind the text.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    // The background is filled with the Window colour, so the wanted colour is copied into that
    // role: Mid for headings, Base for ordinary cells.
    p.setColor(QPalette::Window, p.color(heading ? QPalette::Mid : QPalette::Base));
    if (heading) p.setColor(QPalette::WindowText, p.color(QPalette::BrightText));
    l->setPalette(p);
    if (heading) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    g->addWidget(l, row, column);
}

}  // namespace

// Tab titles stay empty here. The order of the addTab() calls fixes the numbers 0, 1 and 2 that
// setCaptions() uses.
HelpTab::HelpTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HelpTabMain"));
    auto* tab = new QVBoxLayout(this);
    tab->setContentsMargins(4, 4, 4, 4);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControlHelp"));
    auto* operatorSheet = new QWidget;
    auto* searchSheet = new QWidget;
    auto* moreSheet = new QWidget;
    operatorSheet->setObjectName(QStringLiteral("TabSheetOperator"));
    searchSheet->setObjectName(QStringLiteral("TabSheetSearch"));
    moreSheet->setObjectName(QStringLiteral("TabSheetMore"));
    pages_->addTab(operatorSheet, QString());
    pages_->addTab(searchSheet, QString());
    pages_->addTab(moreSheet, QString());
    operator_ = scrollingPage(operatorSheet);
    search_ = scrollingPage(searchSheet);
    more_ = scrollingPage(moreSheet);
    // The pages take all the spare height and the note below keeps only what its text needs.
    tab->addWidget(pages_, 1);
    pages_->installEventFilter(this);
    unicode_ = new QLabel(this);
    unicode_->setObjectName(QStringLiteral("PanelTextUnicode"));
    unicode_->setWordWrap(true);
    unicode_->setFrameShape(QFrame::StyledPanel);
    unicode_->setMargin(4);
    tab->addWidget(unicode_);
}

bool HelpTab::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Tab belongs to the window's tabs: the pages pass it on instead of turning themselves.
    if (watched == pages_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            key->ignore();  // on to the parents, the window's tabs among them
            // Both steps are needed: returning true keeps the tab widget from handling the key,
            // and the ignored event is then offered to the parent widgets. An accepted event would
            // end here.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Must be called once after construction and again after each language change, as it is the only
// place that sets texts.
void HelpTab::setCaptions(const Captions& captions) {
    pages_->setTabText(0, captionText(captions, "vCap5000"));
    pages_->setTabText(1, captionText(captions, "vHlp2000"));
    pages_->setTabText(2, captionText(captions, "vCap8530"));
    unicode_->setText(captionText(captions, "vCap2000"));
    refillPages(captions);
}

void HelpTab::refillPages(const Captions& captions) {
    for (QGridLayout* g : {operator_, search_, more_}) {
        // takeAt(0) moves the remaining items up and returns null once the grid is empty, which
        // ends the loop. On the first call there is nothing to remove.
        while (QLayoutItem* item = g->takeAt(0)) {
            // The layout item does not own its widget. Deleting the item alone would leave the old
            // label standing on the page under the new ones.
            delete item->widget();
            delete item;
        }
    }
    int r = 0;
    for (const Row3& row : kOperatorRows) {
        putCell(operator_, r, 0, row.left, row.heading, captions);
        putCell(operator_, r, 1, row.middle, row.heading, captions);
        putCell(operator_, r, 2, row.right, row.heading, captions);
        ++r;
    }
    // After the loop r is one past the last row, here 16 for rows 0 to 15. That empty row takes
    // the spare height, so the filled rows stay together at the top.
    operator_->setRowStretch(r, 1);
    // The explanations get the spare width. The tables are constant, so each refill sets the same
    // row and column again.
    operator_->setColumnStretch(2, 1);
    r = 0;
    for (const Row3& row : kSearchRows) {
        putCell(search_, r, 0, row.left, row.heading, captions);
        // The right cell goes into grid column 1, because the unused middle takes no column on
        // this page.
        putCell(search_, r, 1, row.right, row.heading, captions);
        ++r;
    }
    search_->setRowStretch(r, 1);
    search_->setColumnStretch(1, 1);
    r = 0;
    for (const Row3& row : kMoreRows) {
        putCell(more_, r, 0, row.left, row.heading, captions);
        putCell(more_, r, 1, row.right, row.heading, captions, true);  // long lines wrap in a small window
        ++r;
    }
    more_->setRowStretch(r, 1);
    // Gives the wrapping labels the rest of the width, so they break as late as possible.
    more_->setColumnStretch(1, 1);
}

}  // namespace tolvik
