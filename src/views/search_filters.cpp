/*
 * Builds the search side's two collapsible filter panels, one for dates and sizes and one for
 * content, and turns their boxes into SearchOptions. Each filter has a check box that enables its
 * fields and tells read whether the filter counts. Edits to the date and size fields emit
 * optionsChanged only while their check box is ticked, and Enter in the content box emits
 * searchPressed. fillEmptySizeBoxes may change the size boxes, while read leaves the widgets
 * alone, so the filling has to come first for its zeros to be read.
 */
#include "views/search_filters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "search/presets.h"
#include "search/search_run.h"
#include "views/date_boxes.h"
#include "views/hover_help.h"
#include "views/panel_helpers.h"
#include "views/roll_out_panel.h"
#include "views/typeahead_controller.h"

namespace tolvik {
namespace {

void enableAll(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* w : widgets) w->setEnabled(on);
}

}  // namespace

SearchFilters::SearchFilters(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PanelSearchFilters"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The builders create the two panels, so they must run before the layout takes them.
    buildDateSize();
    buildContent();
    layout->addWidget(dateSize_);
    layout->addWidget(content_);
}

void SearchFilters::buildDateSize() {
    dateSize_ = named(new RollOutPanel(this), "JvRollOut1");
    // The panel makes its body hidden and without a layout. The filter widgets become children of
    // that body, so they fold and unfold with it.
    QWidget* body = named(dateSize_->body(), "PanelTypeSearch");
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(6, 2, 6, 6);
    grid->setHorizontalSpacing(6);
    checkDate_ = named(new QCheckBox(body), "CheckDate");
    from_ = named(new WholeDateEdit(QDate::currentDate(), body), "DateTimePicker01");
    to_ = named(new WholeDateEdit(QDate::currentDate(), body), "DateTimePicker02");
    for (QDateEdit* d : {from_, to_}) {
        d->setCalendarPopup(true);
        // Matches the unticked check box; from here on its toggled signal keeps the two in step.
        d->setEnabled(false);
    }
    checkSize_ = named(new QCheckBox(body), "CheckSize");
    minSize_ = named(new QLineEdit(QStringLiteral("0"), body), "EditSize01");
    maxSize_ = named(new QLineEdit(QStringLiteral("0"), body), "EditSize02");
    minUnit_ = named(new QComboBox(body), "ComboSize01");
    maxUnit_ = named(new QComboBox(body), "ComboSize02");
    // One validator serves both boxes. The pattern also accepts an empty text, so a box can be
    // cleared while typing.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (QLineEdit* e : {minSize_, maxSize_}) {
        e->setValidator(digits);
        e->setEnabled(false);
    }
    for (QComboBox* c : {minUnit_, maxUnit_}) {
        // read passes on the position in this list, not the word, so the order must agree with
        // what sizeFromBox expects. Position 1, KB, is the starting choice.
        c->addItems({QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"),
                     QStringLiteral("GB"), QStringLiteral("TB")});
        c->setCurrentIndex(1);
        c->setEnabled(false);
    }
    grid->addWidget(checkDate_, 0, 0, 1, 2);
    grid->addWidget(from_, 1, 0);
    grid->addWidget(to_, 1, 1);
    grid->addWidget(checkSize_, 2, 0, 1, 2);
    auto* size1 = new QHBoxLayout;
    size1->addWidget(minSize_, 1);
    size1->addWidget(minUnit_);
    auto* size2 = new QHBoxLayout;
    size2->addWidget(maxSize_, 1);
    size2->addWidget(maxUnit_);
    grid->addLayout(size1, 3, 0);
    grid->addLayout(size2, 3, 1);
    // toggled also fires when code changes the check box, so the fields follow a setting made by
    // the program as well as a click.
    connect(checkDate_, &QCheckBox::toggled, this, [this](bool on) { enableAll({from_, to_}, on); });
    connect(checkSize_, &QCheckBox::toggled, this, [this](bool on) {
        enableAll({minSize_, maxSize_, minUnit_, maxUnit_}, on);
    });
    // A change of a filter in force (or of whether it is in force) is a change of the search.
    for (QCheckBox* box : {checkDate_, checkSize_})
        connect(box, &QCheckBox::toggled, this, &SearchFilters::optionsChanged);
    for (QDateEdit* d : {from_, to_})
        connect(d, &QDateEdit::dateChanged, this, [this] {
            if (checkDate_->isChecked()) Q_EMIT optionsChanged();
        });
    for (QLineEdit* e : {minSize_, maxSize_})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (checkSize_->isChecked()) Q_EMIT optionsChanged();
        });
    for (QComboBox* unit : {minUnit_, maxUnit_})
        connect(unit, &QComboBox::currentIndexChanged, this, [this] {
            if (checkSize_->isChecked()) Q_EMIT optionsChanged();
        });
}

