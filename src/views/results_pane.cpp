/*
 * Stacks the results list over a row of five labels and decides what the last of them shows. That
 * label has two states: with contentShown_ set it holds the path given to showContentFile(),
 * otherwise layoutStatus() fits progressIdle_ into it. Methods that change the idle text rebuild
 * progressIdle_ and then lay the row out. The list itself writes the Selected and Size labels, so
 * its selection signal also leads to a layout.
 */
#include "views/results_pane.h"

#include <QEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QVBoxLayout>
#include <algorithm>

#include "core/format.h"
#include "views/hover_help.h"
#include "views/panel_helpers.h"
#include "views/results_view.h"
#include "views/status_row.h"
#include "views/typeahead_controller.h"

namespace tolvik {

ResultsPane::ResultsPane(TolvikState& state, QWidget* parent) : QWidget(parent), captions_(state.captions) {
    setObjectName(QStringLiteral("PanelListFiles"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    view_ = new ResultsView(state, this);  // named VSTSelectFilesINFO, cells made on demand
    layout->addWidget(view_, 1);
    status_ = new QWidget(this);
    status_->setObjectName(QStringLiteral("PanelStatusFiles"));
    status_->setFixedHeight(25);
    found_ = statusLabel(status_, "PanelFoundFiles");
    selected_ = statusLabel(status_, "PanelSelectedFiles");
    size_ = statusLabel(status_, "PanelSizeFiles");
    time_ = statusLabel(status_, "PanelTimeFiles");
    view_->attachStatusPanels(selected_, size_);
    // The selection rewrites two labels: a longer text widens its label as a longer caption does.
    // Queued: it runs once the list has written the labels, whatever the order of the connections.
    connect(
        view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { layoutStatus(); },
        Qt::QueuedConnection);
    progress_ = statusLabel(status_, "PanelProgressFiles");
    // Installed once all five labels exist, since layoutStatus() uses them unchecked.
    status_->installEventFilter(this);
    layout->addWidget(status_);
}

void ResultsPane::showIdle(const Captions& c, bool withProgress) {
    found_->setText(captionText(c, "vCap0600"));
    selected_->setText(captionText(c, "vCap0610"));
    size_->setText(captionText(c, "vCap0620"));
    time_->setText(captionText(c, "vCap0630"));
    // Without progress the last label keeps its state, be it a path or a note.
    if (withProgress) {
        contentShown_ = false;
        progressIdle_ = progressIdleText();
    }
    layoutStatus();
}

void ResultsPane::showFound(const Captions& c, int64_t found, int64_t elapsedMs) {
    found_->setText(captionText(c, "vCap0600") + QString::fromStdString(FormatCount(found)));
    // FormatDuration() takes 32 bits, so a time above 2147483647 ms, some 24.8 days, is shown as
    // that limit instead of wrapping.
    time_->setText(captionText(c, "vCap0630") + QString::fromStdString(FormatDuration(static_cast<int32_t>(
                                                    std::min<int64_t>(elapsedMs, INT32_MAX)))));
    contentShown_ = false;
    progressIdle_ = progressIdleText();
    layoutStatus();
}

void ResultsPane::showContentFile(const QString& path) {
    contentShown_ = true;
    // The tooltip may still hold a long idle note, which would not belong to the path.
    progress_->setToolTip(QString());
    const QFontMetrics fm(progress_->font());
    // Ten pixels are kept free, but at least 40 are assumed: a width of 200 gives 190, a width of
    // 30 gives 40.
    progress_->setText(fm.elidedText(path, Qt::ElideMiddle, std::max(40, progress_->width() - 10)));
}

// Unreadable databases come first, then the type-ahead note, joined by a dash; the plain caption
// appears only when there is neither.
QString ResultsPane::progressIdleText() const {
    QStringList notes;
    if (!unreadable_.isEmpty())
        notes.push_back(captionText(captions_, "vCap0785") + QLatin1Char(' ') +
                        unreadable_.join(QStringLiteral(", ")));
    if (typeaheadOff_) notes.push_back(captionText(captions_, "vCap0775"));
    if (notes.isEmpty()) return captionText(captions_, "vCap0640");
    return QLatin1Char(' ') + notes.join(QStringLiteral(" \u2014 "));
}

void ResultsPane::showNotes() {
    // A note that changes now is not lost: showFound(), typeaheadShown() and showIdle() with
    // progress build the text anew from the stored values.
    if (contentShown_) return;
    progressIdle_ = progressIdleText();
    layoutStatus();
}

void ResultsPane::setUnreadable(const QStringList& titles) {
    if (titles == unreadable_) return;
    unreadable_ = titles;
    showNotes();
}

void ResultsPane::setTypeaheadOff() {
    // Nothing in this class clears this again, so the note stays for the life of the pane.
    typeaheadOff_ = true;
    showNotes();
}

void ResultsPane::typeaheadShown() {
    // Cleared first, or showNotes() would return at once and the labels written from outside would
    // not be refitted.
    contentShown_ = false;
    showNotes();
}

void ResultsPane::fillTypeaheadControls(TypeaheadControls& c) const {
    c.found = found_;
    c.selected = selected_;
    c.sizeTotal = size_;
    c.time = time_;
    c.progress = progress_;
}

void ResultsPane::registerHoverHelp(HoverHelp& h) {
    h.add(found_, "vHlp0600");
    h.add(selected_, "vHlp0610");
    h.add(size_, "vHlp0620");
    h.add(time_, "vHlp0630");
    h.add(progress_, "vHlp0640");
    // The results list keeps the line as it is.
    h.addSilent(view_);
    h.addSilent(this);
    h.addSilent(status_);
}

void ResultsPane::layoutStatus() {
    QLabel* const labels[] = {found_, selected_, size_, time_, progress_};
    // The spans are matched to the labels by position, so the array must keep this order. Labels
    // are placed even while a path is shown; only the text is then left alone.
    placeLabels(labels, resultStatusSpans(width()), status_->height(), status_->width());
    if (contentShown_) return;
    // The last label takes the width that is left: a note longer than that ends in "…", whole in its
    // tool tip.
    const QFontMetrics fm(progress_->font());
    const QString shown = fm.elidedText(progressIdle_, Qt::ElideRight, std::max(40, progress_->width() - 10));
    progress_->setText(shown);
    progress_->setToolTip(shown == progressIdle_ ? QString() : progressIdle_);
}

bool ResultsPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == status_ && event->type() == QEvent::Resize) layoutStatus();
    // The resize is only observed: the base class's answer lets the event go on to the status row.
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolvik
