#include "search/typeahead.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <unordered_set>
#include <utility>

#include "core/file_names.h"
#include "core/local_time.h"
#include "core/processors.h"
#include "core/run_guards.h"
#include "search/literal_finder.h"
#include "search/member_search.h"
#include "search/wildcard.h"

namespace tolvik {

// ---------------------------------------------------------------------------------------------------
// Which databases, loaded

namespace {

// Calls fn(row, realName) for the rows typeaheadSources gives, in order; stops when fn gives false.
template <typename Fn>
void forEachSource(const CatalogueLists& state, const WalkCursor& cursor, Fn&& fn) {
    for (size_t i = 0; i < state.searchList.size(); ++i) {
        const auto& row = state.searchList[i];
        if (!row.ticked) continue;
        const std::string& realName = row.entry.NameRealHide;
        if (realName == cursor.vNameIndexDBNow || !isPlainFileStem(realName)) continue;
        if (!fn(i, realName)) return;
    }
}

}  // namespace

std::vector<TypeaheadSource> typeaheadSources(const CatalogueLists& state, const WalkCursor& cursor) {
    std::vector<TypeaheadSource> out;
    forEachSource(state, cursor, [&](size_t i, const std::string& realName) {
        out.push_back({i, realName, state.searchList[i].entry.Name});
        return true;
    });
    return out;
}

bool typeaheadSourcesAre(const CatalogueLists& state, const WalkCursor& cursor,
                         const std::vector<std::string>& names) {
    size_t k = 0;
    bool same = true;
    forEachSource(state, cursor, [&](size_t, const std::string& realName) {
        same = k < names.size() && names[k] == realName;
        ++k;
        return same;
    });
    return same && k == names.size();
}

bool typeaheadBlocked(const RunFlags& flags, const ProgramPaths& paths) {
    return flags.vHiloIndexStart || indexRunActive(paths);
}

int64_t LoadedCatalogue::loadEstimate(const std::string& databasesFolder, const std::string& realName) {
    int64_t bytes = 0;
    for (const char* extension : {".dbt", ".prt"}) {
        const FileStamp s = fileStampOf(databasesFolder + realName + extension);
        if (s.size > 0) bytes += s.size;
    }
    return bytes;
}

namespace {

// The file stem of a database file's name, empty for any other file.
std::string_view stemOfDatabaseFile(std::string_view name) {
    for (std::string_view ext : {std::string_view(".dbt"), std::string_view(".prt")})
        if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext)
            return name.substr(0, name.size() - ext.size());
    return {};
}

// Reads the databases `stems` from `folder` into `out` (same order; `problems` gets the failures), on two
// threads when the machine has two processors: a small database is read by one thread start to end, a
// large one by both at once in pieces, after the small ones. Any exception of a reading thread reaches
// the caller.
void loadAll(const std::string& folder, const std::vector<std::string>& stems,
             std::vector<std::shared_ptr<const LoadedDatabase>>& out, std::vector<Status>& problems,
             const std::stop_token& stop) {
    const size_t n = stems.size();
    out.assign(n, nullptr);
    problems.assign(n, Status::success());
    const LoadSplit split;
    const bool two = severalProcessors() && n > 1;
    std::vector<size_t> small, large;
    for (size_t i = 0; i < n; ++i) {
        struct stat st {};
        const bool big =
            two && ::stat((folder + stems[i] + ".dbt").c_str(), &st) == 0 && st.st_size >= split.splitFrom;
        (big ? large : small).push_back(i);
    }
    std::atomic<size_t> next{0};
    auto work = [&](LoadSplit how) {
        for (size_t k; !stop.stop_requested() && (k = next.fetch_add(1)) < small.size();) {
            const size_t i = small[k];
            problems[i] = LoadedDatabase::load(folder, stems[i], out[i], stop, how);
        }
    };
    LoadSplit alone;
    alone.threads = 1;
    if (two && small.size() > 1) {
        std::exception_ptr failure;
        {
            std::jthread helper([&] {
                try {
                    work(alone);
                } catch (...) {
                    failure = std::current_exception();
                    next = small.size();
                }
            });
            try {
                work(alone);
            } catch (...) {
                next = small.size();
                helper.join();
                throw;
            }
        }
        if (failure) std::rethrow_exception(failure);
    } else {
        work(split);
    }
    for (size_t i : large) {
        if (stop.stop_requested()) break;
        problems[i] = LoadedDatabase::load(folder, stems[i], out[i], stop, split);
    }
}

}  // namespace

