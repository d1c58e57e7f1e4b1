// One row of the results list (every field text, as the list shows and sorts it), how a found entry
// becomes one, and the results list's text order (A-Z folded, byte by byte, a prefix first).
#pragma once
#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

struct ResultEntry {
    std::string Name;
    std::string Folder;        // absolute, ending with "/"
    std::string Extension;     // ".txt", "" for none, " Folder" for folders and folder links
    std::string Size;          // FormatSize text, "0 Bytes" for a raw "0"
    std::string Modified;      // short date and long time; the date alone at midnight
    std::string Database;      // title of the database
    std::string RawSize;       // as stored
    std::string ExtensionKey;  // Extension, or ".~~~" when that is empty or blank
    std::string TypeFile;      // kind letter "a", "A", "f" or "F"
    std::string RawModified;   // as stored (local seconds)
};

// Extension of a file name, dot included: from the last "."; none when no "." follows the last "\",
// or when that "." starts the name or directly follows a "\".
std::string_view fileExtension(std::string_view name);

// Text order of the results list: A-Z compare as a-z, then byte order; a prefix sorts first.
int compareFoldedText(std::string_view a, std::string_view b);

// Stable sort by ExtensionKey: folders (" Folder") first, then by extension, names without one last.
void sortByExtensionKey(std::vector<ResultEntry>& rows);

// Formats a local-seconds moment as the list shows it, without any zone conversion; caches the
// locale's formats and the date text of the last day met.
class ModifiedFormatter {
  public:
    ModifiedFormatter();
    std::string format(int64_t localSeconds);

  private:
    QLocale locale_;
    QString timeFormat_;
    bool plainTime_ = false;  // "HH:mm:ss": written without Qt
    int64_t lastDay_ = INT64_MIN;
    std::string lastDate_;
};

}  // namespace tolvik
