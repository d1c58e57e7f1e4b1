// The folder walker on several threads. The caller's thread (the writer) walks the tree depth first
// exactly as the one-thread walker does and writes every line; the folders themselves are read in steps
// (one getdents64 block and the fstatat of its entries) by whichever thread is free, the writer
// included, always the step that comes first in the writer's order. So the lines, the folder numbers
// and the counters are those of the one-thread walk, whatever the timing.
//
// Bounds, whatever the tree: at most kReadAhead (64) folders are opened and read ahead of the writer, and
// every folder, the one being written included, holds at most kBlocksPerFolder (4) read blocks; a block is
// what one getdents64 call of kDentsBytes (32 KB) returns, at most 1,365 entries (24 bytes each at least),
// kept as 32-byte records plus their names: under 80 KB. So the files read ahead take at most
// 65 x 4 x 80 KB, about 21 MB, whatever the number of files; as in the one-thread walker, the names of the
// sub-folders of the folders on the path (and of the folders read ahead) are kept besides. Descriptors:
// at most kMaxOpenLevels (64) along the writer's path, as the one-thread walker, plus one per folder read
// ahead; when they run out, the read-ahead gives its descriptors back to the writer.
#include "index/walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/local_time.h"
#include "index/database_files.h"
#include "index/walk_listing.h"

namespace tolvik {

namespace {

constexpr size_t kReadAhead = 64;       // folders opened and read ahead of the writer
constexpr size_t kBlocksPerFolder = 4;  // read blocks a folder holds before its readers move on
constexpr size_t kDentsBytes = 32 * 1024;
constexpr size_t kMaxOpenLevels = 64;  // descriptors kept open along the writer's path

// One file or file link of a block; the name lives in the block's arena.
struct FileRecord {
    uint32_t nameOffset;
    uint32_t nameLength;
    bool link;
    int64_t size;
    int64_t time;  // local seconds
};

enum class FolderKind : uint8_t { Visit, Link, Excluded };

// One folder entry (a folder, or a link whose target is a folder), kept until the folders pass.
struct FolderRecord {
    uint32_t nameOffset;
    uint32_t nameLength;
    FolderKind kind;
    int64_t size;
    int64_t time;
};

// The files and file links of one read block, in listing order.
struct Block {
    std::string names;
    std::vector<FileRecord> files;
};

// A folder of the tree: read ahead, being written, or a level of the writer's path.
struct Node {
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() {
        if (fd >= 0) ::close(fd);
    }

    std::string path;  // with its "/"; dropped once the node is a level (the writer's path holds it)
    int fd = -1;       // -1: could not be opened, or closed to save descriptors (a level)
    dev_t dev = 0;     // of the root, and of a level when its descriptor is closed (checked on reopening)
    ino_t ino = 0;

    // The listing, read step by step by one thread at a time (busy), under the walk's lock in between.
    bool busy = false;
    bool started = false;
    bool done = false;
    int diskError = 0;                           // errno of a read that says the disk is gone
    std::vector<std::unique_ptr<Block>> blocks;  // read, not yet written; blocks[blockHead] first
    size_t blockHead = 0;
    std::string folderNames;
    std::vector<FolderRecord> folders;

    // Once listed: the sub-folders to visit, NUL-separated. The writer visits them from nextName; the
    // readers open them ahead from nextClaim (never behind nextName).
    std::string subNames;
    size_t nextName = 0;
    size_t nextClaim = 0;
    std::vector<std::unique_ptr<Node>> claimed;  // opened ahead, in order; claimed[claimHead] first
    size_t claimHead = 0;

    // As a level of the writer's path.
    size_t pathLength = 0;
    bool level = false;

    size_t pendingBlocks() const { return blocks.size() - blockHead; }
};

// What a free thread does next: read a step of `node`, or open the next sub-folder of `parent` ahead.
struct Task {
    Node* node = nullptr;
    Node* parent = nullptr;
    explicit operator bool() const { return node || parent; }
};

// Per-thread reading buffers.
struct Reader {
    std::vector<char> dents = std::vector<char>(kDentsBytes);
    LocalSecondsConverter times;
};

class ParallelWalker {
  public:
    ParallelWalker(WalkCursor& s, std::string_view mask, const WalkOptions& options)
        : s_(s), mask_(mask), matchAll_(mask == "*"), options_(options), excludes_(s.vPathExclDB) {}
    ParallelWalker(const ParallelWalker&) = delete;
    ParallelWalker& operator=(const ParallelWalker&) = delete;
    ~ParallelWalker() { stopHelpers(); }

