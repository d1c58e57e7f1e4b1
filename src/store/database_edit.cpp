/*
 * Turns a dialog's form into a row of the index list and back, and carries out deletions.
 * newDatabase, applyEdit and deleteDatabase change only the lists in memory and raise
 * vWriteDatabaseIni when the catalogue must be written; saveDeletion is the one function here that
 * touches files on disk. An edit needs loadEditForm first, because it remembers the folder texts
 * that applyEdit compares with. A deletion runs in two steps, deleteDatabase and then saveDeletion
 * with its outcome.
 */
#include "store/database_edit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/file_names.h"
#include "core/format.h"
#include "core/interval.h"
#include "core/local_time.h"
#include "core/text.h"
#include "store/catalogue.h"
#include "texts/caption_keys.h"

namespace tolvik {

namespace {

// lstat does not follow links, so a symbolic link whose target is gone still counts as an existing
// file.
bool fileExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The text in `after` follows the last line too: "/a" and "/b" with ";" give "/a;/b;", and no
// lines give an empty text.
std::string joined(const std::vector<std::string>& lines, std::string_view after) {
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += after;
    }
    return out;
}

// The bytes are decoded as UTF-8 first, so that letters beyond ASCII are also compared without
// regard to case.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) ==
           0;
}

}  // namespace

// Tests the same title and folder conditions as the first two checks of checkForm, but gives no
// message. An include text of blank lines counts as empty.
bool formRefusedSilently(const DatabaseForm& form) {
    return form.title.empty() || form.includeText.empty() || formFolderLines(form.includeText).empty();
}

namespace {

Status checkForm(const ProgramPaths& s, const DatabaseForm& form) {
    if (form.title.empty()) return Status::error("the database needs a title");
    if (form.includeText.empty() || formFolderLines(form.includeText).empty())
        return Status::error("the database needs at least one folder to include");
    // The catalogue gives each value one line of a fixed block, so a break inside the title would
    // push the values after it out of place.
    if (form.title.find_first_of("\r\n") != std::string::npos)
        return Status::error("a title cannot hold a line break");
    for (const std::string* text : {&form.includeText, &form.excludeText}) {
        for (const auto& line : formFolderLines(*text)) {
            // The folders are stored as one text joined with this separator; a folder containing
            // it would come back from loadEditForm as two.
            if (line.find(s.vSeparatorFields) != std::string::npos)
                return Status::error("a folder cannot hold \"" + s.vSeparatorFields + "\": " + line);
        }
    }
    if (form.unit < 0 || form.unit > 3)
        return Status::error("the interval unit must be minute, hour, day or month");
    return Status::success();
}

// The fields the New and Edit dialogs both set from the form.
void storeForm(const TolvikState& s, DatabaseEntry& e, const DatabaseForm& form) {
    auto include = formFolderLines(form.includeText);
    auto exclude = formFolderLines(form.excludeText);
    e.Name = std::string(trimView(form.title));
    // Each list is kept twice: the shown text uses ";", while Include and Exclude use the
    // separator that loadEditForm turns back into line breaks.
    e.IncludeShown = joined(include, ";");
    e.Include = joined(include, s.vSeparatorFields);
    e.ExcludeShown = joined(exclude, ";");
    e.Exclude = joined(exclude, s.vSeparatorFields);
    // The caption is for display; loadEditForm reads only ScheduledCode, so the choice does not
    // depend on the wording of the captions.
    e.ScheduledShown = s.captions.get(form.scheduled ? caption::kScheduledYes : caption::kScheduledNo);
    e.ScheduledCode = form.scheduled ? "1" : "0";
    e.Every = std::string(trimView(form.every));
    e.TimeEvery = std::to_string(form.unit);
    e.StartDate = std::to_string(form.startDate);
    e.StartTime = std::to_string(form.startTime);
}

}  // namespace

