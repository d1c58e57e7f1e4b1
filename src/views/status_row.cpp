/*
 * Builds the window's bottom row from a stretching help line and two fixed-width indicator frames,
 * and lends the same sunken label style to other callers through a free function. A passing
 * message shares the help line with whatever else writes there: the text it displaces is
 * remembered, and a single-shot timer puts it back.
 */
#include "views/status_row.h"

#include <QFrame>
#include <QHBoxLayout>

#include "views/hover_help.h"
#include "views/roll_out_panel.h"

namespace tolvik {

QLabel* statusLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    // Plain text keeps characters such as < and & literal, where QLabel's default would guess at
    // rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

StatusRow::StatusRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PanelStatusHelp"));
    setFixedHeight(28);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    help_ = statusLabel(this, "PanelHelpInfo");
    help_->setMargin(2);
    // With the ignored size policy, this lets a long text be cut off instead of forcing the window
    // wider.
    help_->setMinimumWidth(1);
    help_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(help_, 1);
    sayTimer_ = new QTimer(this);
    sayTimer_->setObjectName(QStringLiteral("TimerSay"));
    sayTimer_->setSingleShot(true);
    sayTimer_->setInterval(kSayMs);
    connect(sayTimer_, &QTimer::timeout, this, [this] {
        if (help_->text() == said_) help_->setText(before_);
    });
    auto* searchFrame = new QFrame(this);
    auto* indexFrame = new QFrame(this);
    searchFrame->setObjectName(QStringLiteral("Panel38"));
    indexFrame->setObjectName(QStringLiteral("Panel37"));
    search_ = new IndicatorShape(searchFrame);
    index_ = new IndicatorShape(indexFrame);
    search_->setObjectName(QStringLiteral("ProgressBarSearch"));
    index_->setObjectName(QStringLiteral("ProgressBarIndex"));
    for (auto [frame, shape] : {std::pair<QFrame*, QWidget*>{searchFrame, search_}, {indexFrame, index_}}) {
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Sunken);
        frame->setFixedWidth(50);
        auto* l = new QHBoxLayout(frame);
        l->setContentsMargins(1, 1, 1, 1);
        l->addWidget(shape);
        row->addWidget(frame);
    }
    searchFrame_ = searchFrame;
    indexFrame_ = indexFrame;
}

void StatusRow::say(const QString& text) {
    // With "A" in the line, say("B") then say("C") still brings back "A"; had other code written
    // "D" between them, "D" would return.
    if (!sayTimer_->isActive() || help_->text() != said_) before_ = help_->text();
    said_ = text;
    help_->setText(text);
    // Starting a running timer restarts it, so the latest message gets its full 5000 ms.
    sayTimer_->start();
}

void StatusRow::setSearchLit(bool on) { search_->setLit(on); }
void StatusRow::setIndexLit(bool on) { index_->setLit(on); }

void StatusRow::registerHoverHelp(HoverHelp& h) {
    h.add(indexFrame_, "");
    h.add(searchFrame_, "");
    h.add(help_, "vHlp0900");
    h.add(search_, "vHlp0910");
    h.add(index_, "vHlp0920");
}

}  // namespace tolvik