    WalkEnd run(std::string folder) {
        if (folder.empty() || folder.back() != '/') folder += '/';
        path_ = folder;
        auto root = std::make_unique<Node>();
        root->path = folder;
        root->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root->fd < 0 && isDiskGoneError(errno)) root->diskError = errno;
        struct stat rootStat {};
        const bool rootKnown = root->fd >= 0 && ::fstat(root->fd, &rootStat) == 0;
        if (rootKnown) {
            root->dev = rootStat.st_dev;
            root->ino = rootStat.st_ino;
        }
        startHelpers();
        WalkEnd end = visit(std::move(root));
        while (end == WalkEnd::Finished && !stack_.empty()) end = next();
        stopHelpers();
        // A volume unmounted during the walk leaves the folder's path to whatever lies below it.
        if (end == WalkEnd::Finished && rootKnown) {
            struct stat now;
            if (::stat(folder.c_str(), &now) != 0 || now.st_dev != rootStat.st_dev ||
                now.st_ino != rootStat.st_ino)
                end = WalkEnd::DiskLeft;
        }
        return end;
    }

  private:
    // The writer: the next sub-folder of the deepest level, or climbing back.
    WalkEnd next() {
        Node& top = *stack_.back();
        if (top.nextName >= top.subNames.size()) {
            pop();
            return WalkEnd::Finished;
        }
        const char* name = top.subNames.c_str() + top.nextName;
        const size_t len = std::strlen(name);
        std::unique_ptr<Node> child;
        {
            lockShared();
            std::unique_lock lock(mu_, std::adopt_lock);
            const bool wasClaimed = top.nextName < top.nextClaim;
            top.nextName += len + 1;
            path_.resize(top.pathLength);
            path_.append(name, len);
            path_ += '/';
            if (wasClaimed) {
                child = std::move(top.claimed[top.claimHead++]);
                --readAhead_;
                if (top.claimHead == top.claimed.size()) {
                    top.claimed.clear();
                    top.claimHead = 0;
                }
            } else {
                top.nextClaim = top.nextName;
                child = std::make_unique<Node>();
                child->path = path_;
                const int openError = openChild(top, *child, name);
                if ((openError == EMFILE || openError == ENFILE) && readAhead_ > 0) {
                    dropReadAhead(lock);  // the writer's own folders come first
                    child = std::make_unique<Node>();
                    child->path = path_;
                    openChild(top, *child, name);
                }
            }
        }
        return visit(std::move(child));
    }

