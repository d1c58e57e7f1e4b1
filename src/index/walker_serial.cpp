#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/local_time.h"
#include "index/database_files.h"
#include "index/walk_listing.h"
#include "index/walker.h"

namespace tolvik {

namespace {

// One entry of a folder listing; the name lives in the listing's arena.
struct Entry {
    uint32_t nameOffset;
    uint32_t nameLength;
    bool folderMark;  // a folder, or a link whose target is a folder
    bool link;
    int64_t size;
    int64_t time;  // local seconds
};

// A folder on the current path whose sub-folders are still being visited.
struct Level {
    int fd = -1;  // -1 when closed to save descriptors; reopened through ".." of its child
    dev_t dev = 0;
    ino_t ino = 0;
    size_t pathLength = 0;  // length of the walker's path string for this folder
    std::string subNames;   // names of the sub-folders to visit, NUL-separated
    size_t nextName = 0;    // offset of the next name in subNames
};

class Walker {
  public:
    Walker(WalkCursor& s, std::string_view mask, const WalkOptions& options)
        : s_(s), mask_(mask), matchAll_(mask == "*"), options_(options) {}
    ~Walker() {
        for (Level& l : stack_)
            if (l.fd >= 0) ::close(l.fd);
    }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    void run(std::string folder) {
        if (folder.empty() || folder.back() != '/') folder += '/';
        path_ = std::move(folder);
        int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!visit(fd)) return;
        while (!stack_.empty()) {
            Level& top = stack_.back();
            if (top.nextName >= top.subNames.size()) {
                pop();
                continue;
            }
            const char* name = top.subNames.c_str() + top.nextName;
            size_t len = std::strlen(name);
            top.nextName += len + 1;
            int parent = descriptorOf(stack_.size() - 1);
            path_.resize(top.pathLength);
            path_.append(name, len);
            path_ += '/';
            int fd2 =
                parent >= 0 ? ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
            if (!visit(fd2)) return;
        }
    }

  private:
    static constexpr size_t kMaxOpenLevels = 64;

    // Lists the folder at path_ (already open as fd, or -1 when it could not be opened), writes its
    // lines and pushes its sub-folders. False when the run was stopped.
    bool visit(int fd) {
        if (stopRequested()) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        if (fd < 0) return true;  // cannot be listed: no lines, no descent
        if (options_.probe) options_.probe->opened(path_);
        // Files pass, written while the listing is read; folder entries are kept for the second pass,
        // so memory grows with the sub-folders of one folder, never with its files.
        const std::string& folder = path_;
        ListResult listed = list(fd, folder);
        if (listed == ListResult::Stopped) {
            ::close(fd);
            return false;
        }
        // Folders pass.
        Level level;
        for (const Entry& e : entries_) {
            if (stopRequested()) {
                ::close(fd);
                return false;
            }
            std::string_view name(names_.data() + e.nameOffset, e.nameLength);
            numberFolder(folder);
            if (e.link) {
                writeEntry(folder, name, 'F', e);
                continue;
            }
            if (isExcluded(folder, name)) continue;
            level.subNames.append(name);
            level.subNames.push_back('\0');
            writeEntry(folder, name, 'f', e);
        }
        if (level.subNames.empty()) {
            ::close(fd);
            return true;
        }
        struct stat st;
        if (::fstat(fd, &st) == 0) {
            level.dev = st.st_dev;
            level.ino = st.st_ino;
        }
        level.fd = fd;
        level.pathLength = path_.size();
        stack_.push_back(std::move(level));
        limitOpenDescriptors();
        return true;
    }

    enum class ListResult { Done, Stopped };

