// The history of runs, measured in one invocation on a generated tree of about 1,000,000 entries:
//  1. the comparison an index run makes (old pair against the new one, the record built and appended)
//     against the walk and write of the same run, with 1 % of the entries changed (touched, grown, moved,
//     removed, added); the walk's own time beside it; medians of per-round ratios;
//  2. the memory of the comparison (peak of a process that does only that) against names + 32 bytes per
//     entry;
//  3. the bytes an unchanged re-index adds to the history;
//  4. `tolvik-cli changes` of a run with 100,000 changes against `grep` printing as many lines from a file,
//     both writing into a pipe this program drains, alternated, after a warm-up.
// Usage: history_bench [--dir DIR] [--entries N] [--rounds N]      (build/release/bench/history_bench)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>

#include "bench_util.h"
#include "history/run_history.h"
#include "index/walk_database.h"
#include "store/state.h"

using namespace tolvik;

namespace {

std::string gSelf;

void die(const std::string& what) {
    std::cerr << "history_bench: " << what << "\n";
    std::exit(1);
}

// About `entries` entries: folders of 100 files each, sized without writing data.
void makeTree(const std::string& root, long entries) {
    const std::string marker = root + "/.complete-" + std::to_string(entries);
    if (::access(marker.c_str(), F_OK) == 0) return;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const long folders = entries / 101;
    for (long d = 0; d < folders; ++d) {
        const std::string dir = root + "/area" + std::to_string(d / 100) + "/folder-" + std::to_string(d);
        std::filesystem::create_directories(dir);
        for (int f = 0; f < 100; ++f) {
            const std::string path = dir + "/document-" + std::to_string(f) + "-report.txt";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) die("cannot create " + path);
            if (::ftruncate(fd, (d * 7 + f * 13) % 5000) != 0) die("ftruncate");
            ::close(fd);
        }
    }
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
    ::close(fd);
}

std::string filePath(const std::string& root, long d, int f) {
    return root + "/area" + std::to_string(d / 100) + "/folder-" + std::to_string(d) + "/document-" +
           std::to_string(f) + "-report.txt";
}

// 1 % of the entries changed in five ways; `undo` puts them back.
void changeTree(const std::string& root, long entries, bool undo) {
    const long folders = entries / 101;
    const long per = entries / 100;
    const long step = std::max(1L, folders / std::max(1L, per));
    for (long i = 0; i < per && i * step < folders; ++i) {
        const long d = i * step;  // one change per folder: the undo finds each as it left it
        const int f = static_cast<int>(i % 100);
        const std::string p = filePath(root, d, f);
        // Moved: into a new folder of its own beside it, under the same name.
        const std::string movedDir = root + "/area" + std::to_string(d / 100) + "/folder-" +
                                     std::to_string(d) + "/moved-" + std::to_string(i);
        const std::string moved = movedDir + "/document-" + std::to_string(f) + "-report.txt";
        const std::string added = root + "/area" + std::to_string(d / 100) + "/folder-" + std::to_string(d) +
                                  "/added-" + std::to_string(i);
        switch (i % 5) {
            case 0: {  // touched
                struct timespec t[2] = {{0, UTIME_OMIT}, {undo ? 1500000000 : 1600000000, 0}};
                ::utimensat(AT_FDCWD, p.c_str(), t, 0);
                break;
            }
            case 1:  // grown
                if (::truncate(p.c_str(), undo ? 10 : 100000) != 0) die("truncate " + p);
                break;
            case 2:
                if (!undo) ::mkdir(movedDir.c_str(), 0755);
                if (::rename(undo ? moved.c_str() : p.c_str(), undo ? p.c_str() : moved.c_str()) != 0)
                    die("rename " + p);
                if (undo) ::rmdir(movedDir.c_str());
                break;
            case 3:  // removed, then made again
                if (undo) {
                    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0644);
                    ::close(fd);
                } else {
                    ::unlink(p.c_str());
                }
                break;
            case 4:  // added
                if (undo) {
                    ::unlink(added.c_str());
                } else {
                    int fd = ::open(added.c_str(), O_WRONLY | O_CREAT, 0644);
                    ::close(fd);
                }
                break;
        }
    }
}

