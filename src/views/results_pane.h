// The results side of the Search tab (PanelListFiles): the results list and its status row, Found,
// Selected, Size, Time and the content file being read, each label widened for a longer text.
#pragma once
#include <QWidget>
#include <cstdint>

class QLabel;

namespace tolvik {

class Captions;
class HoverHelp;
class ResultsView;
struct TypeaheadControls;
class TolvikState;

class ResultsPane : public QWidget {
    Q_OBJECT
  public:
    ResultsPane(TolvikState& state, QWidget* parent = nullptr);

    ResultsView* view() const { return view_; }
    // The figures' captions alone, as at start (`withProgress`) and when a search starts.
    void showIdle(const Captions& c, bool withProgress = true);
    // The figures of a finished or stopped search.
    void showFound(const Captions& c, int64_t found, int64_t elapsedMs);
    // The file the content filter reads now (elided in the middle).
    void showContentFile(const QString& path);
    void registerHoverHelp(HoverHelp& h);
    // The figures search as you type writes.
    void fillTypeaheadControls(TypeaheadControls& c) const;
    // Places the status labels on their spans.
    void layoutStatus();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ResultsView* view_ = nullptr;
    QWidget* status_ = nullptr;
    QLabel* found_ = nullptr;
    QLabel* selected_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* progress_ = nullptr;
};

}  // namespace tolvik