LoadedCatalogue::Acquired LoadedCatalogue::acquire(const std::string& databasesFolder,
                                                   const std::vector<TypeaheadSource>& sources,
                                                   std::stop_token stop, bool lookAtAll,
                                                   const std::function<MemoryRoom()>& room) {
    std::lock_guard lock(mutex_);
    Acquired a;
    if (databasesFolder != folder_) {  // the same stems elsewhere are other databases
        loaded_.clear();
        failed_.clear();
        folder_ = databasesFolder;
    }
    std::vector<std::string> changed;
    const bool noticed = changes_.take(databasesFolder, changed) && !lookAtAll;
    const auto sameSources = [&] {
        if (lastSources_.size() != sources.size()) return false;
        for (size_t i = 0; i < sources.size(); ++i)
            if (lastSources_[i].first != sources[i].realName || lastSources_[i].second != sources[i].title)
                return false;
        return true;
    };
    if (noticed && changed.empty() && last_ && sameSources()) return *last_;
    last_.reset();
    std::unordered_set<std::string_view> wanted;
    for (const TypeaheadSource& s : sources) wanted.insert(s.realName);
    std::erase_if(loaded_, [&](const auto& e) { return !wanted.count(e.first); });
    std::erase_if(failed_, [&](const auto& e) { return !wanted.count(e.first); });
    if (noticed) {
        for (const std::string& name : changed) {
            const std::string key(stemOfDatabaseFile(name));
            if (key.empty()) continue;
            failed_.erase(key);
            auto it = loaded_.find(key);
            if (it != loaded_.end() && !it->second->current())
                loaded_.erase(it);  // the old form goes as soon as no search holds it
        }
    } else {
        failed_.clear();
        std::erase_if(loaded_, [](const auto& e) { return !e.second->current(); });
    }

    std::vector<std::string> toLoad;
    std::unordered_set<std::string_view> asked;
    for (const TypeaheadSource& s : sources)
        if (!loaded_.count(s.realName) && !failed_.count(s.realName) && asked.insert(s.realName).second)
            toLoad.push_back(s.realName);
    // Once, before any is read, what is to be read must fit.
    int64_t estimate = 0;
    for (const std::string& name : toLoad) estimate += loadEstimate(databasesFolder, name);
    if (estimate > 0 && !fitsInHalfOf(estimate, room())) {
        a.tooLarge = true;
        return a;
    }
    if (!toLoad.empty()) {
        // A failed allocation (thrown by either reading thread) leaves what was loaded before as it was.
        std::vector<std::shared_ptr<const LoadedDatabase>> read;
        std::vector<Status> status;
        loadAll(databasesFolder, toLoad, read, status, stop);
        if (stop.stop_requested()) {
            a.stopped = true;
            for (size_t i = 0; i < toLoad.size(); ++i)  // what was read whole is kept for the next call
                if (read[i]) loaded_[toLoad[i]] = std::move(read[i]);
            return a;
        }
        for (size_t i = 0; i < toLoad.size(); ++i) {
            if (!status[i]) {
                failed_[toLoad[i]] = status[i].message;
                continue;
            }
            loaded_[toLoad[i]] = std::move(read[i]);
            ++a.loads;
        }
    }
    a.databases.reserve(sources.size());
    for (const TypeaheadSource& s : sources) {
        if (auto it = loaded_.find(s.realName); it != loaded_.end())
            a.databases.push_back({it->second, s.title});
        else if (auto f = failed_.find(s.realName); f != failed_.end()) {
            a.problems.push_back("database '" + s.title + "': " + f->second);
            a.unreadable.push_back(s);
        }
    }
    lastSources_.clear();
    lastSources_.reserve(sources.size());
    for (const TypeaheadSource& s : sources) lastSources_.emplace_back(s.realName, s.title);
    last_ = a;
    last_->loads = 0;  // given again, it reads nothing
    return a;
}

void LoadedCatalogue::clear() {
    std::lock_guard lock(mutex_);
    last_.reset();
    loaded_.clear();
}

size_t LoadedCatalogue::databases() const {
    std::lock_guard lock(mutex_);
    return loaded_.size();
}

size_t LoadedCatalogue::bytes() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [name, db] : loaded_) n += db->entryBytes() + db->pathBytes();
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Narrowing

namespace {

using Tokens = std::vector<uint16_t>;

// The flat lists of a query cut at the alternative markers; false when a term or path word is itself
// the marker text (then the cut would not give the query's alternatives).
bool cutAlternatives(const std::vector<std::string>& flat, size_t alternatives,
                     std::vector<std::vector<std::string>>& out) {
    out.assign(1, {});
    for (const auto& t : flat) {
        if (t == kAlternativeMarker)
            out.emplace_back();
        else
            out.back().push_back(t);
    }
    out.pop_back();  // after the last marker
    return out.size() == alternatives;
}

// The pieces of a term as the matcher sees them: A-Z folded first when the comparison ignores case.
std::vector<Tokens> termPieces(std::string term, bool caseSensitive) {
    if (!caseSensitive)
        for (auto& c : term) c = static_cast<char>(kFoldAscii[static_cast<unsigned char>(c)]);
    return wildcardPieces(term);
}

// True when every text matching piece `u` matches piece `t`: t is P0 * P1 * ... * Pk (k stars), and u
// begins with P0, ends with Pk and holds P1 ... Pk-1 in order in between, token for token. Then u is
// P0 M1 P1 ... Mk Pk and any text u matches is one t matches.
bool pieceImplies(const Tokens& u, const Tokens& t) {
    std::vector<std::pair<size_t, size_t>> segs;  // [from, to) in t
    size_t from = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == WildcardPattern::kStar) {
            segs.emplace_back(from, i);
            from = i + 1;
        }
    }
    if (segs.size() == 1) return u == t;
    auto equalAt = [&](size_t at, std::pair<size_t, size_t> seg) {
        return std::equal(t.begin() + static_cast<ptrdiff_t>(seg.first),
                          t.begin() + static_cast<ptrdiff_t>(seg.second),
                          u.begin() + static_cast<ptrdiff_t>(at));
    };
    const auto head = segs.front(), tail = segs.back();
    const size_t headLen = head.second - head.first, tailLen = tail.second - tail.first;
    if (headLen + tailLen > u.size()) return false;
    if (!equalAt(0, head) || !equalAt(u.size() - tailLen, tail)) return false;
    size_t pos = headLen;
    const size_t limit = u.size() - tailLen;
    for (size_t s = 1; s + 1 < segs.size(); ++s) {
        const size_t len = segs[s].second - segs[s].first;
        bool found = false;
        for (; pos + len <= limit; ++pos) {
            if (equalAt(pos, segs[s])) {
                found = true;
                break;
            }
        }
        if (!found) return false;
        pos += len;
    }
    return true;
}

