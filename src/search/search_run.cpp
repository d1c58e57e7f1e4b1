#include "search/search_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "core/format.h"
#include "core/regular_file.h"
#include "core/run_guards.h"
#include "index/database_files.h"
#include "members/member_file.h"
#include "search/chunk_reader.h"
#include "search/content_filter.h"
#include "search/decimal_field.h"
#include "search/file_ahead.h"
#include "search/item_fields.h"
#include "search/literal_finder.h"
#include "search/member_search.h"
#include "texts/caption_keys.h"

namespace tolvik {

namespace {

int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

template <typename T>
bool parseNumber(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool plainFileStem(const std::string& s) {
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
           s.find('\0') == std::string::npos;
}

enum class ReadEnd { Done, Stopped, IndexBegan, Failed };

class Runner {
  public:
    Runner(TolvikState& state, const SearchOptions& opt, ResultSink& sink, SearchSummary& summary,
           std::stop_token stop)
        : state_(state), opt_(opt), sink_(sink), summary_(summary), stop_(std::move(stop)) {}

    const LiteralFinder* literal() const { return finder_.empty() ? nullptr : &finder_; }

    void prepare() {
        query_ = compileQuery(trimQueryText(opt_.query), opt_.mode);
        if (!query_.requiredLiteral().empty())
            finder_ = LiteralFinder(query_.requiredLiteral(), query_.requiredLiteralFolded());
        endsWithOnly_ = query_.literalRule() == SearchQuery::LiteralRule::EndsWith;
        if (opt_.contentFilter)
            content_ = std::make_unique<ContentFilter>(compileContentQuery(opt_.content), opt_.caseSensitive,
                                                       opt_.wholeWords);
    }

    // `ahead`: the item file as read ahead, when it was.
    ReadEnd readDatabase(size_t row, const std::string& realName, const std::string& title,
                         const FileAhead::File& ahead = {}) {
        row_ = row;
        realName_ = &realName;
        title_ = title;
        // A fresh table per database: sinks may keep the one of the rows they hold.
        auto paths = std::make_shared<PathTable>();
        Status s = paths->open(state_.vPathDB + realName + ".prt");
        pathsToRead_ = paths.get();
        paths_ = std::move(paths);
        pathsFailed_ = false;
        if (!s) {
            summary_.problems.push_back("database '" + title + "': path file not readable: " + s.message);
            return ReadEnd::Failed;
        }
        const std::string itemPath = state_.vPathDB + realName + ".dbt";
        if (ahead.data) {
            ChunkReader::Chunk whole;
            whole.data = ahead.data;
            whole.size = ahead.size;
            whole.last = true;
            whole.searched = ahead.searched;
            whole.firstHit = ahead.firstHit == FileAhead::kNoHit ? ChunkReader::kNoHit : ahead.firstHit;
            ReadEnd end = streamItems(-1, itemPath, title, &whole);
            return pathsFailed_ ? ReadEnd::Failed : end;
        }
        int fd = -1;
        if (Status opened = openRegularFile(itemPath, fd); !opened) {
            summary_.problems.push_back("database '" + title +
                                        "': item file not readable: " + opened.message);
            return ReadEnd::Failed;
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        ReadEnd end = streamItems(fd, itemPath, title);
        reader_.stop();
        ::close(fd);
        return pathsFailed_ ? ReadEnd::Failed : end;
    }

    // The members of the database's listed archives (its side file, when it has one), tested as its entries
    // are: each becomes a row whose folder is the archive's path, "/" and the member's folder.
    ReadEnd readMembers(size_t row, const std::string& realName, const std::string& title) {
        realName_ = &realName;
        MemberSearchSource source{memberFilePath(state_.vPathDB, realName), row, title, realName};
        MemberSearchCounts counts;
        ReadEnd end = ReadEnd::Done;
        searchMembers(source, query_, opt_, sink_, counts, [&] {
            pollStop();
            end = gate();
            return end != ReadEnd::Done;
        });
        summary_.found += counts.found;
        summary_.skippedLines += counts.damaged;
        return end;
    }

  private:
    // Reads the item file in chunks and scans the whole lines of each where the read has just put them;
    // the unfinished line at a chunk's end is copied in front of the next chunk. Memory stays bounded
    // whatever the file holds: a line of a chunk's length or more is a damaged line, skipped and counted
    // (the first line, the header, only passed over).
    // `whole`: the file in one chunk, already read (fd is not used then).
    ReadEnd streamItems(int fd, const std::string& itemPath, const std::string& title,
                        const ChunkReader::Chunk* whole = nullptr) {
        constexpr size_t kLong = ChunkReader::kChunk;
        if (!whole) reader_.start(fd, finder_.empty() ? nullptr : &finder_);
        headerSkipped_ = false;
        bool skipLong = false;  // inside a line too long to hold: read on to its LF
        const char* carry = nullptr;
        size_t carryLen = 0;
        for (;;) {
            const ChunkReader::Chunk c = whole ? *whole : reader_.next();
            if (c.error != 0) {
                summary_.problems.push_back("database '" + title + "': read error in " + itemPath + ": " +
                                            std::strerror(c.error));
                return ReadEnd::Failed;
            }
            char* d = c.data;
            size_t n = c.size;
            if (skipLong) {
                const void* nl = std::memchr(d, '\n', n);
                if (!nl) {
                    if (c.last) return ReadEnd::Done;
                    continue;
                }
                const size_t drop = static_cast<size_t>(static_cast<const char*>(nl) - d) + 1;
                d += drop;
                n -= drop;
                skipLong = false;
            }
            // The line the carried bytes begin (or the chunk's first line): too long to hold?
            const char* firstNl = static_cast<const char*>(std::memchr(d, '\n', n));
            if (carryLen + (firstNl ? static_cast<size_t>(firstNl - d) : n) >= kLong) {
                if (headerSkipped_) ++summary_.skippedLines;
                headerSkipped_ = true;
                carryLen = 0;
                if (!firstNl) {
                    if (c.last) return ReadEnd::Done;
                    skipLong = true;
                    continue;
                }
                const size_t drop = static_cast<size_t>(firstNl - d) + 1;
                d += drop;
                n -= drop;
            }
            char* const begin = d - carryLen;
            if (carryLen) std::memcpy(begin, carry, carryLen);
            size_t have = carryLen + n;
            size_t upto;  // bytes of whole lines
            if (c.last) {
                if (have == 0) return ReadEnd::Done;
                if (begin[have - 1] != '\n') begin[have++] = '\n';  // a last line without LF
                upto = have;
            } else {
                // No LF only after a long line that ended here: the rest is carried whole.
                const void* last = memrchr(d, '\n', n);
                upto = last ? static_cast<size_t>(static_cast<const char*>(last) - begin) + 1 : 0;
            }
            if (upto > 0) {
                ReadEnd r = scanChunk(begin, upto, c, d);
                if (r != ReadEnd::Done) return r;
            }
            if (c.last) return ReadEnd::Done;
            carry = begin + upto;
            carryLen = have - upto;
            pollStop();
        }
    }

    // [begin, begin + n) holds whole lines: the carried bytes, then chunk c's from `d` on. When the other
    // reader has searched the chunk for the literal, the lines between the first (which may begin in the
    // carried bytes) and the one of the first occurrence cannot match and are passed over.
    ReadEnd scanChunk(const char* begin, size_t n, const ChunkReader::Chunk& c, const char* d) {
        const char* const end = begin + n;
        if (!c.searched || c.firstHit < static_cast<size_t>(d - c.data)) return scanBlock(begin, n);
        const char* firstEnd =
            static_cast<const char*>(std::memchr(d, '\n', static_cast<size_t>(end - d))) + 1;
        const char* from = end;  // where the lines that may hold the literal begin
        if (c.firstHit != ChunkReader::kNoHit && c.data + c.firstHit < end) {
            const char* hit = c.data + c.firstHit;
            from = firstEnd;
            if (hit > firstEnd) {
                const void* prev = memrchr(firstEnd, '\n', static_cast<size_t>(hit - firstEnd));
                if (prev) from = static_cast<const char*>(prev) + 1;
            }
        }
        ReadEnd r = scanBlock(begin, static_cast<size_t>(firstEnd - begin));
        if (r != ReadEnd::Done || from == end) return r;
        return scanBlock(from, static_cast<size_t>(end - from));
    }

    // [p, p + n) holds whole lines, each ended by LF.
    ReadEnd scanBlock(const char* p, size_t n) {
        const char* end = p + n;
        if (!headerSkipped_) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', n));
            p = nl + 1;
            headerSkipped_ = true;
        }
        if (!finder_.empty()) {
            // Only lines holding the literal can be accepted: jump from one to the next, the gate
            // looked at before each.
            while (p < end) {
                if (ReadEnd g = gate(); g != ReadEnd::Done) return g;
                const char* hit = finder_.find(p, static_cast<size_t>(end - p));
                if (!hit) break;
                const void* prev = hit > p ? memrchr(p, '\n', static_cast<size_t>(hit - p)) : nullptr;
                const char* lineStart = prev ? static_cast<const char*>(prev) + 1 : p;
                const char* lineEnd =
                    static_cast<const char*>(std::memchr(hit, '\n', static_cast<size_t>(end - hit)));
                line(std::string_view(lineStart, static_cast<size_t>(lineEnd - lineStart)));
                p = lineEnd + 1;
            }
            return ReadEnd::Done;
        }
        while (p < end) {
            if (ReadEnd g = gate(); g != ReadEnd::Done) return g;
            const char* lineEnd =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            line(std::string_view(p, static_cast<size_t>(lineEnd - p)));
            p = lineEnd + 1;
            if ((++lineCount_ & 4095) == 0) pollStop();
        }
        return ReadEnd::Done;
    }

    void line(std::string_view l) {
        if (l.size() > kMaxDatabaseLineLength) {
            ++summary_.skippedLines;
            return;
        }
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        // Only the folder number and the name are split off every line.
        size_t first = 0, second = 0;
        if (!itemNameBounds(l, first, second)) {
            ++summary_.skippedLines;
            return;
        }
        std::string_view name = l.substr(first + kSepLen, second - first - kSepLen);
        // "*.jpg": the name's last bytes decide, without the wildcard matcher.
        const int alt =
            endsWithOnly_ ? (query_.endsWithRequiredLiteral(name) ? 1 : 0) : query_.acceptName(name);
        if (alt == 0) return;

        ItemLine item;
        ItemNumbers numbers;
        size_t folderNo = 0;
        std::string_view folder;
        if (!pathsToRead_->read()) {
            // The path file is read at the first entry that needs a folder: none, without hits.
            Status s = pathsToRead_->readOpened();
            if (!s) {
                summary_.problems.push_back("database '" + title_ +
                                            "': path file not readable: " + s.message);
                pathsFailed_ = true;
                return;
            }
        }
        if (!readItemFieldsAfter(l, first, second, item, numbers) ||
            !paths_->folder(folderNo = static_cast<size_t>(numbers.folder), folder)) {
            ++summary_.skippedLines;
            return;
        }
        const int64_t size = numbers.size, time = numbers.time;
        if (!ranges_.passDate(time) || !ranges_.passSize(size)) return;
        if (query_.hasPathWords && !query_.pathWordsMatch(alt, folder)) return;
        if (content_) {
            contentPath_.assign(folder);
            contentPath_.append(name);
            sink_.contentFile(contentPath_);
            pollStop();  // once per content file
            if (!content_->test(contentPath_)) return;
        }
        FoundItem f;
        f.name = name;
        f.folder = folder;
        f.folderNumber = folderNo;
        f.paths = &paths_;
        f.kind = item.kind;
        f.rawSize = item.size;
        f.rawTime = item.time;
        f.plainSize = numbers.plainSize ? 1 : 0;
        f.plainTime = numbers.plainTime ? 1 : 0;
        f.size = size;
        f.time = time;
        f.row = row_;
        f.database = title_;
        f.realName = *realName_;
        sink_.add(f);
        ++summary_.found;
        if ((++acceptedCount_ & 255) == 0) pollStop();
    }

  public:
    // Looks at the run's stop token (the window's worker, or the command line's signals) and keeps the
    // answer for the gate: once per chunk, every 4096 lines, 256 results and content file.
    void pollStop() { stopped_ = stopped_ || stop_.stop_requested(); }

  private:
    // Looked at before each line, as the run reads it: a stop seen by the last poll ends the reading
    // before the next line (not after the last).
    ReadEnd gate() const {
        if (pathsFailed_) return ReadEnd::Failed;
        if (stopped_) return ReadEnd::Stopped;
        if (!state_.vNameIndexDBNow.empty() && state_.vNameIndexDBNow == *realName_)
            return ReadEnd::IndexBegan;
        return ReadEnd::Done;
    }

  public:
    RangeFilters ranges_;

  private:
    TolvikState& state_;
    const SearchOptions& opt_;
    ResultSink& sink_;
    SearchSummary& summary_;
    std::stop_token stop_;
    SearchQuery query_;
    LiteralFinder finder_;
    bool endsWithOnly_ = false;  // the query is one term "*literal": literalRule() is EndsWith
    std::unique_ptr<ContentFilter> content_;
    std::shared_ptr<const PathTable> paths_;
    PathTable* pathsToRead_ = nullptr;  // the same table, read on first need
    bool pathsFailed_ = false;
    ChunkReader reader_;
    std::string contentPath_;
    bool headerSkipped_ = false;
    size_t row_ = 0;
    const std::string* realName_ = nullptr;
    std::string title_;
    bool stopped_ = false;
    uint64_t lineCount_ = 0, acceptedCount_ = 0;
};

// Sets a search-selection row's status code and text, and tells the sink which row changed.
void setSearchRowStatus(TolvikState& state, ResultSink& sink, size_t row, std::string_view code) {
    auto& e = state.searchList[row].entry;
    e.TypeStatus = std::string(code);
    e.Status = state.captions.get(statusCaptionKey(code));
    notifyRowChanged(state.listListener, ListId::Search, static_cast<int>(row));
    sink.rowStatusChanged(row);
}

}  // namespace

SearchSummary runSearch(TolvikState& state, const SearchOptions& options, ResultSink& sink,
                        std::stop_token stop) {
    SearchSummary summary;
    if (indexRunActive(state)) {  // a stale one (its run died) is removed
        summary.outcome = SearchOutcome::Refused;
        summary.message = state.captions.get(caption::kPleaseStopIndex);
        return summary;
    }
    bool anyTicked = false;
    for (const auto& r : state.searchList) anyTicked = anyTicked || r.ticked;
    if (trimQueryText(options.query).empty() || !anyTicked || state.vHiloSearchStart) {
        // A click while a run is active only clears the flag the run watches.
        state.vHiloSearchStart = false;
        summary.outcome = SearchOutcome::NotStarted;
        return summary;
    }
    state.vHiloSearchStart = true;
    const int64_t start = steadyMs();

    Runner runner(state, options, sink, summary, std::move(stop));
    runner.ranges_ = RangeFilters::of(options);

    runner.pollStop();
    runner.prepare();
    for (size_t i = 0; i < state.searchList.size(); ++i) {
        if (state.searchList[i].ticked) {
            setSearchRowStatus(state, sink, i, status::kQueued);
        } else {
            state.searchList[i].entry.Status.clear();
            notifyRowChanged(state.listListener, ListId::Search, static_cast<int>(i));
            sink.rowStatusChanged(i);
        }
    }

    summary.outcome = SearchOutcome::Finished;
    // The run owns `state` (a worker's copy in the window): its ticks are those of the start. A stop is
    // noticed by the reading, at the next poll of the database being read. The small item files of the
    // databases it will read are read ahead on the second processor.
    FileAhead ahead;
    {
        std::vector<std::string> itemFiles;
        for (const auto& r : state.searchList)
            if (r.ticked && r.entry.NameRealHide != state.vNameIndexDBNow &&
                plainFileStem(r.entry.NameRealHide))
                itemFiles.push_back(state.vPathDB + r.entry.NameRealHide + ".dbt");
        ahead.start(std::move(itemFiles), runner.literal());
    }
    size_t nextAhead = 0;
    for (size_t i = 0; i < state.searchList.size(); ++i) {
        if (!state.searchList[i].ticked) continue;
        const std::string realName = state.searchList[i].entry.NameRealHide;
        const std::string title = state.searchList[i].entry.Name;
        if (realName == state.vNameIndexDBNow) continue;
        if (!plainFileStem(realName)) {
            summary.problems.push_back("database '" + title + "': unusable file name '" + realName + "'");
            summary.unreadable.push_back(title);
            sink.problem(summary.problems.back());
            setSearchRowStatus(state, sink, i, status::kPathNotFound);
            continue;
        }
        setSearchRowStatus(state, sink, i, status::kSearching);
        const size_t k = nextAhead++;
        ReadEnd end =
            runner.readDatabase(i, realName, title, ahead.take(k, state.vPathDB + realName + ".dbt"));
        ahead.done(k);
        if (end == ReadEnd::Done && options.archives) end = runner.readMembers(i, realName, title);
        if (end != ReadEnd::Failed) ++summary.databases;
        if (i >= state.searchList.size()) break;  // the list changed under the run
        if (end == ReadEnd::Stopped) {
            setSearchRowStatus(state, sink, i, status::kStopped);
            summary.outcome = SearchOutcome::Stopped;
            break;
        }
        if (end == ReadEnd::Failed) {
            summary.unreadable.push_back(title);
            sink.problem(summary.problems.back());
            setSearchRowStatus(state, sink, i, status::kPathNotFound);
            continue;
        }
        setSearchRowStatus(state, sink, i, status::kFinished);
    }
    summary.elapsedMs = steadyMs() - start;
    sink.finished(summary);
    state.vHiloSearchStart = false;
    return summary;
}

bool sizeFromBox(std::string_view text, int unitIndex, int64_t& bytes) {
    if (unitIndex < 0 || unitIndex > 4) return false;
    uint64_t v = 0;
    if (!text.empty()) {
        for (char c : text)
            if (c < '0' || c > '9') return false;
        if (!parseNumber(text, v)) return false;
    }
    for (int i = 0; i < unitIndex; ++i) {
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / 1024) return false;
        v *= 1024;
    }
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    bytes = static_cast<int64_t>(v);
    return true;
}

}  // namespace tolvik
