// Search as you type over generated catalogues, against references in the same run (warm cache, the two
// alternated, medians of ratios):
// - per keystroke, typing "r" ... "report" (Full, Sensitive, Fuzzy) and "*" ... "*.jpg" (Classic): the
//   search plus the table handed to the results list, against a plain memmem scan of the same names held
//   in one array (one thread) for the keystroke's text without wildcards;
// - loading a 2,000,000-entry catalogue, against `cat` of its item file into a pipe this program drains;
// - the memory of the loaded form per entry.
// Usage: typeahead_bench [--dir DIR] [--reps N] [--big] [--only load|keys|self-load]
// (--big adds 10,000,000 entries: a few minutes)
#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <random>

#include "bench_util.h"
#include "index/database_files.h"
#include "search/typeahead.h"

using namespace tolvik;

namespace {

const char* kWords[] = {
    "invoice", "photo",  "holiday", "backup",   "project", "draft",   "final",    "notes",  "summary",
    "budget",  "scan",   "music",   "track",    "video",   "clip",    "meeting",  "plan",   "design",
    "logo",    "banner", "letter",  "contract", "thesis",  "chapter", "slide",    "data",   "export",
    "archive", "camera", "travel",  "family",   "beach",   "city",    "mountain", "winter", "summer"};
const char* kExts[] = {".png", ".txt", ".pdf", ".docx", ".xlsx", ".mp3", ".mp4",
                       ".cpp", ".h",   ".py",  ".md",   ".zip",  ""};
const char* kJoins[] = {"_", "-", " "};

// A shared disk of `entries` items: folders of 1 to 19 entries, names of one or two words and a number,
// about 10 % holding "report", 15 % ending in ".jpg", 8 % folders.
void generate(const std::string& dir, const std::string& stem, long entries) {
    std::mt19937_64 rng(7);
    auto uniform = [&]() { return static_cast<double>(rng() >> 11) / 9007199254740992.0; };
    auto between = [&](long lo, long hi) {
        return lo + static_cast<long>(rng() % static_cast<uint64_t>(hi - lo + 1));
    };
    auto pick = [&](auto& arr) { return arr[rng() % (sizeof(arr) / sizeof(arr[0]))]; };
    LineFileWriter items, paths;
    if (!items.open(dir + stem + ".dbt") || !paths.open(dir + stem + ".prt")) {
        std::cerr << "cannot write in " << dir << "\n";
        std::exit(1);
    }
    items.write(kDatabaseHeader);
    items.put('\n');
    std::vector<std::string> stack{"/srv/share/"};
    int32_t folder = -1;
    long written = 0;
    while (written < entries) {
        const double r = uniform();
        if (r < 0.4 && stack.size() < 8)
            stack.push_back(stack.back() + pick(kWords) + std::to_string(between(1, 99)) + "/");
        else if (r < 0.8 && stack.size() > 1)
            stack.back() =
                stack[stack.size() - 2] + pick(kWords) + "-" + std::to_string(between(1, 999)) + "/";
        else if (stack.size() > 2)
            stack.pop_back();
        writePathLine(paths, ++folder, stack.back());
        const long n = between(1, 19);
        for (long i = 0; i < n && written < entries; ++i, ++written) {
            std::vector<std::string> words;
            for (long w = between(1, 2); w > 0; --w) words.push_back(pick(kWords));
            if (uniform() < 0.10)
                words.insert(words.begin() + between(0, static_cast<long>(words.size())), "report");
            const std::string join = pick(kJoins);
            std::string name;
            for (size_t w = 0; w < words.size(); ++w) name += (w ? join : "") + words[w];
            name += std::to_string(between(1, 9999));
            char kind = 'a';
            int64_t size = between(0, 50000000);
            const double p = uniform();
            if (p < 0.08) {
                kind = 'f';
                size = 4096;
            } else if (p < 0.23) {
                name += ".jpg";
            } else {
                name += pick(kExts);
            }
            writeItemLine(items, folder, name, kind, size, 1400000000 + between(0, 300000000));
        }
    }
    if (!items.commit() || !paths.commit()) {
        std::cerr << "write failed\n";
        std::exit(1);
    }
}

void ensureCatalogue(const std::string& dir, const std::string& stem, long entries) {
    const std::string stampPath = dir + stem + ".entries";
    struct stat st;
    if (::stat((dir + stem + ".dbt").c_str(), &st) == 0) {
        FILE* fp = std::fopen(stampPath.c_str(), "r");
        char buf[32] = {};
        const bool same = fp && std::fgets(buf, sizeof buf, fp) && std::to_string(entries) == buf;
        if (fp) std::fclose(fp);
        if (same) return;
    }
    const double t0 = bench::nowSeconds();
    generate(dir, stem, entries);
    FILE* fp = std::fopen(stampPath.c_str(), "w");
    std::fputs(std::to_string(entries).c_str(), fp);
    std::fclose(fp);
    std::printf("generated %s: %ld entries in %.1f s\n", stem.c_str(), entries, bench::nowSeconds() - t0);
}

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
    ensureCatalogue(dir, "share1m", 1000000);
    ensureCatalogue(dir, "share2m", 2000000);
    if (big) ensureCatalogue(dir, "share10m", 10000000);
    if (only == "self-load") {  // our load alone, for a profiler
        for (int i = 0; i < reps; ++i) {
            std::shared_ptr<const LoadedDatabase> db;
            const double t0 = bench::nowSeconds();
            LoadedDatabase::load(dir, "share2m", db);
            std::printf("load %.1f ms\n", (bench::nowSeconds() - t0) * 1000);
        }
        return 0;
    }
    if (only != "keys") loading(dir, "share2m", reps);
    if (only == "load") return 0;
    keystrokes(dir, "share1m", reps);
    if (big) keystrokes(dir, "share10m", std::max(3, reps / 2));
    return 0;
}
