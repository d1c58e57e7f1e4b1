#include "archive/import_databases.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "archive/utf16_text.h"
#include "archive/zip_io.h"
#include "core/file_names.h"
#include "core/format.h"
#include "core/job_folder.h"
#include "core/line_file.h"
#include "core/local_time.h"
#include "core/text.h"
#include "index/database_files.h"
#include "store/catalogue.h"
#include "store/catalogue_update.h"
#include "store/database_edit.h"
#include "texts/caption_keys.h"

namespace tolvik {

namespace fs = std::filesystem;

namespace {

// The archive's catalogue has the catalogue file's block layout (store/catalogue.h); the older generation
// holds one more line before the schedule values, so its later values sit one line further down.
constexpr size_t kBlockLines = kCatalogueBlockLines;
constexpr size_t kFirstBlockLine = kCatalogueFirstBlockLine;

// Byte offset after the first `count` UTF-8 characters, or npos when the text has fewer.
size_t skipCharacters(std::string_view text, size_t count) {
    size_t pos = 0;
    for (size_t c = 0; c < count; ++c) {
        if (pos >= text.size()) return std::string_view::npos;
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    }
    return pos;
}

bool hasExtension(const fs::path& p, std::string_view ext) { return p.extension().string() == ext; }

// Regular files directly in `folder` (recursive: and below it), in name order.
std::vector<fs::path> filesIn(const std::string& folder, bool recursive) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (recursive) {
        for (auto it = fs::recursive_directory_iterator(folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code e2;
            if (it->is_regular_file(e2) && !it->is_symlink(e2)) out.push_back(it->path());
        }
    } else {
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            std::error_code e2;
            if (it->is_regular_file(e2) && !it->is_symlink(e2)) out.push_back(it->path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The first of a row's item count, size and last update that does not read as a 64-bit integer, named
// in the language in force with its value ("size \"1.5\""), or the empty text.
std::string countThatDoesNotRead(const Captions& captions, const DatabaseEntry& e) {
    int64_t n = 0;
    auto named = [&](std::string_view key, const std::string& value) {
        return archiveCaption(captions, key) + " \"" + value + "\"";
    };
    if (!parseInt64(e.Items, n)) return named(caption::kImportItemCount, e.Items);
    if (!parseInt64(e.SizeBytes, n)) return named(caption::kImportSize, e.SizeBytes);
    if (!parseInt64(e.LastUpdate, n)) return named(caption::kImportLastUpdate, e.LastUpdate);
    return {};
}

// One import run: the steps in order, with the first fault remembered.
class ImportRun {
  public:
    ImportRun(TolvikState& state, const ArchiveSink& sink, TicksFrom ticks)
        : state_(state), sink_(sink), ticks_(ticks) {}

    Status run(const std::string& archiveFile) {
        archiveProgress(sink_, 1);
        if (sink_.clearLog) sink_.clearLog();
        log(caption(caption::kBeginDecompress));
        std::error_code ec;
        if (!fs::exists(state_.vPathDB, ec)) fs::create_directory(state_.vPathDB, ec);
        // One writer of the catalogue at a time: the import holds the catalogue lock from its first look
        // at the catalogue to its save, so rows another process saves meanwhile are neither lost nor
        // given the same file names.
        Status s = lockCatalogue(state_, catalogueLock_);
        if (s) {
            removeStaleCatalogueTemporaries(state_.vPathDB);  // a writer killed before its rename left them
            refreshFromCatalogue(state_, ticks_);
            clearDeadImports();
            s = job_.create(state_.vPathTmp, "import");
        }
        if (s) {
            // The archive unpacks into a folder of its own, apart from the job's journal.
            tmp_ = job_.path() + "unpacked/";
            if (::mkdir(tmp_.c_str(), 0777) != 0)
                s = Status::error("Cannot create " + tmp_ + ": " + std::strerror(errno));
        }
        if (s) s = openJournal();
        if (s) {
            UnzipReport report;
            UnzipLimits limits;
            // Everything unpacked must fit where it lands, with room to spare.
            limits.maxTotalBytes = std::min(unpackAllowance(state_.vPathDB), unpackAllowance(tmp_));
            s = unzipInto(archiveFile, tmp_, report, limits);
            for (const auto& line : report.skipped) fault(Status::error(line));
        }
        if (!s) {
            fault(s);  // a damaged archive brings nothing in
        } else {
            log(caption(caption::kEndDecompress));
            if (fs::exists(tmp_ + kCatalogueFileName, ec)) importContents();
        }
        dropRowsWithoutFiles();
        log(caption(caption::kUpdateDatabases));
        if (catalogueLock_.held()) {
            Status w = WriteDataBases(state_);
            if (!w) {
                fault(w);
                undoPlacedFiles();  // no row will own them
            }
        }
        // Saved (or undone): what the journal lists is owned now, so the job folder can go.
        closeJournal();
        job_.remove();
        catalogueLock_.unlock();
        log("");
        if (firstFault_.ok) {
            log(caption(caption::kSuccessful));
        } else {
            log(caption(caption::kImportFinishedWithErrors));
        }
        log("");
        archiveProgress(sink_, 0);
        return firstFault_;
    }

  private:
    void log(const std::string& line) { archiveLog(sink_, line); }
    std::string caption(std::string_view key) const { return archiveCaption(state_, key); }
    // A caption with its %1, %2, %3 filled in.
    std::string caption(std::string_view key, std::initializer_list<std::string> values) const {
        return fillCaption(caption(key), values);
    }
    void fault(const Status& s) {
        log(s.message);
        if (firstFault_.ok) firstFault_ = s;
    }

    void importContents() {
        const std::string& tmp = tmp_;
        const std::string cataloguePath = tmp + kCatalogueFileName;
        std::string text;
        Status s = readWholeFile(cataloguePath, text);
        if (!s) return fault(s);
        std::string_view firstLine = text;
        if (firstLine.substr(0, 3) == "\xEF\xBB\xBF") firstLine.remove_prefix(3);
        firstLine = firstLine.substr(0, firstLine.find_first_of("\r\n"));
        const CatalogueGeneration generation =
            firstLine == kDatabaseHeader ? CatalogueGeneration::Current : CatalogueGeneration::V5;
        if (generation == CatalogueGeneration::V5) {
            s = convertUtf16FileToUtf8(cataloguePath);
            if (s) s = readWholeFile(cataloguePath, text);
            if (!s) return fault(Status::error("The archive's catalogue cannot be read: " + s.message));
        }

        archiveProgress(sink_, 2);
        log(caption(caption::kReadDatabases));
        readCatalogue(text, generation);

        if (generation == CatalogueGeneration::V5) convertV5Files();
        archiveProgress(sink_, 7);
        log(caption(caption::kEnding));
        if (generation == CatalogueGeneration::Current) moveCurrentFiles();
    }

    void readCatalogue(std::string_view text, CatalogueGeneration generation) {
        firstImportedRow_ = state_.indexList.size();
        auto lines = splitTextLines(text);
        int64_t count = -1;
        if (lines.size() < 2 || !parseInt64(catalogueValue(lines[1]), count) || count < 0)
            return fault(
                Status::error("The archive's catalogue is damaged: its database count does not read"));
        std::vector<std::string> values(kBlockLines);
        for (int64_t k = 0; k < count; ++k) {
            size_t first = kFirstBlockLine + kBlockLines * static_cast<size_t>(k);
            if (first + kBlockLines - 1 > lines.size()) {
                return fault(Status::error("The archive's catalogue is damaged: it announces " +
                                           std::to_string(count) + " databases but holds " +
                                           std::to_string(k)));
            }
            for (size_t off = 0; off + 1 < kBlockLines; ++off)
                values[off] = catalogueValue(lines[first + off]);
            const std::string& realName =
                generation == CatalogueGeneration::Current ? values[kRealName] : values[kRealName + 1];
            if (!isPlainFileStem(realName)) {
                fault(Status::error("Database \"" + values[kNameDatabase] + "\" refused: its file name \"" +
                                    realName + "\" is not a plain file name"));
                continue;
            }
            IndexRow row;
            row.entry = entryFromArchiveBlock(state_, values, generation,
                                              static_cast<int64_t>(state_.indexList.size()) + 1);
            // The catalogue loader leaves out a block whose counts are not whole numbers: such a row
            // would be saved now and gone from the list at the next start.
            if (std::string bad = countThatDoesNotRead(state_, row.entry); !bad.empty()) {
                fault(Status::error(caption(caption::kImportRefusedCount, {row.entry.Name, bad})));
                continue;
            }
            // A file name already used by a database of the catalogue would make both rows share
            // (and the move below overwrite) one set of files: the imported row gets a name of its own.
            const std::string archiveName = row.entry.RealName;
            if (nameInUse(archiveName)) {
                row.entry.RealName = makeRealName(state_, state_, random_);
                log(caption(caption::kImportRenamed, {row.entry.Name, archiveName, row.entry.RealName}));
            }
            fileTargets_[archiveName].push_back(row.entry.RealName);
            const int at = static_cast<int>(state_.indexList.size());
            ListInsertNotice insert(state_.listListener, ListId::Index, at, at);
            state_.indexList.push_back(std::move(row));
        }
    }

    bool nameInUse(const std::string& name) const {
        return std::any_of(state_.indexList.begin(), state_.indexList.end(),
                           [&](const IndexRow& r) { return r.entry.RealName == name; });
    }

    // Moves one database file of the archive into the databases folder under the name of every row that
    // came from it (the archive's own name unless it had to change).
    Status placeDatabaseFile(const fs::path& file) {
        const std::string ext = file.extension().string();
        const std::string stem = file.stem().string();
        auto it = fileTargets_.find(stem);
        if (it == fileTargets_.end() || it->second.empty()) {
            // A file that belongs to no imported row must not replace the file of a database
            // already here (an archive could otherwise overwrite any database it names).
            const std::string name = file.filename().string();
            const std::string target = state_.vPathDB + name;
            std::error_code ec;
            if (fs::exists(fs::symlink_status(target, ec))) {
                log(caption(caption::kImportLeftOutPresent, {name}));
                return Status::success();
            }
            if (Status j = journal(name); !j) return j;
            return moveFileReplacing(file.string(), target);
        }
        const std::vector<std::string>& names = it->second;
        Status s;
        for (size_t i = 0; i < names.size() && s; ++i) {
            s = journal(names[i] + ext);
            if (!s) break;
            s = i + 1 < names.size() ? copyFileReplacing(file.string(), state_.vPathDB + names[i] + ext)
                                     : moveFileReplacing(file.string(), state_.vPathDB + names[i] + ext);
        }
        // A database whose file could not be placed is left out at the end, with what was placed of it.
        if (!s)
            for (const auto& n : names) failedStems_.insert(n);
        return s;
    }

    // A side file of an imported database goes in under the name of every row made from it. One that
    // belongs to no imported row is left out, and one that cannot be placed costs only itself.
    void placeSideFile(const fs::path& file) {
        const std::string name = file.filename().string();
        auto it = fileTargets_.find(file.stem().string());
        if (it == fileTargets_.end() || it->second.empty()) {
            log(caption(caption::kImportLeftOutOrphan, {name}));
            return;
        }
        const std::string ext = file.extension().string();
        const std::vector<std::string>& names = it->second;
        for (size_t i = 0; i < names.size(); ++i) {
            Status s = journal(names[i] + ext);
            if (s)
                s = i + 1 < names.size() ? copyFileReplacing(file.string(), state_.vPathDB + names[i] + ext)
                                         : moveFileReplacing(file.string(), state_.vPathDB + names[i] + ext);
            if (!s) log(caption(caption::kImportWithoutSideFile, {s.message}));
        }
    }

    // The journal of an import: every file name it is about to put into the databases folder, written
    // before the move. An import that dies leaves it in its job folder; the next import removes the
    // files it names that no row owns.
    Status openJournal() {
        journalPath_ = job_.path() + "placed.txt";
        journalFd_ =
            ::open(journalPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (journalFd_ < 0)
            return Status::error("Cannot write " + journalPath_ + ": " + std::strerror(errno));
        return Status::success();
    }
    void closeJournal() {
        if (journalFd_ >= 0) ::close(journalFd_);
        journalFd_ = -1;
    }
    Status journal(const std::string& name) {
        std::string line = name + "\n";
        if (journalFd_ < 0 ||
            ::write(journalFd_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return Status::error("Cannot write " + journalPath_ + ": " +
                                 std::strerror(errno ? errno : ENOSPC));
        placed_.push_back(name);
        return Status::success();
    }

    // Removes the named files from the databases folder unless a row of the catalogue owns them.
    int removeUnowned(const std::vector<std::string>& names) {
        std::set<std::string> owned;
        for (const IndexRow& r : state_.indexList) owned.insert(r.entry.RealName);
        int removed = 0;
        for (const std::string& name : names) {
            if (!isPlainFileStem(name)) continue;
            const fs::path p(name);
            const std::string ext = p.extension().string();
            if (ext != ".dbt" && ext != ".prt" && ext != ".dbp" && !isSideFileExtension(ext)) continue;
            if (owned.count(p.stem().string())) continue;
            std::string target = state_.vPathDB + name;
            struct stat st;
            if (::lstat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(target.c_str()) == 0)
                ++removed;
        }
        return removed;
    }

    // Job folders of imports that died: the files their journals name that no row owns are removed
    // from the databases folder, then the folders themselves.
    void clearDeadImports() {
        for (const std::string& dead : deadJobFolders(state_.vPathTmp)) {
            std::string text;
            std::vector<std::string> names;
            if (readWholeFile(dead + "placed.txt", text))
                for (auto line : splitTextLines(text)) names.emplace_back(line);
            int removed = removeUnowned(names);
            removeFolderTree(dead);
            if (removed > 0) log(caption(caption::kImportRemovedLeftovers, {std::to_string(removed)}));
        }
    }

    // Rows of this import whose files could not all be placed are left out (with their placed files):
    // a row whose searches fail would be worse than no row.
    void dropRowsWithoutFiles() {
        if (failedStems_.empty()) return;
        std::vector<std::string> names;
        for (size_t i = state_.indexList.size(); i-- > firstImportedRow_;) {
            const DatabaseEntry& e = state_.indexList[i].entry;
            if (!failedStems_.count(e.RealName)) continue;
            fault(Status::error("Database \"" + e.Name + "\" left out: its files could not be placed"));
            for (const char* ext : {".dbt", ".prt"}) names.push_back(e.RealName + ext);
            for (std::string_view ext : kSideFileExtensions) names.push_back(e.RealName + std::string(ext));
            state_.indexList.erase(state_.indexList.begin() + static_cast<std::ptrdiff_t>(i));
        }
        removeUnowned(names);
    }

    // The catalogue could not be saved: the files this import placed belong to no row.
    void undoPlacedFiles() {
        state_.indexList.resize(std::min(state_.indexList.size(), firstImportedRow_));
        removeUnowned(placed_);
    }

    // The older generation's files: to UTF-8 first, then to the current line layouts, then into
    // the databases folder.
    void convertV5Files() {
        std::vector<fs::path> prt, dbt;
        for (auto& p : filesIn(tmp_, true)) {
            if (hasExtension(p, ".prt")) prt.push_back(p);
            if (hasExtension(p, ".dbt")) dbt.push_back(p);
        }
        std::vector<bool> prtOk(prt.size(), true), dbtOk(dbt.size(), true);
        auto pass = [&](int position, std::string_view title, std::string_view fileKey,
                        std::vector<fs::path>& files, std::vector<bool>& ok, auto&& work) {
            archiveProgress(sink_, position);
            log(caption(title));
            for (size_t i = 0; i < files.size(); ++i) {
                if (!ok[i]) continue;
                log(caption(fileKey) + " " + std::to_string(i));
                Status s = work(files[i].string());
                if (!s) {
                    ok[i] = false;
                    fault(s);
                }
            }
        };
        pass(3, caption::kConvertPrtToUtf8, caption::kDatabasesPrt, prt, prtOk,
             [](const std::string& p) { return convertUtf16FileToUtf8(p); });
        pass(4, caption::kConvertDbtToUtf8, caption::kDatabasesDbt, dbt, dbtOk,
             [](const std::string& p) { return convertUtf16FileToUtf8(p); });
        pass(5, caption::kConvertPrtV5, caption::kDatabasesPrt, prt, prtOk,
             [&](const std::string& p) { return rewriteV5(p, false); });
        pass(6, caption::kConvertDbtV5, caption::kDatabasesDbt, dbt, dbtOk,
             [&](const std::string& p) { return rewriteV5(p, true); });
    }

    Status rewriteV5(const std::string& path, bool itemFile) {
        // Streams line by line: memory does not depend on the file's size, and a line longer than any
        // real one is a damaged line (a path line keeps its number, an item line is left out).
        LineReader in;
        in.keepPlaceOfLongLines(true);
        Status s = in.open(path);
        if (!s) return s;
        LineFileWriter out;
        s = out.open(path);
        if (!s) return s;
        const std::string& sep = state_.vSeparatorFields;
        std::string converted;
        std::string_view line;
        int64_t k = 0;
        size_t longLines = 0;
        while (in.next(line)) {
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (itemFile && k == 0) {
                converted.assign(kDatabaseHeader);
            } else if (in.lastLineWasLong()) {
                ++longLines;
                if (itemFile) {
                    ++k;
                    continue;
                }
                converted = convertV5PathLine(k, std::string_view(), sep);
            } else if (itemFile) {
                if (line.empty()) {
                    ++k;
                    continue;  // an empty line describes no entry
                }
                if (!convertV5ItemLine(line, sep, converted)) {
                    out.abort();
                    return Status::error(fs::path(path).filename().string() + ": line " +
                                         std::to_string(k + 1) +
                                         " is too short for its folder number or the number does not read");
                }
            } else {
                converted = convertV5PathLine(k, line, sep);
            }
            converted.push_back('\n');
            out.write(converted);
            ++k;
        }
        if (!in.error()) {
            out.abort();
            return Status::error("Cannot read " + path + ": " + in.error().message);
        }
        in.close();
        if (itemFile && k == 0) out.write(std::string(kDatabaseHeader) + "\n");
        s = out.commit();
        if (!s) return s;
        if (longLines > 0)
            log(caption(caption::kImportLongLines,
                        {fs::path(path).filename().string(), std::to_string(longLines)}));
        return placeDatabaseFile(path);
    }

    void moveCurrentFiles() {
        const std::string& tmp = tmp_;
        for (auto& packed : filesIn(tmp, false)) {
            if (!hasExtension(packed, ".dbp")) continue;
            UnzipReport report;
            UnzipLimits limits;
            limits.maxTotalBytes = std::min(unpackAllowance(state_.vPathDB), unpackAllowance(tmp));
            Status s = unzipInto(packed.string(), tmp, report, limits);
            for (const auto& line : report.skipped) fault(Status::error(line));
            if (!s) fault(s);
        }
        std::error_code ec;
        fs::remove(tmp + kCatalogueFileName, ec);
        for (auto& file : filesIn(tmp, false)) {
            if (hasExtension(file, ".dbp")) continue;
            std::string name = file.filename().string();
            if (isSideFileExtension(file.extension().string())) {
                placeSideFile(file);
                continue;
            }
            // Only database files belong in the databases folder: an archive must not be able to
            // plant a semaphore, a catalogue or anything else there.
            if (!hasExtension(file, ".dbt") && !hasExtension(file, ".prt")) {
                log(caption(caption::kImportLeftOutNotDatabase, {name}));
                continue;
            }
            Status s = placeDatabaseFile(file);
            if (!s) fault(s);
        }
    }

    TolvikState& state_;
    const ArchiveSink& sink_;
    TicksFrom ticks_;
    FileLock catalogueLock_;
    JobFolder job_;
    std::string tmp_;  // where the archive is unpacked: a folder in the job folder, ending with "/"
    std::string journalPath_;
    int journalFd_ = -1;
    std::vector<std::string> placed_;     // file names put into the databases folder, in order
    std::set<std::string> failedStems_;   // imported RealNames whose files could not be placed
    size_t firstImportedRow_ = SIZE_MAX;  // first row this import appended
    Status firstFault_;
    std::map<std::string, std::vector<std::string>> fileTargets_;  // archive file stem -> stems here
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace

std::string importGreeting(const Captions& captions) {
    return archiveCaption(captions, caption::kSelectDatabaseToImport);
}

DatabaseEntry entryFromArchiveBlock(const TolvikState& state, const std::vector<std::string>& values,
                                    CatalogueGeneration generation, int64_t number) {
    const bool v5 = generation == CatalogueGeneration::V5;
    const std::string& sep = state.vSeparatorFields;
    DatabaseEntry e;
    e.Number = std::to_string(number);
    e.Name = values[kNameDatabase];
    if (v5) {
        e.IncludeShown = values[kInclude];
        e.ExcludeShown = values[kExclude];
        e.Include = replaceAll(values[kInclude], ";", sep);
        e.Exclude = replaceAll(values[kExclude], ";", sep);
    } else {
        e.Include = values[kInclude];
        e.Exclude = values[kExclude];
        e.IncludeShown = replaceAll(values[kInclude], sep, ";");
        e.ExcludeShown = replaceAll(values[kExclude], sep, ";");
    }
    int64_t n = 0;
    e.Items = values[kTotalItems];
    e.ItemsShown = parseInt64(e.Items, n) ? FormatCount(n) : e.Items;
    e.SizeBytes = values[kSizeDatabase];
    e.SizeShown = parseInt64(e.SizeBytes, n) && n >= 1 ? FormatSize(n) : e.SizeBytes;
    e.TimeIndex = values[kTimeIndex];
    e.LastUpdate = values[kLastUpdate];
    if (parseInt64(e.LastUpdate, n) && n > 0) e.LastUpdateShown = formatLocalSecondsShown(n);
    const std::string& flag = v5 ? values[kScheduledDB + 1] : values[kScheduledDB];
    if (flag == "True") {
        e.ScheduledShown = state.captions.get(caption::kScheduledYes);
        e.ScheduledCode = "1";
    } else if (flag == "False") {
        e.ScheduledShown = state.captions.get(caption::kScheduledNo);
        e.ScheduledCode = "0";
    }
    const size_t o = v5 ? 1 : 0;  // the older layout has the schedule flag one line later
    e.Every = values[kEvery + o];
    e.TimeEvery = values[kTimeEvery + o];
    e.StartDate = values[kStartDate + o];
    e.StartTime = values[kStartTime + o];
    e.RealName = values[kRealName + o];
    e.DiskId = v5 ? "<0000-0000>" : values[kId];
    readNumbers(e);
    return e;
}

std::string convertV5PathLine(int64_t k, std::string_view line, std::string_view separator) {
    std::string out = std::to_string(k);
    out.append(separator);
    size_t from = skipCharacters(line, 8);
    if (from != std::string_view::npos) out.append(line.substr(from));
    return out;
}

bool convertV5ItemLine(std::string_view line, std::string_view separator, std::string& out) {
    if (line.size() < 7) return false;
    int64_t folder = 0;
    if (!parseInt64(line.substr(0, 7), folder) || folder < 0) return false;
    out = std::to_string(folder);
    out.append(separator);
    size_t from = skipCharacters(line, 8);
    if (from == std::string_view::npos) return true;
    for (char c : line.substr(from)) {
        if (c == '/')
            out.append(separator);
        else
            out.push_back(c);
    }
    return true;
}

Status importArchive(TolvikState& state, const std::string& archiveFile, const ArchiveSink& sink,
                     TicksFrom ticks) {
    if (state.archiveJobActive) return Status::success();
    state.archiveJobActive = true;
    Status s = ImportRun(state, sink, ticks).run(archiveFile);
    state.archiveJobActive = false;
    return s;
}

}  // namespace tolvik
