// The Delete database dialog: names the focused database and, on OK, removes its row, its files and
// (for the last one) the catalogue through the core's delete rule.
#pragma once
#include <QDialog>
#include <string>

#include "store/state.h"

class QLabel;
class QPushButton;

namespace tolvik {

class TDeleteDBMain : public QDialog {
    Q_OBJECT
  public:
    explicit TDeleteDBMain(TolvikState& state, QWidget* parent = nullptr);
    void retranslate();

    // PanelDelete := the title of index-list row `row` (when there is one).
    void FormShow(int row);
    // Deletes the database and closes. True afterwards when the catalogue file was removed with the
    // last database (the caller then empties the search-selection and results lists).
    void BitBtnOkClick();
    void BitBtnCancelClick() { reject(); }
    bool catalogueRemoved() const { return catalogueRemoved_; }
    // Why a damaged catalogue could not be kept before its removal; empty normally.
    const std::string& problem() const { return problem_; }

  private:
    TolvikState& s_;
    int row_ = -1;
    bool catalogueRemoved_ = false;
    std::string problem_;
    QLabel* PanelDelete;
    QPushButton* BitBtnCancel;
    QPushButton* BitBtnOk;
};

}  // namespace tolvik
