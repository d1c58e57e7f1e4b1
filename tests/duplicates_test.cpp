#include "search/duplicates.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "search/page_block.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

std::string item(int folder, const std::string& name, char kind, int64_t size, int64_t time) {
    return std::to_string(folder) + "[///]" + name + "[///]" + kind + "[///]" + std::to_string(size) +
           "[///]" + std::to_string(time);
}

void writeDatabase(const std::string& dbFolder, const std::string& stem,
                   const std::vector<std::string>& folders, const std::vector<std::string>& items) {
    std::string prt, dbt = ";Databases - NOT EDIT - v.2020\n";
    for (size_t i = 0; i < folders.size(); ++i) prt += std::to_string(i) + "[///]" + folders[i] + "\n";
    for (const auto& l : items) dbt += l + "\n";
    writeFile(dbFolder + stem + ".prt", prt);
    writeFile(dbFolder + stem + ".dbt", dbt);
}

const int64_t kBig = 5'000'000'000;  // beyond 32 bits, and a time before 1970: kept in the side lists

// Three small databases with a copy of each kind the rule must tell apart.
class DuplicatesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Folder numbers in another order than their texts: copies inside a group go by the text.
        writeDatabase(dir.path(), "aaaaaaaaaaaaa", {"/a/z/", "/a/b/"},
                      {item(0, "report.pdf", 'a', 100, 1000), item(0, "photo.jpg", 'a', 500, 2000),
                       item(1, "photo.jpg", 'a', 500, 2000),  // the same file twice in one database
                       item(0, "empty.txt", 'a', 0, 1), item(0, "Notes.TXT", 'a', 30, 5),
                       item(0, "tab\tname", 'a', 7, 9), item(0, "folder", 'f', 4096, 1),
                       item(0, "link", 'A', 10, 1), item(0, "\xC3\x84RGER.txt", 'a', 40, 1),  // ÄRGER.txt
                       item(1, "big.iso", 'a', kBig, -100), "garbage without separators",
                       item(7, "nofolder.txt", 'a', 1, 1), "0[///]bad size[///]a[///]12x[///]1"});
        writeDatabase(dir.path(), "bbbbbbbbbbbbb", {"/b/"},
                      {item(0, "report.pdf", 'a', 101, 1000),  // same name, other size
                       item(0, "other.pdf", 'a', 100, 1000),   // other name, same size
                       item(0, "photo.jpg", 'a', 500, 2000), item(0, "empty.txt", 'a', 0, 1),
                       item(0, "notes.txt", 'a', 30, 6),  // a case variant, another time
                       item(0, "tab\tname", 'a', 7, 9), item(0, "folder", 'f', 4096, 1),
                       item(0, "link", 'A', 10, 1), item(0, "\xC3\xA4rger.txt", 'a', 40, 1),  // ärger.txt
                       item(0, "b.txt", 'a', 7, 3), item(0, "big.iso", 'a', kBig, -100)});
        writeDatabase(dir.path(), "ccccccccccccc", {"/c/"},
                      {item(0, "report.pdf", 'a', 100, 1000), item(0, "b.txt", 'a', 7, 4)});
        // Given out of title order: the order inside a group is by title.
        sources = {
            {"Gamma", "ccccccccccccc", 2}, {"Beta", "bbbbbbbbbbbbb", 1}, {"Alpha", "aaaaaaaaaaaaa", 0}};
    }

    // Each group as "size name: Title folder, Title folder ...".
    static std::vector<std::string> describe(const DuplicateReport& r,
                                             const std::vector<CopySource>& sources) {
        std::vector<std::string> out;
        for (size_t g = 0; g < r.groups(); ++g) {
            std::string s = std::to_string(r.size(g)) + " " + std::string(r.name(g)) + ":";
            for (size_t k = 0; k < r.copies(g); ++k) {
                const CopyEntry e = r.copy(g, k);
                s += " " + sources[e.source].title + " " + std::string(e.folder);
            }
            out.push_back(s);
        }
        return out;
    }

    TempDir dir;
    std::vector<CopySource> sources;
};

