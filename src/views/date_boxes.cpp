#include "views/date_boxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <algorithm>

namespace tolvik {

QString wholeYearDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(shortYear, QStringLiteral("yyyy"));
    if (!format.contains(QLatin1Char('y'))) format += QStringLiteral(" yyyy");
    return format;
}

WholeDateEdit::WholeDateEdit(QWidget* parent) : QDateEdit(parent) { showWhole(); }

WholeDateEdit::WholeDateEdit(const QDate& date, QWidget* parent) : QDateEdit(date, parent) { showWhole(); }

void WholeDateEdit::showWhole() {
    const QString format = wholeYearDateFormat(locale());
    setDisplayFormat(format);
    const QFontMetrics fm(font());
    auto advance = [&](const QDate& d) { return fm.horizontalAdvance(locale().toString(d, format)); };
    // What the box adds around its text (frame, arrows), as its own size hint counts it.
    const int around = sizeHint().width() - std::max(advance(minimumDate()), advance(maximumDate()));
    int widest = 0;
    for (int month = 1; month <= 12; ++month) widest = std::max(widest, advance(QDate(2028, month, 28)));
    setMinimumWidth(widest + std::max(around, 0) + 4);
}

QDate WholeDateEdit::parsed(const QString& text) const {
    const QDate d = locale().toDate(text.trimmed(), displayFormat());
    // Whole, as shown: "6/30/202" is no date yet, though it would read as the year 202.
    if (!d.isValid() || d < minimumDate() || d > maximumDate() ||
        locale().toString(d, displayFormat()) != text.trimmed())
        return {};
    return d;
}

QValidator::State WholeDateEdit::validate(QString& input, int& pos) const {
    if (parsed(input).isValid()) return QValidator::Acceptable;
    const QString format = displayFormat();
    for (const QChar c : input)
        if (!c.isLetterOrNumber() && !c.isSpace() && !format.contains(c)) return QValidator::Invalid;
    (void)pos;
    return QValidator::Intermediate;
}

QDateTime WholeDateEdit::dateTimeFromText(const QString& text) const {
    const QDate d = parsed(text);
    if (!d.isValid()) return QDateEdit::dateTimeFromText(text);
    QDateTime out = dateTime();
    out.setDate(d);
    return out;
}

void WholeDateEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                           !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (!printable && event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete) {
        QDateEdit::keyPressEvent(event);  // arrows, Page keys, Enter, Tab: as the toolkit has them
        return;
    }
    {
        // As in a text box: the box's own handlers of the text and the cursor, which put a half-typed
        // date back to the old one, do not see it.
        QSignalBlocker quiet(lineEdit());
        QApplication::sendEvent(lineEdit(), event);
    }
    // A date typed whole is the box's date at once; anything else is set right when the box is left.
    if (const QDate d = parsed(lineEdit()->text()); d.isValid() && d != date()) setDate(d);
}

}  // namespace tolvik
