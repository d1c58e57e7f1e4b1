#include "store/catalogue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "core/file_names.h"
#include "core/format.h"
#include "core/line_file.h"
#include "core/local_time.h"

namespace tolvik {

namespace {

constexpr std::string_view kFormatTag = ";Databases - NOT EDIT - v.2020";
constexpr std::string_view kCountKey = "NumberDatabases:";
constexpr int kBlockLines = 16;
constexpr int kFirstBlockLine = 3;   // 0-based index of a block's first line
constexpr size_t kValueColumn = 16;  // 0-based start of a value (character 17)

// Keys of the first 15 lines of a block, each padded on the left to 16 characters.
constexpr std::string_view kBlockKeys[15] = {
    "         Active:", "   NameDatabase:", "        Include:", "        Exclude:", "     TotalItems:",
    "   SizeDatabase:", "      TimeIndex:", "     LastUpdate:", "    ScheduledDB:", "          Every:",
    "      TimeEvery:", "      StartDate:", "      StartTime:", "       RealName:", "             ID:"};

enum BlockLine {
    kActive,
    kNameDatabase,
    kInclude,
    kExclude,
    kTotalItems,
    kSizeDatabase,
    kTimeIndex,
    kLastUpdate,
    kScheduledDB,
    kEvery,
    kTimeEvery,
    kStartDate,
    kStartTime,
    kRealName,
    kId
};

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    if (from.empty()) return std::string(text);
    size_t pos = 0;
    while (true) {
        size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string_view valueOf(std::string_view line) {
    return line.size() > kValueColumn ? trimView(line.substr(kValueColumn)) : std::string_view();
}

bool hasLineBreak(std::string_view v) { return v.find_first_of("\r\n") != std::string_view::npos; }

SearchRow searchRowFor(const DatabaseEntry& e, bool ticked) {
    SearchRow row;
    row.ticked = ticked;
    row.entry.Name = e.Name;
    row.entry.Item = e.ItemsShown;
    row.entry.NameRealHide = e.RealName;
    row.entry.ItemRealHide = e.Items;
    return row;
}

bool hasItems(const DatabaseEntry& e) {
    int64_t n = 0;
    return parseInt64(e.Items, n) && n > 0;
}

std::string backupName(const std::string& catalogue) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = catalogue + ".damaged-" + stamp;
    std::string name = base;
    struct stat st;
    for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n) name = base + "-" + std::to_string(n);
    return name;
}

void rememberOrder(TolvikState& state) {
    state.catalogueOrder.clear();
    state.catalogueBase.clear();
    for (const IndexRow& row : state.indexList) {
        state.catalogueOrder.emplace_back(row.entry.RealName, hasItems(row.entry));
        state.catalogueBase[row.entry.RealName] = catalogueStoredValues(row.entry);
    }
}

}  // namespace

std::string catalogueStoredValues(const DatabaseEntry& e) {
    std::string out;
    for (const std::string* v :
         {&e.Name, &e.Include, &e.Exclude, &e.Items, &e.SizeBytes, &e.TimeIndex, &e.LastUpdate,
          &e.ScheduledCode, &e.Every, &e.TimeEvery, &e.StartDate, &e.StartTime, &e.RealName, &e.DiskId})
        out.append(trimView(*v)).push_back('\n');
    return out;
}

std::string catalogueText(const TolvikState& state) {
    std::string out;
    out.reserve(64 + state.indexList.size() * 400);
    out.append(kFormatTag).append("\n");
    out.append(kCountKey).append(std::to_string(state.indexList.size())).append("\n\n");
    const std::string& yes = state.captions.get("vCap4120");
    for (const IndexRow& row : state.indexList) appendCatalogueBlock(out, row.entry, row.ticked, yes);
    return out;
}

void appendCatalogueBlock(std::string& out, const DatabaseEntry& e, bool active,
                          const std::string& yesCaption) {
    const std::string_view values[15] = {active ? "True" : "False",
                                         e.Name,
                                         e.Include,
                                         e.Exclude,
                                         e.Items,
                                         e.SizeBytes,
                                         e.TimeIndex,
                                         e.LastUpdate,
                                         e.ScheduledShown == yesCaption ? "True" : "False",
                                         e.Every,
                                         e.TimeEvery,
                                         e.StartDate,
                                         e.StartTime,
                                         e.RealName,
                                         e.DiskId};
    for (int k = 0; k < 15; ++k) out.append(kBlockKeys[k]).append(values[k]).append("\n");
    out.append("\n");
}

