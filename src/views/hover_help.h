// The help line of the status row: entering a control shows its one-line help (a caption read at that
// moment), entering a background panel empties the line, other controls leave it as it is.
#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <string>

class QLabel;
class QWidget;

namespace tolvik {

class Captions;

class HoverHelp : public QObject {
    Q_OBJECT
  public:
    HoverHelp(const Captions& captions, QLabel* line, QObject* parent = nullptr);

    // Entering `w` (or a part of it without an entry of its own) shows the caption `key`; an empty key
    // empties the line.
    void add(QWidget* w, const char* key);
    // Entering `w` leaves the line as it is (lists and pages without help of their own).
    void addSilent(QWidget* w);

    // Shows the help of the nearest registered widget at or above `w`; returns false when none is.
    bool showFor(QWidget* w);
    // The controls' accessible descriptions follow their help texts (after a language change).
    void updateDescriptions();
    // Key registered for a widget (tests); nullptr when none.
    const char* keyOf(QWidget* w) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const Captions& captions_;
    QLabel* line_;
    QHash<QWidget*, const char*> keys_;  // nullptr value: silent
};

}  // namespace tolvik
