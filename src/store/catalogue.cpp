#include "store/catalogue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

#include "core/file_names.h"
#include "core/format.h"
#include "core/line_file.h"
#include "core/local_time.h"
#include "texts/caption_keys.h"

namespace tolvik {

namespace {

// Keys of the first 15 lines of a block, each padded on the left to 16 characters.
constexpr std::string_view kBlockKeys[kCatalogueValues] = {
    "         Active:", "   NameDatabase:", "        Include:", "        Exclude:", "     TotalItems:",
    "   SizeDatabase:", "      TimeIndex:", "     LastUpdate:", "    ScheduledDB:", "          Every:",
    "      TimeEvery:", "      StartDate:", "      StartTime:", "       RealName:", "             ID:"};

bool hasLineBreak(std::string_view v) { return v.find_first_of("\r\n") != std::string_view::npos; }

SearchRow searchRowFor(const DatabaseEntry& e, bool ticked) {
    SearchRow row;
    row.ticked = ticked;
    row.entry.Name = e.Name;
    row.entry.Item = e.ItemsShown;
    row.entry.NameRealHide = e.RealName;
    row.entry.ItemRealHide = e.Items;
    row.entry.itemCount = e.numbers.items;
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

void rememberOrder(CatalogueLists& state) {
    state.catalogueOrder.clear();
    state.catalogueBase.clear();
    for (const IndexRow& row : state.indexList) {
        state.catalogueOrder.emplace_back(row.entry.RealName, hasItems(row.entry));
        state.catalogueBase[row.entry.RealName] = catalogueStoredValues(row.entry);
    }
}

// The key names of the 15 labelled lines, in block order.
constexpr std::string_view kKeyNames[kCatalogueValues] = {
    "Active",       "NameDatabase", "Include",    "Exclude",     "TotalItems",
    "SizeDatabase", "TimeIndex",    "LastUpdate", "ScheduledDB", "Every",
    "TimeEvery",    "StartDate",    "StartTime",  "RealName",    "ID"};

// Lines a block cannot be loaded without; every other line has a sound default (defaultValue).
bool requiredLine(size_t k) {
    return k == kNameDatabase || k == kInclude || k == kTotalItems || k == kSizeDatabase ||
           k == kLastUpdate || k == kRealName;
}

// What a block missing an optional line is read with.
std::string_view defaultValue(size_t k, const CatalogueBlockValues& v) {
    switch (k) {
        case kActive:
        case kScheduledDB:
            return "False";  // not ticked, no schedule
        case kTimeIndex:
            return "-";  // as a database never indexed
        case kEvery:
            return "1";
        case kTimeEvery:
            return "2";  // every day, should the schedule be switched on
        case kStartDate:
        case kStartTime:
            return v[kLastUpdate];
        default:
            return "";  // Exclude: none; ID: no volume recorded
    }
}

}  // namespace

int catalogueKeyOf(std::string_view line, std::string_view& value) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return -1;
    std::string_view key = line.substr(0, colon);
    while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
    for (size_t k = 0; k < kCatalogueValues; ++k) {
        if (key == kKeyNames[k]) {
            value = trimView(line.substr(colon + 1));
            return static_cast<int>(k);
        }
    }
    return -1;
}

std::vector<CatalogueBlock> catalogueBlocks(const std::vector<std::string_view>& lines,
                                            std::vector<size_t>* strayLines) {
    std::vector<CatalogueBlock> blocks;
    bool open = false;
    int lastKey = -1;
    for (size_t l = 1; l < lines.size(); ++l) {
        std::string_view value;
        const int k = catalogueKeyOf(lines[l], value);
        if (k < 0) {
            if (trimView(lines[l]).empty()) {
                open = false;  // the blank line that ends a block
            } else if (l == 1 && lines[l].rfind("NumberDatabases:", 0) == 0) {
                // the count line
            } else if (strayLines) {
                strayLines->push_back(l);
            }
            continue;
        }
        // A label met again, or one that comes before the last label read, begins the next block: a
        // block that lost a line costs that block at most, never the ones after it.
        if (!open || k <= lastKey || blocks.back().values[static_cast<size_t>(k)]) {
            blocks.emplace_back();
            blocks.back().firstLine = l;
            open = true;
        }
        blocks.back().values[static_cast<size_t>(k)] = value;
        lastKey = k;
    }
    return blocks;
}

std::vector<std::string> catalogueRealNames(std::string_view text) {
    std::vector<std::string> names;
    for (const CatalogueBlock& b : catalogueBlocks(splitTextLines(text), nullptr))
        if (b.values[kRealName] && isPlainFileStem(*b.values[kRealName]))
            names.emplace_back(*b.values[kRealName]);
    return names;
}

namespace {

// The count line against the blocks found by their labels: a count that does not read or differs is
// reported (the file is then kept as damaged before the next save), and the blocks found are read.
void checkCatalogueCount(const std::vector<std::string_view>& lines, size_t found, const std::string& path,
                         CatalogueLoadReport& report) {
    int64_t count = 0;
    std::string_view countText = lines.size() > 1 ? catalogueValue(lines[1]) : std::string_view();
    if (!parseInt64(countText, count) || count < 0) {
        report.problems.push_back(path + ": the database count \"" + std::string(countText) +
                                  "\" is not a whole number; reading the " + std::to_string(found) +
                                  " blocks found");
    } else if (static_cast<uint64_t>(count) != found) {
        report.problems.push_back(path + ": names " + std::to_string(count) + " databases but holds " +
                                  std::to_string(found) + " blocks");
    }
}

// The row of one block, or nothing with `fault` saying why the block cannot be loaded.
std::optional<IndexRow> rowFromCatalogueBlock(const TolvikState& state, const CatalogueBlockValues& v,
                                              size_t number, std::string& fault) {
    int64_t items = 0, size = 0, lastUpdate = 0;
    if (!parseInt64(v[kTotalItems], items))
        fault = "TotalItems \"" + std::string(v[kTotalItems]) + "\" is not a whole number";
    else if (!parseInt64(v[kSizeDatabase], size))
        fault = "SizeDatabase \"" + std::string(v[kSizeDatabase]) + "\" is not a whole number";
    else if (!parseInt64(v[kLastUpdate], lastUpdate))
        fault = "LastUpdate \"" + std::string(v[kLastUpdate]) + "\" is not a whole number";
    else if (!isPlainFileStem(v[kRealName]))
        fault = "RealName \"" + std::string(v[kRealName]) + "\" is not a plain file name";
    if (!fault.empty()) return std::nullopt;

    IndexRow row;
    DatabaseEntry& e = row.entry;
    e.Number = std::to_string(number);
    if (v[kActive] == "True") {
        row.ticked = true;
        e.Status = state.captions.get(caption::kQueued);
        e.StatusCode = status::kQueued;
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
        e.ScheduledShown = state.captions.get(caption::kScheduledYes);
        e.ScheduledCode = "1";
    } else if (v[kScheduledDB] == "False") {
        e.ScheduledShown = state.captions.get(caption::kScheduledNo);
        e.ScheduledCode = "0";
    }
    e.Every = v[kEvery];
    e.TimeEvery = v[kTimeEvery];
    e.StartDate = v[kStartDate];
    e.StartTime = v[kStartTime];
    e.RealName = v[kRealName];
    e.DiskId = v[kId];
    readNumbers(e);
    return row;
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

std::string_view catalogueValue(std::string_view line) {
    return line.size() > kCatalogueValueColumn ? trimView(line.substr(kCatalogueValueColumn))
                                               : std::string_view();
}

void appendCatalogueHeader(std::string& out, size_t count) {
    out.append(kDatabaseHeader).append("\n");
    out.append("NumberDatabases:").append(std::to_string(count)).append("\n\n");
}

std::string catalogueText(const TolvikState& state) {
    std::string out;
    out.reserve(64 + state.indexList.size() * 400);
    appendCatalogueHeader(out, state.indexList.size());
    for (const IndexRow& row : state.indexList) appendCatalogueBlock(out, row.entry, row.ticked);
    return out;
}

void appendCatalogueBlock(std::string& out, const DatabaseEntry& e, bool active) {
    const std::string_view values[kCatalogueValues] = {active ? "True" : "False",
                                                       e.Name,
                                                       e.Include,
                                                       e.Exclude,
                                                       e.Items,
                                                       e.SizeBytes,
                                                       e.TimeIndex,
                                                       e.LastUpdate,
                                                       e.ScheduledCode == "1" ? "True" : "False",
                                                       e.Every,
                                                       e.TimeEvery,
                                                       e.StartDate,
                                                       e.StartTime,
                                                       e.RealName,
                                                       e.DiskId};
    for (size_t k = 0; k < kCatalogueValues; ++k) out.append(kBlockKeys[k]).append(values[k]).append("\n");
    out.append("\n");
}

namespace {

// The file as it is now: one that cannot be read as a catalogue (damaged since it was loaded by another
// program, a disk fault, whatever) is kept like one the load found damaged.
void noteDamagedFile(TolvikState& state) {
    TolvikState disk(state.vPathTolvik, false);
    disk.vPathDB = state.vPathDB;
    disk.vSeparatorFields = state.vSeparatorFields;
    ReadDataBases(disk);
    if (disk.catalogueDamagedPath.empty()) return;
    state.catalogueDamagedPath = std::move(disk.catalogueDamagedPath);
    state.catalogueDamagedText = std::move(disk.catalogueDamagedText);
}

}  // namespace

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
    state.rebuildSearchList([&](std::vector<SearchRow>& rows) {
        rows.clear();
        for (const IndexRow& row : state.indexList) {
            if (!hasItems(row.entry)) continue;
            bool ticked = true;
            for (const auto& [t, name] : remembered) {
                if (name == row.entry.RealName) {
                    ticked = t;
                    break;
                }
            }
            rows.push_back(searchRowFor(row.entry, ticked));
        }
    });

    // A databases folder that is gone is not made again here: the list in memory would become its catalogue
    // without a word. Whoever needs the folder tells the user and falls back (store/database_folder.h).
    struct stat st;
    if (::stat(state.vPathDB.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Status::error("the databases folder " + state.vPathDB +
                             " is gone; the catalogue was not saved");
    const std::string path = state.vPathDB + kCatalogueFileName;

    // Keep a damaged catalogue beside the new one before it is replaced: its unread blocks live on there.
    noteDamagedFile(state);
    if (Status k = keepDamagedCatalogue(state); !k)
        return Status::error(k.message + "; the catalogue was not saved");
    Status ws = writeFileAtomic(path, catalogueText(state));
    if (ws) rememberOrder(state);
    return ws;
}

namespace {

// Both lists from the catalogue file (the caller announces them rebuilt).
CatalogueLoadReport readCatalogue(TolvikState& state) {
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
    std::vector<size_t> stray;
    const std::vector<CatalogueBlock> blocks = catalogueBlocks(lines, &stray);
    checkCatalogueCount(lines, blocks.size(), path, report);
    for (size_t l : stray)
        report.problems.push_back(path + ": line " + std::to_string(l + 1) +
                                  " is not a line of the catalogue and is not read");
    std::vector<size_t> skippedBlocks;  // blocks left out, by their position in the file
    for (size_t i = 0; i < blocks.size(); ++i) {
        const CatalogueBlock& block = blocks[i];
        const std::string where = path + ": database " + std::to_string(i + 1) + " (line " +
                                  std::to_string(block.firstLine + 1) + ", \"" +
                                  std::string(block.values[kNameDatabase].value_or("")) + "\")";
        CatalogueBlockValues values;
        std::string missingRequired, defaulted;
        for (size_t k = 0; k < kCatalogueValues; ++k) {
            if (block.values[k]) {
                values[k] = *block.values[k];
            } else if (requiredLine(k)) {
                missingRequired += (missingRequired.empty() ? "" : ", ") + std::string(kKeyNames[k]);
            }
        }
        for (size_t k = 0; k < kCatalogueValues && missingRequired.empty(); ++k) {
            if (block.values[k]) continue;
            values[k] = defaultValue(k, values);
            defaulted += (defaulted.empty() ? "" : ", ") + std::string(kKeyNames[k]) + " \"" +
                         std::string(values[k]) + "\"";
        }
        std::string fault = missingRequired.empty() ? "" : "its " + missingRequired + " line is missing";
        std::optional<IndexRow> row;
        if (fault.empty()) row = rowFromCatalogueBlock(state, values, i + 1, fault);
        if (!row) {
            skippedBlocks.push_back(i);
            report.problems.push_back(where + " left out: " + fault);
            continue;
        }
        if (!defaulted.empty()) report.problems.push_back(where + ": missing lines read as " + defaulted);
        if (hasItems(row->entry)) state.searchList.push_back(searchRowFor(row->entry, false));
        state.indexList.push_back(std::move(*row));
    }

    rememberOrder(state);
    // A block left out keeps its place (with no name): the stored ticks are by position in the file.
    for (size_t b : skippedBlocks)
        state.catalogueOrder.insert(state.catalogueOrder.begin() + static_cast<std::ptrdiff_t>(b),
                                    {"", false});
    if (report.damaged()) {
        state.catalogueDamagedPath = path;
        state.catalogueDamagedText = std::move(text);
    }
    return report;
}

}  // namespace

CatalogueLoadReport ReadDataBases(TolvikState& state) {
    CatalogueLoadReport report;
    state.rebuildLists(
        [&](std::vector<IndexRow>&, std::vector<SearchRow>&) { report = readCatalogue(state); });
    return report;
}

}  // namespace tolvik