    // Reads the whole listing with its attributes (without following links), writing the lines of
    // files and file links at once and keeping the folder entries. A listing error ends the listing.
    ListResult list(int fd, const std::string& folder) {
        entries_.clear();
        names_.clear();
        if (dents_.empty()) dents_.resize(1 << 16);
        for (;;) {
            long n = ::syscall(SYS_getdents64, fd, dents_.data(), dents_.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (n == 0) break;
            if (options_.probe && options_.probe->listed(folder) != 0) break;
            for (long off = 0; off < n;) {
                // The stop is looked at before every entry, so a folder of a million files cannot hide it.
                if (stopRequested()) return ListResult::Stopped;
                auto* d = reinterpret_cast<linux_dirent64*>(dents_.data() + off);
                off += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (name[0] == 0) continue;
                struct stat st;
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished or unreadable
                Entry e;
                e.link = S_ISLNK(st.st_mode);
                if (e.link) {
                    struct stat target;
                    e.folderMark = ::fstatat(fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
                } else {
                    e.folderMark = S_ISDIR(st.st_mode);
                }
                e.size = static_cast<int64_t>(st.st_size);
                e.time = times_.convert(static_cast<int64_t>(st.st_mtim.tv_sec));
                size_t len = std::strlen(name);
                if (!e.folderMark) {
                    std::string_view nameView(name, len);
                    if (!matchAll_ && ::fnmatch(std::string(mask_).c_str(), name, 0) != 0) continue;
                    numberFolder(folder);
                    writeEntry(folder, nameView, e.link ? 'A' : 'a', e);
                    continue;
                }
                e.nameOffset = static_cast<uint32_t>(names_.size());
                e.nameLength = static_cast<uint32_t>(len);
                names_.append(name, len);
                entries_.push_back(e);
            }
        }
        return ListResult::Done;
    }

    // The walk's one stop check, before every entry and folder.
    bool stopRequested() { return walkStopRequested(options_); }

    void numberFolder(const std::string& folder) {
        if (folder == s_.STARTDIR_TEMP) return;
        s_.CONT_FOLDER += 1;
        s_.STARTDIR_TEMP = folder;
        writePathLine(s_.vFInfoPath, s_.CONT_FOLDER, folder);
    }

    void writeEntry(const std::string& folder, std::string_view name, char kind, const Entry& e) {
        writeItemLine(s_.vFInfoFiles, s_.CONT_FOLDER, name, kind, e.size, e.time);
        s_.vNameFileIndex.assign(folder);
        s_.vNameFileIndex.append(name);
        s_.vContIndex += 1;
        if (s_.walkProgress) {  // what the index timer shows, read from the window's thread
            s_.walkProgress->setItems(s_.vContIndex);
            if ((s_.vContIndex & 63) == 1) s_.walkProgress->setPath(folder, name);
        }
    }

    bool isExcluded(const std::string& folder, std::string_view name) const {
        return isExcludedFolder(s_.vPathExclDB, folder, name);
    }

    // Keeps at most kMaxOpenLevels descriptors open: the shallowest levels are closed and reopened
    // through ".." of their child when the walk climbs back to them.
    void limitOpenDescriptors() {
        if (stack_.size() - firstOpen_ > kMaxOpenLevels) {
            Level& l = stack_[firstOpen_];
            if (l.fd >= 0) ::close(l.fd);
            l.fd = -1;
            ++firstOpen_;
        }
    }

    int descriptorOf(size_t index) { return stack_[index].fd; }

    void pop() {
        Level done = std::move(stack_.back());
        stack_.pop_back();
        if (!stack_.empty() && stack_.size() - 1 < firstOpen_) {
            size_t pi = stack_.size() - 1;
            Level& parent = stack_[pi];
            int fd = done.fd >= 0 ? ::openat(done.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            fd = keepIfSameFolder(fd, parent.dev, parent.ino);
            if (fd < 0) {  // moved meanwhile: try the path, else give up on its remaining sub-folders
                std::string p = path_.substr(0, parent.pathLength);
                fd = keepIfSameFolder(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), parent.dev,
                                      parent.ino);
                if (fd < 0) parent.nextName = parent.subNames.size();
            }
            parent.fd = fd;
            firstOpen_ = pi;
        }
        if (done.fd >= 0) ::close(done.fd);
        if (firstOpen_ > stack_.size()) firstOpen_ = stack_.size();
    }

    WalkCursor& s_;
    std::string_view mask_;
    bool matchAll_;
    std::string path_;
    std::vector<Level> stack_;
    size_t firstOpen_ = 0;
    std::vector<Entry> entries_;  // reused for every folder
    std::string names_;
    std::vector<char> dents_;
    LocalSecondsConverter times_;
    const WalkOptions& options_;
};

}  // namespace

void IndexMachineSerial(WalkCursor& state, std::string folder, std::string_view mask,
                        const WalkOptions& options) {
    Walker w(state, mask, options);
    w.run(std::move(folder));
}

}  // namespace tolvik
