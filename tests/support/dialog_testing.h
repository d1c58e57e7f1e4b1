// Helpers for the dialog tests: one application object, a state in a temp folder, answering the next
// modal dialog, and recording the notices shown.
#pragma once
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "store/state.h"
#include "support/test_support.h"
#include "views/notices.h"

namespace tolvik::test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "dialog_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives to the end of the process
    return *app;
}

// A state whose program folder is a fresh temp folder.
struct DialogFixture {
    TempDir home;
    std::unique_ptr<TolvikState> state;
    DialogFixture() {
        qtApp();
        state = std::make_unique<TolvikState>(home.path());
    }
};

// Runs `answer` on the next modal window that opens (polled every 10 ms, given up after 5 s).
inline void onNextModal(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (w) answer(w);
    });
    timer->start(10);
}

// Records every notice instead of showing it, answering `answer`; restores the windows when done.
class NoticeRecorder {
  public:
    explicit NoticeRecorder(bool answer = true) {
        previous_ = setNoticeResponder([this, answer](const Notice& n) {
            notices.push_back(n);
            return answer;
        });
    }
    ~NoticeRecorder() { setNoticeResponder(previous_); }
    std::vector<Notice> notices;

  private:
    NoticeResponder previous_;
};

// Object names of the edit, list and combo boxes of `dialog` that neither a label's buddy nor an
// accessible name announces to a screen reader (the line edits inside combo boxes and pickers aside).
inline QStringList unlabelledInputs(QWidget* dialog) {
    QStringList out;
    const auto labels = dialog->findChildren<QLabel*>();
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) &&
            !qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w))
            continue;
        QObject* p = w->parent();
        if (p && (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p))) continue;
        bool labelled = !w->accessibleName().isEmpty();
        for (QLabel* l : labels) labelled = labelled || l->buddy() == w;
        if (!labelled) out << w->objectName();
    }
    return out;
}

}  // namespace tolvik::test
