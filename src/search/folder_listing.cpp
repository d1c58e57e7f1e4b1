/*
 * Lists the entries of one folder out of an item file whose lines begin with a folder number. An
 * ItemOffsetTable is built in one pass over the file and maps each reachable folder number to the
 * offset of its first line; FolderListing::read starts there and stops at the first greater
 * number. Both go through OffsetLineReader and folderNumberOf, so they agree on where lines begin
 * and which ones count. The file stamp ties a table to the contents it was made from, and a
 * differing stamp makes read build it again. The finished rows are views into the listing's own
 * buffer and live only until the next read or clear.
 */
#include "search/folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/format.h"
#include "index/database_files.h"
#include "search/result_entry.h"

namespace tolvik {

namespace {

constexpr std::string_view kNoExtensionKey = ".~~~";

// Closes a descriptor when it goes out of scope.
struct FileDescriptor {
    // A failed open leaves -1 here, which the destructor passes over.
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

Status openForReading(const std::string& path, FileDescriptor& file) {
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) return Status::error("Cannot open " + path + ": " + std::strerror(errno));
    return Status::success();
}

// pread until `len` bytes or the end of the file; the count read, or -1 on an error.
ssize_t readAt(int fd, char* buf, size_t len, uint64_t offset) {
    // A single pread may return fewer bytes than asked for, so the count is gathered over several
    // calls. On -1 errno is left as pread set it, for the caller's message.
    size_t done = 0;
    while (done < len) {
        ssize_t n = ::pread(fd, buf + done, len - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Hands out the lines of a file from an offset on, each with its own offset; a last line without LF
// counts as a line. Reuses one buffer.
class OffsetLineReader {
  public:
    // `block` is the starting size of the buffer, which doubles when a single line fills it.
    OffsetLineReader(int fd, uint64_t offset, size_t block)
        : fd_(fd), fileOffset_(offset), bufOffset_(offset), buf_(block, '\0') {}

    // The view handed out points into the buffer and holds only until the following call, which
    // may move or reallocate the bytes. A false return means the end of the file or a read error;
    // failed() tells which.
    bool next(std::string_view& line, uint64_t& lineOffset) {
        for (;;) {
            const char* nl = static_cast<const char*>(std::memchr(buf_.data() + begin_, '\n', end_ - begin_));
            if (nl) {
                size_t len = static_cast<size_t>(nl - (buf_.data() + begin_));
                line = {buf_.data() + begin_, len};
                lineOffset = bufOffset_ + begin_;
                // Steps over the LF too, so begin_ stands on the next line's first byte or equals
                // end_.
                begin_ += len + 1;
                return true;
            }
            // Only after a read that gave nothing is the remainder known to be the last line;
            // before that it may go on in the next block.
            if (eof_) {
                if (begin_ == end_) return false;
                line = {buf_.data() + begin_, end_ - begin_};
                lineOffset = bufOffset_ + begin_;
                begin_ = end_;
                return true;
            }
            if (!fill()) return false;
        }
    }
    bool failed() const { return failed_; }

  private:
    bool fill() {
        // Keep the partial line at the front; grow when one line fills the whole buffer.
        const size_t keep = end_ - begin_;
        if (keep > 0 && begin_ > 0) std::memmove(buf_.data(), buf_.data() + begin_, keep);
        // Must use begin_ before it is reset: with bufOffset_ 1000 and begin_ 300, the byte moved
        // to the front lies at file offset 1300.
        bufOffset_ += begin_;
        begin_ = 0;
        end_ = keep;
        if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
        ssize_t n = readAt(fd_, buf_.data() + end_, buf_.size() - end_, fileOffset_);
        if (n < 0) {
            failed_ = true;
            return false;
        }
        if (n == 0) eof_ = true;
        fileOffset_ += static_cast<uint64_t>(n);
        end_ += static_cast<size_t>(n);
        return true;
    }

    int fd_;
    uint64_t fileOffset_;  // where the next read starts
    uint64_t bufOffset_;   // file offset of buf_[0]
    std::string buf_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false, failed_ = false;
};

}  // namespace

// Describes the file that is open, even when another has since been renamed over its path.
bool stampOfFile(int fd, FileStamp& out) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool stampOfPath(const std::string& path, FileStamp& out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool folderNumberOf(std::string_view line, std::string_view fieldSeparator, uint64_t& out) {
    size_t i = 0;
    uint64_t v = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        // Nineteen digits fit in 64 unsigned bits whatever they are; a twentieth could overflow v,
        // so such a line counts as damaged.
        if (i == 19) return false;  // beyond any real folder count
        v = v * 10 + static_cast<uint64_t>(line[i] - '0');
        ++i;
    }
    // Without a digit there is no number, and "12x" is refused because the separator has to follow
    // the 12 directly. `out` is written only on success.
    if (i == 0 || line.substr(i, fieldSeparator.size()) != fieldSeparator) return false;
    out = v;
    return true;
}

void ItemOffsetTable::clear() {
    firsts_.clear();
    // The default stamp has size -1, which no regular file has, so a cleared table never passes
    // for current.
    stamp_ = FileStamp{};
}

Status ItemOffsetTable::build(const std::string& itemPath, std::string_view fieldSeparator) {
    FileDescriptor file;
    Status s = openForReading(itemPath, file);
    if (!s) return s;
    s = build(file.fd, fieldSeparator);
    if (!s) return Status::error(itemPath + ": " + s.message);
    return s;
}

Status ItemOffsetTable::build(int fd, std::string_view fieldSeparator) {
    clear();
    // Taken before the lines are read, so a change to the file during the pass shows up as a
    // different stamp at the next read.
    if (!stampOfFile(fd, stamp_)) return Status::error(std::strerror(errno));
    OffsetLineReader reader(fd, 0, size_t(1) << 22);
    std::string_view line;
    uint64_t offset = 0;
    bool header = true;
    while (reader.next(line, offset)) {
        if (header) {
            header = false;
            continue;
        }
        uint64_t folder;
        // With lines numbered 1, 1, 3, 2, 4 the table gets 1, 3 and 4. Folder 2 is left out, since
        // a read from the start would already have ended at 3. The numbers kept are strictly
        // increasing, which the binary search in find() needs.
        if (!folderNumberOf(line, fieldSeparator, folder)) continue;
        // A folder is reachable only from its first line when no greater number stands before it.
        if (firsts_.empty() || folder > firsts_.back().first) firsts_.emplace_back(folder, offset);
    }
    if (reader.failed()) {
        // Saved first, because freeing memory or building the message may change errno.
        int err = errno;
        clear();
        return Status::error(std::strerror(err));
    }
    return Status::success();
}

// Finds the first entry not less than `folder`; it counts only when the number is equal.
bool ItemOffsetTable::find(uint64_t folder, uint64_t& offset) const {
    auto it =
        std::lower_bound(firsts_.begin(), firsts_.end(), folder,
                         [](const std::pair<uint64_t, uint64_t>& e, uint64_t f) { return e.first < f; });
    if (it == firsts_.end() || it->first != folder) return false;
    offset = it->second;
    return true;
}

void FolderListing::clear() {
    folder_.clear();
    database_.clear();
    buffer_.clear();
    rows_.clear();
}

// Clears the old rows first, so a failure at any point leaves no rows behind. A folder the table
// doesn't know is a success with an empty listing.
Status FolderListing::read(const std::string& itemPath, ItemOffsetTable& table, uint64_t number,
                           std::string folder, std::string database, std::string_view fieldSeparator) {
    clear();
    folder_ = std::move(folder);
    database_ = std::move(database);
    FileDescriptor file;
    Status s = openForReading(itemPath, file);
    if (!s) return s;
    FileStamp now;
    if (!stampOfFile(file.fd, now)) return Status::error(itemPath + ": " + std::strerror(errno));
    if (!(now == table.stamp())) {
        // Builds from the descriptor already open, so the offsets belong to the very file the rows
        // are read from. Reading by pread leaves no file position to reset afterwards.
        s = table.build(file.fd, fieldSeparator);
        if (!s) return Status::error(itemPath + ": " + s.message);
    }
    uint64_t start;
    if (!table.find(number, start)) return Status::success();

    // Keep the lines of the folder (whole, one after the other), then split them.
    std::vector<std::pair<size_t, size_t>> kept;  // (begin, length) in buffer_
    // The offset found is a line start, so there is no header to pass over here.
    OffsetLineReader reader(file.fd, start, 1 << 16);
    std::string_view line;
    uint64_t offset;
    while (reader.next(line, offset)) {
        uint64_t folderNumber;
        if (!folderNumberOf(line, fieldSeparator, folderNumber)) continue;
        // The same stopping rule the table is built on; the two have to change together.
        if (folderNumber > number) break;
        if (folderNumber < number) continue;
        // Positions are kept instead of views because appending may reallocate buffer_. Views are
        // made only once it has its final contents.
        kept.emplace_back(buffer_.size(), line.size());
        buffer_.append(line);
    }
    if (reader.failed()) {
        int err = errno;
        clear();
        return Status::error(itemPath + ": " + std::strerror(err));
    }

    rows_.reserve(kept.size());
    for (const auto& [begin, length] : kept) {
        ItemLine item;
        // A line that cannot be split gives no row and uses up no number, so the numbers run from
        // 0 without gaps.
        if (!splitItemLine(std::string_view(buffer_.data() + begin, length), item)) continue;
        FolderEntry e;
        e.name = item.name;
        e.kind = item.kind;
        e.size = item.size;
        e.time = item.time;
        // Text that isn't a number sorts as 0, while e.size still holds it as stored.
        if (!parseInt64(item.size, e.sizeBytes)) e.sizeBytes = 0;
        if (!parseInt64(item.time, e.timeSeconds)) e.timeSeconds = 0;
        // Folder rows view folderExtension_ itself, so that text must stay unchanged for as long
        // as the rows are in use.
        e.extension =
            (e.kind == 'f' || e.kind == 'F') ? std::string_view(folderExtension_) : fileExtension(e.name);
        e.extensionKey = trimView(e.extension).empty() ? kNoExtensionKey : e.extension;
        e.number = static_cast<uint32_t>(rows_.size());
        rows_.push_back(e);
    }
    // Rows with equal extension keys stay in file order, as the sort is stable.
    sort(FolderColumn::Extension, false);
    return Status::success();
}

int FolderListing::compare(const FolderEntry& a, const FolderEntry& b, FolderColumn column) const {
    auto cmp64 = [](int64_t x, int64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (column) {
        case FolderColumn::Name:
            return compareFoldedText(a.name, b.name);
        case FolderColumn::Extension:
            return compareFoldedText(a.extensionKey, b.extensionKey);
        case FolderColumn::Size:
            return cmp64(a.sizeBytes, b.sizeBytes);
        case FolderColumn::Modified:
            return cmp64(a.timeSeconds, b.timeSeconds);
        case FolderColumn::Folder:    // every row of a listing holds the same folder
        case FolderColumn::Database:  // and the same database
        default:
            return 0;
    }
}

void FolderListing::sort(FolderColumn column, bool descending) {
    // Descending turns the test round instead of reversing the result, so equal rows keep their
    // earlier order in both directions. Sorting by name and then by size therefore leaves rows of
    // equal size ordered by name.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        int c = compare(a, b, column);
        return descending ? c > 0 : c < 0;
    });
}

}  // namespace tolvik
