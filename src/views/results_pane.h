// The results side of the Search tab (PanelListFiles): the results list and its status row, Found,
// Selected, Size, Time and the content file being read, each label widened for a longer text.
#pragma once
#include <QStringList>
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
    // What the last column of the status row tells once a search has ended, in place of its caption:
    // the databases the last search or load could not read (titles), and that search as you type has
    // turned itself off for want of memory. Shown at once unless a content file is shown.
    void setUnreadable(const QStringList& titles);
    void setTypeaheadOff();
    // The figures of a type-ahead search are in their labels.
    void typeaheadShown();
    void registerHoverHelp(HoverHelp& h);
    // The figures search as you type writes.
    void fillTypeaheadControls(TypeaheadControls& c) const;
    // Places the status labels on their spans.
    void layoutStatus();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString progressIdleText() const;
    void showNotes();

    const Captions& captions_;
    QStringList unreadable_;
    bool typeaheadOff_ = false;
    bool contentShown_ = false;  // the progress label shows a content file
    QString progressIdle_;       // what it shows when it does not, before it is fitted to its width
    ResultsView* view_ = nullptr;
    QWidget* status_ = nullptr;
    QLabel* found_ = nullptr;
    QLabel* selected_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* progress_ = nullptr;
};

}  // namespace tolvik
