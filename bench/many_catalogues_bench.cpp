// The same entries cut into few large catalogues or thousands of small ones (hard links of one generated
// pair per size): 5 x N/5, 1,000 x N/1,000 and 5,000 x N/5,000 entries (N = 10,000,000 by default). Each
// figure is a ratio in this run, the two sides alternated, medians of the ratios:
// - keystrokes ("r" ... "report" in Full, Sensitive and Fuzzy, "*" ... "*.jpg" in Classic), as the window's
//   worker runs them (the loaded catalogues looked up, then the search): many catalogues against 5;
// - the first type-ahead after start (every catalogue loaded, then "r" searched) against `cat` of all their
//   item and path files into a pipe this program drains;
// - the Enter search (the search run into the results list's table) and `tolvik-cli search`: many
//   catalogues against 5;
// - Find Copies, `duplicates` and `missing` (in-process): many catalogues against 5;
// - Classic "*.jpg" and Full "report" by `tolvik-cli search --format paths` over one catalogue of N/5
//   entries against `LC_ALL=C grep -F` printing the lines of its item file.
// Usage: many_catalogues_bench [--dir DIR] [--total N] [--reps N] [--only
// keys|first|enter|cli|copies|grep|full] (full: the Full-mode keystrokes alone, 5,000 catalogues against 5)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <memory>

#include "bench_util.h"
#include "generated_share.h"
#include "index/database_files.h"
#include "search/duplicates.h"
#include "search/result_table.h"
#include "search/search_run.h"
#include "search/typeahead.h"
#include "store/catalogue.h"
#include "store/state.h"

using namespace tolvik;

