// tolvik: the window program.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "core/state.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tolvik::TolvikState state(tolvik::executableFolder());
    QMainWindow window;
    window.setWindowTitle(QString::fromStdString(state.windowTitle()));
    window.setMinimumSize(938, 400);
    window.resize(938, 400);
    auto* label = new QLabel(QStringLiteral("Tolvik"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return app.exec();
}