// True when every text pattern u matches is matched by pattern t (each of u's pieces by one of t's).
bool termImplies(const std::vector<Tokens>& u, const std::vector<Tokens>& t) {
    return std::all_of(u.begin(), u.end(), [&](const Tokens& up) {
        return std::any_of(t.begin(), t.end(), [&](const Tokens& tp) { return pieceImplies(up, tp); });
    });
}

}  // namespace

bool queryNarrows(const SearchQuery& before, const SearchQuery& after) {
    if (before.mode != after.mode) return false;
    const size_t n = before.alternativeCount();
    if (n == 0 || after.alternativeCount() != n) return false;
    std::vector<std::vector<std::string>> bt, at, bp, ap;
    if (!cutAlternatives(before.nameTerms, n, bt) || !cutAlternatives(after.nameTerms, n, at) ||
        !cutAlternatives(before.pathWords, n, bp) || !cutAlternatives(after.pathWords, n, ap))
        return false;
    for (size_t i = 0; i + 1 < n; ++i)
        if (bt[i] != at[i] || bp[i] != ap[i]) return false;
    // The last alternative: its path words may only grow ...
    for (const auto& w : bp.back())
        if (std::find(ap.back().begin(), ap.back().end(), w) == ap.back().end()) return false;
    // ... and each of its old terms must follow from one of the new ones.
    if (before.mode == SearchMode::Fuzzy) return bt.back() == at.back();
    const bool sensitive = before.mode == SearchMode::Sensitive;
    std::vector<std::vector<Tokens>> newTerms;
    for (const auto& u : at.back()) newTerms.push_back(termPieces(u, sensitive));
    for (const auto& t : bt.back()) {
        const auto old = termPieces(t, sensitive);
        if (std::none_of(newTerms.begin(), newTerms.end(),
                         [&](const std::vector<Tokens>& u) { return termImplies(u, old); }))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The search

namespace {

// `fn` for a helper thread: a failed allocation there is kept in `failure` for the thread that joins it to
// throw again (an exception leaving a thread would end the program).
template <typename Fn>
auto carryingFailure(std::exception_ptr& failure, Fn fn) {
    return [&failure, fn = std::move(fn)]() mutable {
        try {
            fn();
        } catch (const std::bad_alloc&) {
            failure = std::current_exception();
        }
    };
}

using Block = LoadedDatabase::Block;

int64_t steadyUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Entries tested between two looks at the stop token: a few tens of microseconds of work.
constexpr size_t kStopEvery = 2048;
// Earlier hits at least one in this many entries of their stretch of a block count as close together.
constexpr size_t kDenseShare = 32;

// Hits in file order: runs of entry numbers of one block each, ascending.
struct HitRun {
    uint32_t db, block;
    size_t from, to;  // [from, to) of ids
};
// The ids sit in pages kept from search to search (see clear), taken at once for the most hits a scan
// can give: growing by copying, into fresh pages, was most of the cost of a scan with huge results.
struct Hits {
    PageVector<uint32_t> ids;
    std::vector<HitRun> runs;
    // Empty, with room for `most` ids; the memory already held is kept.
    void clear(size_t most) {
        ids.clear();
        runs.clear();
        ids.reserve(most);
    }
    void add(uint32_t db, uint32_t block, uint32_t id) {
        if (runs.empty() || runs.back().db != db || runs.back().block != block)
            runs.push_back({db, block, ids.size(), ids.size()});
        ids.push_back(id);
        runs.back().to = ids.size();
    }
    void append(const Hits& o) {
        const size_t shift = ids.size();
        ids.resize(shift + o.ids.size());
        if (!o.ids.empty()) std::memcpy(ids.data() + shift, o.ids.data(), o.ids.size() * sizeof(uint32_t));
        for (HitRun r : o.runs) {
            r.from += shift;
            r.to += shift;
            if (!runs.empty() && runs.back().db == r.db && runs.back().block == r.block &&
                runs.back().to == r.from)
                runs.back().to = r.to;
            else
                runs.push_back(r);
        }
    }
};

// A stretch of work: entries [lo, hi) of a block, or the entries ids[lo, hi) when ids is set.
struct Span {
    uint32_t db, block;
    size_t lo, hi;
    const uint32_t* ids;
};

// One thread's part of a search: its own copy of the query (which keeps caches as it goes).
class Scanner {
  public:
    Scanner(const SearchQuery& query, const RangeFilters& filters, const std::vector<TypeaheadDatabase>& dbs,
            const std::stop_token& stop)
        : query_(query), filters_(filters), dbs_(dbs), stop_(stop) {
        if (!query_.requiredLiteral().empty())
            finder_ = LiteralFinder(query_.requiredLiteral(), query_.requiredLiteralFolded());
        rule_ = query_.literalRule();
        literalLength_ = static_cast<uint32_t>(query_.requiredLiteral().size());
    }

    // False when stopped.
    bool scan(const std::vector<Span>& spans) {
        for (const Span& s : spans) {
            const Block& b = dbs_[s.db].data->blocks()[s.block];
            const PathTable& paths = *dbs_[s.db].data->paths();
            bool ok;
            if (rule_ == SearchQuery::LiteralRule::EndsWith)
                ok = scanEnds(s, b, paths);
            else if (s.ids)
                ok = scanIds(s, b, paths);
            else if (!finder_.empty())
                ok = scanLiteral(s, b, paths);
            else
                ok = scanAll(s, b, paths);
            if (!ok) return false;
        }
        return true;
    }

    Hits hits;
    int64_t examined = 0;

  private:
    // The tests of the search run's item line after its split: name, date, size, path words.
    bool passes(const Block& b, size_t i, const PathTable& paths) {
        ++examined;
        const int alt = query_.acceptName(b.name(i));
        return alt != 0 && passesOptions(b, i, paths, alt);
    }

    // The tests after the name's, for a name accepted by alternative `alt`.
    bool passesOptions(const Block& b, size_t i, const PathTable& paths, int alt) {
        if (filters_.date && !filters_.passDate(b.timeOf(i))) return false;
        if (filters_.size && !filters_.passSize(b.sizeOf(i))) return false;
        if (query_.hasPathWords) {
            std::string_view folder;
            paths.folder(b.folder[i], folder);  // the load kept only entries whose folder is there
            if (!query_.pathWordsMatch(alt, folder)) return false;
        }
        return true;
    }

    // passes() for entry e of whose record the query's literal was found at arena offset `at`: when
    // the literal alone decides and lies within the name, the name's test is done.
    bool passesAt(const Block& b, size_t e, uint32_t at, const PathTable& paths) {
        if (rule_ == SearchQuery::LiteralRule::Contains) {
            const uint32_t name = b.record[e] + static_cast<uint32_t>(ResultTable::kRecordHeader);
            if (at >= name && at + literalLength_ <= name + b.nameLength(e)) {
                ++examined;
                return passesOptions(b, e, paths, 1);
            }
        }
        return passes(b, e, paths);
    }

    // A query whose literal must end the name: each entry's (or earlier hit's) name end compared.
    bool scanEnds(const Span& s, const Block& b, const PathTable& paths) {
        for (size_t k = s.lo; k < s.hi; ++k) {
            if ((k - s.lo) % kStopEvery == 0 && stop_.stop_requested()) return false;
            const size_t i = s.ids ? s.ids[k] : k;
            ++examined;
            if (query_.endsWithRequiredLiteral(b.name(i)) && passesOptions(b, i, paths, 1))
                hits.add(s.db, s.block, static_cast<uint32_t>(i));
        }
        return true;
    }

    bool scanAll(const Span& s, const Block& b, const PathTable& paths) {
        for (size_t i = s.lo; i < s.hi; ++i) {
            if ((i - s.lo) % kStopEvery == 0 && stop_.stop_requested()) return false;
            if (passes(b, i, paths)) hits.add(s.db, s.block, static_cast<uint32_t>(i));
        }
        return true;
    }

    // The earlier hits s.ids[lo, hi), in stretches. With a literal in the query, only records holding it
    // are tested: where the hits stand close together in the block, the arena is searched for it from
    // one hit's record on (the records between hits are passed over), elsewhere each hit's record alone.
    bool scanIds(const Span& s, const Block& b, const PathTable& paths) {
        const uint32_t* const ids = s.ids;
        for (size_t lo = s.lo; lo < s.hi;) {
            if (stop_.stop_requested()) return false;
            const size_t hi = std::min(s.hi, lo + kStopEvery);
            const size_t spread = ids[hi - 1] + size_t(1) - ids[lo];
            if (finder_.empty()) {
                for (size_t k = lo; k < hi; ++k)
                    if (passes(b, ids[k], paths)) hits.add(s.db, s.block, ids[k]);
            } else if ((hi - lo) * kDenseShare >= spread) {
                scanIdsLiteral(s, ids + lo, ids + hi, b, paths);
            } else {
                const char* const base = b.arena.data();
                const uint32_t* const rec = b.record.data();
                for (size_t k = lo; k < hi; ++k) {
                    fetchAhead(ids + k, ids + hi, base, rec);
                    const uint32_t e = ids[k];
                    const char* hit = finder_.find(base + rec[e], rec[e + 1] - rec[e]);
                    if (!hit) {
                        ++examined;  // a record without the literal holds no name that passes
                        continue;
                    }
                    if (passesAt(b, e, static_cast<uint32_t>(hit - base), paths)) hits.add(s.db, s.block, e);
                }
            }
            lo = hi;
        }
        return true;
    }

    // The hits are scattered over the block: their record offsets and records are asked for ahead.
    static void fetchAhead(const uint32_t* k, const uint32_t* kEnd, const char* base, const uint32_t* rec) {
        constexpr ptrdiff_t kRecordsAhead = 8, kOffsetsAhead = 16;
        if (kEnd - k > kOffsetsAhead) prefetchLine(rec + k[kOffsetsAhead]);
        if (kEnd - k > kRecordsAhead) prefetchLine(base + rec[k[kRecordsAhead]]);
    }

    void scanIdsLiteral(const Span& s, const uint32_t* k, const uint32_t* const kEnd, const Block& b,
                        const PathTable& paths) {
        const char* const base = b.arena.data();
        const uint32_t* const rec = b.record.data();
        const char* const end = base + rec[kEnd[-1] + 1];
        while (k < kEnd) {
            fetchAhead(k, kEnd, base, rec);
            const char* from = base + rec[*k];
            const char* hit = finder_.find(from, static_cast<size_t>(end - from));
            if (!hit) return;
            const auto at = static_cast<uint32_t>(hit - base);
            while (rec[*k + 1] <= at) ++k;  // hits whose records end before it; the last one's does not
            if (rec[*k] > at) continue;     // it lies between two hits' records
            if (passesAt(b, *k, at, paths)) hits.add(s.db, s.block, *k);
            ++k;
        }
    }

    // Only records that hold the query's literal can be accepted: the arena is searched for it and
    // each occurrence's entry tested, then the search goes on after that entry.
    bool scanLiteral(const Span& s, const Block& b, const PathTable& paths) {
        const char* const base = b.arena.data();
        const uint32_t* const rec = b.record.data();
        for (size_t lo = s.lo; lo < s.hi;) {
            if (stop_.stop_requested()) return false;
            const size_t hi = std::min(s.hi, lo + kStopEvery);
            const char* p = base + rec[lo];
            const char* const end = base + rec[hi];
            size_t e = lo;
            while (p < end) {
                const char* hit = finder_.find(p, static_cast<size_t>(end - p));
                if (!hit) break;
                const auto at = static_cast<uint32_t>(hit - base);
                if (e + 64 < hi && rec[e + 64] <= at)
                    e = static_cast<size_t>(std::upper_bound(rec + e + 64, rec + hi, at) - rec) - 1;
                while (rec[e + 1] <= at) ++e;
                if (passesAt(b, e, at, paths)) hits.add(s.db, s.block, static_cast<uint32_t>(e));
                ++e;
                p = base + rec[e];
            }
            lo = hi;
        }
        return true;
    }

    SearchQuery query_;
    const RangeFilters& filters_;
    const std::vector<TypeaheadDatabase>& dbs_;
    const std::stop_token& stop_;
    LiteralFinder finder_;
    SearchQuery::LiteralRule rule_ = SearchQuery::LiteralRule::None;
    uint32_t literalLength_ = 0;
};

// Cuts the spans (of `total` entries together) into `parts` runs of nearly equal size, in order.
std::vector<std::vector<Span>> splitSpans(const std::vector<Span>& spans, size_t total, int parts) {
    const auto n = static_cast<size_t>(parts);
    std::vector<std::vector<Span>> out(n);
    size_t done = 0, part = 0;
    for (Span s : spans) {
        while (s.lo < s.hi) {
            while (part + 1 < n && done >= total * (part + 1) / n) ++part;
            const size_t room = part + 1 < n ? total * (part + 1) / n - done : s.hi - s.lo;
            const size_t take = std::min(s.hi - s.lo, room);
            Span piece = s;
            piece.hi = s.lo + take;
            out[part].push_back(piece);
            s.lo += take;
            done += take;
        }
    }
    return out;
}

}  // namespace

struct TypeaheadSearch::Kept {
    SearchQuery query;
    RangeFilters filters;
    std::vector<std::shared_ptr<const LoadedDatabase>> dbs;
    Hits hits;
};

// Ranks of the extension keys of a set of databases under the results list's text order, so that the
// rows are placed by extension key in one counting pass without comparing texts per row.
struct TypeaheadSearch::Ranks {
    std::vector<const LoadedDatabase*> dbs;
    std::string folderKey;
    std::vector<std::vector<std::vector<uint32_t>>> ofKey;  // [db][block][key number]
    uint32_t folderRank = 0, count = 0;
    PageVector<uint32_t> rankOfHit, folderOfHit;  // the placing's scratch
    std::vector<Hits> spareHits;                  // for the scanners: those of searches done with
    void giveHits(Hits&& h) {
        if (h.ids.capacityBytes() > 0 && spareHits.size() < 3) spareHits.push_back(std::move(h));
    }
    Hits takeHits(size_t most) {
        Hits h;
        if (!spareHits.empty()) {
            h = std::move(spareHits.back());
            spareHits.pop_back();
        }
        h.clear(most);
        return h;
    }

    void build(const std::vector<TypeaheadDatabase>& databases, std::string_view folderKeyText) {
        dbs.clear();
        for (const auto& d : databases) dbs.push_back(d.data.get());
        folderKey.assign(folderKeyText);
        std::vector<std::string_view> texts{folderKey};
        for (const auto& d : databases)
            for (const Block& b : d.data->blocks())
                for (const auto& k : b.keys) texts.push_back(k);
        std::vector<uint32_t> order(texts.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](uint32_t a, uint32_t b) { return compareFoldedText(texts[a], texts[b]) < 0; });
        std::vector<uint32_t> rank(texts.size(), 0);
        uint32_t r = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            if (k > 0 && compareFoldedText(texts[order[k - 1]], texts[order[k]]) != 0) ++r;
            rank[order[k]] = r;
        }
        count = r + 1;
        folderRank = rank[0];
        ofKey.clear();
        size_t next = 1;
        for (const auto& d : databases) {
            auto& perBlock = ofKey.emplace_back();
            for (const Block& b : d.data->blocks()) {
                perBlock.emplace_back(rank.begin() + static_cast<ptrdiff_t>(next),
                                      rank.begin() + static_cast<ptrdiff_t>(next + b.keys.size()));
                next += b.keys.size();
            }
        }
    }
    bool fits(const std::vector<TypeaheadDatabase>& databases, std::string_view folderKeyText) const {
        if (databases.size() != dbs.size() || folderKeyText != folderKey) return false;
        for (size_t i = 0; i < dbs.size(); ++i)
            if (databases[i].data.get() != dbs[i]) return false;
        return true;
    }
};