void SearchFilters::buildContent() {
    content_ = named(new RollOutPanel(this), "JvRollOut2");
    QWidget* body = named(content_->body(), "PanelContent");
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(6, 2, 6, 6);
    checkText_ = named(new QCheckBox(body), "CheckText");
    text_ = named(new QComboBox(body), "ComboTypeYourContent");
    text_->setEditable(true);
    // Without this, Enter in an editable combo box would add the typed text to the presets.
    text_->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view preset : kContentPresets)
        text_->addItem(QString::fromStdString(std::string(preset)));
    text_->setMaxVisibleItems(kPresetRowsShown);
    // Adding items to an empty combo box selects the first one; -1 undoes that, so no preset
    // stands as the user's choice.
    text_->setCurrentIndex(-1);
    whole_ = named(new QCheckBox(body), "CheckWhole");
    case_ = named(new QCheckBox(body), "CheckCase");
    enableAll({text_, whole_, case_}, false);
    grid->addWidget(checkText_, 0, 0, 1, 2);
    grid->addWidget(text_, 1, 0, 1, 2);
    grid->addWidget(whole_, 2, 0, 1, 2);  // one per row: longer languages keep the side's width
    grid->addWidget(case_, 3, 0, 1, 2);
    connect(checkText_, &QCheckBox::toggled, this, [this](bool on) {
        enableAll({text_, whole_, case_}, on);
    });
    connect(text_->lineEdit(), &QLineEdit::returnPressed, this, &SearchFilters::searchPressed);
    // The box hands the Enter its line edit acted on back to it, which would press Search twice.
    text_->installEventFilter(this);
}

namespace {
// Typing lets only digits through, but a pasted or dropped text may hold anything.
bool digitsOnly(const QLineEdit* box) {
    // Compiled once and reused. An empty text matches too, so an empty box does not count as a bad
    // one.
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    return digits.match(box->text()).hasMatch();
}
}  // namespace

// Puts 0 into empty size boxes while the size filter is ticked. It goes minimum first and stops at
// a box with anything but digits: with "12a" and an empty maximum, the maximum stays empty and
// read then reports the minimum. Each 0 it sets changes the text and so emits optionsChanged.
void SearchFilters::fillEmptySizeBoxes() {
    if (!checkSize_->isChecked()) return;
    for (QLineEdit* e : {minSize_, maxSize_}) {
        if (e->text().isEmpty()) e->setText(QStringLiteral("0"));
        if (!digitsOnly(e)) return;
    }
}

