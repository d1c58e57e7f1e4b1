/*
 * Decides what the preview shows, and holds one database's folder tree with what is needed to list
 * its folders. build() reads the path file into one text buffer; the lines and folder numbers are
 * views into it, so the buffer must stay unchanged while they are used. list() turns a node into
 * its path, looks up that path's folder number and has the item file read for it. build() must
 * have made a tree first, else list() ends with nothing. Both check for a running index before
 * touching the files.
 */
#include "search/database_preview.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "core/file_names.h"
#include "core/line_file.h"
#include "core/text.h"

namespace tolvik {

namespace {

// A match with vNameIndexDBNow is enough by itself, even while vHiloIndexStart is false. Otherwise
// the row nNumberIndexNow is compared, and a row outside indexList counts as no match.
bool isBeingIndexedName(const TolvikState& state, std::string_view realName) {
    if (!state.vNameIndexDBNow.empty() && state.vNameIndexDBNow == realName) return true;
    if (!state.vHiloIndexStart) return false;
    const int row = state.nNumberIndexNow;
    return row >= 0 && static_cast<size_t>(row) < state.indexList.size() &&
           trimView(state.indexList[static_cast<size_t>(row)].entry.RealName) == realName;
}

}  // namespace

bool isBeingIndexed(const TolvikState& state, const DatabaseEntry& entry) {
    return isBeingIndexedName(state, trimView(entry.RealName));
}

PreviewAction previewActionFor(const TolvikState& state, int focusedRow, bool anySelected, bool switchOn) {
    if (focusedRow < 0 || static_cast<size_t>(focusedRow) >= state.indexList.size())
        return PreviewAction::Keep;
    // Tested before the selection and the switch, so the views are emptied for a database being
    // written even with the switch off.
    if (state.vHiloIndexStart &&
        isBeingIndexed(state, state.indexList[static_cast<size_t>(focusedRow)].entry))
        return PreviewAction::Clear;
    if (!anySelected) return PreviewAction::Clear;
    if (!switchOn) return PreviewAction::Keep;
    return PreviewAction::Build;
}

void FolderNumberIndex::build(const std::vector<std::string_view>& pathLines,
                              std::string_view fieldSeparator) {
    entries_.clear();
    entries_.reserve(pathLines.size());
    const std::hash<std::string_view> hash;
    for (size_t i = 0; i < pathLines.size(); ++i) {
        std::string_view line = pathLines[i];
        if (line.find(fieldSeparator) == std::string_view::npos) continue;
        Entry e;
        e.path = pathPartOf(line, fieldSeparator);
        e.hash = hash(e.path);
        e.line = static_cast<uint32_t>(i);
        e.number = 0;
        // A damaged number is recorded, not skipped: find() then fails for this path instead of
        // taking the number of a later line.
        e.numberOk = folderNumberOf(line, fieldSeparator, e.number);
        entries_.push_back(e);
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.line < b.line;
    });
}

bool FolderNumberIndex::find(std::string_view path, uint64_t& number) const {
    const size_t h = std::hash<std::string_view>()(path);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), h,
                               [](const Entry& e, size_t v) { return e.hash < v; });
    // Different paths can share a hash, so the run of equal hashes is walked until the text itself
    // matches.
    for (; it != entries_.end() && it->hash == h; ++it) {
        if (it->path != path) continue;
        number = it->number;
        return it->numberOk;
    }
    return false;
}

void DatabasePreview::clear() {
    realName_.clear();
    title_.clear();
    separator_.clear();
    pathFile_.clear();
    itemFile_.clear();
    pathText_.clear();
    pathLines_.clear();
    outline_ = TreeOutline{};
    tree_.clear();
    offsets_.clear();
    pathStamp_ = FileStamp{};
    numbers_.clear();
    lookupText_.clear();
}