Status keepDamagedCatalogue(TolvikState& state) {
    const std::string path = state.vPathDB + kCatalogueFileName;
    if (state.catalogueDamagedPath.empty() || state.catalogueDamagedPath != path) return Status::success();
    std::string backup = backupName(path);
    Status b;
    if (!state.catalogueDamagedText.empty()) {
        b = writeFileAtomic(backup, state.catalogueDamagedText);
    } else if (::rename(path.c_str(), backup.c_str()) != 0 && errno != ENOENT) {
        // The load could not read the file: move it aside whole instead of copying it.
        b = Status::error(std::strerror(errno));
    }
    if (!b) return Status::error("could not keep the damaged catalogue as " + backup + ": " + b.message);
    state.catalogueDamagedPath.clear();
    state.catalogueDamagedText.clear();
    return Status::success();
}

Status WriteDataBases(TolvikState& state) {
    // A line break inside a value would shift every later line of the positional file.
    for (const IndexRow& row : state.indexList) {
        const DatabaseEntry& e = row.entry;
        for (const std::string* v :
             {&e.Name, &e.Include, &e.Exclude, &e.Items, &e.SizeBytes, &e.TimeIndex, &e.LastUpdate, &e.Every,
              &e.TimeEvery, &e.StartDate, &e.StartTime, &e.RealName, &e.DiskId}) {
            if (hasLineBreak(*v))
                return Status::error("database \"" + e.Name +
                                     "\" holds a line break in a stored value; the catalogue was not saved");
        }
    }

    // Rebuild the search-selection list, keeping the ticks by database; new rows come ticked.
    std::vector<std::pair<bool, std::string>> remembered;
    remembered.reserve(state.searchList.size());
    for (const SearchRow& r : state.searchList) remembered.emplace_back(r.ticked, r.entry.NameRealHide);
    state.searchList.clear();
    for (const IndexRow& row : state.indexList) {
        if (!hasItems(row.entry)) continue;
        bool ticked = true;
        for (const auto& [t, name] : remembered) {
            if (name == row.entry.RealName) {
                ticked = t;
                break;
            }
        }
        state.searchList.push_back(searchRowFor(row.entry, ticked));
    }

    std::string dir = state.vPathDB;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) ::mkdir(dir.c_str(), 0777);  // one level only
    const std::string path = state.vPathDB + kCatalogueFileName;

    // Keep a damaged catalogue beside the new one before it is replaced: its unread blocks live on there.
    if (Status k = keepDamagedCatalogue(state); !k)
        return Status::error(k.message + "; the catalogue was not saved");
    Status ws = writeFileAtomic(path, catalogueText(state));
    if (ws) rememberOrder(state);
    return ws;
}

