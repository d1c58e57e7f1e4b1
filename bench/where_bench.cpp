// tolvik-cli where over local files against a catalogue of many fingerprints, timed in one run against
// its parts: fingerprinting the local files alone (where against a tiny catalogue) and loading the
// catalogue alone (where on one file), the load against `cat` of the fingerprint file to a pipe; and the
// memory the catalogue takes per fingerprint (peak of the whole run less that of the tiny one).
// Usage: where_bench WORK_DIR TOLVIK_CLI [LOCAL_FILES=100000] [CATALOGUED=10000000] [ROUNDS=5]
// Goals: where <= fingerprinting + load; load <= 1.0 x cat; at most 24 bytes per catalogued fingerprint.
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "bench_util.h"
#include "core/line_file.h"
#include "index/fingerprints.h"

namespace fs = std::filesystem;

namespace {

int run(const std::string& command) { return std::system(command.c_str()); }

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// Peak resident memory (KB) of one run of argv, through GNU time.
long peakKb(std::vector<std::string> argv, const std::string& out) {
    const std::string report = out + ".rss";
    argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", report});
    bench::timeCommand(argv, out);
    std::ifstream in(report);
    long kb = 0;
    for (std::string word; in >> word;) kb = std::atol(word.c_str());  // the last word (after any exit note)
    return kb;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: where_bench WORK_DIR TOLVIK_CLI [LOCAL_FILES] [CATALOGUED] [ROUNDS]\n";
        return 2;
    }
    const std::string work = argv[1], cli = argv[2];
    const long localFiles = argc > 3 ? std::atol(argv[3]) : 100000;
    const long catalogued = argc > 4 ? std::atol(argv[4]) : 10000000;
    const int rounds = argc > 5 ? std::atoi(argv[5]) : 5;
    const std::string local = work + "/where-local-" + std::to_string(localFiles);
    const std::string home = work + "/where-home-" + std::to_string(catalogued);
    const std::string tiny = work + "/where-tiny";
    std::mt19937_64 random(42);

    if (!fs::exists(local)) {  // files of 4 KB, 1,000 to a folder
        std::string bytes(4096, '\0');
        for (long i = 0; i < localFiles; ++i) {
            const std::string dir = local + "/" + std::to_string(i / 1000);
            if (i % 1000 == 0) fs::create_directories(dir);
            for (size_t k = 0; k < bytes.size(); k += 8) {
                const uint64_t r = random();
                std::memcpy(bytes.data() + k, &r, 8);
            }
            std::ofstream(dir + "/" + std::to_string(i), std::ios::binary) << bytes;
        }
    }
    fs::create_directories(tiny);
    std::ofstream(tiny + "/one") << "one";
    const std::string cliHome = shellQuoted(cli) + " --home " + shellQuoted(home);
    if (!fs::exists(home)) {
        // Two real databases (so the catalogue holds them), then Big's files replaced by generated ones.
        if (run(cliHome + " new --title Big --include " + shellQuoted(tiny) +
                " --fingerprints yes >/dev/null") ||
            run(cliHome + " new --title Tiny --include " + shellQuoted(tiny) +
                " --fingerprints yes >/dev/null") ||
            run(cliHome + " index Big Tiny >/dev/null 2>&1"))
            return 1;
        std::string stem;  // Big was made first: the first stem of the catalogue
        {
            std::ifstream ini(home + "/databases/Databases.ini");
            for (std::string line; std::getline(ini, line);)
                if (line.find("RealName:") != std::string::npos && stem.empty())
                    stem = line.substr(line.find(':') + 1);
        }
        const std::string base = home + "/databases/" + stem;
        std::cerr << "generating " << catalogued << " entries in " << base << ".*\n";
        const long folders = 1000;
        {
            std::ofstream prt(base + ".prt", std::ios::binary);
            for (long k = 0; k < folders; ++k) prt << k << "[///]/archive/" << k << "/\n";
        }
        tolvik::FingerprintSet set;
        set.resize(static_cast<size_t>(catalogued));
        {
            std::ofstream dbt(base + ".dbt", std::ios::binary);
            dbt << ";Databases - NOT EDIT - v.2020\n";
            std::string line;
            for (long i = 0; i < catalogued; ++i) {
                line = std::to_string(i * folders / catalogued) + "[///]f" + std::to_string(i) +
                       "[///]a[///]4096[///]1600000000\n";
                dbt << line;
                set.values[static_cast<size_t>(i)] = {random(), random()};
                set.present[static_cast<size_t>(i)] = 1;
            }
        }
        // Half of the local files are archived: their real fingerprints at lines spread over the file.
        std::vector<std::string> files;
        for (const auto& f : fs::recursive_directory_iterator(local))
            if (f.is_regular_file()) files.push_back(f.path().string());
        std::sort(files.begin(), files.end());
        std::string buffer;
        const size_t step = std::max<size_t>(1, static_cast<size_t>(catalogued) / files.size() / 2);
        for (size_t i = 0; i < files.size() / 2 && i * step < set.values.size(); ++i)
            tolvik::fingerprintOneFile(files[i], set.values[i * step], buffer);
        tolvik::ItemFileTie tie;
        if (!tolvik::tieOfItemFile(base + ".dbt", tie) ||
            !tolvik::writeFingerprintFile(tolvik::fingerprintPath(home + "/databases/", stem), set, tie))
            return 1;
    }
    std::string side;
    for (const auto& f : fs::directory_iterator(home + "/databases"))
        if (f.path().extension() == ".dbf" && fs::file_size(f.path()) > 1000) side = f.path().string();
    const std::string out = work + "/where-out";
    const std::string warm = "find " + shellQuoted(local) + " -type f -print0 | xargs -0 cat >/dev/null";
    const std::vector<std::string> full{cli, "--home", home, "where", local, "--in", "Big", "--in", "Tiny"};
    const std::vector<std::string> readOnly{cli, "--home", home, "where", local, "--in", "Tiny"};
    const std::vector<std::string> loadOnly{cli, "--home", home, "where", tiny + "/one", "--in", "Big"};
    const std::vector<std::string> start{cli, "--home", home, "where", tiny + "/one", "--in", "Tiny"};
    const std::vector<std::string> cat{"sh", "-c", "cat " + shellQuoted(side) + " | cat >/dev/null"};