namespace {

// One way of cutting the entries into catalogues, filled by makeCut and only read afterwards. The
// closures and Typist objects below keep references to it, so the vector that holds the cuts must
// stay alive and unchanged while they run.
struct Cut {
    long catalogues = 0, entries = 0;  // entries per catalogue
    std::string home;                  // program folder (ends with "/")
    // Catalogue k's files are stems[k] plus .dbt and .prt. The same k gives it the display name
    // "Disk k+1" in the ini file, in sourcesOf and in copySources.
    std::vector<std::string> stems;
    std::string label() const { return std::to_string(catalogues) + " x " + std::to_string(entries); }
    std::string folder() const { return home + "databases/"; }
};

// A file stem of 13 lower-case letters for catalogue k.
std::string stemOf(long k) {
    std::string s = "mcat";
    std::string tail(9, 'a');
    // Writes k in base 26 from the last letter backwards, with 'a' as zero: k = 0 gives
    // mcataaaaaaaaa and k = 27 gives mcataaaaaaabb. Different numbers below 26^9 therefore give
    // different stems.
    for (int i = 8; i >= 0; --i, k /= 26) tail[static_cast<size_t>(i)] = static_cast<char>('a' + k % 26);
    return s + tail;
}

// A program folder whose catalogue lists `n` databases, each a hard link of the generated pair `stem`.
Cut makeCut(const std::string& dir, long n, long entries) {
    // The pair is named by its entry count alone, so cuts whose catalogues are equally large link
    // to the same generated files. The single catalogue of againstGrep shares the pair of the
    // 5-catalogue cut in this way.
    const std::string pair = "cut" + std::to_string(entries);
    bench::ensureCatalogue(dir, pair, entries);
    Cut c;
    c.catalogues = n;
    c.entries = entries;
    c.home = dir + "home-" + std::to_string(n) + "x" + std::to_string(entries) + "/";
    const std::string db = c.home + "databases/";
    for (long k = 0; k < n; ++k) c.stems.push_back(stemOf(k));
    struct stat src {
    }, dst{};
    // Decides whether an earlier run's folder can be used again. dst first serves only to show
    // that the ini file exists, then receives the last catalogue's link, whose inode must be that
    // of the present pair; a pair that is now another file makes the inodes differ, and the links
    // are made anew. The last link is the one checked because the loop below makes them in order.
    const bool made = ::stat((db + "Databases.ini").c_str(), &dst) == 0 &&
                      ::stat((dir + pair + ".dbt").c_str(), &src) == 0 &&
                      ::stat((db + c.stems.back() + ".dbt").c_str(), &dst) == 0 && dst.st_ino == src.st_ino;
    if (made) return c;
    ::mkdir(c.home.c_str(), 0755);
    ::mkdir(db.c_str(), 0755);
    std::string ini = ";Databases - NOT EDIT - v.2020\nNumberDatabases:" + std::to_string(n) + "\n\n";
    // Right-aligns the key in 15 columns before the colon, so "ID" gets 13 spaces. The subtraction
    // is unsigned, so a key longer than 15 characters would wrap to a huge padding length.
    auto line = [&](const std::string& key, const std::string& value) {
        ini += std::string(15 - key.size(), ' ') + key + ":" + value + "\n";
    };
    for (long k = 0; k < n; ++k) {
        for (const char* ext : {".dbt", ".prt"}) {
            // link() refuses a target that exists, so a link left by an earlier run has to be
            // removed first.
            const std::string to = db + c.stems[static_cast<size_t>(k)] + ext;
            ::unlink(to.c_str());
            if (::link((dir + pair + ext).c_str(), to.c_str()) != 0) {
                std::perror(to.c_str());
                std::exit(1);
            }
        }
        line("Active", "True");
        line("NameDatabase", "Disk " + std::to_string(k + 1));
        line("Include", "/srv/share/[///]");
        line("Exclude", "");
        line("TotalItems", std::to_string(entries));
        line("SizeDatabase", "1");
        line("TimeIndex", "01s ");
        line("LastUpdate", "1683676800");
        line("ScheduledDB", "False");
        line("Every", "1");
        line("TimeEvery", "2");
        line("StartDate", "0");
        line("StartTime", "0");
        // RealName carries the file stem and so ties this record to the links made above, while
        // NameDatabase carries the display name.
        line("RealName", c.stems[static_cast<size_t>(k)]);
        line("ID", "");
        ini += "\n";
    }
    // Written after all the links, so a first build that is interrupted leaves no ini file and the
    // check at the top builds the folder again.
    FILE* fp = std::fopen((db + "Databases.ini").c_str(), "w");
    std::fputs(ini.c_str(), fp);
    std::fclose(fp);
    return c;
}

// Called before the clock starts, so that reading the files from disk does not count in the
// figures.
void warmCut(const Cut& c) {
    // Every link names the same two files: warming one pair warms them all.
    bench::warm(c.folder() + c.stems[0] + ".dbt");
    bench::warm(c.folder() + c.stems[0] + ".prt");
}

std::vector<TypeaheadSource> sourcesOf(const Cut& c) {
    std::vector<TypeaheadSource> out;
    for (size_t k = 0; k < c.stems.size(); ++k)
        out.push_back({k, c.stems[k], "Disk " + std::to_string(k + 1)});
    return out;
}

// Processor seconds (user and system, all its threads) of the last command timeToPipe ran.
double lastChildCpu = 0;

// Spawns argv (in `cwd` when set) with stdout into a pipe this process drains: seconds, or -1.
double timeToPipe(const std::vector<std::string>& argv, const std::string& cwd = {}) {
    // The time runs from just before the spawn until the child has been waited for, so it includes
    // process start, all output and exit. The child's output is thrown away here, which spares
    // both sides of a comparison the cost of a terminal or a file.
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    // The child must not hold the read end: while it did, it could not get a broken pipe if this
    // process went away.
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);  // summaries, not the timed output
    // Lets the caller pass file names relative to cwd, as firstTypeahead does for cat.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const double t0 = bench::nowSeconds();
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) return -1;
    ::close(fds[1]);
    static char buf[1 << 16];
    // read() returns 0 only when no write end is open any more. This process closed its own copy
    // just above; had it kept it, the loop would still wait after the child's exit.
    while (::read(fds[0], buf, sizeof buf) > 0) {
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const double t = bench::nowSeconds() - t0;
    // wait4 reports the usage of this one child, as seconds plus microseconds. The early returns
    // above leave the value of the previous command in place, and the next call overwrites it, so
    // a caller reads it straight after its own call.
    lastChildCpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    ::close(fds[0]);
    posix_spawn_file_actions_destroy(&fa);
    return t;
}

