/*
 * Lays a centred label over a view's viewport and shows it as long as the given function returns
 * true.
 */
#include "views/first_start_hint.h"

#include <QAbstractItemView>
#include <QEvent>

namespace tolvik {

FirstStartHint::FirstStartHint(QAbstractItemView* view, std::function<bool()> shown, const char* objectName)
    : QLabel(view->viewport()), area_(view->viewport()), shown_(std::move(shown)) {
    setObjectName(QString::fromLatin1(objectName));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(12);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    area_->installEventFilter(this);
    refresh();
}

void FirstStartHint::refresh() {
    // The label is in no layout, so its geometry is copied from the viewport here and at each of
    // its resizes.
    setGeometry(area_->rect());
    // An empty function hides the label.
    setVisible(shown_ && shown_());
}

bool FirstStartHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) setGeometry(area_->rect());
    return QLabel::eventFilter(watched, event);
}

}  // namespace tolvik
