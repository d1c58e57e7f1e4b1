/*
 * Builds a small modal dialog that compares the stored version reply with the running build's
 * number and offers a home page link. The constructor creates the widgets and calls retranslate()
 * for the button but leaves the panel empty, so FormActivate() has to run before panelText() gives
 * a result. Clicks on the link go through the replaceable function held by urlOpener().
 */
#include "dialogs/version_dialog.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "dialogs/dialog_texts.h"
#include "net/version_fetch.h"

namespace tolvik {

std::function<bool(const QString&)>& urlOpener() {
    static std::function<bool(const QString&)> open = [](const QString& url) {
        return QDesktopServices::openUrl(QUrl(url));
    };
    return open;
}

void setUpHomePageLink(QLabel* label, const QString& url) {
    label->setObjectName(QStringLiteral("LabelWebTolvik"));
    label->setVisible(!url.isEmpty());
    if (url.isEmpty()) return;
    // Both values go into one arg() call, so a percent sequence in the address, such as %20, is
    // not taken for a place marker. Escaping keeps quotes and ampersands from breaking the tag.
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), url.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setAccessibleName(url);
    // The opener is looked up at the click, so one replaced after this setup still takes effect.
    // An empty function makes the click do nothing.
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) {
        if (urlOpener()) urlOpener()(link);
    });
}

TVersionTolvikMain::TVersionTolvikMain(TolvikState& state, const QString& homePage, QWidget* parent)
    : QDialog(parent), s_(state) {
    setObjectName(QStringLiteral("TVersionTolvikMain"));
    setModal(true);
    setWindowTitle(QStringLiteral("Version"));
    PanelNewVersion = new QLabel(this);
    PanelNewVersion->setObjectName(QStringLiteral("PanelNewVersion"));
    PanelNewVersion->setFrameShape(QFrame::StyledPanel);
    PanelNewVersion->setAlignment(Qt::AlignCenter);
    PanelNewVersion->setWordWrap(true);
    PanelNewVersion->setMargin(10);
    PanelNewVersion->setMinimumWidth(360);
    LabelWebTolvik = new QLabel(this);
    setUpHomePageLink(LabelWebTolvik, homePage);
    BitBtnOk = new QPushButton(this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    auto* top = new QVBoxLayout(this);
    top->addWidget(PanelNewVersion);
    top->addWidget(LabelWebTolvik);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    retranslate();
}

void TVersionTolvikMain::retranslate() { BitBtnOk->setText(captionText(s_, "vCap4140")); }

void TVersionTolvikMain::FormActivate() {
    int64_t latest = 0;
    // Only equality counts: a reply that does not parse, or one that reads 5 when the build is 7,
    // gives the vCap6080 text.
    const bool same = parseVersionReply(s_.TolvikVersionWeb, latest).ok && latest == s_.TolvikVersion;
    PanelNewVersion->setText(captionText(s_, same ? "vCap6070" : "vCap6080"));
    PanelNewVersion->setAccessibleName(PanelNewVersion->text());
}

QString TVersionTolvikMain::panelText() const { return PanelNewVersion->text(); }

}  // namespace tolvik