// Runs a() and b() alternately `reps` times after one warm-up of each; prints and returns the median of
// the ratios a / b.
double alternate(const std::string& what, int reps, const std::function<double()>& a,
                 const std::function<double()>& b, const char* aName, const char* bName) {
    // These first results are dropped. Callers that record something inside a() or b() get one
    // value more than reps and must drop the first themselves, as againstGrep does.
    a();
    b();
    std::vector<double> ta, tb, ratios;
    for (int r = 0; r < reps; ++r) {
        double x, y;
        // Even rounds run a first and odd rounds b first, so neither side always profits from what
        // the other leaves in the caches.
        if (r % 2 == 0) {
            x = a();
            y = b();
        } else {
            y = b();
            x = a();
        }
        ta.push_back(x);
        tb.push_back(y);
        ratios.push_back(x / y);
    }
    // Takes the median of the per-round ratios, which can differ from the quotient of the two
    // medians printed beside it. With a = 10, 20, 40 and b = 10, 10, 40 the ratios are 1, 2, 1 and
    // their median is 1, though the medians are 20 and 10. Pairing by round cancels slow phases of
    // the machine that hit both sides.
    const double m = bench::median(ratios);
    std::printf("%-44s %s %9.1f ms   %s %9.1f ms   ratio %.2f\n", what.c_str(), aName,
                bench::median(ta) * 1e3, bName, bench::median(tb) * 1e3, m);
    std::fflush(stdout);
    return m;
}

// What the window's worker does at a keystroke: the ticked catalogues' loaded form, then the search.
struct Typist {
    // Both this and captions are references, so the cut and the Captions object must outlive the
    // Typist.
    const Cut& cut;
    std::vector<TypeaheadSource> sources;
    LoadedCatalogue catalogue;
    // Kept from one keystroke to the next, as in a window where someone is typing; keystrokes()
    // calls forget() on it before each new run through a series.
    TypeaheadSearch search;
    const Captions& captions;
    Typist(const Cut& c, const Captions& cap) : cut(c), sources(sourcesOf(c)), captions(cap) {}
    // Times the lookup of the catalogues and the search together. The acquired databases stay in
    // `a` while the search uses them, and problems are printed after the clock has stopped.
    double key(const SearchOptions& o, int64_t* found = nullptr) {
        const double t0 = bench::nowSeconds();
        LoadedCatalogue::Acquired a = catalogue.acquire(cut.folder(), sources);
        TypeaheadOutcome out = search.run(o, a.databases, captions);
        const double t = bench::nowSeconds() - t0;
        if (found) *found = out.found;
        if (!a.problems.empty()) std::cerr << a.problems[0] << "\n";
        return t;
    }
};

