// The one seam through which the window program opens a file with its default application or shows a
// folder in the file manager. Tests install a recorder and see what would have been opened instead.
#pragma once
#include <QString>
#include <functional>

namespace tolvik {

enum class LaunchKind {
    OpenFile,    // the file handed to its default application
    ShowFolder,  // `xdg-open FOLDER`, run with an argument vector and waited for
};

using LaunchRecorder = std::function<void(LaunchKind, const QString& path)>;

// Installs a recorder that receives every launch instead of the desktop (tests); an empty one restores
// the desktop. Returns the previous recorder.
LaunchRecorder setLaunchRecorder(LaunchRecorder recorder);

// The program that opens a folder ("xdg-open"; tests put a recorder script there). Returns the previous one.
QString setFolderOpener(const QString& program);

// Opens a file with the desktop's default application; failures are ignored. Only absolute paths are
// handed on: anything else cannot name a catalogued entry and is dropped.
void openFileWithDesktop(const QString& path);

// Shows a folder in the file manager through `xdg-open`, waiting until it returns (at most a few
// seconds; a slower opener keeps running on its own). Only absolute paths. Returns false when the opener
// could not be started (none installed); what it does after it started is its own affair.
bool showFolderWithDesktop(const QString& folder);

}  // namespace tolvik