double walkTo(const std::string& db, const std::string& stem, const std::string& tree,
              const HistoryOptions& history = {}) {
    TolvikState s(db, false);
    s.vHiloIndexStart = true;
    const double t0 = bench::nowSeconds();
    Status st = writeDatabaseFiles(s, s, db, stem, {tree}, false, nullptr, {}, nullptr, nullptr, history);
    if (!st) die(st.message);
    return bench::nowSeconds() - t0;
}

// The comparison as the index run makes it: the "old" pair against the "new" pair, record appended.
double compareOnce(const std::string& db, PendingRecord& record) {
    const double t0 = bench::nowSeconds();
    const CatalogueFiles now{db + "new.dbt", db + "new.prt"};
    HistoryOptions options{true, kDefaultHistoryBytes};
    if (Status st = prepareHistoryRecord(db, "old", now, 0, options, record); !st) die(st.message);
    ::unlink((db + "old.dbh").c_str());
    if (Status st = appendPendingRecord(db, "old", record, options); !st) die(st.message);
    return bench::nowSeconds() - t0;
}

// Runs argv with its stdout into a pipe drained here; seconds and the bytes read.
double timePiped(const std::vector<std::string>& argv, size_t& bytes) {
    int fds[2];
    if (::pipe(fds) != 0) die("pipe");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const double t0 = bench::nowSeconds();
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) die("spawn " + argv[0]);
    ::close(fds[1]);
    static char buf[1 << 16];
    bytes = 0;
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) bytes += static_cast<size_t>(n);
    int st = 0;
    ::waitpid(pid, &st, 0);
    const double t = bench::nowSeconds() - t0;
    ::close(fds[0]);
    posix_spawn_file_actions_destroy(&fa);
    return t;
}

