/*
 * Watches the events of the whole application and, when the pointer enters a widget, writes that
 * widget's help into one label. The table of keys tells three cases apart: no entry means ask the
 * parent, a null key means leave the line alone, and an empty key means clear it.
 */
#include "views/hover_help.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include "texts/captions.h"

namespace tolvik {

HoverHelp::HoverHelp(const Captions& captions, QLabel* line, QObject* parent)
    : QObject(parent), captions_(captions), line_(line) {
    // One filter on the application sees every widget's events, so registered controls need no
    // filter of their own.
    qApp->installEventFilter(this);
}

void HoverHelp::add(QWidget* w, const char* key) {
    // Null becomes an empty key, as a stored null means silent. The pointer itself is kept, so the
    // key's text must live on, as a literal does.
    keys_.insert(w, key ? key : "");
    if (key && *key) w->setAccessibleDescription(QString::fromStdString(captions_.get(key)));
}

void HoverHelp::addSilent(QWidget* w) { keys_.insert(w, nullptr); }

const char* HoverHelp::keyOf(QWidget* w) const { return keys_.value(w, nullptr); }

bool HoverHelp::showFor(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        auto it = keys_.constFind(w);
        // Only a missing entry passes the search to the parent; a silent one ends it.
        if (it == keys_.constEnd()) continue;
        if (it.value()) line_->setText(QString::fromStdString(captions_.get(it.value())));
        return true;
    }
    return false;
}

void HoverHelp::updateDescriptions() {
    for (auto it = keys_.constBegin(); it != keys_.constEnd(); ++it)
        if (it.value() && *it.value())
            it.key()->setAccessibleDescription(QString::fromStdString(captions_.get(it.value())));
}

bool HoverHelp::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Enter:
            if (watched->isWidgetType()) showFor(static_cast<QWidget*>(watched));
            break;
        case QEvent::Leave:
            // Leaving a control for the panel around it sends no Enter to the panel: look where the pointer
            // is.
            if (watched->isWidgetType()) {
                if (QWidget* under = QApplication::widgetAt(QCursor::pos()); under && under != watched)
                    showFor(under);
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace tolvik
