#include "views/prompt_text.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

namespace tolvik {

PromptText::PromptText(QLineEdit* edit, std::function<QString()> prompt)
    : QObject(edit), edit_(edit), prompt_(std::move(prompt)) {
    edit_->installEventFilter(this);
    // A combo box takes the keyboard focus for its line edit and hands the focus event on directly,
    // past this filter: the focus of the widget that stands in for the line edit is watched too.
    if (QWidget* proxy = edit_->focusProxy()) proxy->installEventFilter(this);
}

bool PromptText::showsPrompt() const { return !edit_->text().isEmpty() && edit_->text() == prompt_(); }

bool PromptText::eventFilter(QObject* watched, QEvent* event) {
    if (!showsPrompt()) return QObject::eventFilter(watched, event);
    if (watched != edit_) {  // the owning box: its focus only
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, edit_, [edit = edit_, this] {
                if (showsPrompt() && edit->hasFocus()) edit->selectAll();
            });
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::FocusIn:
            // After the line edit's own handling, which places the cursor for some reasons of focus.
            QTimer::singleShot(0, edit_, [edit = edit_, this] {
                if (showsPrompt() && edit->hasFocus()) edit->selectAll();
            });
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // The press would place the cursor inside the caption: it selects the caption instead.
                if (!edit_->hasFocus()) edit_->setFocus(Qt::MouseFocusReason);
                edit_->selectAll();
                return true;
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tolvik