// The first cut is the baseline and each further one is compared with it, so the vector needs at
// least one cut and gives no comparison with only one.
void keystrokes(const std::vector<Cut>& cuts, int reps, bool fullOnly = false) {
    const Captions captions;
    std::vector<std::unique_ptr<Typist>> typists;
    for (const Cut& c : cuts) {
        warmCut(c);
        typists.push_back(std::make_unique<Typist>(c, captions));
        const double t0 = bench::nowSeconds();
        // Loads the catalogue outside the keystroke timing, so that the acquire in key() finds it
        // loaded. The time and size of this load are printed on their own.
        typists.back()->catalogue.acquire(c.folder(), typists.back()->sources);
        std::printf("loaded %s in %.0f ms (%.0f MB)\n", c.label().c_str(), (bench::nowSeconds() - t0) * 1e3,
                    typists.back()->catalogue.bytes() / 1e6);
    }
    const std::vector<std::string> typed = {"r", "re", "rep", "repo", "repor", "report"};
    const std::vector<std::string> classic = {"*", "*.", "*.j", "*.jp", "*.jpg"};
    // Each entry points at one of the two key lists above, which therefore have to outlive this
    // array.
    const std::pair<SearchMode, const std::vector<std::string>*> series[] = {{SearchMode::Full, &typed},
                                                                             {SearchMode::Classic, &classic},
                                                                             {SearchMode::Sensitive, &typed},
                                                                             {SearchMode::Fuzzy, &typed}};
    // Indexed by the numeric value of SearchMode, so the names follow the order of the enumerators
    // and not that of `series`.
    const char* modes[] = {"Full", "Classic", "Fuzzy", "Sensitive"};
    Typist& few = *typists[0];
    for (size_t m = 1; m < typists.size(); ++m) {
        Typist& many = *typists[m];
        // Collects one median ratio for each key of each mode run: 6 + 5 + 6 + 6 = 23 values in a
        // complete run, 6 with fullOnly. The closing figure is the median of these.
        std::vector<double> perKey;
        for (const auto& [mode, keys] : series) {
            if (fullOnly && mode != SearchMode::Full) continue;
            const size_t n = keys->size();
            std::vector<std::vector<double>> tMany(n), tFew(n), ratios(n);
            std::vector<int64_t> found(n);
            for (int rep = -1; rep < reps; ++rep) {  // -1 warms up
                // Makes both sides start the word afresh. Without it, "r" in the second repetition
                // could profit from what the search kept after "report".
                few.search.forget();
                many.search.forget();
                for (size_t k = 0; k < n; ++k) {
                    SearchOptions o;
                    o.query = (*keys)[k];
                    o.mode = mode;
                    double a, b;
                    // Alternates the order by key as well as by repetition: in repetition 0 "r"
                    // runs on the few first and "re" on the many first, in repetition 1 the other
                    // way round. In the warm-up the sum can be -1, whose remainder is -1 and still
                    // counts as true.
                    if ((rep + static_cast<int>(k)) % 2) {
                        a = many.key(o, &found[k]);
                        b = few.key(o);
                    } else {
                        b = few.key(o);
                        a = many.key(o, &found[k]);
                    }
                    if (rep < 0) continue;
                    tMany[k].push_back(a);
                    tFew[k].push_back(b);
                    ratios[k].push_back(a / b);
                }
            }
            for (size_t k = 0; k < n; ++k) {
                const double r = bench::median(ratios[k]);
                perKey.push_back(r);
                std::printf("  %-9s %-9s %9lld hits  %s %8.2f ms   %s %8.2f ms   ratio %.2f\n",
                            modes[static_cast<int>(mode)], ("\"" + (*keys)[k] + "\"").c_str(),
                            static_cast<long long>(found[k]), many.cut.label().c_str(),
                            bench::median(tMany[k]) * 1e3, few.cut.label().c_str(),
                            bench::median(tFew[k]) * 1e3, r);
            }
        }
        // Printed once for each larger cut. The goal is only text here; the ratio is not tested
        // against it and does not change the exit code.
        std::printf(
            "keystroke %s against %s: median of the keystrokes' ratios %.2f (goal for 5,000: at most "
            "1.2)\n\n",
            many.cut.label().c_str(), few.cut.label().c_str(), bench::median(perKey));
        std::fflush(stdout);
    }
}

void firstTypeahead(const Cut& c, int reps) {
    const Captions captions;
    // The names are relative because cat is run inside the catalogue folder. That keeps the
    // argument list short: 5,000 catalogues give 10,000 names of 17 characters, about 180,000
    // bytes with their terminators.
    std::vector<std::string> catArgs{"cat"};
    for (const auto& s : c.stems) {
        catArgs.push_back(s + ".dbt");
        catArgs.push_back(s + ".prt");
    }
    const std::vector<TypeaheadSource> sources = sourcesOf(c);
    auto ours = [&](bool searchToo) {
        // searchToo is captured by value because it is a parameter of the outer lambda and is gone
        // once that returns; the other captures refer to locals of firstTypeahead, which last
        // until both comparisons are done.
        return [&, searchToo] {
            warmCut(c);
            // New objects in each call make each repetition load everything again. They are built
            // before the clock starts and destroyed after the result is computed, so neither step
            // is timed.
            LoadedCatalogue catalogue;
            TypeaheadSearch search;
            const double t0 = bench::nowSeconds();
            LoadedCatalogue::Acquired a = catalogue.acquire(c.folder(), sources);
            if (searchToo) {
                SearchOptions o;
                o.query = "r";
                search.run(o, a.databases, captions);
            }
            return bench::nowSeconds() - t0;
        };
    };
    auto cat = [&] {
        warmCut(c);
        return timeToPipe(catArgs, c.folder());
    };
    // Loading alone and loading plus search are both set against the same cat run, so the
    // difference between the two lines shows what the search adds.
    alternate("load " + c.label(), reps, ours(false), cat, "ours", "cat");
    alternate("first type-ahead (load, \"r\") " + c.label(), reps, ours(true), cat, "ours", "cat");
    std::printf("\n");
}

// The Enter search into the results list's table over every catalogue of the cut.
double enterSearch(const Cut& c, const SearchOptions& o, int64_t* found = nullptr) {
    warmCut(c);
    // Reading the catalogue list and ticking its rows happen before the clock starts; only
    // runSearch is timed. The table also outlives the second clock reading, so releasing its rows
    // is not counted.
    TolvikState state(c.home, false);
    ReadDataBases(state);
    for (auto& row : state.searchList) row.ticked = true;
    ResultTable table(state.captions);
    const double t0 = bench::nowSeconds();
    SearchSummary s = runSearch(state, o, table);
    const double t = bench::nowSeconds() - t0;
    if (found) *found = s.found;
    return t;
}