    // Opens `child` (named `name`) below `parent`: never through a link. Under the lock.
    // Returns the error of the open (0 when it worked).
    int openChild(const Node& parent, Node& child, const char* name) {
        child.fd =
            parent.fd >= 0 ? ::openat(parent.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        const int openError = child.fd < 0 && parent.fd >= 0 ? errno : 0;
        if (child.fd < 0) {
            child.done = true;  // cannot be listed: no lines, no descent
            if (isDiskGoneError(openError)) child.diskError = openError;
            return openError;
        }
        return 0;
    }

    // Writes the lines of one folder (the writer's path_), waiting for or helping with its reading,
    // then makes it a level of the path when it has sub-folders to visit.
    WalkEnd visit(std::unique_ptr<Node> node) {
        if (stopRequested()) return abandon(std::move(node), WalkEnd::Stopped);
        if (node->fd < 0) return node->diskError != 0 ? WalkEnd::DiskLeft : WalkEnd::Finished;
        {
            lockShared();
            std::lock_guard lock(mu_, std::adopt_lock);
            current_ = node.get();
            wakeHelpersLocked();
        }
        const std::string& folder = path_;
        // Files pass: the blocks in order, as they are read.
        std::unique_ptr<Block> block;  // the block written last, handed back at the next look
        for (;;) {
            {
                lockShared();
                std::unique_lock lock(mu_, std::adopt_lock);
                if (block) {
                    block->names.clear();
                    block->files.clear();
                    spares_.push_back(std::move(block));
                }
                if (node->pendingBlocks() == 0 && !node->done) {
                    // Nothing to write yet: read a step (of this folder when no one else does), else wait.
                    if (Task t = findTask(lock, true)) {
                        runTask(t, lock, writerReader_);
                    } else {
                        ++writerWaiting_;
                        writerCv_.wait_for(lock, std::chrono::milliseconds(20));
                        --writerWaiting_;
                    }
                    lock.unlock();
                    if (stopRequested()) return abandon(std::move(node), WalkEnd::Stopped);
                    continue;
                }
                if (node->pendingBlocks() == 0) break;  // done
                block = std::move(node->blocks[node->blockHead++]);
                if (node->blockHead == node->blocks.size()) {
                    node->blocks.clear();
                    node->blockHead = 0;
                }
                wakeHelpersLocked();  // the folder may be read further now
            }
            for (const FileRecord& f : block->files) {
                if (stopRequested()) return abandon(std::move(node), WalkEnd::Stopped);
                const char* name = block->names.data() + f.nameOffset;
                if (!matchAll_ && ::fnmatch(std::string(mask_).c_str(), name, 0) != 0) continue;
                numberFolder(folder);
                writeEntry(folder, std::string_view(name, f.nameLength), f.link ? 'A' : 'a', f.size, f.time);
            }
        }
        if (node->diskError != 0) return abandon(std::move(node), WalkEnd::DiskLeft);
        // Folders pass.
        for (const FolderRecord& f : node->folders) {
            if (stopRequested()) return abandon(std::move(node), WalkEnd::Stopped);
            std::string_view name(node->folderNames.data() + f.nameOffset, f.nameLength);
            numberFolder(folder);
            if (f.kind == FolderKind::Link) {
                writeEntry(folder, name, 'F', f.size, f.time);
            } else if (f.kind == FolderKind::Visit) {
                writeEntry(folder, name, 'f', f.size, f.time);
            }
        }
        lockShared();
        std::lock_guard lock(mu_, std::adopt_lock);
        current_ = nullptr;
        // Freed, not only emptied: a level lives as long as its sub-folders are walked (a deep tree holds
        // thousands, and the path of each would add up to the square of the depth).
        std::vector<FolderRecord>().swap(node->folders);
        std::string().swap(node->folderNames);
        if (node->subNames.empty()) return WalkEnd::Finished;  // closed with the node
        std::string().swap(node->path);
        std::vector<std::unique_ptr<Block>>().swap(node->blocks);
        node->level = true;
        node->pathLength = path_.size();
        stack_.push_back(std::move(node));
        limitOpenDescriptors();
        return WalkEnd::Finished;
    }

    // Ends the walk in the middle of a folder: the node is kept until the helpers have stopped, since one
    // of them may still be reading it.
    WalkEnd abandon(std::unique_ptr<Node> node, WalkEnd end) {
        lockShared();
        std::lock_guard lock(mu_, std::adopt_lock);
        current_ = nullptr;
        graveyard_.push_back(std::move(node));
        return end;
    }

    // The first reading step in the writer's order that a free thread may take: the folder being
    // written, then depth first through the folders read ahead below the levels of the path, deepest
    // level first; a sub-folder not yet opened is opened when the read-ahead bound allows. Under the lock.
    // A helper leaves the folder being written to the writer while the writer has nothing of it to write
    // (the writer is about to read it itself, and would otherwise wait for the helper's step).
    Task findTask(std::unique_lock<std::mutex>&, bool forWriter) {
        if (dropping_) return {};
        if (current_ && runnable(*current_) && (forWriter || current_->pendingBlocks() > 0))
            return {current_, nullptr};
        const size_t lowest = stack_.size() > kMaxOpenLevels ? stack_.size() - kMaxOpenLevels : 0;
        for (size_t i = stack_.size(); i-- > lowest;) {
            if (Task t = scan(*stack_[i])) return t;
        }
        return {};
    }

    Task scan(Node& n) {
        for (size_t i = n.claimHead; i < n.claimed.size(); ++i) {
            Node& c = *n.claimed[i];
            if (runnable(c)) return {&c, nullptr};
            if (c.done && c.diskError == 0) {
                if (Task t = scan(c)) return t;
            }
        }
        if (n.fd >= 0 && n.nextClaim < n.subNames.size() && readAhead_ < readAheadLimit_)
            return {nullptr, &n};
        return {};
    }

    static bool runnable(const Node& n) {
        return n.fd >= 0 && !n.busy && !n.done && n.pendingBlocks() < kBlocksPerFolder;
    }

    // Runs one task; the lock is held on entry and on return, released while reading.
    void runTask(Task t, std::unique_lock<std::mutex>& lock, Reader& reader) {
        Node* node = t.node;
        if (!node) {  // open the next sub-folder of t.parent ahead of the writer
            Node& parent = *t.parent;
            const char* name = parent.subNames.c_str() + parent.nextClaim;
            const size_t len = std::strlen(name);
            auto child = std::make_unique<Node>();
            child->path = parent.level ? path_.substr(0, parent.pathLength) : parent.path;
            child->path.append(name, len);
            child->path += '/';
            const int openError = openChild(parent, *child, name);
            if (openError == EMFILE || openError == ENFILE) {
                // Out of descriptors: read no further ahead, and leave this folder to the writer, which
                // opens it when its turn comes (as the one-thread walker would).
                readAheadLimit_ = 0;
                wakeWaiters(lock);
                return;
            }
            parent.nextClaim += len + 1;
            node = child.get();
            parent.claimed.push_back(std::move(child));
            ++readAhead_;
            if (node->done) {
                wakeWaiters(lock);
                return;
            }
        }
        node->busy = true;
        ++busy_;
        const bool first = !node->started;
        node->started = true;
        std::unique_ptr<Block> block = takeSpareBlock();
        lock.unlock();
        if (first && options_.probe) options_.probe->opened(node->path);
        const bool more = readStep(*node, reader, *block);
        lock.lock();
        node->busy = false;
        --busy_;
        if (!block->files.empty())
            node->blocks.push_back(std::move(block));
        else
            spares_.push_back(std::move(block));
        if (!more) {
            node->done = true;
            if (!node->folders.empty()) buildSubNames(*node);
        }
        wakeWaiters(lock);
    }

    // Reads one block of `n`'s listing and asks about its entries: files into `out`, folder entries
    // into the node. False when the listing has ended (or a stop cancelled it).
    bool readStep(Node& n, Reader& r, Block& out) {
        long got;
        do {
            got = ::syscall(SYS_getdents64, n.fd, r.dents.data(), r.dents.size());
        } while (got < 0 && errno == EINTR);
        int err = got < 0 ? errno : 0;
        if (got > 0 && options_.probe) err = options_.probe->listed(n.path);
        if (err != 0) {  // a listing error ends the listing
            if (isDiskGoneError(err)) n.diskError = err;
            return false;
        }
        if (got <= 0) return false;
        for (long off = 0; off < got;) {
            if (cancel_.load(std::memory_order_relaxed)) return false;
            auto* d = reinterpret_cast<linux_dirent64*>(r.dents.data() + off);
            off += d->d_reclen;
            const char* name = d->d_name;
            if (isDotOrEmpty(name)) continue;
            struct stat st;
            if (::fstatat(n.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {  // vanished or unreadable
                if (isDiskGoneError(errno)) {
                    n.diskError = errno;
                    return false;
                }
                continue;
            }
            const bool link = S_ISLNK(st.st_mode);
            bool folderMark;
            if (link) {
                struct stat target;
                folderMark = ::fstatat(n.fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
            } else {
                folderMark = S_ISDIR(st.st_mode);
            }
            const int64_t size = static_cast<int64_t>(st.st_size);
            const int64_t time = r.times.convert(static_cast<int64_t>(st.st_mtim.tv_sec));
            const size_t len = std::strlen(name);
            if (!folderMark) {
                out.files.push_back(
                    {static_cast<uint32_t>(out.names.size()), static_cast<uint32_t>(len), link, size, time});
                out.names.append(name, len + 1);  // with its NUL, for the mask test
                continue;
            }
            FolderKind kind = link ? FolderKind::Link
                              : isExcludedFolder(excludes_, n.path, std::string_view(name, len))
                                  ? FolderKind::Excluded
                                  : FolderKind::Visit;
            n.folders.push_back(
                {static_cast<uint32_t>(n.folderNames.size()), static_cast<uint32_t>(len), kind, size, time});
            n.folderNames.append(name, len);
        }
        return true;
    }

    static void buildSubNames(Node& n) {
        for (const FolderRecord& f : n.folders) {
            if (f.kind != FolderKind::Visit) continue;
            n.subNames.append(n.folderNames, f.nameOffset, f.nameLength);
            n.subNames.push_back('\0');
        }
    }

    std::unique_ptr<Block> takeSpareBlock() {
        if (spares_.empty()) return std::make_unique<Block>();
        std::unique_ptr<Block> b = std::move(spares_.back());
        spares_.pop_back();
        return b;
    }

    // Something changed that a waiting thread may act on. Under the lock.
    void wakeWaiters(std::unique_lock<std::mutex>&) {
        if (writerWaiting_ > 0) writerCv_.notify_one();
        wakeHelpersLocked();
    }

    // Takes mu_, spinning a little first: its holders keep it for a few hundred nanoseconds, far less
    // than the sleep and wake of a blocked thread, which on a tree of small folders would come at every
    // folder. The caller adopts the lock.
    void lockShared() {
        for (int i = 0; i < 200; ++i) {
            if (mu_.try_lock()) return;
            __builtin_ia32_pause();
        }
        mu_.lock();
    }

    void helperLoop() {
        Reader reader;
        lockShared();
        std::unique_lock lock(mu_, std::adopt_lock);
        while (!cancel_.load(std::memory_order_relaxed)) {
            Task t = findTask(lock, false);
            if (!t) {
                ++helpersWaiting_;
                helperCv_.wait(lock);
                --helpersWaiting_;
                continue;
            }
            runTask(t, lock, reader);
        }
    }

    void startHelpers() {
        unsigned threads = options_.threads;
        if (threads == 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            threads =
                sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
        }
        threads = std::max(1u, std::min(threads, kMaxWalkThreads));
        if (threads == 1) return;
        // Signals (Ctrl-C, SIGTERM) stay with the caller's thread, whose handler the walk looks at.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        for (unsigned i = 1; i < threads; ++i) {
            try {
                helpers_.emplace_back([this] { helperLoop(); });
            } catch (const std::system_error&) {
                break;  // no thread to be had (no memory for its stack, a limit on processes): those started
                        // walk
            }
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    void stopHelpers() {
        {
            lockShared();
            std::lock_guard lock(mu_, std::adopt_lock);
            cancel_.store(true, std::memory_order_relaxed);
            helperCv_.notify_all();
        }
        for (std::thread& t : helpers_) t.join();
        helpers_.clear();
    }

    bool stopRequested() { return walkStopRequested(options_); }

    void numberFolder(const std::string& folder) {
        if (folder == s_.STARTDIR_TEMP) return;
        s_.CONT_FOLDER += 1;
        s_.STARTDIR_TEMP = folder;
        writePathLine(s_.vFInfoPath, s_.CONT_FOLDER, folder);
    }

    void writeEntry(const std::string& folder, std::string_view name, char kind, int64_t size, int64_t time) {
        writeItemLine(s_.vFInfoFiles, s_.CONT_FOLDER, name, kind, size, time);
        s_.vNameFileIndex.assign(folder);
        s_.vNameFileIndex.append(name);
        s_.vContIndex += 1;
        if (s_.walkProgress) {  // what the index timer shows, read from the window's thread
            s_.walkProgress->setItems(s_.vContIndex);
            if ((s_.vContIndex & 63) == 1) s_.walkProgress->setPath(folder, name);
        }
    }

    // Keeps at most kMaxOpenLevels descriptors open along the path: the shallowest levels are closed and
    // reopened through ".." of their child when the walk climbs back to them. Under the lock.
    void limitOpenDescriptors() {
        if (stack_.size() - firstOpen_ > kMaxOpenLevels) {
            Node& l = *stack_[firstOpen_];
            struct stat st;  // what the reopening checks
            if (l.fd >= 0 && ::fstat(l.fd, &st) == 0) {
                l.dev = st.st_dev;
                l.ino = st.st_ino;
            }
            if (l.fd >= 0) ::close(l.fd);
            l.fd = -1;
            ++firstOpen_;
        }
    }

    void pop() {
        lockShared();
        std::unique_lock lock(mu_, std::adopt_lock);
        std::unique_ptr<Node> done = std::move(stack_.back());
        stack_.pop_back();
        if (!stack_.empty() && stack_.size() - 1 < firstOpen_) {
            size_t pi = stack_.size() - 1;
            Node& parent = *stack_[pi];
            int fd = done->fd >= 0 ? ::openat(done->fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            if (fd < 0 && (errno == EMFILE || errno == ENFILE) && readAhead_ > 0) {
                dropReadAhead(lock);
                fd = ::openat(done->fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            }
            fd = keepIfSameFolder(fd, parent.dev, parent.ino);
            if (fd < 0) {  // moved meanwhile: try the path, else give up on its remaining sub-folders
                std::string p = path_.substr(0, parent.pathLength);
                fd = keepIfSameFolder(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), parent.dev,
                                      parent.ino);
                if (fd < 0) {
                    parent.nextName = parent.nextClaim = parent.subNames.size();
                    // Folders opened ahead below it are not visited either; a helper may still read one.
                    for (size_t i = parent.claimHead; i < parent.claimed.size(); ++i) {
                        readAhead_ -= 1 + claimedBelow(*parent.claimed[i]);
                        graveyard_.push_back(std::move(parent.claimed[i]));
                    }
                    parent.claimed.clear();
                    parent.claimHead = 0;
                }
            }
            parent.fd = fd;
            firstOpen_ = pi;
        }
        if (firstOpen_ > stack_.size()) firstOpen_ = stack_.size();
        wakeHelpersLocked();
    }

    // Out of descriptors for the writer's own folders: closes every folder read ahead (their reading is
    // lost; the writer reads them itself when it gets there) and reads no further ahead in this walk.
    void dropReadAhead(std::unique_lock<std::mutex>& lock) {
        readAheadLimit_ = 0;
        dropping_ = true;
        while (busy_ > 0) {
            ++writerWaiting_;
            writerCv_.wait(lock);
            --writerWaiting_;
        }
        for (auto& level : stack_) {
            level->claimed.clear();  // not busy: nobody else holds them
            level->claimHead = 0;
            level->nextClaim = level->nextName;
        }
        readAhead_ = 0;
        dropping_ = false;
    }

    // Folders opened ahead below `n`, at any depth.
    static size_t claimedBelow(const Node& n) {
        size_t count = 0;
        for (size_t i = n.claimHead; i < n.claimed.size(); ++i) count += 1 + claimedBelow(*n.claimed[i]);
        return count;
    }

    // The writer took something off the read-ahead. A waiting helper is woken only once there is room for
    // a batch of work (half the read-ahead taken, or half the blocks of the folder being written), not for
    // every folder: on a tree of small folders one wake per folder costs more than the reading it buys.
    // Under the lock.
    void wakeHelpersLocked() {
        if (helpersWaiting_ == 0) return;
        const bool roomAhead = readAhead_ <= readAheadLimit_ / 2;
        const bool roomInCurrent = current_ && !current_->done && !current_->busy &&
                                   current_->pendingBlocks() <= kBlocksPerFolder / 2;
        if (roomAhead || roomInCurrent) helperCv_.notify_all();
    }

    WalkCursor& s_;
    std::string_view mask_;
    bool matchAll_;
    const WalkOptions& options_;
    const std::vector<std::string> excludes_;  // a copy the readers may share

    // Under mu_: the path string is changed there, read by the writer anywhere and by readers under it.
    std::mutex mu_;
    std::condition_variable writerCv_, helperCv_;
    int writerWaiting_ = 0, helpersWaiting_ = 0;
    std::atomic<bool> cancel_{false};
    std::string path_;
    std::vector<std::unique_ptr<Node>> stack_;
    size_t firstOpen_ = 0;
    Node* current_ = nullptr;  // the folder whose lines the writer writes now
    size_t readAhead_ = 0;     // folders opened ahead and not yet taken by the writer
    size_t readAheadLimit_ = kReadAhead;
    int busy_ = 0;           // nodes being read now
    bool dropping_ = false;  // dropReadAhead waits for the readers to finish their steps
    std::vector<std::unique_ptr<Block>> spares_;

    std::vector<std::unique_ptr<Node>> graveyard_;  // nodes left by a stop, freed after the helpers

    Reader writerReader_;
    std::vector<std::thread> helpers_;
};

}  // namespace

WalkEnd IndexMachine(WalkCursor& state, std::string folder, std::string_view mask,
                     const WalkOptions& options) {
    if (options.serial) {
        IndexMachineSerial(state, std::move(folder), mask, options);
        return walkStopRequested(options) ? WalkEnd::Stopped : WalkEnd::Finished;
    }
    ParallelWalker w(state, mask, options);
    return w.run(std::move(folder));
}

}  // namespace tolvik
