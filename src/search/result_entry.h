// One row of the results list (every field text, as the list shows and sorts it), how a found entry
// becomes one, the results list's text order (A-Z folded, byte by byte, a prefix first), and the size
// and date texts of its cells made without printf or a date object per row.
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
// or when that "." starts the name or directly follows a "\". Inline: loading a database asks it of
// every name.
inline std::string_view fileExtension(std::string_view name) {
    // From the end, the first "." or "\" met decides: a "\" after the last "." leaves none. Names are
    // short and so are extensions: a byte loop costs less than two library calls per name.
    for (size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == '\\') return {};
        if (c == '.') return i == 0 || name[i - 1] == '\\' ? std::string_view() : name.substr(i);
    }
    return {};
}

// Text order of the results list: A-Z compare as a-z, then byte order; a prefix sorts first.
int compareFoldedText(std::string_view a, std::string_view b);

// Stable sort by ExtensionKey: folders (" Folder") first, then by extension, names without one last.
void sortByExtensionKey(std::vector<ResultEntry>& rows);

// Appends FormatSize(bytes) with the given decimal separator, byte for byte the same text, computed
// in integers (the "%.2f" rounding of the exact quotient, ties to even).
void appendSizeText(std::string& out, int64_t bytes, std::string_view decimalSeparator);

// Formats a local-seconds moment as the list shows it, without any zone conversion: the locale's short
// date (one text per day, cached) and long time format, each written by arithmetic when its format is
// one it checked itself against, else by the locale; the date alone at midnight.
class ModifiedFormatter {
  public:
    ModifiedFormatter();  // the system locale
    explicit ModifiedFormatter(const QLocale& locale);
    std::string format(int64_t localSeconds);
    void append(std::string& out, int64_t localSeconds);
    // True when the time of day is written by arithmetic.
    bool fastTime() const { return fast_; }
    // True when the date is written by arithmetic (years 1000 to 9999; others by the locale).
    bool fastDate() const { return fastDate_; }

  private:
    struct Piece {
        enum Kind : uint8_t {
            Text,
            Hour24,
            Hour12,
            Minute,
            Second,
            AmPm,
            Day,
            Month,
            MonthShort,
            MonthLong,
            Year2,
            Year4
        } kind;
        bool pad = false;    // numbers: two digits
        std::string text;    // Text: the literal
        bool upper = false;  // AmPm: upper case, else lower case
    };
    static void appendText(std::vector<Piece>& pieces, const QString& text);  // joined to text before it
    bool compileTime();
    void appendTime(std::string& out, int h, int m, int s) const;
    bool compileDate();
    // False when the date is one the arithmetic does not write (a year outside 1000-9999).
    bool appendDate(std::string& out, int64_t day) const;
    const std::string& dateText(int64_t day);

    QLocale locale_;
    QString timeFormat_;
    bool fast_ = false, fastDate_ = false;
    std::vector<Piece> pieces_, datePieces_;
    std::string am_, pm_;
    size_t timeRoom_ = 0;  // the longest text the time pieces can make
    std::string monthShort_[12], monthLong_[12];
    struct DaySlot {
        int64_t day = INT64_MIN;
        std::string text;
    };
    std::vector<DaySlot> days_;  // direct-mapped by day number
};

}  // namespace tolvik
