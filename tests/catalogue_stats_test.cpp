// The sums of the statistics against a plain count over a generated catalogue, small (one reader) and
// large (read in two pieces), with the names, kinds, sizes and times that trip a summer up.
#include "stats/catalogue_stats.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <map>
#include <random>

#include "support/test_support.h"

namespace tolvik {
namespace {

// The folder is an index into Catalogue::folders and also the number written in front of the
// entry's line. The time is in seconds and is read as UTC by the plain count.
struct Entry {
    size_t folder;
    std::string name;
    char kind;
    int64_t size, time;
};

// The position of a folder is its line number in the path file, so folders must not be reordered
// once entries refer to them. Paths end in "/", and a parent stands before its children.
struct Catalogue {
    std::vector<std::string> folders;  // path file lines
    std::vector<Entry> entries;
};

// A tree of folders under /data/ with entries of every kind; names without extension, dotfiles,
// upper-case extensions, "\" in names, sizes above 4 GB and of 1 to 16 digits, times before 1970 and at a
// year's edges.
Catalogue generate(size_t entries, unsigned seed) {
    // The same seed gives the same catalogue on every run, so a failure can be repeated.
    std::mt19937_64 rng(seed);
    Catalogue c;
    c.folders.push_back("/data/");
    const char* const names[] = {"photo.jpg",   "IMG_1.JPG", "clip.MkV",         "notes",     ".bashrc",
                                 "a.tar.gz",    "song.flac", "main.cpp",         "setup.exe", "x.",
                                 "odd\\name",   "we.ird\\x", "report.PDF",       "Makefile",  "archive.ZIP",
                                 ".hidden.txt", "café.ÉXE",  "x.LongerExtension"};
    // Among them are the last second of 1999 and the first of 2000, and the last seconds of 2020
    // and 9999. The modulus 7 used below must follow the length of this list.
    const int64_t times[] = {-86401, 0, 946684799, 946684800, 1700000000, 253402300799, 1609459199};
    // Indices of the folders that may still receive entries, at first just "/data/".
    std::vector<size_t> open = {0};
    for (size_t i = 0; i < entries; ++i) {
        const size_t folder = open[rng() % open.size()];
        // Out of 100, 8 become folders, 3 kind 'A', 2 kind 'F', 2 get a size above 4 GB and 2 an
        // edge size; the other 83 stay as first drawn.
        const int pick = static_cast<int>(rng() % 100);
        Entry e{folder, names[rng() % std::size(names)], 'a', static_cast<int64_t>(rng() % 100000),
                times[rng() % 7]};
        if (pick < 8) {  // a folder, which gets a line of its own when it holds something
            e.kind = 'f';
            // The index makes the name unique, so no two folders share a path.
            e.name = "dir" + std::to_string(i);
            e.size = 4096;
            // Past 4000 lines a folder is still written as an entry but can hold nothing. This
            // also bounds the comparison of folder pairs in the test at 16 million.
            if (c.folders.size() < 4000) {
                c.folders.push_back(c.folders[folder] + e.name + "/");
                open.push_back(c.folders.size() - 1);
            }
        } else if (pick < 11) {
            e.kind = 'A';
        } else if (pick < 13) {
            e.kind = 'F';
        } else if (pick < 15) {
            e.size = (int64_t(5) << 30) + static_cast<int64_t>(rng() % 1000);  // above 4 GB
        } else if (pick < 17) {  // sizes of 1, 8, 9, 15 and 16 digits
            const int64_t sizes[] = {0, 9, 99999999, 100000000, 999999999999999, 1234567890123456};
            e.size = sizes[rng() % std::size(sizes)];
        }
        c.entries.push_back(e);
    }
    // Entries stand in folder order in an item file.
    std::stable_sort(c.entries.begin(), c.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.folder < b.folder; });
    return c;
}

// Writes the path file (.prt) and the item file (.dbt) of one database, with fields parted by
// "[///]". An entry comes out as "0[///]notes[///]a[///]1234[///]0".
void write(const Catalogue& c, const std::string& folder, const std::string& stem,
           const std::string& damage) {
    std::string prt, dbt = ";Databases - NOT EDIT - v.2020\n";
    for (size_t k = 0; k < c.folders.size(); ++k) prt += std::to_string(k) + "[///]" + c.folders[k] + "\n";
    for (size_t i = 0; i < c.entries.size(); ++i) {
        const Entry& e = c.entries[i];
        dbt += std::to_string(e.folder) + "[///]" + e.name + "[///]" + e.kind + "[///]" +
               std::to_string(e.size) + "[///]" + std::to_string(e.time) + "\n";
        // The damage goes in after the entry at one third, so good lines stand on both sides of
        // it. With empty damage nothing changes.
        if (i == c.entries.size() / 3) dbt += damage;
    }
    // The reader has to count a last line that no line end closes.
    dbt.pop_back();  // the last line without its LF
    test::writeFile(folder + stem + ".prt", prt);
    test::writeFile(folder + stem + ".dbt", dbt);
}

// The extension by the rule of the results list, written plainly: from the last ".", unless a "\"
// follows it or it starts the name or follows a "\"; A-Z lower-cased.
std::string plainExtension(const std::string& name) {
    // "a.tar.gz" gives ".gz", "x." gives ".", and ".bashrc" and "we.ird\x" give nothing. In
    // "café.ÉXE" the É is left as it is, which gives ".Éxe". The test for dot == 0 must come
    // before name[dot - 1] is read.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name[dot - 1] == '\\') return "";
    if (name.find('\\', dot) != std::string::npos) return "";
    std::string ext = name.substr(dot);
    for (char& ch : ext)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return ext;
}

// An entry adds 1 to exactly one of the three counters, which lets a test add them up to the
// number of entries. Bytes come from kind 'a' alone: the 4096 written for a folder must not show
// up in any sum.
Sums one(const Entry& e) {
    Sums s;
    if (e.kind == 'a') {
        s.files = 1;
        s.bytes = e.size;
    } else if (e.kind == 'f') {
        s.folders = 1;
    } else {
        s.links = 1;
    }
    return s;
}

TEST(CatalogueStats, SumsEqualAPlainCount) {
    // Lines a reader cannot split: left out and counted.
    const std::string damage =
        "garbage\n7[///]no kind[///][///]1[///]2\n0[///]x[///]a[///]12z[///]5\n0[///]" +
        std::string(70000, 'L') + "[///]a[///]1[///]1\n0[///]bad[///]q[///]1[///]1\n";
    for (size_t count : {size_t(400), size_t(90000)}) {  // one reader; two, each with half of the file
        SCOPED_TRACE(count);
        test::TempDir dir;
        const std::string folder = dir.path() + "/";
        const Catalogue c = generate(count, count);
        write(c, folder, "statsaaaaaaaa", damage);

        StatsRequest request{folder, {{"statsaaaaaaaa", "A"}}, {}};
        // Depth 2 limits the folder list and top 5 the lists of the largest; the checks below are
        // written for these two numbers.
        request.options.depth = 2;
        request.options.top = 5;
        request.options.folderTree = true;
        StatsProgress progress;
        const StatsResult r = gatherStats(request, &progress);
        ASSERT_TRUE(r.problems.empty()) << r.problems.front();
        // One for each line of the damage: no fields, an empty kind, a size of "12z", a name of
        // 70000 bytes and an unknown kind "q". The heading line does not count, and two readers
        // must not count a line twice.
        EXPECT_EQ(r.skippedLines, 5);
        EXPECT_EQ(progress.done.load(), progress.total.load());

        std::array<Sums, kFileKindCount> kinds{};
        Sums folderEntries, total;
        std::map<std::string, Sums> extensions;
        std::map<int64_t, Sums> years;
        // Sums of a folder with everything beneath it, by folder index.
        std::vector<Sums> below(c.folders.size());
        // Worked out once per folder, as doing it per entry would be far slower. A folder leads to
        // itself, and the closing "/" keeps "dir1/" from matching "dir10/".
        std::vector<std::vector<size_t>> leadsTo(c.folders.size());  // every folder whose path leads to it
        for (size_t f = 0; f < c.folders.size(); ++f)
            for (size_t k = 0; k < c.folders.size(); ++k)
                if (c.folders[f].starts_with(c.folders[k])) leadsTo[f].push_back(k);
        for (const Entry& e : c.entries) {
            total.add(one(e));
            years[QDateTime::fromSecsSinceEpoch(e.time, QTimeZone::utc()).date().year()].add(one(e));
            // Kind 'F' goes with the folder entries although one() counts it as a link. Extensions
            // and kinds therefore cover 'a' and 'A', the latter adding a link but no bytes.
            if (e.kind == 'f' || e.kind == 'F') {
                folderEntries.add(one(e));
            } else {
                extensions[plainExtension(e.name)].add(one(e));
                kinds[static_cast<size_t>(fileKindOf(plainExtension(e.name)))].add(one(e));
            }
            // An entry in "/data/dir3/dir9/" is added to three folders. A folder's own entry
            // counts for the folder that holds it, not for itself.
            for (size_t k : leadsTo[e.folder]) below[k].add(one(e));
        }
        EXPECT_EQ(r.total, total);
        EXPECT_EQ(r.folderEntries, folderEntries);
        for (size_t k = 0; k < kFileKindCount; ++k) EXPECT_EQ(r.kinds[k], kinds[k]) << k;
        // Equal sizes matter here: the loop below walks the result alone and would not notice a
        // missing extension.
        ASSERT_EQ(r.extensions.size(), extensions.size());
        for (const ExtensionSums& e : r.extensions) EXPECT_EQ(e.sums, extensions[e.extension]) << e.extension;
        EXPECT_TRUE(std::is_sorted(r.extensions.begin(), r.extensions.end(),
                                   [](const auto& a, const auto& b) { return a.sums.bytes > b.sums.bytes; }));
        ASSERT_EQ(r.years.size(), years.size());
        for (const YearSums& y : r.years) EXPECT_EQ(y.sums, years[y.year]) << y.year;

        // Counts the paths with at most 4 slashes: "/data/" has 2, and each level below adds one.
        size_t shallow = 0;
        for (size_t k = 0; k < c.folders.size(); ++k)
            shallow += std::count(c.folders[k].begin(), c.folders[k].end(), '/') <= 4 ? 1 : 0;
        ASSERT_EQ(r.folders.size(), shallow);  // "/data/" and two levels below it
        for (const FolderSums& f : r.folders) {
            const size_t k = static_cast<size_t>(std::find(c.folders.begin(), c.folders.end(), f.path) -
                                                 c.folders.begin());
            // An unknown path leaves k at the size of the list, which would index past the end of
            // below.
            ASSERT_LT(k, c.folders.size()) << f.path;
            EXPECT_EQ(f.sums, below[k]) << f.path;
            EXPECT_EQ(f.depth, std::count(f.path.begin(), f.path.end(), '/') - 2) << f.path;
        }

        std::vector<int64_t> sizes, folderBytes;
        for (const Entry& e : c.entries)
            if (e.kind == 'a') sizes.push_back(e.size);
        for (const Sums& s : below) folderBytes.push_back(s.bytes);
        // Sorting through reverse iterators puts the largest first.
        std::sort(sizes.rbegin(), sizes.rend());
        std::sort(folderBytes.rbegin(), folderBytes.rend());
        ASSERT_EQ(r.largestFiles.size(), 5u);
        ASSERT_EQ(r.largestFolders.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(r.largestFiles[i].bytes, sizes[i]);
            // The path is checked by its beginning alone, since files of equal size may share a
            // place and their order is not fixed.
            EXPECT_TRUE(r.largestFiles[i].path.starts_with("/data/")) << r.largestFiles[i].path;
            EXPECT_EQ(r.largestFolders[i].bytes, folderBytes[i]);
        }

        ASSERT_EQ(r.trees.size(), 1u);
        const SizeTree& t = r.trees[0];
        // Node numbers in the tree are the line numbers of the path file, so the root is 0 and
        // total[k] can be held against below[k].
        ASSERT_EQ(t.roots, std::vector<uint32_t>{0});
        for (uint32_t k = 0; k < t.size(); ++k) {
            EXPECT_EQ(t.total[k], below[k]) << k;
            int64_t byKind = 0;
            for (int64_t b : t.kindBytes[k]) byKind += b;
            EXPECT_EQ(byKind, below[k].bytes) << k;
            // A node's own bytes and the totals of its children must make up its total, so nothing
            // is lost or counted twice between levels. The children must also come largest first,
            // with ties allowed.
            int64_t sum = t.ownBytes[k];
            for (size_t i = 0; i < t.childCount(k); ++i) {
                sum += t.total[t.childrenOf(k)[i]].bytes;
                if (i > 0) {
                    EXPECT_GE(t.total[t.childrenOf(k)[i - 1]].bytes, t.total[t.childrenOf(k)[i]].bytes);
                }
            }
            EXPECT_EQ(sum, t.total[k].bytes) << k;
        }
    }
}

TEST(CatalogueStats, MissingFilesAndStop) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/";
    write(generate(50, 1), folder, "statsbbbbbbbb", "");
    // The missing database stands first, so the second one is reached only if gathering goes on
    // after a problem.
    StatsRequest request{folder, {{"statsnothere1", "Gone"}, {"statsbbbbbbbb", "B"}}, {}};
    StatsResult r = gatherStats(request);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("'Gone'"), std::string::npos) << r.problems[0];
    // Works because an entry raises exactly one of the three counters.
    EXPECT_EQ(r.total.files + r.total.links + r.total.folders, 50);  // the other database still counts

    std::stop_source stop;
    stop.request_stop();
    r = gatherStats(request, nullptr, stop.get_token());
    EXPECT_TRUE(r.stopped);
    // Stopped before the start, so even the readable database adds nothing.
    EXPECT_EQ(r.total, Sums{});
}

TEST(CatalogueStats, YearOfLocalSeconds) {
    // Division has to round down: -1 belongs to 1969, where cutting towards zero would give 1970.
    // The last two lie one second apart at the start of year 1, and the year before it is 0, not
    // -1.
    const std::pair<int64_t, int64_t> cases[] = {{0, 1970},
                                                 {-1, 1969},
                                                 {946684799, 1999},
                                                 {946684800, 2000},
                                                 {951782400, 2000},  // 29 Feb 2000
                                                 {253402300799, 9999},
                                                 {-62135596800, 1},
                                                 {-62135596801, 0}};
    for (auto [seconds, year] : cases) EXPECT_EQ(yearOfLocalSeconds(seconds), year) << seconds;
}

}  // namespace
}  // namespace tolvik
