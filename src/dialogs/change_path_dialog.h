// The Replace Path dialog: replaces, in the folders of the selected result rows, every occurrence of
// one path text by another (case-sensitive, trimmed). Its fields keep what was last typed.
#pragma once
#include <QDialog>
#include <string>
#include <string_view>

#include "dialogs/dialog_host.h"
#include "store/state.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvik {

// `text` with every occurrence of `from` replaced by `to`, left to right, never searching replaced text
// again; an empty `from` changes nothing.
std::string replaceEveryOccurrence(std::string_view text, std::string_view from, std::string_view to);

class TChangePathMain : public QDialog {
    Q_OBJECT
  public:
    explicit TChangePathMain(TolvikState& state, QWidget* parent = nullptr);
    void retranslate();

    // Where OK applies the replacement: the selected rows of the results list, in display order.
    std::function<void(const FolderRewrite&)> rewriteSelected;

    // Replaces in the selected rows and closes.
    void BitBtnOkClick();

  private:
    TolvikState& s_;
    QLabel* LabelSearch;
    QLineEdit* PathOriginal;
    QLabel* LabelReplace;
    QLineEdit* PathReplace;
    QPushButton* BitBtnOk;
};

}  // namespace tolvik