TypeaheadSearch::TypeaheadSearch(int threads, size_t twoThreadsFrom)
    : threads_(threads > 0 ? threads : (severalProcessors() ? 2 : 1)),
      twoThreadsFrom_(std::max<size_t>(twoThreadsFrom, 1)),
      ranks_(std::make_unique<Ranks>()) {}

TypeaheadSearch::~TypeaheadSearch() = default;

void TypeaheadSearch::forget() {
    std::lock_guard lock(mutex_);
    if (kept_) ranks_->giveHits(std::move(kept_->hits));
    kept_.reset();
}

namespace {

// Calls fn(run, lo, hi) for the hits [lo, hi) of each run that lie in [from, to), in order, in stretches
// of at most 65,536 hits with a look at the stop before each.
template <typename Fn>
bool forRuns(const Hits& hits, size_t from, size_t to, const std::stop_token& stop, Fn&& fn) {
    constexpr size_t kStretch = 65536;
    for (const HitRun& r : hits.runs) {
        const size_t lo = std::max(r.from, from), hi = std::min(r.to, to);
        for (size_t at = lo; at < hi; at += kStretch) {
            if (stop.stop_requested()) return false;
            fn(r, at, std::min(hi, at + kStretch));
        }
    }
    return true;
}

// The hits as the results list's table, stable by extension-key rank: a pass in file order over each half
// (one thread each) gives each hit its rank and its folder reference (rows of one folder found one after
// the other share one, as in the table's own filling) and counts the half's ranks; then each half is
// placed by one thread.
bool placeRows(ResultTable& table, const Hits& hits, const std::vector<TypeaheadDatabase>& dbs,
               TypeaheadSearch::Ranks& ranks, int threads, size_t twoThreadsFrom,
               const std::stop_token& stop) {
    const size_t n = hits.ids.size();
    if (n == 0) return true;
    const size_t half = threads > 1 && n >= twoThreadsFrom ? n / 2 : n;
    const size_t ranksCount = ranks.count;
    // Per half; the second half's counts start a few cache lines after the first's, so that the two
    // threads counting never write to one line (sharing one made them wait on each other at every hit).
    constexpr size_t kApart = 32;
    const size_t secondAt = ranksCount + kApart;
    std::vector<size_t> count(secondAt + ranksCount, 0);
    // Scratch kept from search to search: fresh pages would cost a fault and a clearing each time.
    PageVector<uint32_t>& rank = ranks.rankOfHit;
    PageVector<uint32_t>& folder = ranks.folderOfHit;
    rank.resize(n);
    folder.resize(n);
    ResultTable::Placer placer(table, n);
    std::vector<uint32_t> sources;
    for (const auto& d : dbs)
        sources.push_back(placer.source(d.data->paths(), d.title, d.data, d.data->realName()));
    const uint32_t* const ids = hits.ids.data();
    // Each hit's rank and folder reference, and the ranks counted, for hits [from, to): `folderOf` gives
    // the reference of a (source, folder number).
    auto rankAndFolder = [&](size_t from, size_t to, size_t* counts, bool& unlisted, auto&& folderOf) {
        uint32_t* const rankOut = rank.data();
        uint32_t* const folderOut = folder.data();
        const uint32_t folderRank = ranks.folderRank;
        bool unlistedSeen = false;
        const bool whole = forRuns(hits, from, to, stop, [&](const HitRun& r, size_t lo, size_t hi) {
            const Block& b = dbs[r.db].data->blocks()[r.block];
            const uint32_t* const rankOfKey = ranks.ofKey[r.db][r.block].data();
            const uint16_t* const keys = b.key.data();
            const uint32_t* const folders = b.folder.data();
            const uint32_t source = sources[r.db];
            // Hits of one folder come one after the other: its reference is asked for once per folder
            // (folderOf gives the same reference for the same folder found again right after).
            uint32_t number = folders[ids[lo]];
            uint32_t ref = folderOf(source, number);
            for (size_t k = lo; k < hi; ++k) {
                const uint32_t i = ids[k];
                const uint16_t key = keys[i];
                uint32_t rk = 0;
                if (key < LoadedDatabase::kUnlistedKey)
                    rk = rankOfKey[key];
                else if (key == LoadedDatabase::kFolderKey)
                    rk = folderRank;
                else
                    unlistedSeen = true;
                rankOut[k] = rk;
                ++counts[rk];
                if (const uint32_t f = folders[i]; f != number) {
                    number = f;
                    ref = folderOf(source, f);
                }
                folderOut[k] = ref;
            }
        });
        if (unlistedSeen) unlisted = true;
        return whole;
    };
    bool unlisted = false, unlistedSecond = false, going = true, second = true;
    // The second half's folder references, numbered from 0: they follow the first half's in the table.
    std::vector<std::pair<uint32_t, uint32_t>> secondFolders;
    std::exception_ptr helperFailure;
    {
        std::jthread helper;
        if (half < n)
            helper = std::jthread(carryingFailure(helperFailure, [&] {
                second = rankAndFolder(
                    half, n, count.data() + secondAt, unlistedSecond, [&](uint32_t source, uint32_t number) {
                        if (secondFolders.empty() || secondFolders.back() != std::pair(source, number))
                            secondFolders.emplace_back(source, number);
                        return static_cast<uint32_t>(secondFolders.size() - 1);
                    });
            }));
        going = rankAndFolder(0, half, count.data(), unlisted, [&](uint32_t source, uint32_t number) {
            return placer.folder(source, number);
        });
    }
    if (helperFailure) std::rethrow_exception(helperFailure);
    going = going && second;
    unlisted = unlisted || unlistedSecond;
    if (going && !secondFolders.empty()) {
        // The first of them may continue the first half's last folder: then it shares its reference.
        const uint32_t shift = placer.folder(secondFolders[0].first, secondFolders[0].second);
        for (size_t j = 1; j < secondFolders.size(); ++j)
            placer.folder(secondFolders[j].first, secondFolders[j].second);
        uint32_t* const f = folder.data();
        for (size_t k = half; k < n; ++k) f[k] += shift;
    }
    if (!going) return false;
    // Row k of the table, or the place of hit k in it, from the entry it stands for.
    auto setRows = [&](const HitRun& r, size_t lo, size_t hi, auto&& positionOf) {
        const Block& b = dbs[r.db].data->blocks()[r.block];
        if (b.rawNameLengths.empty() && b.bigSizes.empty() && b.bigTimes.empty()) {
            // Every record of the block is a name alone and every number fits its column.
            const char* const arena = b.arena.data();
            const uint32_t* const record = b.record.data();
            const uint32_t* const sizes = b.size.data();
            const int32_t* const times = b.time.data();
            for (size_t k = lo; k < hi; ++k) {
                const uint32_t i = ids[k];
                const uint32_t at = record[i];
                placer.set(positionOf(k), arena + at,
                           record[i + 1] - at - 1 - static_cast<uint32_t>(ResultTable::kRecordHeader),
                           int64_t(sizes[i]), int64_t(times[i]), folder[k]);
            }
            return;
        }
        for (size_t k = lo; k < hi; ++k) {
            const uint32_t i = ids[k];
            placer.set(positionOf(k), b.recordOf(i), b.nameLength(i), b.sizeOf(i), b.timeOf(i), folder[k]);
        }
    };
    if (unlisted) {
        // A block with more different extensions than its key list holds: the table's own sort.
        going = forRuns(hits, 0, n, stop, [&](const HitRun& r, size_t lo, size_t hi) {
            setRows(r, lo, hi, [](size_t k) { return k; });
        });
        if (going) table.sortByExtensionKey();
        return going;
    }
    // Where each rank begins, for the first half and for the second.
    std::vector<size_t> next(secondAt + ranksCount);  // laid out as the counts
    size_t at = 0;
    for (size_t r = 0; r < ranksCount; ++r) {
        next[r] = at;
        next[secondAt + r] = at + count[r];
        at += count[r] + count[secondAt + r];
    }
    auto place = [&](size_t from, size_t to, size_t* starts) {
        return forRuns(hits, from, to, stop, [&](const HitRun& r, size_t lo, size_t hi) {
            setRows(r, lo, hi, [&](size_t k) { return starts[rank[k]]++; });
        });
    };
    second = true;
    {
        std::jthread helper;
        if (half < n)
            helper = std::jthread(
                carryingFailure(helperFailure, [&] { second = place(half, n, next.data() + secondAt); }));
        going = place(0, half, next.data());
    }
    if (helperFailure) std::rethrow_exception(helperFailure);
    return going && second;
}

}  // namespace