void enterSearches(const std::vector<Cut>& cuts, int reps) {
    for (auto [query, mode] :
         {std::pair{"report", SearchMode::Full}, std::pair{"*.jpg", SearchMode::Classic}}) {
        SearchOptions o;
        o.query = query;
        o.mode = mode;
        for (size_t m = 1; m < cuts.size(); ++m)
            alternate(
                std::string("Enter \"") + query + "\" " + cuts[m].label() + " / " + cuts[0].label(), reps,
                [&] { return enterSearch(cuts[m], o); }, [&] { return enterSearch(cuts[0], o); }, "many",
                "few");
    }
    std::printf("\n");
}

void cliSearches(const std::vector<Cut>& cuts, const std::string& cli, int reps) {
    auto run = [&](const Cut& c, const std::vector<std::string>& args) {
        // The arguments are copied into the closure while the cut and the program path are held by
        // reference, so those two must live until alternate has finished.
        return [&c, &cli, args] {
            warmCut(c);
            std::vector<std::string> argv{cli, "--home", c.home, "search", "--format", "paths"};
            argv.insert(argv.end(), args.begin(), args.end());
            return timeToPipe(argv);
        };
    };
    // The query comes last in each list, because args.back() labels the printed line.
    for (const auto& args :
         {std::vector<std::string>{"report"}, std::vector<std::string>{"--mode", "classic", "*.jpg"}}) {
        for (size_t m = 1; m < cuts.size(); ++m)
            alternate("tolvik-cli search " + args.back() + " " + cuts[m].label() + " / " + cuts[0].label(),
                      reps, run(cuts[m], args), run(cuts[0], args), "many", "few");
    }
    std::printf("\n");
}

// Holds the same three values as sourcesOf in another order: display name, stem, position.
std::vector<CopySource> copySources(const Cut& c) {
    std::vector<CopySource> out;
    for (size_t k = 0; k < c.stems.size(); ++k)
        out.push_back({"Disk " + std::to_string(k + 1), c.stems[k], k});
    return out;
}

void copies(const std::vector<Cut>& cuts, int reps) {
    // Find Copies: one name's copies over every catalogue.
    struct Count : ResultSink {
        // Counts the hits without keeping them, so the figure holds no cost of storing results.
        int64_t n = 0;
        void add(const FoundItem&) override { ++n; }
    };
    for (size_t m = 1; m < cuts.size(); ++m) {
        auto findCopies = [&](const Cut& c) {
            return [&c] {
                warmCut(c);
                Count sink;
                const double t0 = bench::nowSeconds();
                // copySources(c) is evaluated after t0, so building the list of sources is part of
                // the time here and in `duplicates`, while `missing` builds its list before the
                // clock starts.
                findCopiesOf(c.folder(), copySources(c), "photo1234.jpg", 1000, 0, {}, sink);
                return bench::nowSeconds() - t0;
            };
        };
        alternate("Find Copies " + cuts[m].label() + " / " + cuts[0].label(), reps, findCopies(cuts[m]),
                  findCopies(cuts[0]), "many", "few");
        auto duplicates = [&](const Cut& c) {
            return [&c] {
                warmCut(c);
                const double t0 = bench::nowSeconds();
                DuplicateReport r = findDuplicates(c.folder(), copySources(c), {}, 1);
                return bench::nowSeconds() - t0;
            };
        };
        // Runs half the repetitions but at least three: 5 gives 3, 10 gives 5.
        alternate("duplicates " + cuts[m].label() + " / " + cuts[0].label(), std::max(3, reps / 2),
                  duplicates(cuts[m]), duplicates(cuts[0]), "many", "few");
        auto missing = [&](const Cut& c) {
            return [&c] {
                warmCut(c);
                std::vector<CopySource> in = copySources(c);
                // A copy, not a reference, because the erase below moves the other sources down
                // over the first place. Of 5 catalogues one is then checked against 4, of 5,000
                // against 4,999.
                const CopySource from = in.front();
                in.erase(in.begin());
                const double t0 = bench::nowSeconds();
                MissingReport r = findMissing(c.folder(), from, in, {});
                return bench::nowSeconds() - t0;
            };
        };
        alternate("missing (first in the others) " + cuts[m].label() + " / " + cuts[0].label(), reps,
                  missing(cuts[m]), missing(cuts[0]), "many", "few");
    }
    std::printf("\n");
}

