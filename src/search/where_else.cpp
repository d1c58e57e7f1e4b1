#include "search/where_else.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/file_names.h"
#include "core/text.h"
#include "index/database_files.h"
#include "index/fingerprints.h"
#include "search/path_table.h"

namespace tolvik {

namespace {

// The regular files under the given paths, in the paths' order (a folder's files sorted by path). A
// folder that cannot be read is passed over; a path that is not there fails.
Status collectFiles(const std::vector<std::string>& paths, std::vector<WhereFile>& out) {
    namespace fs = std::filesystem;
    for (const std::string& path : paths) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return Status::error("Cannot look at " + path + ": " + std::strerror(errno));
        if (S_ISREG(st.st_mode)) {
            out.emplace_back().path = path;
            out.back().size = static_cast<int64_t>(st.st_size);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) continue;  // links, FIFOs, sockets, devices: never read
        const size_t first = out.size();
        std::error_code ec;
        fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code kindError;
            if (!it->is_symlink(kindError) && it->is_regular_file(kindError)) {
                const auto size = it->file_size(kindError);
                out.emplace_back().path = it->path().string();
                out.back().size = kindError ? 0 : static_cast<int64_t>(size);
            }
        }
        std::sort(out.begin() + static_cast<ptrdiff_t>(first), out.end(),
                  [](const WhereFile& a, const WhereFile& b) { return a.path < b.path; });
    }
    return Status::success();
}

// The local files' fingerprints, looked up by the catalogued ones as the side files stream past: an open
// table of the local files only (a few bytes per local file), so the catalogues are never held in memory.
class LocalPrints {
  public:
    LocalPrints(const std::vector<Fingerprint>& prints, const std::vector<WhereFile>& files)
        : prints_(prints) {
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i].readable) order_.push_back(static_cast<uint32_t>(i));
        // Files with the same contents side by side: a hit takes them all.
        std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
            const Fingerprint &x = prints_[a], &y = prints_[b];
            return x.low != y.low ? x.low < y.low : x.high != y.high ? x.high < y.high : a < b;
        });
        size_t size = 16;
        while (size < order_.size() * 2) size <<= 1;
        mask_ = size - 1;
        slots_.assign(size, kEmpty);
        for (size_t k = 0; k < order_.size(); ++k) {
            if (k > 0 && prints_[order_[k]] == prints_[order_[k - 1]]) continue;  // the run's first only
            size_t at = prints_[order_[k]].low & mask_;
            while (slots_[at] != kEmpty) at = (at + 1) & mask_;
            slots_[at] = static_cast<uint32_t>(k);
        }
    }
    // Calls fn(file) for every local file with these contents.
    template <typename Fn>
    void find(const Fingerprint& fp, Fn&& fn) const {
        for (size_t at = fp.low & mask_; slots_[at] != kEmpty; at = (at + 1) & mask_) {
            const uint32_t k = slots_[at];
            if (!(prints_[order_[k]] == fp)) continue;
            for (size_t j = k; j < order_.size() && prints_[order_[j]] == fp; ++j) fn(order_[j]);
            return;
        }
    }

  private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    const std::vector<Fingerprint>& prints_;
    std::vector<uint32_t> order_;  // readable files by fingerprint
    std::vector<uint32_t> slots_;  // places in order_
    size_t mask_ = 0;
};

}  // namespace

