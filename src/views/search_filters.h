// The search side's two roll-outs: "Date - Size Select" (date range, size range with units) and "Text
// Select" (content, whole words, case). Each box is enabled by its check box; readInto() reads and checks
// every option at once, as the Search press needs them.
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
struct TypeaheadControls;

class SearchFilters : public QWidget {
    Q_OBJECT
  public:
    explicit SearchFilters(QWidget* parent = nullptr);

    // Fills the filter part of `o`; on a size box that is not a number (or too big) returns the caption
    // key of the notice to show (the box has the focus then), else nullptr. An empty size box becomes 0.
    const char* readInto(SearchOptions& o);

    // The filters' boxes search as you type reads (the content box: only Enter searches while ticked).
    void fillTypeaheadControls(TypeaheadControls& c) const;
    void setCaptions(const Captions& c);
    void registerHoverHelp(HoverHelp& h);
    // Chains the filters' controls into the keyboard order after `previous`; returns the last one.
    QWidget* chainTabOrder(QWidget* previous);

  Q_SIGNALS:
    // Enter in the content box.
    void searchPressed();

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