CatalogueLoadReport ReadDataBases(TolvikState& state) {
    CatalogueLoadReport report;
    state.indexList.clear();
    state.searchList.clear();
    state.catalogueDamagedPath.clear();
    state.catalogueDamagedText.clear();
    state.catalogueOrder.clear();

    const std::string path = state.vPathDB + kCatalogueFileName;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return report;
    std::string text;
    Status rs = readWholeFile(path, text);
    if (!rs) {
        report.problems.push_back(path + ": cannot be read: " + rs.message);
        state.catalogueDamagedPath = path;  // the next save moves it aside before writing
        return report;
    }

    const std::vector<std::string_view> lines = splitTextLines(text);
    const int64_t blocksPresent =
        lines.size() > kFirstBlockLine
            ? (static_cast<int64_t>(lines.size()) - kFirstBlockLine + 1) / kBlockLines
            : 0;
    int64_t count = 0;
    std::string_view countText = lines.size() > 1 ? valueOf(lines[1]) : std::string_view();
    if (!parseInt64(countText, count) || count < 0) {
        report.problems.push_back(path + ": the database count \"" + std::string(countText) +
                                  "\" is not a whole number; reading the " + std::to_string(blocksPresent) +
                                  " blocks present");
        count = blocksPresent;
    } else if (count > blocksPresent) {
        report.problems.push_back(path + ": names " + std::to_string(count) + " databases but holds only " +
                                  std::to_string(blocksPresent) + " complete blocks");
        count = blocksPresent;
    } else {
        // Text after the last counted block would be dropped by the next save: treat it as damage.
        for (size_t l = kFirstBlockLine + static_cast<size_t>(count) * kBlockLines; l < lines.size(); ++l) {
            if (!trimView(lines[l]).empty()) {
                report.problems.push_back(path + ": text after the last of its " + std::to_string(count) +
                                          " databases (line " + std::to_string(l + 1) + ") is not read");
                break;
            }
        }
    }

    const std::string& queued = state.captions.get("vCap4000");
    for (int64_t i = 0; i < count; ++i) {
        const size_t first = kFirstBlockLine + static_cast<size_t>(i) * kBlockLines;
        std::string_view v[15];
        for (int k = 0; k < 15; ++k) v[k] = valueOf(lines[first + k]);

        int64_t items = 0, size = 0, lastUpdate = 0;
        std::string fault;
        if (!parseInt64(v[kTotalItems], items))
            fault = "TotalItems \"" + std::string(v[kTotalItems]) + "\" is not a whole number";
        else if (!parseInt64(v[kSizeDatabase], size))
            fault = "SizeDatabase \"" + std::string(v[kSizeDatabase]) + "\" is not a whole number";
        else if (!parseInt64(v[kLastUpdate], lastUpdate))
            fault = "LastUpdate \"" + std::string(v[kLastUpdate]) + "\" is not a whole number";
        else if (!isPlainFileStem(v[kRealName]))
            fault = "RealName \"" + std::string(v[kRealName]) + "\" is not a plain file name";
        if (!fault.empty()) {
            report.problems.push_back(path + ": database " + std::to_string(i + 1) + " (line " +
                                      std::to_string(first + 1) + ", \"" + std::string(v[kNameDatabase]) +
                                      "\") left out: " + fault);
            continue;
        }

        IndexRow row;
        DatabaseEntry& e = row.entry;
        e.Number = std::to_string(i + 1);
        if (v[kActive] == "True") {
            row.ticked = true;
            e.Status = queued;
            e.StatusCode = "01";
        }
        e.Name = v[kNameDatabase];
        e.Include = v[kInclude];
        e.IncludeShown = replaceAll(e.Include, state.vSeparatorFields, ";");
        e.Exclude = v[kExclude];
        e.ExcludeShown = replaceAll(e.Exclude, state.vSeparatorFields, ";");
        e.Items = v[kTotalItems];
        e.ItemsShown = FormatCount(items);
        e.SizeBytes = v[kSizeDatabase];
        e.SizeShown = size >= 1 ? FormatSize(size) : e.SizeBytes;
        e.TimeIndex = v[kTimeIndex];
        e.LastUpdate = v[kLastUpdate];
        if (lastUpdate > 0) e.LastUpdateShown = formatLocalSecondsShown(lastUpdate);
        if (v[kScheduledDB] == "True") {
            e.ScheduledShown = state.captions.get("vCap4120");
            e.ScheduledCode = "1";
        } else if (v[kScheduledDB] == "False") {
            e.ScheduledShown = state.captions.get("vCap4110");
            e.ScheduledCode = "0";
        }
        e.Every = v[kEvery];
        e.TimeEvery = v[kTimeEvery];
        e.StartDate = v[kStartDate];
        e.StartTime = v[kStartTime];
        e.RealName = v[kRealName];
        e.DiskId = v[kId];
        if (items > 0) state.searchList.push_back(searchRowFor(e, false));
        state.indexList.push_back(std::move(row));
    }

    rememberOrder(state);
    if (report.damaged()) {
        state.catalogueDamagedPath = path;
        state.catalogueDamagedText = std::move(text);
    }
    return report;
}

}  // namespace tolvik
