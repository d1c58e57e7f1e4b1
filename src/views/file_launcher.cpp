#include "views/file_launcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <utility>

namespace tolvik {
namespace {

// xdg-open normally returns as soon as the file manager has the folder; some desktops keep it until the
// window closes, and the list must not freeze for that.
constexpr int kShowFolderWaitMs = 5000;

LaunchRecorder& recorder() {
    static LaunchRecorder r;
    return r;
}

QString& folderOpener() {
    static QString program = QStringLiteral("xdg-open");
    return program;
}

// A catalogued path is absolute; a relative one (or one that would read as an option) is never launched.
bool launchable(const QString& path) { return path.startsWith(QLatin1Char('/')); }

}  // namespace

LaunchRecorder setLaunchRecorder(LaunchRecorder r) { return std::exchange(recorder(), std::move(r)); }

QString setFolderOpener(const QString& program) { return std::exchange(folderOpener(), program); }

void openFileWithDesktop(const QString& path) {
    if (!launchable(path)) return;
    if (recorder()) return recorder()(LaunchKind::OpenFile, path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool showFolderWithDesktop(const QString& folder) {
    if (!launchable(folder)) return true;  // nothing to show: no failure of the opener
    if (recorder()) {
        recorder()(LaunchKind::ShowFolder, folder);
        return true;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(folderOpener());
    process->setArguments({folder});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) process->deleteLater();
    });
    process->start();
    // Deleting a running QProcess would kill the opener: a slow one is left to finish by itself.
    if (!process->waitForStarted()) return false;
    process->waitForFinished(kShowFolderWaitMs);
    return true;
}

}  // namespace tolvik
