/*
 * Builds the About dialog and moves its credits with a timer. ScrollingText keeps one pixel count,
 * offset_: step() raises it and asks for a repaint, and paintEvent() works out the place of each
 * line from it. The TAboutMain constructor creates the widgets and sets the credits, but the
 * version label stays empty and the text stands still until FormShow() is called. Closing the
 * dialog stops the timer.
 */
#include "dialogs/about_dialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/version_dialog.h"

// The logo lives in a resource file of the window library; a static library needs it registered.
static void initLogoResources() { Q_INIT_RESOURCE(logo); }

namespace tolvik {

namespace {

constexpr int kStepMs = 40;  // one pixel every 40 ms: about 25 pixels a second

// The first entry serves as heading and as accessible name; each "-" becomes a rule.
const QStringList& creditLines() {
    static const QStringList lines = {
        QStringLiteral("Tolvik"),
        QStringLiteral("-"),
        QStringLiteral("Built with"),
        QStringLiteral("Qt 6"),
        QStringLiteral("libzip and zlib"),
        QStringLiteral("CLI11"),
        QStringLiteral("GoogleTest"),
        QStringLiteral("-"),
        QStringLiteral("Translations"),
        QStringLiteral("Deutsch"),
        QStringLiteral("English"),
        QStringLiteral("Español"),
        QStringLiteral("Français"),
        QStringLiteral("-"),
        QStringLiteral("Thanks to everyone"),
        QStringLiteral("who reported a fault"),
        QStringLiteral("or asked for a feature"),
    };
    return lines;
}

}  // namespace

QIcon programIcon() {
    // Has to come before addFile(), which finds the ":/logo/" paths only once the resource is
    // registered. The function stands outside the namespace because Q_INIT_RESOURCE cannot be used
    // inside one.
    initLogoResources();
    QIcon icon;
    for (int size : {16, 32, 48, 128, 256}) icon.addFile(QStringLiteral(":/logo/tolvik-%1.png").arg(size));
    return icon;
}

ScrollingText::ScrollingText(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("ScrollingThanks"));
    timer_->setInterval(kStepMs);
    connect(timer_, &QTimer::timeout, this, [this] { step(); });
    // paintEvent() draws only text and rules, so Qt has to fill the background before each
    // repaint, here with the Base colour.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void ScrollingText::setLines(const QStringList& lines) {
    lines_ = lines;
    // The text is painted, not held in labels, so screen readers get it through the accessible
    // name and description, without the "-" entries.
    QStringList spoken;
    for (const QString& l : lines)
        if (l != QLatin1String("-")) spoken << l;
    setAccessibleName(lines.isEmpty() ? QString() : lines.front());
    setAccessibleDescription(spoken.join(QStringLiteral(", ")));
    update();
}

void ScrollingText::start() {
    // At a height of 240 the offset starts at 228, which puts the first line at y = 240 - 228 =
    // 12. The maximum keeps the offset from going negative in a very low widget.
    offset_ = std::max(0, height() - 12);  // the heading shows at once, near the top
    timer_->start();
}
void ScrollingText::stop() { timer_->stop(); }
bool ScrollingText::isScrolling() const { return timer_->isActive(); }

int ScrollingText::contentHeight() const {
    // Multiplies before halving, so the result is never less than the painted height: 17 lines at
    // a spacing of 17 give 433, while paintEvent() uses 17 * 25 = 425. The text has therefore left
    // the widget before step() starts it again.
    return static_cast<int>(lines_.size()) * fontMetrics().lineSpacing() * 3 / 2;
}

void ScrollingText::step() {
    ++offset_;
    // With a height of 240 and a content height of 433, the offset runs up to 673 and then returns
    // to 0, where the first line lies just below the bottom edge.
    if (offset_ > height() + contentHeight()) offset_ = 0;  // all gone above the top: start again below
    update();
}

void ScrollingText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int lineH = fontMetrics().lineSpacing() * 3 / 2;
    // Top of the first line: offset 0 puts it at the bottom edge, and each step lifts it by one
    // pixel.
    int y = height() - offset_;
    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < lines_.size(); ++i, y += lineH) {
        // Lines wholly outside the widget are skipped; y still advances, since the loop header
        // does that.
        if (y + lineH < 0 || y > height()) continue;
        const QRect r(0, y, width(), lineH);
        if (lines_[i] == QLatin1String("-")) {
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(width() / 4, y + lineH / 2, width() * 3 / 4, y + lineH / 2);
            continue;
        }
        // Pen and font are set again for each text line, since a rule leaves its own pen behind
        // and the heading its bold font.
        p.setPen(palette().color(QPalette::Text));
        p.setFont(i == 0 ? bold : font());
        p.drawText(r, Qt::AlignCenter, lines_[i]);
    }
}

TAboutMain::TAboutMain(const QString& homePage, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAboutMain"));
    setModal(true);
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(programIcon());

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(programIcon().pixmap(128, 128));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setAccessibleName(QStringLiteral("Tolvik"));  // the name, in every language
    LabelTolvik = new QLabel(QStringLiteral("Tolvik"), this);
    LabelTolvik->setObjectName(QStringLiteral("LabelTolvik"));
    QFont nameFont = LabelTolvik->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(17);
    LabelTolvik->setFont(nameFont);
    LabelTolvik->setAlignment(Qt::AlignCenter);
    LabelVersion = new QLabel(this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelVersion->setAlignment(Qt::AlignCenter);
    LabelVersion->setWordWrap(false);  // the title on one line: the column widens to it
    LabelWebTolvik = new QLabel(this);
    setUpHomePageLink(LabelWebTolvik, homePage);
    LabelFreeware = new QLabel(QStringLiteral("Freeware"), this);
    LabelFreeware->setObjectName(QStringLiteral("LabelFreeware"));
    QFont bold = LabelFreeware->font();
    bold.setBold(true);
    LabelFreeware->setFont(bold);
    LabelFreeware->setAlignment(Qt::AlignCenter);
    // Makes a new line per call, because a widget can take only one place in a layout. The dialog
    // owns each.
    auto rule = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Raised);
        return line;
    };
    ScrollingThanks = new ScrollingText(this);
    ScrollingThanks->setLines(creditLines());
    ScrollingThanks->setMinimumSize(220, 240);

    auto* left = new QVBoxLayout;
    left->addWidget(Image1);
    left->addWidget(LabelTolvik);
    left->addWidget(LabelVersion);
    left->addWidget(LabelWebTolvik);
    left->addWidget(rule());
    left->addWidget(LabelFreeware);
    left->addWidget(rule());
    left->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addWidget(ScrollingThanks, 1);
    // Ties the dialog to its size hint: it cannot be resized by hand, and it grows when FormShow()
    // sets a long title in LabelVersion.
    top->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutMain::FormShow(const QString& mainWindowTitle) {
    LabelVersion->setText(mainWindowTitle);
    ScrollingThanks->start();
}

QString TAboutMain::versionText() const { return LabelVersion->text(); }

// accept() and reject() both end here, so the timer stops whichever way the dialog is left.
// Stopping it a second time does no harm.
void TAboutMain::done(int result) {
    ScrollingThanks->stop();
    QDialog::done(result);
}

void TAboutMain::closeEvent(QCloseEvent* event) {
    ScrollingThanks->stop();
    QDialog::closeEvent(event);
}

}  // namespace tolvik
