/*
 * Shows the title of one database and, on OK, deletes it from the shared state and saves the
 * result. FormShow() has to run before each showing, because it sets the row and clears the
 * outcome of the previous deletion. The opener reads that outcome through catalogueRemoved() and
 * problem() once the dialog has closed.
 */
#include "dialogs/delete_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/dialog_texts.h"
#include "store/database_dialog_steps.h"
#include "store/database_edit.h"

namespace tolvik {

TDeleteDBMain::TDeleteDBMain(TolvikState& state, QWidget* parent) : QDialog(parent), s_(state) {
    setObjectName(QStringLiteral("TDeleteDBMain"));
    setModal(true);
    PanelDelete = new QLabel(this);
    PanelDelete->setObjectName(QStringLiteral("PanelDelete"));
    PanelDelete->setFrameShape(QFrame::StyledPanel);
    PanelDelete->setAlignment(Qt::AlignCenter);
    PanelDelete->setWordWrap(true);
    PanelDelete->setMinimumSize(320, 60);
    PanelDelete->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    BitBtnCancel = new QPushButton(this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    BitBtnCancel->setAutoDefault(false);
    BitBtnOk = new QPushButton(this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnCancel);
    buttons->addWidget(BitBtnOk);
    auto* top = new QVBoxLayout(this);
    top->addWidget(PanelDelete, 1);
    top->addLayout(buttons);
    setTabOrder(BitBtnCancel, BitBtnOk);

    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
    retranslate();
    // The size follows the layout's size hint, so a longer caption still makes the dialog grow.
    layout()->setSizeConstraint(QLayout::SetFixedSize);  // fixed dialog border
}

void TDeleteDBMain::retranslate() {
    setWindowTitle(captionText(s_, "vHlp1020"));
    BitBtnCancel->setText(captionText(s_, "vCap4130"));
    BitBtnOk->setText(captionText(s_, "vCap4140"));
}

void TDeleteDBMain::FormShow(int row) {
    row_ = row;
    catalogueRemoved_ = false;
    problem_.clear();
    // A row outside the list shows an empty panel; BitBtnOkClick() repeats this check and then
    // closes without deleting.
    const bool valid = row >= 0 && row < static_cast<int>(s_.indexList.size());
    PanelDelete->setText(valid ? qtext(s_.indexList[static_cast<size_t>(row)].entry.Name) : QString());
    // Reads the panel's text back, so it must follow setText().
    PanelDelete->setAccessibleName(windowTitle() + QStringLiteral(": ") + PanelDelete->text());
    BitBtnOk->setFocus();
}

void TDeleteDBMain::BitBtnOkClick() {
    s_.vWriteDatabaseIni = false;
    if (row_ >= 0 && row_ < static_cast<int>(s_.indexList.size())) {
        DeleteOutcome out = deleteDatabase(s_, row_);
        // The catalogue first, the files after it; a failed save removes nothing and shows the disk.
        Status st = saveDialogChange(s_, [&] { return saveDeletion(s_, out); });
        s_.vWriteDatabaseIni = false;
        // Reported as removed only when the save succeeded as well. After a failure the dialog
        // still closes, and problem() is then the only place that tells why.
        catalogueRemoved_ = st && out.catalogueRemoved;
        if (!st) problem_ = st.message;
    }
    accept();
}

}  // namespace tolvik
