/*
 * Turns result rows into text, URIs and drag data, and shows their files on the desktop.
 * resultRowPath builds the path that the copied paths and the drag data share, and fileUri encodes
 * paths for both the drag data and the D-Bus call. showInFileManager sends its call without
 * waiting and falls back to openContainingFolders when the bus is not connected or the reply is an
 * error. The export functions at the end tie dialog filters and file names to formats.
 */
#include "views/results_actions.h"

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMimeData>
#include <QStringList>
#include <set>
#include <utility>

#include "views/file_launcher.h"

namespace tolvik {

namespace {

// A file manager that takes longer than this is taken as absent: the folder opens instead.
constexpr int kShowItemsTimeoutMs = 3000;

QString& busName() {
    static QString name;
    return name;
}

bool isFolderKind(char kind) { return kind == 'f' || kind == 'F'; }

// The folder that holds `path` ("/" after it), for a folder's path too.
std::string containingFolder(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // With closing slashes already gone, "/a/b/" and "/a/b" both give "/a/". A path without any
    // slash gives an empty string, which the caller skips.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// False when the folder opener could not be started for one of them.
bool openContainingFolders(const std::vector<std::string>& paths) {
    // Folders already handled, so ten files from one folder open it once.
    std::set<std::string> done;
    // The opener's call stands to the left of "&& started" below, so the remaining folders are
    // still opened after one has failed.
    bool started = true;
    for (const std::string& p : paths) {
        const std::string folder = containingFolder(p);
        if (!folder.empty() && done.insert(folder).second)
            started = showFolderWithDesktop(
                          QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size()))) &&
                      started;
    }
    return started;
}

// `part` appends the text of one row to `out` itself; the line break goes in before every row but
// the first.
template <typename Part>
std::string joinRows(const std::vector<int>& rows, Part&& part) {
    std::string out;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k) out += '\n';
        part(out, static_cast<size_t>(rows[k]));
    }
    return out;
}

}  // namespace

bool presentHere(const std::string& path) {
    // A closing slash would make lstat follow a link to its target. Without it the link itself is
    // examined, so a dangling link still counts as present.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

std::string resultRowPath(const ResultTable& table, size_t row) {
    // Folder and name are joined with nothing between them, so the table's folder text has to
    // bring its own closing slash.
    std::string path(table.folder(row));
    path += table.name(row);
    if (isFolderKind(table.kind(row)) && (path.empty() || path.back() != '/')) path += '/';
    return path;
}

std::string resultPathsText(const ResultTable& table, const std::vector<int>& rows) {
    return joinRows(rows, [&](std::string& out, size_t r) { out += resultRowPath(table, r); });
}

std::string resultNamesText(const ResultTable& table, const std::vector<int>& rows) {
    return joinRows(rows, [&](std::string& out, size_t r) { out += table.name(r); });
}

std::string fileUri(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        // Where char is signed, a byte above 127 would be negative and give a wrong index into
        // kHex. As unsigned, the bytes C3 A9 become "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

QMimeData* resultRowsMimeData(const ResultTable& table, const std::vector<int>& rows) {
    // Created without a parent: ownership passes to the caller.
    auto* mime = new QMimeData;
    std::string text, uris;
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::string path = resultRowPath(table, static_cast<size_t>(rows[k]));
        if (k) text += '\n';
        text += path;
        if (presentHere(path)) uris += fileUri(path) + "\r\n";
    }
    // The bytes as they are: a name that is not UTF-8 still reaches a terminal as the name it is.
    mime->setData(QStringLiteral("text/plain"), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    if (!uris.empty())
        mime->setData(QStringLiteral("text/uri-list"),
                      QByteArray(uris.data(), static_cast<qsizetype>(uris.size())));
    return mime;
}

QString setFileManagerBus(const QString& connectionName) { return std::exchange(busName(), connectionName); }

void showInFileManager(const std::vector<std::string>& paths, QObject* context,
                       std::function<void()> failed) {
    if (paths.empty()) return;
    // The named form only looks up a connection opened earlier. An unknown name gives one that is
    // not connected, which leads to the folder fallback below.
    QDBusConnection bus = busName().isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName());
    if (!bus.isConnected()) {
        // On this path `failed` runs before the function returns, not later from the event loop.
        if (!openContainingFolders(paths) && failed) failed();
        return;
    }
    QStringList uris;
    for (const std::string& p : paths) uris << QString::fromLatin1(fileUri(p));  // all ASCII
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the URI list and then a startup id; the empty string fills that second
    // place, as the call must match the method's signature.
    call << uris << QString();
    // The watcher is a child of `context`. If `context` is destroyed before the reply, the watcher
    // goes with it and neither the fallback nor `failed` runs.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [paths, failed](QDBusPendingCallWatcher* w) {
                         // Nobody answered: the folder opener, and when that is missing too, `failed`.
                         if (w->isError() && !openContainingFolders(paths) && failed) failed();
                         // The watcher is still emitting its signal here, so its deletion waits
                         // for the event loop.
                         w->deleteLater();
                     });
}

QStringList exportFilters() {
    return {QStringLiteral("TSV (*.tsv)"), QStringLiteral("CSV (*.csv)"), QStringLiteral("JSON (*.json)")};
}

ExportFormat exportFormatFor(const QString& filter, const QString& fileName) {
    // The name's ending wins over the chosen filter: "list.csv" under the JSON filter is written
    // as CSV.
    if (fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) return ExportFormat::Csv;
    if (fileName.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) return ExportFormat::Json;
    if (fileName.endsWith(QStringLiteral(".tsv"), Qt::CaseInsensitive)) return ExportFormat::Tsv;
    // Reached only when the ending is none of the three. The prefixes must match the start of the
    // texts in exportFilters; any other filter means TSV.
    if (filter.startsWith(QStringLiteral("CSV"))) return ExportFormat::Csv;
    if (filter.startsWith(QStringLiteral("JSON"))) return ExportFormat::Json;
    return ExportFormat::Tsv;
}

}  // namespace tolvik
