// The window's two waits a user feels, measured once per process: from main() to the window shown with
// its catalogue loaded, and from Enter in the query box to the "Found" panel holding the count. Built
// against two versions of the window (this one and a reference checkout), the driver
// bench/window_compare.sh alternates them and prints the medians of the ratios.
// Usage: window_start_search_bench HOME [QUERY]   (HOME from bench/make_catalogue.py)
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>
#include <cstdio>
#include <string>

#include "bench_util.h"
#include "core/state.h"
#include "views/tolvik_main.h"

int main(int argc, char** argv) {
    const double t0 = bench::nowSeconds();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HOME [QUERY]\n", argv[0]);
        return 2;
    }
    const QString query = QString::fromUtf8(argc > 2 ? argv[2] : "report");
    QApplication app(argc, argv);
    tolvik::TolvikState state(argv[1]);
    tolvik::TTolvikMain w(state);
    w.startUp();
    w.showAsStored();
    while (!w.windowHandle() || !w.windowHandle()->isExposed()) QApplication::processEvents();
    QApplication::processEvents();  // the first paint
    const double shown = bench::nowSeconds() - t0;

    w.BitBtnAllDBClick();
    w.ComboTypeYourSearch->setEditText(query);
    const QString idle = w.PanelFoundFiles->text();
    QLineEdit* edit = w.ComboTypeYourSearch->lineEdit();
    edit->setFocus();
    const double t1 = bench::nowSeconds();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    while (w.PanelFoundFiles->text() == idle) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();  // the list shows its rows
    const double found = bench::nowSeconds() - t1;
    std::printf("%.1f %.1f %s\n", shown * 1000, found * 1000, w.PanelFoundFiles->text().toStdString().c_str());
    return 0;
}
