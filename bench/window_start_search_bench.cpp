// The window's two waits a user feels, measured once per process: from main() to the window shown with
// its catalogue loaded, and from Enter in the query box to the "Found" panel holding the count. Built
// against two versions of the window (this one and a reference checkout), the driver
// bench/window_compare.sh alternates them and prints the medians of the ratios.
// Usage: window_start_search_bench HOME [QUERY [enter|click]]   (HOME from bench/make_catalogue.py)
// "click" presses the Search button instead of Enter (one press, whatever the query box does with Enter).
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <string>

#include "bench_util.h"
#include "store/state.h"
#include "views/tolvik_main.h"

int main(int argc, char** argv) {
    const double t0 = bench::nowSeconds();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HOME [QUERY [enter|click]]\n", argv[0]);
        return 2;
    }
    const QString query = QString::fromUtf8(argc > 2 ? argv[2] : "report");
    const bool click = argc > 3 && std::string(argv[3]) == "click";
    QApplication app(argc, argv);
    tolvik::TolvikState state(argv[1]);
    tolvik::TTolvikMain w(state);
    w.startUp();
    w.showAsStored();
    while (!w.windowHandle() || !w.windowHandle()->isExposed()) QApplication::processEvents();
    QApplication::processEvents();  // the first paint
    const double shown = bench::nowSeconds() - t0;

    auto* queryBox = w.findChild<QComboBox*>(QStringLiteral("ComboTypeYourSearch"));
    auto* foundLabel = w.findChild<QLabel*>(QStringLiteral("PanelFoundFiles"));
    auto* timeLabel = w.findChild<QLabel*>(QStringLiteral("PanelTimeFiles"));
    w.findChild<QPushButton*>(QStringLiteral("BitBtnAllDB"))->click();
    queryBox->setEditText(query);
    const QString idle = foundLabel->text();
    QLineEdit* edit = queryBox->lineEdit();
    edit->setFocus();
    const double t1 = bench::nowSeconds();
    if (click) {
        w.findChild<QPushButton*>(QStringLiteral("BitBtnSearch"))->click();
    } else {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    }
    // Waits in an event loop, as the program does (a spinning wait would take a processor from a worker).
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (foundLabel->text() != idle) loop.quit();
    });
    poll.start();
    if (foundLabel->text() == idle) loop.exec();
    QApplication::processEvents();  // the list shows its rows
    const double found = bench::nowSeconds() - t1;
    std::printf("%.1f %.1f %s |%s\n", shown * 1000, found * 1000, foundLabel->text().toStdString().c_str(),
                timeLabel->text().toStdString().c_str());
    return 0;
}