TEST_F(DuplicatesTest, GroupsByRuleInOrderOfWastedBytes) {
    const std::string big = std::to_string(kBig) + " big.iso: Alpha /a/b/ Beta /b/";
    const std::string photo = "500 photo.jpg: Alpha /a/b/ Alpha /a/z/ Beta /b/";
    const std::string report = "100 report.pdf: Alpha /a/z/ Gamma /c/";
    const std::string b = "7 b.txt: Beta /b/ Gamma /c/";
    const std::string tab = "7 tab\tname: Alpha /a/z/ Beta /b/";
    struct Case {
        const char* what;
        CopyRule rule;
        int64_t minSize;
        std::vector<std::string> groups;
    } cases[] = {
        {"bytes, empty files left out", {}, 1, {big, photo, report, b, tab}},
        {"ignore case folds Unicode too",
         {true, false},
         1,
         {big, photo, report, "40 \xC3\x84RGER.txt: Alpha /a/z/ Beta /b/",
          "30 Notes.TXT: Alpha /a/z/ Beta /b/", b, tab}},
        {"same time drops the copies whose times differ",
         {true, true},
         1,
         {big, photo, report, "40 \xC3\x84RGER.txt: Alpha /a/z/ Beta /b/", tab}},
        {"empty files with --min-size 0",
         {},
         0,
         {big, photo, report, b, tab, "0 empty.txt: Alpha /a/z/ Beta /b/"}},
        {"a minimum size", {}, 100, {big, photo, report}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int threads : {1, 2}) {
            SCOPED_TRACE(threads);
            const DuplicateReport r = findDuplicates(dir.path(), sources, c.rule, c.minSize, threads);
            EXPECT_EQ(describe(r, sources), c.groups);
            EXPECT_TRUE(r.read.problems.empty());
            EXPECT_EQ(r.read.skippedLines, 3);  // no separators, a folder without a path line, a size
        }
    }
    const DuplicateReport r = findDuplicates(dir.path(), sources, {}, 1);
    EXPECT_EQ(r.totalCopies, 2 + 3 + 2 + 2 + 2);
    EXPECT_EQ(r.totalWasted, kBig + 1000 + 100 + 7 + 7);
    EXPECT_EQ(r.wasted(1), 1000);
    EXPECT_EQ(r.copy(0, 0).time, -100);
    EXPECT_EQ(r.copy(1, 0).place, 2u);  // Alpha's third file entry
}

