/*
 * Builds the two modal stop dialogs and ties them to the notice mechanism. The base constructor
 * lays out one bold message and one OK button, and the two subclasses only supply texts and an
 * object name. registerStopNotices must run before these notices can be presented by these
 * windows; each presentation then builds a dialog on the stack and blocks in exec until it closes.
 */
#include "dialogs/stop_notices.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "texts/captions.h"
#include "views/notices.h"

namespace tolvik {
namespace {

QString cap(const Captions& c, const char* key) { return QString::fromStdString(c.get(key)); }

}  // namespace

TStopNoticeBase::TStopNoticeBase(QWidget* parent, const QString& title, const QString& text,
                                 const QString& ok)
    : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    adoptWindowFont(this, parent);  // the font chosen in the settings, not the one at start-up
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->setSpacing(14);
    PanelStop = new QLabel(text, this);
    PanelStop->setObjectName(QStringLiteral("PanelStop"));
    PanelStop->setAlignment(Qt::AlignCenter);
    // Starts from the label's present font, so bold changes the weight and leaves family and size
    // alone.
    QFont f = PanelStop->font();
    f.setBold(true);
    PanelStop->setFont(f);
    BitBtnOk = new QPushButton(ok, this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(PanelStop);
    layout->addWidget(BitBtnOk, 0, Qt::AlignHCenter);
    setMinimumWidth(280);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
}

TStopIndexMain::TStopIndexMain(QWidget* parent, const Captions& c)
    : TStopNoticeBase(parent, stopIndexNotice(c).title, stopIndexNotice(c).text, cap(c, "vCap4140")) {
    setObjectName(QStringLiteral("TStopIndexMain"));
}

TStopSearchMain::TStopSearchMain(QWidget* parent, const Captions& c)
    : TStopNoticeBase(parent, stopSearchNotice(c).title, stopSearchNotice(c).text, cap(c, "vCap4140")) {
    setObjectName(QStringLiteral("TStopSearchMain"));
}

void registerStopNotices(const Captions& captions) {
    // The presenters keep this address, not a copy, so the captions object must outlive every
    // later notice.
    const Captions* c = &captions;
    // The Notice passed in is ignored: the constructor reads title and text from the captions
    // again, so a language change shows at the next notice.
    setNoticePresenter(NoticeKind::StopIndex, [c](QWidget* parent, const Notice&) {
        TStopIndexMain dialog(parent, *c);
        dialog.exec();
        return true;
    });
    setNoticePresenter(NoticeKind::StopSearch, [c](QWidget* parent, const Notice&) {
        TStopSearchMain dialog(parent, *c);
        dialog.exec();
        return true;
    });
}

}  // namespace tolvik
