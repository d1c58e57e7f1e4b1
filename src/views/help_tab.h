// The Help tab (HelpTabMain): the operator table, the search examples and what the program does beyond
// them, each on a page of its own that scrolls, and the Unicode note under them; every text follows the
// language loaded.
#pragma once
#include <QWidget>

class QGridLayout;
class QLabel;
class QTabWidget;

namespace tolvik {

class Captions;

class HelpTab : public QWidget {
    Q_OBJECT
  public:
    explicit HelpTab(QWidget* parent = nullptr);
    void setCaptions(const Captions& captions);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refillPages(const Captions& captions);

    QTabWidget* pages_ = nullptr;
    QGridLayout* operator_ = nullptr;
    QGridLayout* search_ = nullptr;
    QGridLayout* more_ = nullptr;  // what the program does beyond the searches
    QLabel* unicode_ = nullptr;
};

}  // namespace tolvik