TEST_F(DuplicatesTest, MissingAgainstOneAndTwoDatabases) {
    struct Case {
        const char* what;
        std::vector<CopySource> in;
        CopyRule rule;
        std::vector<std::string> missing;
    } cases[] = {
        {"one backup", {sources[1]}, {}, {"/a/z/report.pdf", "/a/z/Notes.TXT", "/a/z/\xC3\x84RGER.txt"}},
        {"two backups", {sources[1], sources[0]}, {}, {"/a/z/Notes.TXT", "/a/z/\xC3\x84RGER.txt"}},
        {"ignore case", {sources[1]}, {true, false}, {"/a/z/report.pdf"}},
        {"same time", {sources[1]}, {true, true}, {"/a/z/report.pdf", "/a/z/Notes.TXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MissingReport r = findMissing(dir.path(), sources[2], c.in, c.rule);
        std::vector<std::string> got;
        for (size_t i = 0; i < r.size(); ++i)
            got.push_back(std::string(r.entry(i).folder) + std::string(r.entry(i).name));
        EXPECT_EQ(got, c.missing);
        EXPECT_EQ(r.files, 8);  // Alpha's file entries, the empty one included
        EXPECT_EQ(r.read.skippedLines, 3);
    }
    // A database that cannot be read is a problem, not a backup that holds nothing.
    const MissingReport r = findMissing(dir.path(), sources[2], {{"Gone", "ddddddddddddd", 3}}, {});
    ASSERT_EQ(r.read.problems.size(), 1u);
    EXPECT_NE(r.read.problems[0].find("'Gone'"), std::string::npos) << r.read.problems[0];
}

// Collects what a search sink is handed.
class Collect : public ResultSink {
  public:
    void add(const FoundItem& f) override {
        rows.push_back(std::string(f.database) + " " + std::string(f.folder) + std::string(f.name) + " " +
                       std::string(f.rawSize) + " " + f.kind);
    }
    std::vector<std::string> rows;
};

TEST_F(DuplicatesTest, CopiesOfOneFile) {
    struct Case {
        std::string name;
        int64_t size, time;
        CopyRule rule;
        std::vector<std::string> rows;
    } cases[] = {
        {"photo.jpg",
         500,
         0,
         {},
         {"Beta /b/photo.jpg 500 a", "Alpha /a/z/photo.jpg 500 a", "Alpha /a/b/photo.jpg 500 a"}},
        {"PHOTO.JPG", 500, 0, {}, {}},
        {"PHOTO.JPG",
         500,
         0,
         {true, false},
         {"Beta /b/photo.jpg 500 a", "Alpha /a/z/photo.jpg 500 a", "Alpha /a/b/photo.jpg 500 a"}},
        {"notes.txt", 30, 6, {true, true}, {"Beta /b/notes.txt 30 a"}},
        {"folder", 4096, 0, {}, {}},  // folders are not files
        {"report.pdf", 101, 0, {}, {"Beta /b/report.pdf 101 a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Collect sink;
        const CopyReadSummary s = findCopiesOf(dir.path(), sources, c.name, c.size, c.time, c.rule, sink);
        EXPECT_EQ(sink.rows, c.rows);
        EXPECT_EQ(s.files, static_cast<int64_t>(c.rows.size()));
        EXPECT_TRUE(s.problems.empty());
    }
}

TEST(CopyNameKeyTest, FoldsAsUnicodeDoesAndLeavesOtherBytes) {
    struct Case {
        std::string name, folded;
    } cases[] = {
        {"readme.txt", "readme.txt"},
        {"README.TXT", "readme.txt"},
        {"\xC3\x84RGER", "\xC3\xA4rger"},          // ÄRGER
        {"\xCE\xA3\xCE\xA9", "\xCF\x83\xCF\x89"},  // ΣΩ
        {"\xE2\x84\xAA", "k"},                     // the Kelvin sign folds to a plain k
        {"AB\xFF", "ab\xFF"},                      // not UTF-8: only its ASCII letters fold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string scratch;
        EXPECT_EQ(copyNameKey(c.name, true, scratch), c.folded);
        EXPECT_EQ(copyNameKey(c.name, false, scratch), c.name);
    }
}

// Many entries with copies drawn at random, checked against a plain map of (name, size) to entries: the
// hashing, the sorting and the merge of the databases' keys must find exactly the same groups.
TEST(DuplicatesLargeTest, AgreesWithAPlainCount) {
    TempDir dir;
    std::mt19937 rng(5);
    std::vector<CopySource> sources;
    for (size_t d = 0; d < 3; ++d) {
        const std::string stem(13, static_cast<char>('a' + d));
        sources.push_back({"db" + std::to_string(d), stem, d});
        std::vector<std::string> folders{"/d" + std::to_string(d) + "/", "/d" + std::to_string(d) + "/x/"};
        std::vector<std::string> items;
        for (int i = 0; i < 20000; ++i) {
            const std::string name = "n" + std::to_string(rng() % 6000) + (rng() % 2 ? ".txt" : "");
            const int64_t size = rng() % 3 == 0 ? int64_t(1) << 33 : 1 + rng() % 4;
            const int folder = static_cast<int>(rng() % 2);
            items.push_back(item(folder, name, 'a', size, 0));
        }
        writeDatabase(dir.path(), stem, folders, items);
    }
    std::map<std::pair<std::string, int64_t>, size_t> want, got;
    // Counts of entries per (name, size), from the lines themselves.
    std::map<std::pair<std::string, int64_t>, size_t> counts;
    for (size_t d = 0; d < 3; ++d) {
        const auto lines = test::readLines(dir.path() + sources[d].realName + ".dbt");
        for (size_t i = 1; i < lines.size(); ++i) {
            const auto a = lines[i].find("[///]") + 5, b = lines[i].find("[///]", a);
            const auto c = lines[i].find("[///]", b + 5) + 5, e = lines[i].find("[///]", c);
            ++counts[{lines[i].substr(a, b - a), std::stoll(lines[i].substr(c, e - c))}];
        }
    }
    for (const auto& [key, n] : counts)
        if (n >= 2) want[key] = n;
    for (int threads : {1, 2}) {
        const DuplicateReport r = findDuplicates(dir.path(), sources, {}, 1, threads);
        got.clear();
        int64_t previous = INT64_MAX;
        for (size_t g = 0; g < r.groups(); ++g) {
            EXPECT_LE(r.wasted(g), previous);
            previous = r.wasted(g);
            for (size_t k = 0; k < r.copies(g); ++k) {
                EXPECT_EQ(r.copy(g, k).name, r.name(g));
                EXPECT_EQ(r.copy(g, k).size, r.size(g));
            }
            got[{std::string(r.name(g)), r.size(g)}] = r.copies(g);
        }
        EXPECT_EQ(got, want) << threads << " threads";
    }
}

// Regression: a PageVector of values whose size does not divide the page size (the twelve-byte sort keys of
// copies) wrote past its memory once the first page was full.
TEST(PageVectorTest, GrowsForValuesThatDoNotDivideAPage) {
    struct __attribute__((packed)) Twelve {
        uint64_t a;
        uint32_t b;
    };
    PageVector<Twelve> v;
    for (uint32_t i = 0; i < 100000; ++i) v.push_back({i, i});
    ASSERT_EQ(v.size(), 100000u);
    EXPECT_GE(v.capacityBytes(), v.size() * sizeof(Twelve));
    for (uint32_t i = 0; i < 100000; i += 997) EXPECT_EQ(uint64_t{v[i].a}, i);
}

// Small arrays live on the heap, large ones in mapped pages: values survive every move between the two.
TEST(PageVectorTest, KeepsItsValuesAcrossTheHeapAndMappedPages) {
    constexpr size_t kSmall = PageVector<uint32_t>::kMappedFrom / sizeof(uint32_t) / 4;
    constexpr size_t kLarge = PageVector<uint32_t>::kMappedFrom / sizeof(uint32_t) * 3;
    for (size_t first : {size_t(5), kSmall, kLarge}) {
        for (size_t then : {size_t(3), kSmall, kLarge}) {
            SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(then));
            PageVector<uint32_t> v;
            for (uint32_t i = 0; i < first; ++i) v.push_back(i * 7 + 1);
            v.shrinkToFit();
            const size_t kept = std::min(first, then);
            v.resize(kept);
            v.shrinkToFit();
            v.resize(then + 100);
            for (size_t i = 0; i < kept; ++i) ASSERT_EQ(v[i], i * 7 + 1) << i;
            for (size_t i = kept; i < then + 100; ++i) v[i] = static_cast<uint32_t>(i);  // all of it usable
            v.shrinkToFit();
            for (size_t i = 0; i < then + 100; ++i) ASSERT_EQ(v[i], i < kept ? i * 7 + 1 : i) << i;
            PageVector<uint32_t> moved(std::move(v));
            EXPECT_EQ(moved.size(), then + 100);
            EXPECT_EQ(moved[then + 99], then + 99);
        }
    }
}

}  // namespace
}  // namespace tolvik
