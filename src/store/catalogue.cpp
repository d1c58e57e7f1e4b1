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

// The count line against the blocks present. Returns how many blocks to read; a count that does not
// read, names more blocks than the file holds, or leaves text unread after the last block is a problem.
size_t checkCatalogueHeader(const std::vector<std::string_view>& lines, const std::string& path,
                            CatalogueLoadReport& report) {
    const size_t blocksPresent = catalogueBlocksPresent(lines.size());
    int64_t count = 0;
    std::string_view countText = lines.size() > 1 ? catalogueValue(lines[1]) : std::string_view();
    if (!parseInt64(countText, count) || count < 0) {
        report.problems.push_back(path + ": the database count \"" + std::string(countText) +
                                  "\" is not a whole number; reading the " + std::to_string(blocksPresent) +
                                  " blocks present");
        return blocksPresent;
    }
    if (static_cast<uint64_t>(count) > blocksPresent) {
        report.problems.push_back(path + ": names " + std::to_string(count) + " databases but holds only " +
                                  std::to_string(blocksPresent) + " complete blocks");
        return blocksPresent;
    }
    // Text after the last counted block would be dropped by the next save: treat it as damage.
    const size_t n = static_cast<size_t>(count);
    for (size_t l = kCatalogueFirstBlockLine + n * kCatalogueBlockLines; l < lines.size(); ++l) {
        if (!trimView(lines[l]).empty()) {
            report.problems.push_back(path + ": text after the last of its " + std::to_string(n) +
                                      " databases (line " + std::to_string(l + 1) + ") is not read");
            break;
        }
    }
    return n;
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

CatalogueBlockValues catalogueBlockValues(const std::vector<std::string_view>& lines, size_t block) {
    CatalogueBlockValues v;
    const size_t first = kCatalogueFirstBlockLine + block * kCatalogueBlockLines;
    for (size_t k = 0; k < kCatalogueValues; ++k)
        v[k] = first + k < lines.size() ? catalogueValue(lines[first + k]) : std::string_view();
    return v;
}

size_t catalogueBlocksPresent(size_t lineCount) {
    return lineCount > kCatalogueFirstBlockLine
               ? (lineCount - kCatalogueFirstBlockLine + 1) / kCatalogueBlockLines
               : 0;
}

void appendCatalogueHeader(std::string& out, size_t count) {
    out.append(kDatabaseHeader).append("\n");
    out.append("NumberDatabases:").append(std::to_string(count)).append("\n\n");
}

std::string catalogueText(const TolvikState& state) {
    std::string out;
    out.reserve(64 + state.indexList.size() * 400);
    appendCatalogueHeader(out, state.indexList.size());
    const std::string& yes = state.captions.get(caption::kScheduledYes);
    for (const IndexRow& row : state.indexList) appendCatalogueBlock(out, row.entry, row.ticked, yes);
    return out;
}

void appendCatalogueBlock(std::string& out, const DatabaseEntry& e, bool active,
                          const std::string& yesCaption) {
    const std::string_view values[kCatalogueValues] = {active ? "True" : "False",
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
    for (size_t k = 0; k < kCatalogueValues; ++k) out.append(kBlockKeys[k]).append(values[k]).append("\n");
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
    {
        ListRebuildNotice rebuild(state.listListener, ListId::Search);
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
    ListRebuildNotice rebuildIndex(state.listListener, ListId::Index);
    ListRebuildNotice rebuildSearch(state.listListener, ListId::Search);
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
    const size_t count = checkCatalogueHeader(lines, path, report);
    std::vector<size_t> skippedBlocks;  // blocks left out, by their position in the file
    for (size_t i = 0; i < count; ++i) {
        const CatalogueBlockValues values = catalogueBlockValues(lines, i);
        std::string fault;
        std::optional<IndexRow> row = rowFromCatalogueBlock(state, values, i + 1, fault);
        if (!row) {
            skippedBlocks.push_back(i);
            report.problems.push_back(
                path + ": database " + std::to_string(i + 1) + " (line " +
                std::to_string(kCatalogueFirstBlockLine + i * kCatalogueBlockLines + 1) + ", \"" +
                std::string(values[kNameDatabase]) + "\") left out: " + fault);
            continue;
        }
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

}  // namespace tolvik
