// Tree preview of a large database: building the folder tree (path file, tree file, item offset table)
// against one `grep -c` pass over the same item file, and listing a folder (the first, one in the
// middle, the last of the item file) against reading the item file from its start up to that folder.
// Usage: tree_preview_bench [--dir DIR] [--folders N] [--entries N] [--reps N]
#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <random>

#include "bench_util.h"
#include "index/database_files.h"
#include "search/database_preview.h"
#include "store/state.h"

using namespace tolvik;

namespace {

const char* kExtensions[] = {".jpg", ".txt", ".pdf", ".mp3", ".c", ".h", ".png", "", ".docx", ".zip"};

// Writes `folders` folders holding `entries` entries (their sub-folder lines included) in the order an
// index run writes them: depth first, each folder's lines together, folders numbered as met.
void makeDatabase(const std::string& dbDir, const std::string& realName, int folders, int64_t entries) {
    std::mt19937_64 rng(12345);
    // A random recursive tree: parent of folder j is any earlier folder (depth about log n).
    std::vector<int> parent(folders, -1);
    std::vector<std::vector<int>> children(folders);
    for (int j = 1; j < folders; ++j) {
        parent[j] = static_cast<int>(rng() % j);
        children[parent[j]].push_back(j);
    }
    const int64_t files = entries - (folders - 1);
    std::vector<int64_t> fileCount(folders, files / folders);
    for (int64_t left = files % folders; left > 0; --left) ++fileCount[rng() % folders];
    for (int j = 0; j + 1 < folders; j += 2) {  // uneven folders, same total
        int64_t move = static_cast<int64_t>(rng() % (fileCount[j] + 1));
        fileCount[j] -= move;
        fileCount[j + 1] += move;
    }

    LineFileWriter dbt, prt;
    if (!dbt.open(dbDir + realName + ".dbt").ok || !prt.open(dbDir + realName + ".prt").ok) {
        std::cerr << "cannot write into " << dbDir << "\n";
        std::exit(1);
    }
    dbt.write(kDatabaseHeader);
    dbt.put('\n');
    std::vector<std::string> path(folders);
    path[0] = "/media/bench/Volume/";
    std::vector<int> stack{0};
    int32_t number = 0;
    int64_t fileNo = 0;
    while (!stack.empty()) {
        int f = stack.back();
        stack.pop_back();
        const int32_t k = number++;
        writePathLine(prt, k, path[f]);
        for (int64_t i = 0; i < fileCount[f]; ++i, ++fileNo) {
            std::string name = "file " + std::to_string(fileNo) + kExtensions[fileNo % 10];
            writeItemLine(dbt, k, name, 'a', static_cast<int64_t>(rng() % 5000000), 1600000000 + fileNo);
        }
        for (int c : children[f]) {
            std::string name = "folder " + std::to_string(c);
            path[c] = path[f] + name + "/";
            writeItemLine(dbt, k, name, 'f', 4096, 1600000000);
        }
        for (auto it = children[f].rbegin(); it != children[f].rend(); ++it) stack.push_back(*it);
    }
    if (!dbt.commit().ok || !prt.commit().ok) {
        std::cerr << "cannot write the database files\n";
        std::exit(1);
    }
}

// Listing a folder as the preview always did: the item file read from its start until the first line
// of a greater folder. Returns the entries kept.
size_t readFromStart(const std::string& itemPath, uint64_t folder) {
    size_t kept = 0;
    forEachItemLine(itemPath, [&](std::string_view line) {
        uint64_t n;
        if (!folderNumberOf(line, "[///]", n)) return true;
        if (n > folder) return false;
        if (n == folder) {
            ItemLine it;
            if (splitItemLine(line, it)) ++kept;
        }
        return true;
    });
    return kept;
}

double ms(double seconds) { return seconds * 1000.0; }

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/tmp/tolvik-tree-bench/";
    int folders = 100000;
    int64_t entries = 2000000;
    int reps = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--dir") dir = std::string(argv[i + 1]) + "/";
        if (a == "--folders") folders = std::atoi(argv[i + 1]);
        if (a == "--entries") entries = std::atoll(argv[i + 1]);
        if (a == "--reps") reps = std::atoi(argv[i + 1]);
    }
    ::mkdir(dir.c_str(), 0755);
    TolvikState state(dir, true);
    const std::string realName = "benchtreeprev";
    const std::string itemPath = state.vPathDB + realName + ".dbt";
    struct stat st;
    if (::stat(itemPath.c_str(), &st) != 0) {
        std::cerr << "making " << folders << " folders, " << entries << " entries in " << state.vPathDB
                  << "\n";
        makeDatabase(state.vPathDB, realName, folders, entries);
        ::stat(itemPath.c_str(), &st);
    }
    DatabaseEntry entry;
    entry.Name = "Bench";
    entry.RealName = realName;
    std::cout << "item file: " << st.st_size / (1 << 20) << " MiB, " << folders << " folders, " << entries
              << " entries\n";

    // Tree build against one grep pass over the item file, alternated.
    DatabasePreview preview;
    std::vector<double> build, grep;
    const std::string grepOut = dir + "grep.out";
    bench::warm(itemPath);
    bench::warm(state.vPathDB + realName + ".prt");
    for (int r = 0; r < reps; ++r) {
        double t0 = bench::nowSeconds();
        DatabasePreview::Outcome o;
        Status s = preview.build(state, entry, o);
        build.push_back(bench::nowSeconds() - t0);
        if (!s.ok || o != DatabasePreview::Outcome::Done) {
            std::cerr << "build failed: " << s.message << "\n";
            return 1;
        }
        grep.push_back(bench::timeCommand({"grep", "-c", "-F", "[///]", itemPath}, grepOut));
    }
    const double buildMs = ms(bench::median(build)), grepMs = ms(bench::median(grep));
    std::cout << "tree build: " << buildMs << " ms (" << preview.tree().nodeCount()
              << " nodes, goal < 1000 ms); grep -c over the item file: " << grepMs << " ms; ratio build/grep "
              << buildMs / grepMs << "\n";

    // Nodes of the first, a middle and the last folder of the item file.
    std::vector<uint32_t> nodeOfLine(preview.tree().nodeCount() + 1, 0);
    uint32_t lastLine = 0;
    for (uint32_t n = 1; n <= preview.tree().nodeCount(); ++n) {
        nodeOfLine[preview.tree().pathLine(n)] = n;
        lastLine = std::max(lastLine, preview.tree().pathLine(n));
    }
    struct Probe {
        const char* what;
        uint32_t line;
    } probes[] = {{"first", 0}, {"middle", lastLine / 2}, {"last", lastLine}};
    FolderListing listing;
    for (const Probe& p : probes) {
        std::vector<double> ours, fromStart;
        size_t rows = 0, refRows = 0;
        bench::warm(itemPath);
        for (int r = 0; r < reps; ++r) {
            double t0 = bench::nowSeconds();
            DatabasePreview::Outcome o;
            Status s = preview.list(state, nodeOfLine[p.line], listing, o);
            ours.push_back(bench::nowSeconds() - t0);
            if (!s.ok) {
                std::cerr << "listing failed: " << s.message << "\n";
                return 1;
            }
            rows = listing.size();
            t0 = bench::nowSeconds();
            refRows = readFromStart(itemPath, p.line);
            fromStart.push_back(bench::nowSeconds() - t0);
        }
        if (rows != refRows) {
            std::cerr << "listing of folder " << p.line << " kept " << rows
                      << " rows, reading from the start " << refRows << "\n";
            return 1;
        }
        const double oursMs = ms(bench::median(ours)), refMs = ms(bench::median(fromStart));
        std::cout << "listing the " << p.what << " folder (" << rows << " entries): " << oursMs
                  << " ms (goal < 50 ms); reading from the start: " << refMs << " ms; ratio "
                  << oursMs / refMs << "\n";
    }
    std::cout << "peak memory: " << bench::peakKiBSelf() / 1024 << " MiB\n";
    return 0;
}