    std::vector<double> tFull, tRead, tLoad, tCat, tStart;
    run(warm);
    bench::timeCommand(loadOnly, out);  // warm-up of the catalogue
    bench::timeCommand(cat, out);
    for (int r = 0; r < rounds; ++r) {
        run(warm);  // the reading advises the page cache away behind it: each run starts warm
        tFull.push_back(bench::timeCommand(full, out));
        run(warm);
        tRead.push_back(bench::timeCommand(readOnly, out));
        tLoad.push_back(bench::timeCommand(loadOnly, out));
        tCat.push_back(bench::timeCommand(cat, out));
        tStart.push_back(bench::timeCommand(start, out));
    }
    const double full_ = median(tFull), read_ = median(tRead), load_ = median(tLoad), cat_ = median(tCat);
    std::vector<double> loadRatios;
    std::vector<double> pureRatios;  // the load less the program's start (where on one file, tiny catalogue)
    for (int r = 0; r < rounds; ++r) {
        loadRatios.push_back(tLoad[r] / tCat[r]);
        pureRatios.push_back((tLoad[r] - tStart[r]) / tCat[r]);
    }
    run(warm);
    const long kbFull = peakKb(full, out);
    run(warm);
    const long kbRead = peakKb(readOnly, out);
    std::cout << "where over " << localFiles << " local files, " << catalogued << " catalogued fingerprints ("
              << fs::file_size(side) / 1e6 << " MB side file), " << rounds << " rounds, medians\n"
              << "  where: " << full_ * 1000 << " ms; fingerprinting alone: " << read_ * 1000
              << " ms; load alone: " << load_ * 1000 << " ms\n"
              << "  where / (fingerprinting + load): " << full_ / (read_ + load_) << "   (goal <= 1.0)\n"
              << "  load / cat to a pipe (" << cat_ * 1000 << " ms): median of ratios " << median(loadRatios)
              << "   (goal <= 1.0); less the program's start (" << median(tStart) * 1000
              << " ms): " << median(pureRatios) << "\n"
              << "  memory: " << kbFull / 1024.0 << " MB peak vs " << kbRead / 1024.0
              << " MB without the catalogue: " << (kbFull - kbRead) * 1024.0 / static_cast<double>(catalogued)
              << " bytes per catalogued fingerprint   (goal <= 24)\n";
    return 0;
}
