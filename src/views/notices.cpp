/*
 * Routes a notice to one of three answerers and returns the answer as a bool. showNotice asks the
 * installed responder first, then the presenter registered for the notice's kind, and falls back
 * to a standard message box last. Both hooks live in function-local statics shared by the whole
 * process, so they must be installed before the notice they are meant to catch.
 */
#include "views/notices.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <map>
#include <utility>

#include "texts/captions.h"

namespace tolvik {
namespace {

NoticeResponder& responder() {
    static NoticeResponder r;
    return r;
}

std::map<NoticeKind, NoticePresenter>& presenters() {
    static std::map<NoticeKind, NoticePresenter> p;
    return p;
}

}  // namespace

NoticeResponder setNoticeResponder(NoticeResponder r) { return std::exchange(responder(), std::move(r)); }

void setNoticePresenter(NoticeKind kind, NoticePresenter presenter) {
    presenters()[kind] = std::move(presenter);
}

void adoptWindowFont(QWidget* notice, const QWidget* parent) {
    if (notice && parent) notice->setFont(parent->window()->font());
}

Notice stopIndexNotice(const Captions& c) {
    return {NoticeKind::StopIndex, QString::fromStdString(c.get("vCap1055")),
            QString::fromStdString(c.get("vCap4180"))};
}

Notice stopSearchNotice(const Captions& c) {
    return {NoticeKind::StopSearch, QString::fromStdString(c.get("vCap0105")),
            QString::fromStdString(c.get("vCap4190"))};
}

bool showNotice(QWidget* parent, const Notice& notice) {
    if (responder()) return responder()(notice);
    auto it = presenters().find(notice.kind);
    // An empty presenter counts as none, so registering one for a kind brings its standard box
    // back.
    if (it != presenters().end() && it->second) return it->second(parent, notice);
    switch (notice.kind) {
        case NoticeKind::Question:
        case NoticeKind::OpenMany: {
            QMessageBox box(QMessageBox::Question, notice.title, notice.text,
                            QMessageBox::Yes | QMessageBox::No, parent);
            // Pressing Enter straight away answers No; only an explicit Yes returns true.
            box.setDefaultButton(QMessageBox::No);
            // A custom text replaces the toolkit's own label, shortcut included, so the ampersand
            // makes its first letter the Alt shortcut: "Ja" becomes "&Ja".
            if (!notice.yes.isEmpty()) box.button(QMessageBox::Yes)->setText(QLatin1Char('&') + notice.yes);
            if (!notice.no.isEmpty()) box.button(QMessageBox::No)->setText(QLatin1Char('&') + notice.no);
            return box.exec() == QMessageBox::Yes;
        }
        case NoticeKind::Warning:
        case NoticeKind::StopIndex:
        case NoticeKind::StopSearch:
        case NoticeKind::DatabasePathError:
            QMessageBox::warning(parent, notice.title, notice.text);
            return true;
        case NoticeKind::Information:
            break;
    }
    QMessageBox::information(parent, notice.title, notice.text);
    return true;
}

}  // namespace tolvik