std::string runCapture(const std::vector<std::string>& argv) {
    const std::string out = "/tmp/history_bench_out." + std::to_string(::getpid());
    if (bench::timeCommand(argv, out) < 0) die("cannot run " + argv[0]);
    std::string text;
    if (!readWholeFile(out, text)) die("cannot read " + out);
    ::unlink(out.c_str());
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    gSelf = argv[0];
    std::string dir = "bench/out/history";
    long entries = 1000000;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--dir")
            dir = argv[i + 1];
        else if (a == "--entries")
            entries = std::stol(argv[i + 1]);
        else if (a == "--rounds")
            rounds = std::stoi(argv[i + 1]);
        else if (a == "--compare-only") {  // the memory measure: this process does only the comparison
            PendingRecord record;
            const long before = bench::peakKiBSelf();
            compareOnce(argv[i + 1], record);
            std::cout << before << " " << bench::peakKiBSelf() << "\n";
            return 0;
        }
    }
    dir = std::filesystem::absolute(dir).string();
    const std::string tree = dir + "/tree", db = dir + "/db/";
    std::filesystem::create_directories(db);
    std::cout << "generating the tree (once) ...\n" << std::flush;
    makeTree(tree, entries);

    // 1. The walk and write of the changed tree against the comparison of the two pairs.
    walkTo(db, "old", tree);
    changeTree(tree, entries, false);
    walkTo(db, "new", tree);  // warm-up
    std::vector<double> walks, compares, ratios;
    PendingRecord record;
    for (int r = 0; r < rounds; ++r) {
        walks.push_back(walkTo(db, "new", tree));
        compares.push_back(compareOnce(db, record));
        ratios.push_back(compares.back() / walks.back());
    }
    const RunSummary& s = record.summary;
    std::cout << "entries " << s.entries << ", changed: added " << s.added << ", removed " << s.removed
              << ", modified " << s.modified << ", moved " << s.moved << " (record of " << record.lines.size()
              << " bytes)\n";
    std::printf("walk and write: median %.1f ms   comparison and record: median %.1f ms\n",
                bench::median(walks) * 1000, bench::median(compares) * 1000);
    std::printf("ratio comparison / (walk and write): median of ratios %.3f (goal <= 0.25, %d rounds)\n",
                bench::median(ratios), rounds);

    // 2. Memory.
    {
        const std::string out = runCapture({gSelf, "--compare-only", db});
        long before = 0, after = 0;
        std::sscanf(out.c_str(), "%ld %ld", &before, &after);
        int64_t names = 0, count = 0;
        forEachCatalogueEntry(CatalogueFiles{db + "old.dbt", db + "old.prt"}, [&](const EntryView& e) {
            names += static_cast<int64_t>(e.name.size());
            ++count;
        });
        const double allowed = static_cast<double>(names + 32 * count) / 1024.0;
        std::printf(
            "comparison memory: %.1f MB above the process's start; names + 32 B/entry = %.1f MB; "
            "ratio %.2f (goal <= 1)\n",
            (after - before) / 1024.0, allowed / 1024.0, (after - before) / allowed);
    }
    changeTree(tree, entries, true);

    // 3. An unchanged re-index.
    {
        const HistoryOptions history{true, kDefaultHistoryBytes};
        ::unlink((db + "same.dbh").c_str());
        walkTo(db, "same", tree, history);
        struct stat st1, st2;
        ::stat((db + "same.dbh").c_str(), &st1);
        walkTo(db, "same", tree, history);
        ::stat((db + "same.dbh").c_str(), &st2);
        std::printf("unchanged re-index adds %lld bytes to the history (goal <= 200)\n",
                    static_cast<long long>(st2.st_size - st1.st_size));
    }

    // 4. tolvik-cli changes of 100,000 changes against grep printing as many lines.
    {
        const std::string cli =
            (std::filesystem::path(gSelf).parent_path().parent_path() / "bin" / "tolvik-cli").string();
        const std::string home = dir + "/home";
        std::filesystem::remove_all(home);
        std::string stem = runCapture({cli, "--home", home, "new", "--title", "Bench", "--include", tree});
        while (!stem.empty() && (stem.back() == '\n' || stem.back() == '\r')) stem.pop_back();
        if (stem.empty()) die("tolvik-cli new printed no stem");
        std::string lines;
        RunSummary run;
        for (long i = 0; i < 100000; ++i) {
            const std::string path = filePath(tree, i / 100, static_cast<int>(i % 100));
            ChangeView c{i % 2 ? Change::Added : Change::Modified,
                         'a',
                         100 + i,
                         1600000000 + i,
                         10,
                         1500000000,
                         path,
                         {}};
            appendChangeLine(lines, c);
            (i % 2 ? run.added : run.modified) += 1;
        }
        if (!appendHistoryRecord(home + "/databases/" + stem + ".dbh", run, lines, kDefaultHistoryBytes))
            die("cannot write the history");
        const std::vector<std::string> changes = {cli, "--home", home, "changes", "Bench"};
        const std::string reference = dir + "/changes.tsv";
        const std::string printed = runCapture(changes);
        if (!writeFileAtomic(reference, printed)) die("cannot write " + reference);
        const std::vector<std::string> grep = {"grep", "-F", "/", reference};
        size_t a = 0, b = 0;
        timePiped(changes, a);  // warm-up
        timePiped(grep, b);
        std::vector<double> tc, tg, rs;
        for (int r = 0; r < 2 * rounds + 1; ++r) {
            if (r % 2) {
                tg.push_back(timePiped(grep, b));
                tc.push_back(timePiped(changes, a));
            } else {
                tc.push_back(timePiped(changes, a));
                tg.push_back(timePiped(grep, b));
            }
            rs.push_back(tc.back() / tg.back());
        }
        std::printf("changes: %zu bytes, grep: %zu bytes (100,000 lines each)\n", a, b);
        std::printf(
            "tolvik-cli changes: median %.1f ms   grep: median %.1f ms   ratio changes/grep: median of "
            "ratios %.3f (goal <= 1)\n",
            bench::median(tc) * 1000, bench::median(tg) * 1000, bench::median(rs));
    }
    return 0;
}
