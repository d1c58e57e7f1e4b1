// The generated catalogue the search-as-you-type benchmarks share: a shared disk of a given number of
// entries, written once into a folder and reused while its entry count is unchanged.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "index/database_files.h"

namespace bench {

using namespace tolvik;

// "report" is missing here and ".jpg" in kExts, so both turn up only at the rates set in generate.
inline const char* kWords[] = {
    "invoice", "photo",  "holiday", "backup",   "project", "draft",   "final",    "notes",  "summary",
    "budget",  "scan",   "music",   "track",    "video",   "clip",    "meeting",  "plan",   "design",
    "logo",    "banner", "letter",  "contract", "thesis",  "chapter", "slide",    "data",   "export",
    "archive", "camera", "travel",  "family",   "beach",   "city",    "mountain", "winter", "summer"};
inline const char* kExts[] = {".png", ".txt", ".pdf", ".docx", ".xlsx", ".mp3", ".mp4",
                              ".cpp", ".h",   ".py",  ".md",   ".zip",  ""};
inline const char* kJoins[] = {"_", "-", " "};

// A shared disk of `entries` items: folders of 1 to 19 entries, names of one or two words and a number,
// about 10 % holding "report", 15 % ending in ".jpg", 8 % folders.
inline void generate(const std::string& dir, const std::string& stem, long entries) {
    // The seed is fixed, so equal counts give equal catalogues. A draw added, dropped or moved
    // changes all that follow, and ensureCatalogue notices only a new entry count.
    std::mt19937_64 rng(7);
    // The top 53 of the 64 bits divided by 2^53: at least 0 and below 1.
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
    // Full paths from the root down to the current folder, each ending in a slash. The root is
    // neither replaced nor popped, so the stack never runs empty.
    std::vector<std::string> stack{"/srv/share/"};
    int32_t folder = -1;
    long written = 0;
    while (written < entries) {
        // Go one deeper, swap the last folder for a sibling, or go up. With a full stack of 8, r =
        // 0.2 falls through to the sibling case; with only the root, r = 0.6 changes nothing and
        // the root gets another path line.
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
        // Stops inside a folder once the total is reached, so the count is exact: with 8 of 10
        // written, n = 15 adds only 2. Path lines are not counted.
        for (long i = 0; i < n && written < entries; ++i, ++written) {
            std::vector<std::string> words;
            for (long w = between(1, 2); w > 0; --w) words.push_back(pick(kWords));
            // between includes both ends, so with two words the insertion falls at 0, 1 or 2, the
            // last being the end.
            if (uniform() < 0.10)
                words.insert(words.begin() + between(0, static_cast<long>(words.size())), "report");
            const std::string join = pick(kJoins);
            std::string name;
            // The joins stand between words only and the number follows directly, as in
            // scan_report417.
            for (size_t w = 0; w < words.size(); ++w) name += (w ? join : "") + words[w];
            name += std::to_string(between(1, 9999));
            char kind = 'a';
            int64_t size = between(0, 50000000);
            const double p = uniform();
            // p below 0.08 makes a folder, from there to 0.23 a .jpg file (15 %), and the rest
            // draw from kExts, where the empty string means no extension.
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

// The stamp holds the bare decimal count without a line end, since it is compared as text with
// to_string(entries). It is written after generate, which exits on failure, so a failed first run
// leaves no stamp and the next one starts over.
inline void ensureCatalogue(const std::string& dir, const std::string& stem, long entries) {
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

}  // namespace bench
