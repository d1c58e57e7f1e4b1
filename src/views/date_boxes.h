// Date boxes that show a date whole and take a date typed as it is shown: the short date format of the
// box's locale with a four-digit year (a two-digit one reads "26" as 1926), room for the widest month,
// and typing that goes into the box as into a text box (the toolkit's own section-by-section entry turns
// "30.06.2026" typed over a selected date into another day).
#pragma once
#include <QDate>
#include <QDateEdit>
#include <QString>

class QKeyEvent;
class QLocale;

namespace tolvik {

// The locale's short date format with every two-digit year made a four-digit one.
QString wholeYearDateFormat(const QLocale& locale);

class WholeDateEdit : public QDateEdit {
  public:
    explicit WholeDateEdit(QWidget* parent = nullptr);
    WholeDateEdit(const QDate& date, QWidget* parent = nullptr);

  protected:
    // A text that reads whole as a date in the format shown is one; a text that may still grow into one
    // is let through while it is typed.
    QValidator::State validate(QString& input, int& pos) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void showWhole();
    QDate parsed(const QString& text) const;
};

}  // namespace tolvik
