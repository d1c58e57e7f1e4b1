// What the results list hands to other programs: the paths and names it copies, the drag data (file
// URIs only for paths present here, text for all), Show in Folder through the desktop's file manager
// (D-Bus, else xdg-open of the folder), and the export of every row to a file.
#pragma once
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "search/result_export.h"

class QMimeData;
class QObject;

namespace tolvik {

// Full path of a row: folder and name, with "/" after a folder's name.
std::string resultRowPath(const ResultTable& table, size_t row);

// True when something is at `path` on this machine (a link counts, whether or not its target is there).
bool presentHere(const std::string& path);

// The paths (or names) of `rows`, in the given order, one per line (no line break after the last).
std::string resultPathsText(const ResultTable& table, const std::vector<int>& rows);
std::string resultNamesText(const ResultTable& table, const std::vector<int>& rows);

// `path` as a file:// URI: every byte but the unreserved ones and "/" percent-encoded.
std::string fileUri(std::string_view path);

// Drag and copy data of `rows`: text/plain holds the path bytes, one per line; text/uri-list holds the
// file:// URIs (CR LF after each) of the rows whose path exists here, and is absent when none does.
QMimeData* resultRowsMimeData(const ResultTable& table, const std::vector<int>& rows);

// Asks the file manager to show and select `paths` (org.freedesktop.FileManager1.ShowItems, answered
// within a few seconds); when no file manager answers, or no session bus is there, the folder of each
// path is opened with the folder opener instead (xdg-open, an argument vector, never a shell). Returns at
// once: the answer is awaited by `context`'s event loop. `failed` is called when neither the file manager
// nor the folder opener could show them.
void showInFileManager(const std::vector<std::string>& paths, QObject* context,
                       std::function<void()> failed = {});

// The bus connection Show in Folder calls: "" is the session bus, else a connection opened under that
// name with QDBusConnection::connectToBus (tests). Returns the previous name.
QString setFileManagerBus(const QString& connectionName);

// Export file formats by the file dialog's filters, and the format a file name's ending asks for.
QStringList exportFilters();
ExportFormat exportFormatFor(const QString& filter, const QString& fileName);

}  // namespace tolvik
