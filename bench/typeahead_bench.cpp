// Search as you type over generated catalogues, against references in the same run (warm cache, the two
// alternated, medians of ratios):
// - per keystroke, typing "r" ... "report" (Full, Sensitive, Fuzzy) and "*" ... "*.jpg" (Classic): the
//   search plus the table handed to the results list, against a plain memmem scan of the same names held
//   in one array (one thread) for the keystroke's text without wildcards;
// - loading a 2,000,000-entry catalogue, against `cat` of its item file into a pipe this program drains;
// - the memory of the loaded form per entry.
// Usage: typeahead_bench [--dir DIR] [--reps N] [--big] [--only load|keys|self-load|self-keys|self-typing]
// (--big adds 10,000,000 entries: a few minutes)
#include <sys/stat.h>

#include <cstring>
#include <iostream>

#include "bench_util.h"
#include "generated_share.h"
#include "index/database_files.h"
#include "search/typeahead.h"

using namespace tolvik;

namespace {

// `cat FILE` into a pipe that this process reads to its end: seconds, or -1.
double timeCatToPipe(const std::string& file) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    char* args[] = {const_cast<char*>("cat"), const_cast<char*>(file.c_str()), nullptr};
    const double t0 = bench::nowSeconds();
    pid_t pid;
    if (posix_spawnp(&pid, "cat", &fa, nullptr, args, environ) != 0) return -1;
    ::close(fds[1]);
    static char buf[1 << 16];
    while (::read(fds[0], buf, sizeof buf) > 0) {
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double t = bench::nowSeconds() - t0;
    ::close(fds[0]);
    posix_spawn_file_actions_destroy(&fa);
    return t;
}

// The names of a loaded database in one array, one per line: the reference's input.
std::string namesInOneArray(const LoadedDatabase& db) {
    std::string out;
    out.reserve(db.nameBytes() + db.entries());
    for (const auto& b : db.blocks())
        for (size_t i = 0; i < b.count(); ++i) out.append(b.name(i)).push_back('\n');
    return out;
}

// Lines of `names` holding `needle`, by memmem from one occurrence to the next line.
long memmemCount(const std::string& names, const std::string& needle) {
    long count = 0;
    const char* p = names.data();
    const char* const end = p + names.size();
    while (p < end) {
        const void* hit =
            needle.empty() ? p : memmem(p, static_cast<size_t>(end - p), needle.data(), needle.size());
        if (!hit) break;
        ++count;
        const void* nl = std::memchr(hit, '\n', static_cast<size_t>(end - static_cast<const char*>(hit)));
        p = nl ? static_cast<const char*>(nl) + 1 : end;
    }
    return count;
}

std::string withoutWildcards(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '*' && c != '?') out += c;
    return out;
}

const char* modeName(SearchMode m) {
    static const char* names[] = {"Full", "Classic", "Fuzzy", "Sensitive"};
    return names[static_cast<int>(m)];
}

// Types the keys one after the other, `reps` times (each time from an empty box); returns the median
// over the keystrokes of each keystroke's median time in ms.
double typeSequence(const std::vector<TypeaheadDatabase>& dbs, const std::string& names, SearchMode mode,
                    const std::vector<std::string>& keys, int reps, const Captions& captions,
                    double& medianRatio) {
    const size_t n = keys.size();
    std::vector<std::vector<double>> ours(n), refs(n), ratios(n);
    std::vector<long> found(n), refFound(n);
    std::vector<bool> narrowed(n);
    TypeaheadSearch typing;                  // one for the whole window, as the window keeps it
    for (int rep = -1; rep < reps; ++rep) {  // rep -1 warms up
        typing.forget();                     // an empty box: the first key scans everything
        for (size_t k = 0; k < n; ++k) {
            const double r0 = bench::nowSeconds();
            refFound[k] = memmemCount(names, withoutWildcards(keys[k]));
            const double tr = bench::nowSeconds() - r0;
            SearchOptions o;
            o.query = keys[k];
            o.mode = mode;
            const double t0 = bench::nowSeconds();
            TypeaheadOutcome out = typing.run(o, dbs, captions);
            const double t = bench::nowSeconds() - t0;
            found[k] = out.found;
            narrowed[k] = out.narrowed;
            if (rep < 0) continue;
            ours[k].push_back(t * 1000);
            refs[k].push_back(tr * 1000);
            ratios[k].push_back(t / tr);
        }
    }
    std::vector<double> perKey, perKeyRatio;
    for (size_t k = 0; k < n; ++k) {
        const double m = bench::median(ours[k]), r = bench::median(ratios[k]);
        perKey.push_back(m);
        perKeyRatio.push_back(r);
        std::printf("  %-9s %-8s found %9ld %s  %8.2f ms   memmem '%s' %8.2f ms (%ld lines)   ratio %.2f\n",
                    modeName(mode), ("\"" + keys[k] + "\"").c_str(), found[k],
                    narrowed[k] ? "narrowed" : "whole   ", m, withoutWildcards(keys[k]).c_str(),
                    bench::median(refs[k]), refFound[k], r);
    }
    medianRatio = bench::median(perKeyRatio);
    return bench::median(perKey);
}

