// Name search over a generated item file of 5,000,000 entries against `LC_ALL=C grep -c -F` on the
// same file, same run, warm cache: Full "report" and Classic "*.jpg"; the Fuzzy comparison rate; and
// the peak memory of a search. Usage: name_search_bench [--dir DIR] [--entries N] [--reps N]
#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <random>

#include "bench_util.h"
#include "index/database_files.h"
#include "search/result_table.h"
#include "search/search_run.h"
#include "store/state.h"

using namespace tolvik;

namespace {

const char* kWords[] = {
    "report",     "invoice", "photo",   "holiday",  "budget",       "draft",    "final",  "scan",
    "letter",     "meeting", "notes",   "backup",   "project",      "summary",  "family", "music",
    "video",      "track",   "image",   "document", "presentation", "contract", "design", "logo",
    "screenshot", "IMG",     "DSC",     "readme",   "config",       "index",    "main",   "test",
    "data",       "export",  "archive", "old",      "new",          "copy",     "Annual", "Quarterly",
    "Paris",      "Madrid",  "London",  "birthday", "wedding"};
// Repeated entries act as weights: ".jpg" fills 3 of the 32 places, so about 9% of the names with
// an extension get it. ".JPG" stands apart because grep -F ".jpg" does not match it.
const char* kExt[] = {".jpg",  ".jpg",  ".jpg", ".JPG", ".png", ".txt",  ".pdf",  ".docx",
                      ".xlsx", ".mp3",  ".mp4", ".h",   ".cpp", ".py",   ".html", ".css",
                      ".js",   ".json", ".xml", ".zip", ".mov", ".gif",  ".log",  ".ini",
                      ".md",   ".o",    ".so",  ".svg", ".wav", ".flac", ".jpeg", ".heic"};
const char* kFolders[] = {"Documents", "Pictures",  "Music",    "Videos", "Projects",     "src",
                          "include",   "build",     "2019",     "2020",   "2021",         "2022",
                          "2023",      "Work",      "Personal", "Camera", "node_modules", "assets",
                          "lib",       "Downloads", "Backups",  "tmp",    "Invoices",     "Trips"};

struct Generated {
    std::string dbt, prt;
};

// Deterministic catalogue of `entries` items: folders of about ten entries, names of words,
// numbers and extensions, sizes and times spread over ten years.
void generate(const std::string& dir, long entries) {
    // The fixed seed gives the same sequence in each run. Each draw shifts all later ones, so
    // adding or removing a call to rng() changes the whole catalogue.
    std::mt19937_64 rng(42);
    LineFileWriter items, paths;
    if (!items.open(dir + "bench.dbt") || !paths.open(dir + "bench.prt")) {
        std::cerr << "cannot write in " << dir << "\n";
        std::exit(1);
    }
    items.write(kDatabaseHeader);
    items.put('\n');
    std::vector<std::string> stack{"/home/user/"};
    int32_t folder = -1;
    long written = 0;
    // Takes the array by reference, so that sizeof still sees the whole array and gives its
    // element count; a pointer would not.
    auto pick = [&](auto& arr) { return arr[rng() % (sizeof(arr) / sizeof(arr[0]))]; };
    while (written < entries) {
        // Next folder: go down, sideways or up the tree.
        int r = static_cast<int>(rng() % 10);
        // The stack holds the full path of each open folder. Below nine levels, 4 draws in 10 go
        // down; at nine they fall through to the sideways branch, which swaps the last folder for
        // a sibling. The pop needs more than two levels, so /home/user/ stays at the bottom, and
        // the last branch goes down from a shallow stack.
        if (r < 4 && stack.size() < 9)
            stack.push_back(stack.back() + pick(kFolders) + "/");
        else if (r < 8 && stack.size() > 1)
            stack.back() = stack[stack.size() - 2] + pick(kFolders) + "-" + std::to_string(rng() % 100) + "/";
        else if (stack.size() > 2)
            stack.pop_back();
        else
            stack.push_back(stack.back() + pick(kWords) + "/");
        // Folder numbers start at 0 and rise by one per path line. The item lines written below
        // carry the same number, which is how an item finds its path.
        writePathLine(paths, ++folder, stack.back());
        // Gives 1 to 19 entries, ten on average. The inner loop also stops at the requested total,
        // so the last folder may get fewer.
        int n = 1 + static_cast<int>(rng() % 19);
        for (int i = 0; i < n && written < entries; ++i, ++written) {
            std::string name;
            int form = static_cast<int>(rng() % 6);
            if (form == 0)
                name = std::string(pick(kWords)) + "_" + std::to_string(rng() % 100000);
            else if (form == 1)
                name =
                    std::string(pick(kWords)) + " " + pick(kWords) + " " + std::to_string(2000 + rng() % 24);
            else if (form == 2)
                name = std::string(pick(kWords)) + "-" + pick(kWords);
            else if (form == 3)
                name = "IMG_" + std::to_string(1000 + rng() % 9000);
            else
                name = std::string(pick(kWords)) + std::to_string(rng() % 1000);
            // About one entry in twelve becomes kind 'f', which gets no extension and a fixed size
            // of 4096; the others keep 'a' and a random size below 5,000,000.
            char kind = 'a';
            if (rng() % 12 == 0)
                kind = 'f';
            else
                name += pick(kExt);
            int64_t size = kind == 'f' ? 4096 : static_cast<int64_t>(rng() % 5000000);
            int64_t time = 1390000000 + static_cast<int64_t>(rng() % 315360000);
            writeItemLine(items, folder, name, kind, size, time);
        }
    }
    if (!items.commit() || !paths.commit()) {
        std::cerr << "write failed\n";
        std::exit(1);
    }
}

class CountingSink : public ResultSink {
  public:
    void add(const FoundItem&) override { ++count; }
    long count = 0;
};

struct Fixture {
    // Sets up one ticked row by hand instead of reading a catalogue list. "bench" is the stem of
    // the generated bench.dbt and bench.prt, so the two names must change together.
    explicit Fixture(const std::string& dir) : state(dir, false) {
        state.vPathDB = dir;
        SearchRow row;
        row.ticked = true;
        row.entry.Name = "Bench";
        row.entry.NameRealHide = "bench";
        state.searchList.push_back(row);
    }
    TolvikState state;
};

// `collect` chooses between keeping all hits as table rows and only counting them. The sink is
// created and destroyed between the two clock readings, so with `collect` the time includes
// building and releasing the rows.
long runOurs(Fixture& f, const std::string& query, SearchMode mode, bool collect, double& seconds) {
    SearchOptions o;
    o.query = query;
    o.mode = mode;
    double t0 = bench::nowSeconds();
    long found;
    if (collect) {
        ResultTable c(f.state.captions);
        runSearch(f.state, o, c);
        found = static_cast<long>(c.size());
    } else {
        CountingSink c;
        runSearch(f.state, o, c);
        found = c.count;
    }
    seconds = bench::nowSeconds() - t0;
    return found;
}

void compareWithGrep(Fixture& f, const std::string& dir, const std::string& query, SearchMode mode,
                     const std::string& grepWord, bool collect, int reps) {
    const std::string dbt = dir + "bench.dbt", out = dir + "grep.out";
    std::vector<std::string> grep = {"env", "LC_ALL=C", "grep", "-c", "-F", grepWord, dbt};
    bench::warm(dbt);
    bench::warm(dir + "bench.prt");
    double t;
    // The time of this run is dropped, but its hit count is the one printed at the end.
    long found = runOurs(f, query, mode, collect, t);  // warm-up of both
    bench::timeCommand(grep, out);
    std::vector<double> ratios, ours, theirs;
    for (int i = 0; i < reps; ++i) {
        double tg = bench::timeCommand(grep, out);
        double to;
        runOurs(f, query, mode, collect, to);
        ours.push_back(to);
        theirs.push_back(tg);
        // Each search is divided by the grep run just before it, so a slow phase of the machine
        // weighs on both; the printed ratio is the median of these and not the quotient of the two
        // median times.
        ratios.push_back(to / tg);
    }
    std::printf(
        "%-8s %-10s %-9s found %8ld  ours %.3f s  grep -c -F '%s' %.3f s  ratio (median of %d) %.2f\n",
        mode == SearchMode::Full ? "Full" : "Classic", query.c_str(), collect ? "rows" : "count", found,
        bench::median(ours), grepWord.c_str(), bench::median(theirs), reps, bench::median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/tmp/tolvik-bench/";
    long entries = 5000000;
    int reps = 7;
    std::string only, peakQuery, peakMode;
    // Reads the arguments strictly in pairs. An unknown option is skipped together with its value,
    // and a single argument left at the end is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--dir"))
            dir = std::string(argv[i + 1]) + "/";
        else if (!std::strcmp(argv[i], "--only"))
            only = argv[i + 1];
        else if (!std::strcmp(argv[i], "--peak-run"))
            peakQuery = argv[i + 1];
        else if (!std::strcmp(argv[i], "--entries"))
            entries = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--reps"))
            reps = std::atoi(argv[i + 1]);
    }
    ::mkdir(dir.c_str(), 0755);
    struct stat st;
    std::string stampPath = dir + "bench.entries";
    std::string stamp = std::to_string(entries);
    bool fresh = ::stat((dir + "bench.dbt").c_str(), &st) == 0;
    if (fresh) {
        FILE* fp = std::fopen(stampPath.c_str(), "r");
        char buf[32] = {};
        // The files are used again only if the stamp's text equals the wanted count exactly, so a
        // stored 5000000 does not serve for 500000. A missing or empty stamp also leads to a new
        // generation.
        fresh = fp && std::fgets(buf, sizeof buf, fp) && stamp == buf;
        if (fp) std::fclose(fp);
    }
    if (!fresh) {
        double t0 = bench::nowSeconds();
        generate(dir, entries);
        // Written after generate has returned. generate ends the program on a write error, so a
        // failed attempt never stamps its count.
        FILE* fp = std::fopen(stampPath.c_str(), "w");
        std::fputs(stamp.c_str(), fp);
        std::fclose(fp);
        std::printf("generated %ld entries in %.1f s\n", entries, bench::nowSeconds() - t0);
    }
    ::stat((dir + "bench.dbt").c_str(), &st);
    long dbtBytes = st.st_size;
    ::stat((dir + "bench.prt").c_str(), &st);
    long prtBytes = st.st_size;

    if (!peakQuery.empty()) {
        // Child mode: one search keeping its rows, then this process's peak memory.
        Fixture cf(dir);
        double t;
        // "-" runs no search and reports 0 rows, which gives the memory of the process with its
        // state set up, as a base for the other figures. A query that starts with '*' is searched
        // in Classic mode, others in Full.
        long rows = peakQuery == "-"
                        ? 0
                        : runOurs(cf, peakQuery, peakQuery[0] == '*' ? SearchMode::Classic : SearchMode::Full,
                                  true, t);
        // The caller reads exactly these two numbers back from the output file, peak first, so the
        // format must match its fscanf.
        std::printf("%ld %ld\n", bench::peakKiBSelf(), rows);
        return 0;
    }

    std::printf("item file %.1f MB, path file %.1f MB\n", dbtBytes / 1e6, prtBytes / 1e6);
    Fixture f(dir);
    auto want = [&](const char* name) { return only.empty() || only == name; };
    if (want("full")) compareWithGrep(f, dir, "report", SearchMode::Full, "report", false, reps);
    if (want("classic")) compareWithGrep(f, dir, "*.jpg", SearchMode::Classic, ".jpg", false, reps);
    if (want("fullrows")) compareWithGrep(f, dir, "report", SearchMode::Full, "report", true, reps);
    if (want("classicrows")) compareWithGrep(f, dir, "*.jpg", SearchMode::Classic, ".jpg", true, reps);
    if (!want("fuzzy") && !want("peak")) return 0;

    // Fuzzy: the comparison rate of the matcher on names of 10-40 bytes, and a whole Fuzzy search.
    if (want("fuzzy")) {
        std::mt19937 rng(1);
        std::vector<std::string> names;
        const std::string letters = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ-.0123456789";
        for (int i = 0; i < 100000; ++i) {
            std::string n;
            // The length is 10 plus 0 to 30, and k only counts down the letters still to add.
            for (int k = 10 + static_cast<int>(rng() % 31); k > 0; --k) n += letters[rng() % letters.size()];
            names.push_back(n);
        }
        FuzzyMatcher m("holiday photos 2019");
        long accepted = 0;
        const int rounds = 50;
        double t0 = bench::nowSeconds();
        // 50 rounds over 100,000 names make 5,000,000 comparisons. The accepted count is summed
        // and printed, so the compiler cannot drop the calls as unused.
        for (int r = 0; r < rounds; ++r)
            for (const auto& n : names) accepted += m.accepts(n);
        double t = bench::nowSeconds() - t0;
        std::printf("Fuzzy    matcher: %.1f million comparisons/s (names of 10-40 bytes, %ld accepted)\n",
                    rounds * names.size() / t / 1e6, accepted);
        double tf;
        long found = runOurs(f, "holiday photo", SearchMode::Fuzzy, false, tf);
        std::printf("Fuzzy    search of %ld names: %.3f s, %.1f million names/s, found %ld\n", entries, tf,
                    entries / tf / 1e6, found);
    }

    // Peak memory of a whole search (results kept as rows), each in a fresh process.
    if (!want("peak")) return 0;
    // A process's peak never falls again, so searches run one after another in this process would
    // each show the largest peak so far, along with the memory of the fuzzy names.
    for (const char* query : {"-", "report", "*.jpg"}) {
        std::string out = dir + "peak.out";
        // /proc/self/exe names the running program itself, whatever path or name it was started
        // by.
        bench::timeCommand({"/proc/self/exe", "--dir", dir, "--peak-run", query}, out);
        long peak = 0, rows = 0;
        if (FILE* fp = std::fopen(out.c_str(), "r")) {
            // If the two numbers cannot be read, the peak is set to 0 and the line shows 0.0 MB.
            if (std::fscanf(fp, "%ld %ld", &peak, &rows) != 2) peak = 0;
            std::fclose(fp);
        }
        std::printf("peak memory %-7s: %.1f MB  (path file %.1f MB, %ld rows)\n", query, peak / 1024.0,
                    prtBytes / 1e6, rows);
    }
    return 0;
}
