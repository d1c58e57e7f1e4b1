/*
 * Tells the user that the databases folder has been changed, in two halves that meet in the notice
 * seam. showDatabasePathError() sends a notice carrying just the folder, and the presenter set by
 * registerDatabasePathErrorPresenter() builds the full message from it and runs the window. The
 * presenter has to be registered before the first such notice for this window to appear.
 */
#include "dialogs/path_error_dialog.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "dialogs/dialog_texts.h"
#include "views/notices.h"

namespace tolvik {

namespace {
// Title and message are fixed English texts, not captions, so a change of language does not reach
// them.
const QString kTitle = QStringLiteral("Database Path is Wrong ..");
}

QString databasePathErrorText(const std::string& pathDB) {
    return QStringLiteral("Warning: Database Path is Wrong .. \nChanging Database Path to: ") + qtext(pathDB);
}

TDBPathErrorMain::TDBPathErrorMain(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TDBPathErrorMain"));
    setModal(true);
    setWindowTitle(kTitle);
    PanelDBError = new QLabel(this);
    PanelDBError->setObjectName(QStringLiteral("PanelDBError"));
    PanelDBError->setWordWrap(true);
    PanelDBError->setFrameShape(QFrame::StyledPanel);
    PanelDBError->setMargin(8);
    PanelDBError->setMinimumWidth(420);
    PanelDBError->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    BitBtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addStretch(1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(PanelDBError, 1);
    top->addLayout(buttons);
    // Ties the window to the size its layout asks for: it follows the text and the user cannot
    // resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TDBPathErrorMain::setMessage(const QString& text) {
    PanelDBError->setText(text);
    PanelDBError->setAccessibleName(text);
}

void showDatabasePathError(QWidget* parent, const ProgramPaths& state) {
    showNotice(parent, Notice{NoticeKind::DatabasePathError, kTitle, qtext(state.vPathDB)});
}

void registerDatabasePathErrorPresenter() {
    setNoticePresenter(NoticeKind::DatabasePathError, [](QWidget* parent, const Notice& notice) {
        TDBPathErrorMain dialog(parent);
        dialog.setMessage(databasePathErrorText(utf8(notice.text)));
        // The size must be settled before the position is worked out from it. With 1920 x 1040
        // available at the origin and a dialog of 440 x 120, the centres are (959, 519) and (219,
        // 59), so it moves to (740, 460).
        dialog.adjustSize();
        // Centred on the screen.
        if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
            dialog.move(screen->availableGeometry().center() - dialog.rect().center());
        dialog.exec();
        return true;
    });
}

}  // namespace tolvik