namespace {

// The members of the databases' listed archives, read from their side files at each search (they are small
// beside the catalogues), put where the search run puts them: among rows of one extension key, after the
// entries of their own database and before those of the next. False when stopped.
bool addMemberRows(ResultTable& table, const SearchQuery& query, const SearchOptions& options,
                   const std::vector<TypeaheadDatabase>& databases, int64_t& found,
                   const std::stop_token& stop) {
    if (!options.archives) return true;
    bool any = false;
    for (size_t d = 0; d < databases.size(); ++d) {
        const LoadedDatabase& db = *databases[d].data;
        std::string side = db.itemPath();
        if (side.size() > 4) side.replace(side.size() - 4, 4, kMemberFileExtension);
        MemberSearchSource source{side, d, databases[d].title, db.realName()};
        MemberSearchCounts counts;
        if (!searchMembers(source, query, options, table, counts, [&] { return stop.stop_requested(); }))
            return false;
        found += counts.found;
        any = any || counts.found > 0;
    }
    if (!any) return true;
    std::unordered_map<std::string_view, size_t> order;
    for (size_t d = 0; d < databases.size(); ++d) order.emplace(databases[d].data->realName(), d);
    auto place = [&](size_t i) {
        const auto it = order.find(table.databaseName(i));
        return std::pair(it == order.end() ? databases.size() : it->second, table.inArchive(i));
    };
    table.sortRows([&](size_t a, size_t b) { return place(a) < place(b); });
    table.sortByExtensionKey();
    return true;
}

}  // namespace

