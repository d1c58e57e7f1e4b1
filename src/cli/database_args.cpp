#include "cli/database_args.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QTimeZone>
#include <iostream>

namespace tolvik::cli {

int findDatabase(const TolvikState& state, const std::string& name) {
    const auto& rows = state.indexList;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].entry.RealName == name) return static_cast<int>(i);
    int found = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].entry.Name != name) continue;
        if (found >= 0) {
            std::cerr << "tolvik-cli: more than one database is titled '" << name
                      << "'; name it by its file stem (tolvik-cli list shows it):";
            for (const auto& r : rows)
                if (r.entry.Name == name) std::cerr << " " << r.entry.RealName;
            std::cerr << "\n";
            return -1;
        }
        found = static_cast<int>(i);
    }
    if (found < 0) std::cerr << "tolvik-cli: no database titled or named '" << name << "'\n";
    return found;
}

int unitPosition(const std::string& text) {
    static const char* names[] = {"minute", "hour", "day", "month"};
    for (int i = 0; i < 4; ++i) {
        std::string n = names[i];
        if (text == n || text == n + "s") return i;
    }
    return -1;
}

std::optional<int64_t> parseStart(const std::string& text) {
    QString t = QString::fromStdString(text).trimmed();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (!dt.isValid()) continue;
        // Stored moments are the wall-clock time counted as if it were universal time.
        dt = QDateTime(dt.date(), dt.time(), QTimeZone::utc());
        return dt.toSecsSinceEpoch();
    }
    return std::nullopt;
}

bool hasLineBreak(const std::string& value) { return value.find_first_of("\r\n") != std::string::npos; }

bool saveCatalogue(Program& program, const std::function<Status(TolvikState&, CatalogueChange&)>& change) {
    TolvikState& state = *program.state;
    auto writeSettings = [&](TolvikState& s) {
        struct stat st;
        if (::stat((s.vPathTolvik + kSettingsFileName).c_str(), &st) != 0) return Status::success();
        return WriteIni(s, program.settings);
    };
    Status st = updateCatalogue(
        state,
        [&](TolvikState& s, CatalogueChange& what) { return change ? change(s, what) : Status::success(); },
        writeSettings);
    if (!st) {
        std::cerr << "tolvik-cli: " << st.message << "\n";
        return false;
    }
    return true;
}

}  // namespace tolvik::cli
