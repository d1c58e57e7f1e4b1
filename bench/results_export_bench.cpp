// The window's export of a results list against tolvik-cli writing the same rows: a catalogue of N
// entries (default 1,000,000) is searched once into a result table as the window does, then the export
// of that table to a file (temporary file, sync, rename) and `tolvik-cli search` of the same query to a
// file are timed alternately, the cache warmed right before each series. Prints, per format, the medians
// and the median of the per-round ratios export / command line (the goal: at most 1.5).
// Usage: results_export_bench [--rows N] [--rounds N] [--dir FOLDER] [--cli PATH]
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "bench_util.h"
#include "search/result_export.h"
#include "search/search_run.h"
#include "store/state.h"

using namespace tolvik;

namespace {

const char* kExtensions[] = {".jpg", ".txt", ".pdf", ".mp3", ".c", ".h", ".png", "", ".docx", ".zip"};

// One database "Bench" of `rows` entries in folders of about 50.
void writeCatalogue(const std::string& home, long rows) {
    const std::string db = home + "databases/";
    std::filesystem::create_directories(db);
    std::ofstream items(db + "benchexportdb.dbt"), paths(db + "benchexportdb.prt");
    items << ";Databases - NOT EDIT - v.2020\n";
    std::mt19937_64 rng(42);
    long folder = -1;
    for (long i = 0; i < rows; ++i) {
        if (i % 50 == 0) {
            ++folder;
            paths << folder << "[///]/srv/share/project " << rng() % 1000 << "/part" << folder << "/\n";
        }
        const bool isFolder = rng() % 20 == 0;
        items << folder << "[///]" << (rng() % 2 ? "Report " : "photo_") << rng() % 200000
              << (isFolder ? "" : kExtensions[rng() % std::size(kExtensions)]) << "[///]"
              << (isFolder ? 'f' : 'a') << "[///]" << rng() % 100000000 << "[///]"
              << 1500000000 + rng() % 300000000 << "\n";
    }
    auto line = [](const std::string& key, const std::string& value) {
        return std::string(16 - key.size() - 1, ' ') + key + ":" + value + "\n";
    };
    std::ofstream ini(db + "Databases.ini");
    ini << ";Databases - NOT EDIT - v.2020\nNumberDatabases:1\n\n"
        << line("Active", "True") << line("NameDatabase", "Bench") << line("Include", "/srv/share/[///]")
        << line("Exclude", "") << line("TotalItems", std::to_string(rows)) << line("SizeDatabase", "100")
        << line("TimeIndex", "01s ") << line("LastUpdate", "1683676800") << line("ScheduledDB", "False")
        << line("Every", "1") << line("TimeEvery", "2") << line("StartDate", "0") << line("StartTime", "0")
        << line("RealName", "benchexportdb") << line("ID", "") << "\n";
}

std::string cliBesideMe() {
    char self[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "tolvik-cli";
    return (std::filesystem::path(self).parent_path().parent_path() / "bin" / "tolvik-cli").string();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("LC_ALL", "C", 1);  // the same texts as the command line run with LC_ALL=C
    long rows = 1000000;
    int rounds = 9;
    std::string dir = "/tmp/tolvik-results-export-bench", cli = cliBesideMe();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--rows")
            rows = std::atol(argv[i + 1]);
        else if (a == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else if (a == "--dir")
            dir = argv[i + 1];
        else if (a == "--cli")
            cli = argv[i + 1];
    }
    const std::string home = dir + "/home-" + std::to_string(rows) + "/";
    if (!std::filesystem::exists(home + "databases/Databases.ini")) writeCatalogue(home, rows);
    const std::string out = dir + "/out/";
    std::filesystem::create_directories(out);

    TolvikState state(home, true);
    SearchRow row;
    row.ticked = true;
    row.entry.Name = "Bench";
    row.entry.NameRealHide = "benchexportdb";
    state.searchList.push_back(row);
    SearchOptions options;
    options.mode = SearchMode::Classic;
    options.query = "*";
    ResultTable table(state.captions);
    runSearch(state, options, table);
    std::cout << "rows: " << table.size() << " (catalogue " << home << ", " << cli << ")\n";

    struct Series {
        const char* name;
        ExportFormat format;
        std::vector<std::string> cliFormat;
    };
    const Series series[] = {
        {"tsv", ExportFormat::Tsv, {"--format", "tsv", "--header"}},
        {"json", ExportFormat::Json, {"--format", "json"}},
        {"csv (against the command line's tsv)", ExportFormat::Csv, {"--format", "tsv", "--header"}},
    };
    for (const Series& s : series) {
        std::vector<std::string> command = {"env", "LC_ALL=C", cli,      "--home",
                                            home,  "search",   "--mode", "classic"};
        command.insert(command.end(), s.cliFormat.begin(), s.cliFormat.end());
        command.push_back("*");
        const std::string cliOut = out + "cli.out", exportOut = out + "export.out";
        bench::warm(home + "databases/benchexportdb.dbt");
        bench::warm(home + "databases/benchexportdb.prt");
        bench::timeCommand(command, cliOut);  // warm-up of both
        exportResults(table, s.format, exportOut);
        std::vector<double> cliTimes, exportTimes, ratios;
        for (int r = 0; r < rounds; ++r) {
            const double c = bench::timeCommand(command, cliOut);
            const double t0 = bench::nowSeconds();
            if (!exportResults(table, s.format, exportOut).ok) {
                std::cerr << "export failed\n";
                return 1;
            }
            const double e = bench::nowSeconds() - t0;
            cliTimes.push_back(c);
            exportTimes.push_back(e);
            ratios.push_back(e / c);
        }
        std::cout << s.name << ": command line " << bench::median(cliTimes) << " s, export "
                  << bench::median(exportTimes) << " s, ratio export/command line " << bench::median(ratios)
                  << (s.format != ExportFormat::Csv &&
                              std::filesystem::file_size(cliOut) == std::filesystem::file_size(exportOut)
                          ? " (same size)"
                          : "")
                  << "\n";
    }
    return 0;
}