TypeaheadOutcome TypeaheadSearch::run(const SearchOptions& options,
                                      const std::vector<TypeaheadDatabase>& databases,
                                      const Captions& captions, std::stop_token stop) {
    std::lock_guard lock(mutex_);
    const int64_t start = steadyUs();
    TypeaheadOutcome out;
    auto finish = [&](TypeaheadEnd end) -> TypeaheadOutcome {
        out.end = end;
        if (end != TypeaheadEnd::Finished) out.table.reset();
        out.elapsedUs = steadyUs() - start;
        return std::move(out);
    };
    if (options.contentFilter) return finish(TypeaheadEnd::Refused);
    const std::string_view text = trimQueryText(options.query);
    if (text.empty()) {
        out.table = std::make_unique<ResultTable>(captions);
        return finish(TypeaheadEnd::Finished);
    }
    const SearchQuery query = compileQuery(text, options.mode);
    const RangeFilters filters = RangeFilters::of(options);

    // The last finished search's hits, when this query can only find some of them.
    bool narrow = kept_ && kept_->filters == filters && kept_->dbs.size() == databases.size() &&
                  queryNarrows(kept_->query, query);
    for (size_t i = 0; narrow && i < databases.size(); ++i) narrow = kept_->dbs[i] == databases[i].data;

    std::vector<Span> spans;
    size_t total = 0;
    if (narrow) {
        for (const HitRun& r : kept_->hits.runs) {
            spans.push_back({r.db, r.block, r.from, r.to, kept_->hits.ids.data()});
            total += r.to - r.from;
        }
    } else {
        for (uint32_t d = 0; d < databases.size(); ++d) {
            const auto& blocks = databases[d].data->blocks();
            for (uint32_t b = 0; b < blocks.size(); ++b) {
                spans.push_back({d, b, 0, blocks[b].count(), nullptr});
                total += blocks[b].count();
            }
        }
    }

    const int parts = threads_ > 1 && total >= twoThreadsFrom_ ? 2 : 1;
    const auto work = splitSpans(spans, total, parts);
    std::vector<std::unique_ptr<Scanner>> scanners;
    for (int k = 0; k < parts; ++k) {
        scanners.push_back(std::make_unique<Scanner>(query, filters, databases, stop));
        size_t most = 0;
        for (const Span& s : work[static_cast<size_t>(k)]) most += s.hi - s.lo;
        scanners.back()->hits = ranks_->takeHits(most);
    }
    // The scanners' hits that are not kept go back to the spares, whatever the end.
    struct GiveBack {
        std::vector<std::unique_ptr<Scanner>>& scanners;
        Ranks& ranks;
        ~GiveBack() {
            for (auto& s : scanners) ranks.giveHits(std::move(s->hits));
        }
    } giveBack{scanners, *ranks_};
    std::vector<std::exception_ptr> failures(work.size());
    {
        std::vector<std::jthread> helpers;
        for (size_t k = 1; k < work.size(); ++k)
            helpers.emplace_back(carryingFailure(failures[k], [&, k] { scanners[k]->scan(work[k]); }));
        scanners[0]->scan(work[0]);
    }  // joined here
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
    for (const auto& s : scanners) out.examined += s->examined;
    if (stop.stop_requested()) return finish(TypeaheadEnd::Stopped);

    auto kept = std::make_unique<Kept>();
    kept->hits = std::move(scanners[0]->hits);
    for (size_t k = 1; k < scanners.size(); ++k) kept->hits.append(scanners[k]->hits);
    out.found = static_cast<int64_t>(kept->hits.ids.size());
    out.narrowed = narrow;

    out.table = std::make_unique<ResultTable>(captions);
    if (!ranks_->fits(databases, out.table->folderExtensionKey()))
        ranks_->build(databases, out.table->folderExtensionKey());
    if (!placeRows(*out.table, kept->hits, databases, *ranks_, threads_, twoThreadsFrom_, stop) ||
        stop.stop_requested())
        return finish(TypeaheadEnd::Stopped);
    if (!addMemberRows(*out.table, query, options, databases, out.found, stop))
        return finish(TypeaheadEnd::Stopped);

    kept->query = query;
    kept->filters = filters;
    for (const auto& d : databases) kept->dbs.push_back(d.data);
    if (kept_) ranks_->giveHits(std::move(kept_->hits));
    kept_ = std::move(kept);
    return finish(TypeaheadEnd::Finished);
}

}  // namespace tolvik
