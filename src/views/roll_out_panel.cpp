/*
 * Builds the collapsible panel and paints the run indicator. The title button's checked state
 * drives the panel: a click, a key or setExpanded changes it, and the button's toggled signal then
 * turns the arrow, shows or hides the body and emits expandedChanged.
 */
#include "views/roll_out_panel.h"

#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvik {

RollOutPanel::RollOutPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    title_ = new QToolButton(this);
    title_->setCheckable(true);
    title_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    title_->setArrowType(Qt::RightArrow);
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont plain = title_->font();
    plain.setBold(false);
    title_->setFont(plain);
    body_ = new QWidget(this);
    body_->setVisible(false);
    body_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // never squeezed
    layout->addWidget(title_);
    layout->addWidget(body_);
    connect(title_, &QToolButton::toggled, this, [this](bool on) {
        title_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        body_->setVisible(on);
        Q_EMIT expandedChanged(on);
    });
    setMouseTracking(true);
    title_->setMouseTracking(true);
}

void RollOutPanel::setTitle(const QString& text) { title_->setText(text); }
bool RollOutPanel::expanded() const { return title_->isChecked(); }
// Toggled fires only on a change, so asking for the state the panel already has emits no
// expandedChanged.
void RollOutPanel::setExpanded(bool on) { title_->setChecked(on); }

IndicatorShape::IndicatorShape(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void IndicatorShape::setLit(bool on) {
    if (lit_ == on) return;
    lit_ = on;
    update();
}

void IndicatorShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At the hinted size of 40 by 18 this leaves 33 by 11, and the corner radius of half the
    // height, 5.5, rounds both ends into half circles.
    const QRectF r = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(palette().color(lit_ ? QPalette::Highlight : QPalette::Midlight));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

}  // namespace tolvik
