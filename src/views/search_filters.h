// The search side's two roll-outs: "Date - Size Select" (date range, size range with units) and "Text
// Select" (content, whole words, case). Each box is enabled by its check box; read() reads and checks
// every option at once, for the Search press and for search as you type alike.
#pragma once
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace tolvik {

class Captions;
class HoverHelp;
class RollOutPanel;
struct SearchOptions;

class SearchFilters : public QWidget {
    Q_OBJECT
  public:
    explicit SearchFilters(QWidget* parent = nullptr);

    // Fills the filter part of `o`; on a size box that is not a number (or too big) returns the caption
    // key of the notice to show, else nullptr. An empty size box counts as 0. The box not a number is
    // named in `*badBox` when given. Changes no control.
    const char* read(SearchOptions& o, QLineEdit** badBox = nullptr) const;
    // Before a Search press reads the options: an empty size box shows 0 (up to the first box that is
    // not a number).
    void fillEmptySizeBoxes();
    void setCaptions(const Captions& c);
    void registerHoverHelp(HoverHelp& h);
    // Chains the filters' controls into the keyboard order after `previous`; returns the last one.
    QWidget* chainTabOrder(QWidget* previous);

  Q_SIGNALS:
    // Enter in the content box.
    void searchPressed();
    // The date or size filter was switched, or one in force was changed.
    void optionsChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildDateSize();
    void buildContent();

    RollOutPanel* dateSize_ = nullptr;
    RollOutPanel* content_ = nullptr;
    QCheckBox* checkDate_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QCheckBox* checkSize_ = nullptr;
    QLineEdit* minSize_ = nullptr;
    QLineEdit* maxSize_ = nullptr;
    QComboBox* minUnit_ = nullptr;
    QComboBox* maxUnit_ = nullptr;
    QCheckBox* checkText_ = nullptr;
    QComboBox* text_ = nullptr;
    QCheckBox* whole_ = nullptr;
    QCheckBox* case_ = nullptr;
};

}  // namespace tolvik
