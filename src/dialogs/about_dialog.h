// The About dialog: logo, name, the main window's title as the version, the home-page link (hidden
// when the build names none), "Freeware", and credits that scroll while the dialog is shown.
#pragma once
#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTimer;

namespace tolvik {

// The program logo at the sizes shipped (16 to 256 pixels), for windows, the tray and About.
QIcon programIcon();

// A text area whose lines move up slowly and start again from the bottom when they are gone.
class ScrollingText : public QWidget {
    Q_OBJECT
  public:
    explicit ScrollingText(QWidget* parent = nullptr);
    // Lines "-" draw a rule; the first line is drawn bold as a heading.
    void setLines(const QStringList& lines);
    void start();
    void stop();
    bool isScrolling() const;
    int offset() const { return offset_; }
    QSize sizeHint() const override { return {240, 260}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void step();
    int contentHeight() const;

    QStringList lines_;
    QTimer* timer_;
    int offset_ = 0;
};

class TAboutMain : public QDialog {
    Q_OBJECT
  public:
    TAboutMain(const QString& homePage, QWidget* parent = nullptr);
    // LabelVersion := the main window's title; the credits start scrolling.
    void FormShow(const QString& mainWindowTitle);
    ScrollingText* credits() const { return ScrollingThanks; }
    QString versionText() const;

  protected:
    void done(int result) override;  // FormClose: the credits stop
    void closeEvent(QCloseEvent* event) override;

  private:
    QLabel* Image1;
    QLabel* LabelTolvik;
    QLabel* LabelVersion;
    QLabel* LabelWebTolvik;
    QLabel* LabelFreeware;
    ScrollingText* ScrollingThanks;
};

}  // namespace tolvik