std::vector<std::string> formFolderLines(std::string_view text) {
    std::vector<std::string> out;
    while (true) {
        // Each "\r" and "\n" ends a line by itself, so "\r\n" yields an extra empty line, which is
        // dropped like a blank one: " /a\r\n\r\n/b" gives "/a" and "/b".
        size_t nl = text.find_first_of("\r\n");
        std::string_view line = trimView(text.substr(0, nl));
        if (!line.empty()) out.emplace_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

bool addChosenFolder(DatabaseForm& form, bool includeList, std::string_view folder) {
    std::string& text = includeList ? form.includeText : form.excludeText;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // A line ending in "\r\n" still carries its "\r" here, which would keep it from matching
        // the chosen folder. The match is exact, case included.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == folder) return false;
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    // Closes an unfinished last line, or the new folder would run into it: "/a" plus "/b" becomes
    // "/a\n/b\n".
    if (!text.empty() && text.back() != '\n') text += '\n';
    text.append(folder);
    text += '\n';
    if (form.title.empty()) form.title = std::string(folder) + ";";
    return true;
}

DatabaseForm newDatabaseForm(int64_t nowLocal) {
    DatabaseForm f;
    f.startDate = f.startTime = nowLocal;
    return f;
}

DatabaseForm loadEditForm(TolvikState& s, int row) {
    // at() throws for a row outside the list; a negative row becomes a huge index and throws as
    // well.
    const DatabaseEntry& e = s.indexList.at(static_cast<size_t>(row)).entry;
    DatabaseForm f;
    f.title = e.Name;
    // Remembered for applyEdit, which decides by them whether the folders have changed.
    s.vEditIncludeFolder = e.Include;
    s.vEditExcludeFolder = e.Exclude;
    f.includeText = replaceAll(e.Include, s.vSeparatorFields, "\n");
    f.excludeText = replaceAll(e.Exclude, s.vSeparatorFields, "\n");
    f.scheduled = e.ScheduledCode == "1";
    f.every = e.Every;
    int64_t v = 0;
    // The schedule's own reading: an unknown unit is days there, so it is days here too.
    f.unit = static_cast<int>(intervalUnit(e.TimeEvery));
    // A date or time that does not parse as a number becomes 0 in the form.
    f.startDate = parseInt64(e.StartDate, v) ? v : 0;
    f.startTime = parseInt64(e.StartTime, v) ? v : 0;
    return f;
}

std::string makeRealName(const CatalogueLists& s, const ProgramPaths& paths, std::mt19937_64& random) {
    std::uniform_int_distribution<int> letter(0, 24);  // "a" to "y": "z" is never drawn
    while (true) {
        std::string name(13, 'a');
        for (char& c : name) c = static_cast<char>('a' + letter(random));
        // Both the list and the folder are searched: a queued database may have a row but no files
        // yet, and files may lie there without a row. One hit discards the whole name and draws
        // another.
        bool used = false;
        for (const auto& row : s.indexList) used = used || row.entry.RealName == name;
        for (const char* ext : {".dbt", ".prt", ".dbp"})
            used = used || fileExists(paths.vPathDB + name + ext);
        // A side file left behind under the name would be taken for the new database's own.
        for (std::string_view ext : kSideFileExtensions)
            used = used || fileExists(paths.vPathDB + name + std::string(ext));
        if (!used) return name;
    }
}

Status newDatabase(TolvikState& s, const DatabaseForm& form, const VolumeList& volumes, int64_t nowLocal,
                   bool ticked, int& row) {
    // Cleared before the checks, so that a refused form leaves no write pending from an earlier
    // change.
    s.vWriteDatabaseIni = false;
    if (Status st = checkForm(s, form); !st) return st;
    // Seeded once per process, at the first call that passes the checks; later calls go on with
    // the same sequence. One random_device draw fills the high half of the seed, a second the low
    // half, and the clock is mixed in.
    static std::mt19937_64 random = [] {
        std::random_device rd;
        uint64_t seed = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return std::mt19937_64(seed);
    }();

    IndexRow r;
    r.ticked = ticked;
    DatabaseEntry& e = r.entry;
    storeForm(s, e, form);
    // Number counts from 1 and the row is not in the list yet, so the first database gets "1".
    e.Number = std::to_string(s.indexList.size() + 1);
    e.ItemsShown = e.SizeShown = e.SizeBytes = e.Items = "0";
    e.TimeIndex = "-";
    e.LastUpdateShown = formatLocalSecondsShown(nowLocal);
    e.LastUpdate = std::to_string(nowLocal);
    readNumbers(e);
    e.RealName = makeRealName(s, s, random);
    e.DiskId = composeDiskId(formFolderLines(form.includeText), volumes);
    e.Status = s.captions.get(caption::kQueued);
    e.StatusCode = status::kQueued;
    // e refers into r, so its fields must be complete before this move.
    s.appendIndexRow(std::move(r));
    row = static_cast<int>(s.indexList.size()) - 1;
    s.vWriteDatabaseIni = true;
    return Status::success();
}

Status applyEdit(TolvikState& s, int row, const DatabaseForm& form, const VolumeList& volumes,
                 bool volumesAfresh, bool* recomputed) {
    s.vWriteDatabaseIni = false;
    if (recomputed) *recomputed = false;
    if (row < 0 || row >= static_cast<int>(s.indexList.size())) return Status::error("no such database");
    if (Status st = checkForm(s, form); !st) return st;
    s.editIndexRow(static_cast<size_t>(row), [&](IndexRow& r) {
        DatabaseEntry& e = r.entry;
        storeForm(s, e, form);
        std::string diskId = composeDiskId(formFolderLines(form.includeText), volumes);
        // storeForm has already replaced Include and Exclude, so this compares the new texts with
        // those loadEditForm remembered. When they differ at most in case, and volumesAfresh is
        // false, the row keeps its old DiskId.
        if (volumesAfresh || !sameIgnoringCase(e.Include, s.vEditIncludeFolder) ||
            !sameIgnoringCase(e.Exclude, s.vEditExcludeFolder)) {
            e.DiskId = diskId;
            if (recomputed) *recomputed = true;
        }
    });
    s.vWriteDatabaseIni = true;
    return Status::success();
}

DeleteOutcome deleteDatabase(TolvikState& s, int row) {
    s.vWriteDatabaseIni = false;
    DeleteOutcome out;
    if (row < 0 || row >= static_cast<int>(s.indexList.size())) return out;
    // A copy, because the row it comes from is removed below while the name is needed for the
    // paths.
    const std::string realName = s.indexList[static_cast<size_t>(row)].entry.RealName;
    // A name from the catalogue reaches a path only when it is a plain file stem.
    if (isPlainFileStem(realName)) {
        // The files are only listed here; saveDeletion removes them once the catalogue no longer
        // names the database.
        for (const char* ext : {".prt", ".dbt", ".dbp"}) {
            std::string path = s.vPathDB + realName + ext;
            if (fileExists(path)) out.files.push_back(std::move(path));
        }
        for (std::string_view ext : kSideFileExtensions) {
            std::string path = s.vPathDB + realName + std::string(ext);
            if (fileExists(path)) out.files.push_back(std::move(path));
        }
    }
    s.removeIndexRow(static_cast<size_t>(row));
    if (s.indexList.empty()) {
        // With no database left the catalogue is removed instead of written, so WriteDataBases
        // does not run to rebuild the search list; it is emptied here and vWriteDatabaseIni stays
        // false.
        s.rebuildSearchList([](std::vector<SearchRow>& rows) { rows.clear(); });
        out.catalogueRemoved = true;
    } else {
        s.vWriteDatabaseIni = true;
    }
    // Number follows the position in the list: after the second of three rows is deleted, the
    // former third changes from "3" to "2".
    s.editIndexRows(
        [](std::vector<IndexRow>& rows) {
            for (size_t i = 0; i < rows.size(); ++i) rows[i].entry.Number = std::to_string(i + 1);
        },
        static_cast<size_t>(row));
    return out;
}

Status saveDeletion(TolvikState& s, const DeleteOutcome& out) {
    if (out.catalogueRemoved) {
        // A damaged catalogue may hold databases that could not be read: keep its bytes beside it first.
        if (Status k = keepDamagedCatalogue(s); !k) return k;
        const std::string path = s.vPathDB + kCatalogueFileName;
        // A catalogue that is already gone counts as removed. Any other failure returns before the
        // database files are touched.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return Status::error("Cannot remove " + path + ": " + std::strerror(errno));
        ::unlink((s.vPathDB + std::string(kTreeFileName)).c_str());
    } else if (Status w = WriteDataBases(s); !w) {
        return w;
    }
    // The catalogue is up to date now, so closeDatabaseDialog must not write it a second time.
    s.vWriteDatabaseIni = false;
    // Only now that no catalogue names them do the files go.
    for (const std::string& f : out.files) ::unlink(f.c_str());
    return Status::success();
}

}  // namespace tolvik
