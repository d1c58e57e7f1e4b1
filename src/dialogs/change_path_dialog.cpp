/*
 * Asks for a text and its replacement and hands the owner a function that rewrites one folder
 * path. The dialog changes no folder itself: on Ok, rewriteSelected gets the function and decides
 * which folders to put through it. The captions come from the program state and can be set again
 * with retranslate().
 */
#include "dialogs/change_path_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/dialog_texts.h"

namespace tolvik {

std::string replaceEveryOccurrence(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    // An empty search text would be found at every position without moving on, so the loop would
    // never end.
    if (from.empty()) return std::string(text);
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // The search goes on behind the match in the source text, so inserted text is not searched
        // again: replacing "a" by "aa" in "aba" gives "aabaa" and ends.
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

TChangePathMain::TChangePathMain(TolvikState& state, QWidget* parent) : QDialog(parent), s_(state) {
    setObjectName(QStringLiteral("TChangePathMain"));
    setModal(true);
    LabelSearch = new QLabel(this);
    LabelSearch->setObjectName(QStringLiteral("LabelSearch"));
    PathOriginal = new QLineEdit(QStringLiteral("Z:\\"), this);
    PathOriginal->setObjectName(QStringLiteral("PathOriginal"));
    LabelReplace = new QLabel(this);
    LabelReplace->setObjectName(QStringLiteral("LabelReplace"));
    PathReplace = new QLineEdit(QStringLiteral("C:\\"), this);
    PathReplace->setObjectName(QStringLiteral("PathReplace"));
    BitBtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    LabelSearch->setBuddy(PathOriginal);
    LabelReplace->setBuddy(PathReplace);
    PathOriginal->setMinimumWidth(380);
    PathReplace->setMinimumWidth(380);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    auto* top = new QVBoxLayout(this);
    top->addWidget(LabelSearch);
    top->addWidget(PathOriginal);
    top->addSpacing(6);
    top->addWidget(LabelReplace);
    top->addWidget(PathReplace);
    top->addSpacing(6);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(PathOriginal, PathReplace);
    setTabOrder(PathReplace, BitBtnOk);

    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    retranslate();
}

void TChangePathMain::retranslate() {
    setWindowTitle(captionText(s_, "vCap9100"));
    LabelSearch->setText(captionText(s_, "vCap9110"));
    LabelReplace->setText(captionText(s_, "vCap9120"));
}

void TChangePathMain::BitBtnOkClick() {
    // Blanks at both ends of the fields are dropped, so they can be neither searched for nor
    // inserted.
    const std::string from = utf8(PathOriginal->text().trimmed());
    const std::string to = utf8(PathReplace->text().trimmed());
    // With no callback set or an empty search text nothing is rewritten, yet the dialog still
    // closes as accepted. An empty replacement is allowed and deletes the matches. The function
    // refers to the local from and to, so rewriteSelected must use it before returning and not
    // keep it.
    if (rewriteSelected && !from.empty())
        rewriteSelected([&](std::string_view folder) { return replaceEveryOccurrence(folder, from, to); });
    accept();
}

}  // namespace tolvik