Status DatabasePreview::build(TolvikState& state, const DatabaseEntry& entry, Outcome& outcome) {
    // Emptied before the guards, so an early return leaves nothing of the previous database
    // behind.
    clear();
    outcome = Outcome::NotIndexed;
    const std::string_view realName = trimView(entry.RealName);
    if (isBeingIndexedName(state, realName)) {
        outcome = Outcome::BeingIndexed;
        return Status::success();
    }
    // A name from the catalogue becomes a path only when it names a file directly in the folder.
    if (!isPlainFileStem(realName)) return Status::success();
    state.TreeExpandCollapse = false;
    const std::string pathFile = state.vPathDB + std::string(realName) + ".prt";
    struct stat st;
    if (::stat(pathFile.c_str(), &st) != 0 || st.st_size <= 2) return Status::success();

    // The stamp is taken before reading: a file replaced meanwhile is read again at the next listing.
    FileStamp stamp;
    stampOfPath(pathFile, stamp);
    Status s = readWholeFile(pathFile, pathText_);
    if (!s) {
        clear();
        return s;
    }
    pathLines_ = splitTextLines(pathText_);
    outline_ = makeTreeOutline(pathLines_, state.vSeparatorFields);
    if (outline_.lines.empty()) {
        clear();
        return Status::success();
    }
    realName_ = realName;
    title_ = entry.Name;
    separator_ = state.vSeparatorFields;
    pathFile_ = pathFile;
    itemFile_ = state.vPathDB + realName_ + ".dbt";

    // The result is held until the end: after a failed write the caller gets Done together with
    // the error.
    Status written = writeTreeFile(state.vPathDB + std::string(kTreeFileName), outline_);
    tree_.build(outline_);

    pathStamp_ = stamp;
    numbers_.build(pathLines_, separator_);
    // Made now so that every listing starts at its folder's first line; a missing item file is
    // reported by the listing.
    if (::stat(itemFile_.c_str(), &st) == 0) {
        Status t = offsets_.build(itemFile_, state.vSeparatorFields);
        if (!t) offsets_.clear();  // made again at the first listing
    }
    outcome = Outcome::Done;
    return written;
}

// Works on the lines and separator kept by build(), so a newer path file does not change the
// answer. The upper bound is inclusive: with 5 nodes, 5 is accepted and 6 gives an empty path.
std::string_view DatabasePreview::folderPath(uint32_t node) const {
    if (node == FolderTree::kRoot || node > tree_.nodeCount()) return {};
    return pathPartOf(pathLines_[tree_.pathLine(node)], separator_);
}

Status DatabasePreview::loadPathIndex(const std::string& path, const std::string& separator) {
    numbers_.clear();
    lookupText_.clear();
    if (!stampOfPath(path, pathStamp_)) pathStamp_ = FileStamp{};
    Status s = readWholeFile(path, lookupText_);
    if (!s) {
        // Keeping the stamp of a failed read would let the next list() take the emptied index for
        // current.
        pathStamp_ = FileStamp{};
        return s;
    }
    numbers_.build(splitTextLines(lookupText_), separator);
    return Status::success();
}

Status DatabasePreview::list(TolvikState& state, uint32_t node, FolderListing& out, Outcome& outcome) {
    out.clear();
    outcome = Outcome::NotIndexed;
    if (tree_.empty() || node == FolderTree::kRoot || node > tree_.nodeCount()) return Status::success();
    if (isBeingIndexedName(state, realName_)) {
        outcome = Outcome::BeingIndexed;
        return Status::success();
    }
    struct stat st;
    if (::stat(itemFile_.c_str(), &st) != 0 || ::stat(pathFile_.c_str(), &st) != 0) return Status::success();
    // Set before the reads, so a read error comes back with Done, as does a path no longer found,
    // whose listing stays empty.
    outcome = Outcome::Done;

    FileStamp now;
    if (!stampOfPath(pathFile_, now) || !(now == pathStamp_)) {
        Status s = loadPathIndex(pathFile_, state.vSeparatorFields);
        if (!s) return s;
    }
    // This view points into pathText_, which loadPathIndex() leaves alone, so it holds even when
    // the numbers were just reloaded.
    const std::string_view path = folderPath(node);
    uint64_t number;
    if (!numbers_.find(path, number)) return Status::success();

    out.setFolderExtension(" " + state.captions.get("vCap4070"));
    return out.read(itemFile_, offsets_, number, std::string(path), title_, state.vSeparatorFields);
}

}  // namespace tolvik
