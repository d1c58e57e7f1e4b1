// One line over an empty list telling a first-time user where to begin: shown while the catalogue holds
// no database, gone as soon as one exists. It lets clicks through to the list under it.
#pragma once
#include <QLabel>
#include <functional>

class QAbstractItemView;

namespace tolvik {

class FirstStartHint : public QLabel {
    Q_OBJECT
  public:
    // Placed over `view`'s visible area; `shown` says whether it is wanted now.
    FirstStartHint(QAbstractItemView* view, std::function<bool()> shown, const char* objectName);
    // Shows or hides it as `shown` says, and fits it to the view.
    void refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* area_;
    std::function<bool()> shown_;
};

}  // namespace tolvik