void keystrokes(const std::string& dir, const std::string& stem, int reps) {
    const Captions captions;
    LoadedCatalogue catalogue;
    bench::warm(dir + stem + ".dbt");
    bench::warm(dir + stem + ".prt");
    LoadedCatalogue::Acquired a = catalogue.acquire(dir, {{0, stem, "Share"}});
    if (a.databases.empty()) {
        std::cerr << "cannot load " << stem << ": " << a.problems.at(0) << "\n";
        std::exit(1);
    }
    const LoadedDatabase& db = *a.databases[0].data;
    const std::string names = namesInOneArray(db);
    const double n = static_cast<double>(db.entries());
    std::printf(
        "%s: %zu entries; loaded form %.1f MB = names %.1f MB + %.1f bytes per entry; path table %.1f MB "
        "(%.1f bytes per entry); all together names + %.1f bytes per entry\n",
        stem.c_str(), db.entries(), db.entryBytes() / 1e6, db.nameBytes() / 1e6,
        (db.entryBytes() - db.nameBytes()) / n, db.pathBytes() / 1e6, db.pathBytes() / n,
        (db.entryBytes() + db.pathBytes() - db.nameBytes()) / n);
    const std::vector<std::string> typed = {"r", "re", "rep", "repo", "repor", "report"};
    const std::vector<std::string> classic = {"*", "*.", "*.j", "*.jp", "*.jpg"};
    struct Series {
        SearchMode mode;
        const std::vector<std::string>& keys;
    } series[] = {{SearchMode::Full, typed},
                  {SearchMode::Classic, classic},
                  {SearchMode::Sensitive, typed},
                  {SearchMode::Fuzzy, typed}};
    double full = 0;
    for (const Series& s : series) {
        double ratio = 0;
        const double m = typeSequence(a.databases, names, s.mode, s.keys, reps, captions, ratio);
        if (s.mode == SearchMode::Full) full = m;
        std::printf(
            "%s %s: median per keystroke %.2f ms (%.2f x Full); median of the keystrokes' ratios to memmem "
            "%.2f\n\n",
            stem.c_str(), modeName(s.mode), m, full > 0 ? m / full : 0.0, ratio);
    }
}

void loading(const std::string& dir, const std::string& stem, int reps) {
    const std::string dbt = dir + stem + ".dbt";
    std::vector<double> ours, cats, ratios;
    size_t entries = 0;
    for (int rep = -1; rep < reps; ++rep) {
        bench::warm(dbt);
        bench::warm(dir + stem + ".prt");
        const double tc = timeCatToPipe(dbt);
        double tl;
        {
            std::shared_ptr<const LoadedDatabase> db;
            const double t0 = bench::nowSeconds();
            if (Status s = LoadedDatabase::load(dir, stem, db); !s) {
                std::cerr << s.message << "\n";
                std::exit(1);
            }
            tl = bench::nowSeconds() - t0;
            entries = db->entries();
        }
        if (rep < 0) continue;
        ours.push_back(tl);
        cats.push_back(tc);
        ratios.push_back(tl / tc);
    }
    std::printf(
        "load %s (%zu entries): %.1f ms   cat item file | pipe %.1f ms   ratio (median of %d) %.2f\n\n",
        stem.c_str(), entries, bench::median(ours) * 1000, bench::median(cats) * 1000, reps,
        bench::median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/tmp/tolvik-typeahead-bench/";
    int reps = 7;
    bool big = false;
    std::string only;  // "load" or "keys": one part alone
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            dir = std::string(argv[++i]) + "/";
        else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
            reps = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--big"))
            big = true;
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
    }
    ::mkdir(dir.c_str(), 0755);
    bench::ensureCatalogue(dir, "share1m", 1000000);
    bench::ensureCatalogue(dir, "share2m", 2000000);
    if (big) bench::ensureCatalogue(dir, "share10m", 10000000);
    if (only == "self-load") {  // our load alone, for a profiler
        for (int i = 0; i < reps; ++i) {
            std::shared_ptr<const LoadedDatabase> db;
            const double t0 = bench::nowSeconds();
            LoadedDatabase::load(dir, "share2m", db);
            std::printf("load %.1f ms\n", (bench::nowSeconds() - t0) * 1000);
        }
        return 0;
    }
    if (only ==
        "self-keys") {  // the whole scans with huge results alone (Full "r", Classic "*"), for a profiler
        const Captions captions;
        LoadedCatalogue catalogue;
        LoadedCatalogue::Acquired a = catalogue.acquire(dir, {{0, big ? "share10m" : "share1m", "Share"}});
        TypeaheadSearch typing;
        for (int i = 0; i < reps; ++i) {
            for (auto [query, mode] :
                 {std::pair{"r", SearchMode::Full}, std::pair{"*", SearchMode::Classic}}) {
                SearchOptions o;
                o.query = query;
                o.mode = mode;
                typing.forget();
                const double t0 = bench::nowSeconds();
                TypeaheadOutcome out = typing.run(o, a.databases, captions);
                std::printf("%s %s: %ld found, %.1f ms\n", modeName(mode), query, long(out.found),
                            (bench::nowSeconds() - t0) * 1000);
            }
        }
        return 0;
    }
    if (only == "self-typing") {  // Full "r" ... "report" typed on the largest catalogue, for a profiler
        const Captions captions;
        LoadedCatalogue catalogue;
        const std::string stem = big ? "share10m" : "share1m";
        LoadedCatalogue::Acquired a = catalogue.acquire(dir, {{0, stem, "Share"}});
        TypeaheadSearch typing;
        for (int i = 0; i < reps; ++i) {
            typing.forget();
            for (const char* query : {"r", "re", "rep", "repo", "repor", "report"}) {
                SearchOptions o;
                o.query = query;
                const double t0 = bench::nowSeconds();
                TypeaheadOutcome out = typing.run(o, a.databases, captions);
                std::printf("Full %-7s %9ld found%s, %.1f ms\n", query, long(out.found),
                            out.narrowed ? " (narrowed)" : "", (bench::nowSeconds() - t0) * 1000);
            }
        }
        return 0;
    }
    if (only != "keys") loading(dir, "share2m", reps);
    if (only == "load") return 0;
    keystrokes(dir, "share1m", reps);
    if (big) keystrokes(dir, "share10m", std::max(3, reps / 2));
    return 0;
}