void againstGrep(const std::string& dir, long entries, const std::string& cli, int reps) {
    Cut one = makeCut(dir, 1, entries);
    const std::string dbt = one.folder() + one.stems[0] + ".dbt";
    for (auto [args, needle] : {std::pair{std::vector<std::string>{"--mode", "classic", "*.jpg"}, ".jpg"},
                                std::pair{std::vector<std::string>{"report"}, "report"}}) {
        // Both sides start through env with the same locale, so its start-up cost is in both
        // times. env replaces itself with the program it runs, so the processor time read by
        // timeToPipe includes that program's.
        std::vector<std::string> ours{"env",    "LC_ALL=C", cli,        "--home",
                                      one.home, "search",   "--format", "paths"};
        ours.insert(ours.end(), args.begin(), args.end());
        const std::vector<std::string> grep{"env", "LC_ALL=C", "grep", "-F", needle, dbt};
        // The processor time of each side too: on a shared machine it moves less than the wall clock.
        std::vector<double> cpuOurs, cpuGrep, cpuRatios;
        alternate(
            "tolvik-cli search " + args.back() + " " + one.label() + " / grep -F " + needle, reps,
            [&] {
                const double t = timeToPipe(ours);
                cpuOurs.push_back(lastChildCpu);
                return t;
            },
            [&] {
                const double t = timeToPipe(grep);
                cpuGrep.push_back(lastChildCpu);
                return t;
            },
            "ours", "grep");
        // alternate calls each side once before its counted rounds. With that value gone, index i
        // means the same round in both lists, whichever side ran first.
        cpuOurs.erase(cpuOurs.begin());  // the warm-ups
        cpuGrep.erase(cpuGrep.begin());
        // The floor of 1 ms keeps a grep time of zero, or close to it, from producing an infinite
        // or wildly large ratio.
        for (size_t i = 0; i < cpuOurs.size(); ++i)
            cpuRatios.push_back(cpuOurs[i] / std::max(cpuGrep[i], 1e-3));
        std::printf("%-44s processor time: ours %6.1f ms   grep %6.1f ms   ratio %.2f\n", "",
                    bench::median(cpuOurs) * 1e3, bench::median(cpuGrep) * 1e3, bench::median(cpuRatios));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/tmp/tolvik-many-catalogues/";
    long total = 10000000;
    int reps = 5;
    std::string only, cliGiven;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            dir = std::string(argv[++i]) + "/";
        else if (!std::strcmp(argv[i], "--total") && i + 1 < argc)
            total = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
            reps = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else if (!std::strcmp(argv[i], "--cli") && i + 1 < argc)
            cliGiven = argv[++i];
    }
    std::string self = argv[0];
    // Looks for the program beside the bench's own folder: build/bench/x gives
    // build/bench/../bin/tolvik-cli. When argv[0] has no slash, npos + 1 wraps to 0 and the path
    // is taken from the current folder.
    const std::string cli =
        !cliGiven.empty() ? cliGiven : self.substr(0, self.rfind('/') + 1) + "../bin/tolvik-cli";
    ::mkdir(dir.c_str(), 0755);
    std::vector<Cut> cuts;
    // The order counts: the comparisons use the first cut as baseline, and firstTypeahead takes
    // the last as the largest. With the default total the catalogues hold 2,000,000, 10,000 and
    // 2,000 entries; the division drops a remainder.
    for (long n : {5L, 1000L, 5000L}) cuts.push_back(makeCut(dir, n, total / n));
    auto part = [&](const char* name) { return only.empty() || only == name; };
    if (part("keys")) keystrokes(cuts, reps);
    // Runs only when asked for by name, since the same keystrokes are already part of "keys".
    if (only == "full") keystrokes({cuts.front(), cuts.back()}, reps, true);  // Full keystrokes, 5,000 / 5
    if (part("first")) firstTypeahead(cuts.back(), reps);
    if (part("enter")) enterSearches(cuts, reps);
    if (part("cli")) cliSearches(cuts, cli, reps);
    if (part("copies")) copies(cuts, reps);
    if (part("grep")) againstGrep(dir, total / 5, cli, reps);
    return 0;
}