Status findWhere(const WhereRequest& request, WhereSink& sink, WhereSummary& summary, std::stop_token stop) {
    summary = {};
    std::vector<WhereFile> files;
    if (Status st = collectFiles(request.paths, files); !st) return st;

    // The local files first, on `threads` threads.
    std::vector<Fingerprint> prints(files.size());
    {
        std::atomic<size_t> next{0};
        auto work = [&] {
            std::string buffer;
            for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < files.size();) {
                if (stop.stop_requested()) return;
                int64_t size = 0;
                const ReadOutcome r =
                    fingerprintOneFile(files[i].path, prints[i], buffer, nullptr, stop, &size);
                files[i].readable = r == ReadOutcome::Read;
                if (files[i].readable) files[i].size = size;
            }
        };
        std::vector<std::jthread> helpers;
        for (int t = 1; t < request.threads && files.size() > 1; ++t) helpers.emplace_back(work);
        work();
    }
    if (stop.stop_requested()) return Status::error("Stopped");

    // Then each database's side file streams past them: the lines with the contents of a local file.
    const LocalPrints local(prints, files);
    std::vector<std::vector<std::pair<int64_t, size_t>>> wanted(request.databases.size());
    std::vector<ItemFileTie> ties(request.databases.size());
    for (size_t d = 0; d < request.databases.size(); ++d) {
        if (stop.stop_requested()) return Status::error("Stopped");
        const CopySource& db = request.databases[d];
        if (!isPlainFileStem(db.realName)) {
            summary.problems.push_back("database '" + db.title + "': unusable file name '" + db.realName +
                                       "'");
            continue;
        }
        struct Probe : FingerprintRecordFn {
            const LocalPrints& local;
            std::vector<std::pair<int64_t, size_t>>& hits;
            int64_t seen = 0;
            Probe(const LocalPrints& l, std::vector<std::pair<int64_t, size_t>>& h) : local(l), hits(h) {}
            void record(int64_t line, const Fingerprint& fp) override {
                ++seen;
                local.find(fp, [&](uint32_t file) { hits.push_back({line, file}); });
            }
        } probe(local, wanted[d]);
        int64_t records = 0, damaged = 0;
        Status st = readFingerprintRecords(fingerprintPath(request.dbFolder, db.realName), ties[d], records,
                                           probe, damaged);
        // The side file must be of the item file as it is now: its size here, its whole tie before any
        // path is taken from it.
        struct stat items;
        if (st && (::stat((request.dbFolder + db.realName + ".dbt").c_str(), &items) != 0 ||
                   static_cast<uint64_t>(items.st_size) != ties[d].size))
            st = Status::error("stale");
        if (!st) {
            wanted[d].clear();
            summary.withoutFingerprints.push_back(db.title);
            continue;
        }
        summary.catalogued += probe.seen;
    }

    // The paths of the copies: only the wanted lines of a database's item file are split, in one pass
    // that also checks it is the file the side file was of; its path file is read for their folders.
    for (size_t d = 0; d < wanted.size(); ++d) {
        auto& hits = wanted[d];
        if (hits.empty()) continue;
        const CopySource& db = request.databases[d];
        std::sort(hits.begin(), hits.end());
        std::vector<int64_t> lines;
        for (const auto& h : hits)
            if (lines.empty() || lines.back() != h.first) lines.push_back(h.first);
        std::vector<std::string> texts;
        if (Status st = readTiedItemLines(request.dbFolder + db.realName + ".dbt", ties[d], lines, texts);
            !st) {
            summary.problems.push_back("database '" + db.title + "': changed while it was looked in");
            continue;
        }
        PathTable paths;
        if (Status st = paths.load(request.dbFolder + db.realName + ".prt"); !st) {
            summary.problems.push_back("database '" + db.title + "': path file not readable: " + st.message);
            continue;
        }
        size_t k = 0;
        for (const auto& [line, file] : hits) {
            while (lines[k] != line) ++k;
            std::string_view text = texts[k];
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            const size_t first = findFieldSeparator(text, 0);
            const size_t second =
                first == std::string_view::npos ? first : findFieldSeparator(text, first + kSepLen);
            ItemLine item;
            uint64_t number = 0;
            std::string_view folder;
            if (second == std::string_view::npos || !splitItemLineAfter(text, first, second, item) ||
                item.kind != 'a' ||
                std::from_chars(item.folder.data(), item.folder.data() + item.folder.size(), number).ptr !=
                    item.folder.data() + item.folder.size() ||
                !paths.folder(static_cast<size_t>(number), folder))
                continue;  // a damaged line: no path to give
            std::string path(folder);
            path.append(item.name);
            files[file].copies.push_back({d, std::move(path)});
        }
    }

    for (const WhereFile& f : files) {
        ++summary.files;
        if (!f.readable)
            ++summary.unreadable;
        else if (f.copies.empty())
            ++summary.withoutCopy;
        else
            ++summary.withCopy;
        sink.file(f);
    }
    return Status::success();
}

}  // namespace tolvik