// Returns null when the options are complete, or else the key of the caption that says what is
// wrong. After a failure the options are only partly filled, since the content fields are set
// last. badBox may be null; it is written only when a box holds something other than digits.
const char* SearchFilters::read(SearchOptions& o, QLineEdit** badBox) const {
    o.dateFilter = checkDate_->isChecked();
    const QDate epoch(1970, 1, 1);
    // Days are counted from 1 January 1970: 2 January 1970 gives 1, and earlier dates give
    // negative numbers.
    o.fromDay = epoch.daysTo(from_->date());
    o.toDay = epoch.daysTo(to_->date());
    // Dates entered in reverse are accepted: days 20 to 10 become 10 to 20, while the boxes keep
    // showing what was entered.
    if (o.fromDay > o.toDay) std::swap(o.fromDay, o.toDay);
    o.sizeFilter = checkSize_->isChecked();
    // With the filter off the size boxes are not looked at, so leftover text in them cannot block
    // a search, and the sizes in the options stay as they came.
    if (o.sizeFilter) {
        for (QLineEdit* e : {minSize_, maxSize_}) {
            if (digitsOnly(e)) continue;
            if (badBox) *badBox = e;
            return "vCap0125";
        }
        // Both texts are known to hold only digits here. If either conversion still fails, the
        // caller gets another message and no box is singled out.
        if (!sizeFromBox(minSize_->text().toStdString(), minUnit_->currentIndex(), o.minSize) ||
            !sizeFromBox(maxSize_->text().toStdString(), maxUnit_->currentIndex(), o.maxSize))
            return "vCap0127";
    }
    o.contentFilter = checkText_->isChecked();
    // Filled in whether or not the filter is ticked; contentFilter tells whether the text counts.
    o.content = text_->currentText().toStdString();
    o.caseSensitive = case_->isChecked();
    o.wholeWords = whole_->isChecked();
    return nullptr;
}

void SearchFilters::setCaptions(const Captions& c) {
    dateSize_->setTitle(captionText(c, "vCap0130"));
    content_->setTitle(captionText(c, "vCap0140"));
    checkDate_->setText(captionText(c, "vCap0110"));
    checkSize_->setText(captionText(c, "vCap0120"));
    from_->setAccessibleName(captionText(c, "vHlp0112"));
    to_->setAccessibleName(captionText(c, "vHlp0114"));
    minSize_->setAccessibleName(captionText(c, "vHlp0122"));
    maxSize_->setAccessibleName(captionText(c, "vHlp0124"));
    minUnit_->setAccessibleName(captionText(c, "vHlp0126"));
    maxUnit_->setAccessibleName(captionText(c, "vHlp0126"));
    checkText_->setText(captionText(c, "vCap0300"));
    // This is real text, not a placeholder: it replaces whatever stands in the box, and read
    // returns it as the content until it is edited.
    text_->setEditText(captionText(c, "vCap0310"));
    text_->setAccessibleName(captionText(c, "vCap0300"));
    text_->lineEdit()->setAccessibleName(captionText(c, "vCap0300"));
    whole_->setText(captionText(c, "vCap0320"));
    case_->setText(captionText(c, "vCap0330"));
}

void SearchFilters::registerHoverHelp(HoverHelp& h) {
    h.add(dateSize_->body(), "");
    h.add(content_->body(), "");
    h.add(dateSize_->titleButton(), "vHlp0080");
    h.add(content_->titleButton(), "vHlp0090");
    h.add(checkDate_, "vHlp0110");
    h.add(from_, "vHlp0112");
    h.add(to_, "vHlp0114");
    h.add(checkSize_, "vHlp0120");
    h.add(minSize_, "vHlp0122");
    h.add(maxSize_, "vHlp0124");
    h.add(minUnit_, "vHlp0126");
    h.add(maxUnit_, "vHlp0126");
    h.add(checkText_, "vHlp0300");
    h.add(text_, "vHlp0310");
    h.add(whole_, "vHlp0320");
    h.add(case_, "vHlp0330");
}

// Links the filters into the window's tab order after the given widget and returns the last one,
// so the caller can pass that on as the start of the next group. Each size box is followed
// directly by its unit.
QWidget* SearchFilters::chainTabOrder(QWidget* previous) {
    const std::initializer_list<QWidget*> order = {dateSize_->titleButton(),
                                                   checkDate_,
                                                   from_,
                                                   to_,
                                                   checkSize_,
                                                   minSize_,
                                                   minUnit_,
                                                   maxSize_,
                                                   maxUnit_,
                                                   content_->titleButton(),
                                                   checkText_,
                                                   text_,
                                                   whole_,
                                                   case_};
    for (QWidget* w : order) {
        setTabOrder(previous, w);
        previous = w;
    }
    return previous;
}

bool SearchFilters::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Covers the main Return key and the keypad's Enter. Returning true ends the event at the
        // box; other keys and events go on to the base class.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;  // its line edit pressed Search
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolvik
