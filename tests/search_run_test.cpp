#include "search/search_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "core/semaphore.h"
#include "index/database_files.h"
#include "search/chunk_reader.h"
#include "search/result_table.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

constexpr int64_t kDay = 86400;
constexpr int64_t k2023_05_10 = 19487 * kDay;  // local seconds of 2023-05-10 00:00:00

std::string item(int folder, const std::string& name, char kind, int64_t size, int64_t time) {
    return std::to_string(folder) + "[///]" + name + "[///]" + kind + "[///]" + std::to_string(size) +
           "[///]" + std::to_string(time);
}

class SearchRunTest : public ::testing::Test {
  protected:
    SearchRunTest() : state(dir.path(), true) {}

    // Writes a database's two files and adds a ticked search row for it.
    void addDatabase(const std::string& realName, const std::string& title,
                     const std::vector<std::string>& folders, const std::vector<std::string>& items,
                     bool ticked = true) {
        std::string prt, dbt = ";Databases - NOT EDIT - v.2020\n";
        for (size_t i = 0; i < folders.size(); ++i) prt += std::to_string(i) + "[///]" + folders[i] + "\n";
        for (const auto& l : items) dbt += l + "\n";
        writeFile(state.vPathDB + realName + ".prt", prt);
        writeFile(state.vPathDB + realName + ".dbt", dbt);
        SearchRow row;
        row.ticked = ticked;
        row.entry.Name = title;
        row.entry.NameRealHide = realName;
        row.entry.ItemRealHide = std::to_string(items.size());
        state.searchList.push_back(row);
    }

    // The table's receiver, with a hook at each content file the run is about to read (it looks at its
    // stop right after): a test stops the run there, or changes the state, at a known moment.
    struct HookedSink : ResultSink {
        ResultTable& table;
        const std::function<void()>& onContentFile;
        HookedSink(ResultTable& t, const std::function<void()>& hook) : table(t), onContentFile(hook) {}
        void add(const FoundItem& item) override { table.add(item); }
        void rowStatusChanged(size_t row) override { table.rowStatusChanged(row); }
        void contentFile(const std::string& path) override {
            table.contentFile(path);
            if (onContentFile) onContentFile();
        }
        void problem(const std::string& message) override { table.problem(message); }
        void finished(const SearchSummary& summary) override { table.finished(summary); }
    };

    SearchSummary run(const SearchOptions& o) {
        collector = std::make_unique<ResultTable>(state.captions);
        HookedSink sink(*collector, onContentFile);
        SearchSummary s = runSearch(state, o, sink, stop.get_token());
        rows = collector->entries();
        return s;
    }
    SearchSummary run(const std::string& query, SearchMode mode = SearchMode::Full) {
        SearchOptions o;
        o.query = query;
        o.mode = mode;
        return run(o);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.Name);
        return out;
    }
    std::string status(size_t row) const { return state.searchList[row].entry.TypeStatus; }

    TempDir dir;
    TolvikState state;
    std::unique_ptr<ResultTable> collector;
    std::stop_source stop;                // the run's stop
    std::function<void()> onContentFile;  // see HookedSink
    std::vector<ResultEntry> rows;
};

TEST_F(SearchRunTest, FillsResultFieldsAndSortsByExtensionKey) {
    addDatabase("aaaaaaaaaaaaa", "Photos", {"/data/", "/data/sub/"},
                {
                    item(0, "b.txt", 'a', 1536, k2023_05_10 + 3600),
                    item(0, "README", 'a', 0, k2023_05_10),
                    item(0, "sub", 'f', 4096, k2023_05_10 + 60),
                    item(1, "a.TXT", 'A', 10, k2023_05_10 + 1),
                    item(1, ".profile", 'a', 5, k2023_05_10),
                    item(1, "z.jpg", 'a', 5, k2023_05_10),
                    item(1, "link", 'F', 7, k2023_05_10),
                    item(1, "x\\y.z\\w", 'a', 1, k2023_05_10),
                });
    SearchSummary s = run("*", SearchMode::Classic);
    EXPECT_EQ(s.outcome, SearchOutcome::Finished);
    EXPECT_EQ(s.found, 8);
    EXPECT_EQ(s.databases, 1);
    // Folders first, then extensions in A-Z folded byte order (stable), names without one last.
    EXPECT_EQ(names(), (std::vector<std::string>{"sub", "link", "z.jpg", "b.txt", "a.TXT", "README",
                                                 ".profile", "x\\y.z\\w"}));
    EXPECT_EQ(rows[0].Extension, " Folder");
    EXPECT_EQ(rows[0].ExtensionKey, " Folder");
    EXPECT_EQ(rows[0].TypeFile, "f");
    EXPECT_EQ(rows[1].TypeFile, "F");
    EXPECT_EQ(rows[4].Extension, ".TXT");
    EXPECT_EQ(rows[4].Folder, "/data/sub/");
    EXPECT_EQ(rows[4].Database, "Photos");
    EXPECT_EQ(rows[5].Extension, "");
    EXPECT_EQ(rows[5].ExtensionKey, ".~~~");
    EXPECT_EQ(rows[5].Size, "0 Bytes");
    EXPECT_EQ(rows[5].RawSize, "0");
    EXPECT_EQ(rows[6].ExtensionKey, ".~~~");
    EXPECT_EQ(rows[7].ExtensionKey, ".~~~");
    EXPECT_EQ(rows[3].Size, "1.5 KB");
    EXPECT_EQ(rows[3].RawModified, std::to_string(k2023_05_10 + 3600));
    // Midnight shows the date alone; another time of the same day adds the time.
    EXPECT_EQ(rows[5].Modified.find(':'), std::string::npos);
    EXPECT_EQ(rows[3].Modified.rfind(rows[5].Modified + " ", 0), 0u) << rows[3].Modified;
    EXPECT_EQ(status(0), "04");
    EXPECT_EQ(state.searchList[0].entry.Status, "Finish");
    EXPECT_FALSE(state.vHiloSearchStart);
}

TEST_F(SearchRunTest, DateAndSizeFilters) {
    addDatabase("aaaaaaaaaaaaa", "D", {"/d/"},
                {
                    item(0, "before.x", 'a', 100, k2023_05_10 - 1),
                    item(0, "start.x", 'a', 2048, k2023_05_10),
                    item(0, "late.x", 'a', 4096, k2023_05_10 + kDay - 1),
                    item(0, "after.x", 'a', 5000, k2023_05_10 + kDay),
                    item(0, "old.x", 'a', 3000, -kDay + 5),
                });
    struct Case {
        const char* label;
        bool date;
        int64_t from, to;
        bool size;
        int64_t min, max;
        std::vector<std::string> want;
    } cases[] = {
        {"same day", true, 19487, 19487, false, 0, 0, {"start.x", "late.x"}},
        {"swapped days", true, 19488, 19487, false, 0, 0, {"start.x", "late.x", "after.x"}},
        {"before 1970", true, -1, -1, false, 0, 0, {"old.x"}},
        {"sizes", false, 0, 0, true, 2048, 4096, {"start.x", "late.x", "old.x"}},
        {"swapped sizes", false, 0, 0, true, 4096, 2048, {"start.x", "late.x", "old.x"}},
        {"both", true, 19487, 19488, true, 0, 4096, {"start.x", "late.x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SearchOptions o;
        o.query = "*";
        o.mode = SearchMode::Classic;
        o.dateFilter = c.date;
        o.fromDay = c.from;
        o.toDay = c.to;
        o.sizeFilter = c.size;
        o.minSize = c.min;
        o.maxSize = c.max;
        run(o);
        EXPECT_EQ(names(), c.want);
    }
}

TEST_F(SearchRunTest, PathWordsAndFirstAlternativeRule) {
    addDatabase("aaaaaaaaaaaaa", "D", {"/home/Work/", "/home/play/"},
                {item(0, "a.txt", 'a', 1, 0), item(1, "b.txt", 'a', 1, 0), item(1, "c.md", 'a', 1, 0)});
    run("*.txt <work> // *.txt // *.md", SearchMode::Classic);
    EXPECT_EQ(names(), (std::vector<std::string>{"c.md", "a.txt"}));
}

// The folder path of an entry is that of the folder holding it: a folder named by the path word
// is found only when its parent's path holds the word too.
TEST_F(SearchRunTest, PathWordsLookAtTheHoldingFolder) {
    addDatabase("aaaaaaaaaaaaa", "D", {"/win/", "/win/System32/", "/win/System32/system32/"},
                {item(0, "system32", 'f', 1, 0), item(1, "a.dll", 'a', 1, 0), item(1, "system32", 'f', 1, 0),
                 item(2, "b.dll", 'a', 1, 0)});
    run("* <system32>", SearchMode::Classic);
    EXPECT_EQ(names(), (std::vector<std::string>{"system32", "a.dll", "b.dll"}));
    EXPECT_EQ(rows[0].Folder, "/win/System32/");
}

// The block filter only proposes lines holding the literal; the name decides.
TEST_F(SearchRunTest, LiteralInOtherFieldsIsNotAMatch) {
    addDatabase("aaaaaaaaaaaaa", "D", {"/123/"},
                {item(0, "plain", 'a', 123, 123), item(0, "x123y", 'a', 1, 1), item(0, "X123", 'f', 1, 1)});
    run("123");
    EXPECT_EQ(names(), (std::vector<std::string>{"X123", "x123y"}));
    run("X123", SearchMode::Sensitive);
    EXPECT_EQ(names(), (std::vector<std::string>{"X123"}));
}

TEST_F(SearchRunTest, DamagedLinesAreSkippedAndCounted) {
    addDatabase("aaaaaaaaaaaaa", "D", {"/d/"},
                {
                    "garbage line",
                    "0[///]only-two-fields",
                    item(7, "no-folder.txt", 'a', 1, 1),
                    "0[///]bad-size.txt[///]a[///]12x[///]5",
                    "0[///]bad-time.txt[///]a[///]12[///]",
                    "x[///]bad-number.txt[///]a[///]1[///]1",
                    "0[///]short.txt[///]a",
                    item(0, "good.txt", 'a', 1, 1),
                });
    // Every line is looked at for "*"; for "txt" only the lines that hold the word can match, so
    // the two damaged lines without it are never examined.
    SearchSummary s = run("*", SearchMode::Classic);
    EXPECT_EQ(names(), std::vector<std::string>{"good.txt"});
    EXPECT_EQ(s.skippedLines, 7);
    s = run("txt");
    EXPECT_EQ(names(), std::vector<std::string>{"good.txt"});
    EXPECT_EQ(s.skippedLines, 5);
}

// A line longer than 64 KB is a damaged line (skipped and counted, so memory stays bounded); the last
// line is read without its line feed.
TEST_F(SearchRunTest, LongLinesAndLastLineWithoutLineFeed) {
    std::string longName(3 << 20, 'n');
    addDatabase("aaaaaaaaaaaaa", "D", {"/d/"}, {item(0, longName + ".bin", 'a', 1, 1)});
    std::string dbt = test::readFile(state.vPathDB + "aaaaaaaaaaaaa.dbt") + item(0, "last.bin", 'a', 1, 1);
    writeFile(state.vPathDB + "aaaaaaaaaaaaa.dbt", dbt);
    SearchSummary s = run("*.bin", SearchMode::Classic);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "last.bin");
    EXPECT_EQ(s.skippedLines, 1);
}

// The item file is read in windows of a few hundred KB: lines cut by a window's edge, with the literal
// a query needs on either side of the cut, and lines ended by CR LF are each found once, whole.
TEST_F(SearchRunTest, LinesAcrossReadWindowsAndCrLf) {
    std::vector<std::string> items, expectedReport, expectedAll;
    for (int i = 0; i < 90000; ++i) {
        std::string name = "f" + std::to_string(i) + std::string(static_cast<size_t>(i % 41), 'p') +
                           (i % 3 == 0 ? "report" : "") + ".txt";
        items.push_back(item(0, name, 'a', i, 1) + (i % 5 == 0 ? "\r" : ""));
        if (i % 3 == 0) expectedReport.push_back(name);
        expectedAll.push_back(name);
    }
    addDatabase("aaaaaaaaaaaaa", "D", {"/d/"}, items);
    ASSERT_GT(test::readFile(state.vPathDB + "aaaaaaaaaaaaa.dbt").size(), size_t(4) << 20);
    struct Case {
        const char* query;
        SearchMode mode;
        const std::vector<std::string>* expected;
    } cases[] = {{"report", SearchMode::Full, &expectedReport},  // jumps from literal to literal
                 {"*.txt", SearchMode::Classic, &expectedAll}};  // tests every line
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        SearchSummary s = run(c.query, c.mode);
        EXPECT_EQ(s.skippedLines, 0);
        std::vector<std::string> found = names();  // one extension: the run keeps the file order
        EXPECT_EQ(found, *c.expected);
    }
}

// An item file laid out byte by byte against the edges of the chunks it is read in.
struct ChunkedItems {
    static constexpr size_t B = ChunkReader::kChunk;
    const std::string header = ";Databases - NOT EDIT - v.2020\n";
    std::string body;  // the lines after the header, each with its LF
    std::vector<std::string> lines;
    int serial = 0;

    size_t size() const { return header.size() + body.size(); }
    void add(const std::string& l) {
        lines.push_back(l);
        body += l + "\n";
    }
    // A line of exactly `length` bytes whose name ends in ".txt"; `word` is put at the name's end, or
    // at `at` bytes into the line when given.
    std::string lineOf(size_t length, const std::string& word = "", size_t at = std::string::npos) {
        const std::string stem = "f" + std::to_string(serial++);
        const size_t overhead = item(0, stem + word + ".txt", 'a', 1, 1).size();
        std::string name = stem + std::string(length - overhead, 'p') + word;
        if (at != std::string::npos) {
            const size_t prefix = item(0, "", 'a', 1, 1).find("[///]a");  // "0[///]"
            name = stem + std::string(at - prefix - stem.size(), 'p') + word +
                   std::string(length - overhead - (at - prefix - stem.size()), 'p');
        }
        return item(0, name + ".txt", 'a', 1, 1);
    }
    // Short lines up to exactly `offset` bytes into the file, every `every`-th holding `word`.
    void fillTo(size_t offset, const std::string& word = "", int every = 0) {
        while (size() < offset) {
            const size_t gap = offset - size();  // bytes left, the LF included
            const size_t length = gap >= 200 ? 40 + serial % 97 : gap - 1;
            ASSERT_GE(length, 40u);
            add(lineOf(length, every && serial % every == 0 ? word : ""));
        }
        ASSERT_EQ(size(), offset);
    }
    // The name of a line made here.
    static std::string nameOf(const std::string& l) { return l.substr(6, l.size() - 6 - 18); }
};

// A large item file is read in chunks by two readers. Long lines placed on every kind of chunk edge
// (starting on it, ending just before it, their LF on it, cut by it), shorter and longer than a chunk,
// with and without the literal, and a file that ends exactly on an edge: every other line is found once,
// in order, and the damaged ones are counted as a one-reader run counts them (a line of a chunk or more
// always; one over 64 KB only when the run looks at it).
TEST_F(SearchRunTest, LongLinesOnChunkEdges) {
    constexpr size_t B = ChunkedItems::B;
    ChunkedItems f;
    const size_t lengths[] = {kMaxDatabaseLineLength + 1, B - 1, B, 2 * B + 3};
    size_t edge = B;
    int caseNo = 0;
    for (size_t length : lengths) {
        for (int place = 0; place < 4; ++place, ++caseNo) {
            size_t start;
            do {  // the first edge with room for the line before it
                edge += B;
                start = edge;                               // starts on the edge
                if (place == 1) start = edge - length - 1;  // its LF is a chunk's last byte
                if (place == 2) start = edge - length;      // its LF is a chunk's first byte
                if (place == 3) start = edge - length / 2;  // cut by the edge
            } while (start < f.size() + 200);
            f.fillTo(start, "report", 3);
            f.add(f.lineOf(length, caseNo % 2 == 0 ? "report" : ""));
        }
    }
    edge += 3 * B;
    f.fillTo(edge, "report", 3);  // the file ends on a chunk edge
    addDatabase("aaaaaaaaaaaaa", "D", {"/d/"}, f.lines);
    const std::string dbt = test::readFile(state.vPathDB + "aaaaaaaaaaaaa.dbt");
    ASSERT_EQ(dbt, f.header + f.body);
    ASSERT_GE(static_cast<int64_t>(dbt.size()), ChunkReader::kTwoReadersFrom);

    for (bool withLiteral : {true, false}) {
        SCOPED_TRACE(withLiteral ? "report" : "*.txt");
        std::vector<std::string> expected;
        int64_t skipped = 0;
        for (const auto& l : f.lines) {
            const bool looked = !withLiteral || l.find("report") != std::string::npos;
            if (l.size() >= B || (looked && l.size() > kMaxDatabaseLineLength)) {
                ++skipped;
                continue;
            }
            if (looked) expected.push_back(ChunkedItems::nameOf(l));
        }
        SearchSummary s = withLiteral ? run("report") : run("*.txt", SearchMode::Classic);
        EXPECT_EQ(s.skippedLines, skipped);
        EXPECT_EQ(names(), expected);
    }
}

// Few hits in a large file: the second reader searches its chunks for the literal and the run passes
// over the lines before the first occurrence. Occurrences cut in two by a chunk edge, in a chunk's first
// and last whole lines, in the line a chunk ends inside, and twice in one chunk are all found, in order.
TEST_F(SearchRunTest, FewHitsAroundChunkEdges) {
    constexpr size_t B = ChunkedItems::B;
    const std::string word = "qwxzv";
    ChunkedItems f;
    std::vector<std::string> expected;
    auto hit = [&](size_t length, size_t at = std::string::npos) {
        f.add(f.lineOf(length, word, at));
        expected.push_back(ChunkedItems::nameOf(f.lines.back()));
    };
    for (size_t k = 2; k < 22; ++k) {  // each case after an odd and after an even chunk
        const size_t edge = k * B;
        f.fillTo(edge - 300);
        switch (k % 5) {
            case 0:  // the word cut by the edge, 1 to 4 bytes before it
                hit(600, 300 - (k / 5 % 4 + 1));
                break;
            case 1:  // the chunk's last whole line; the next chunk's second line
                hit(299);
                f.add(f.lineOf(100));
                hit(120);
                break;
            case 2:  // inside the line the chunk ends in, far from the edge
                f.fillTo(edge - 150);
                hit(400, 20);
                break;
            case 3:  // twice in the chunk after the edge
                f.fillTo(edge + 60);
                hit(90);
                f.fillTo(edge + B / 2);
                hit(90);
                break;
            default:  // the word just after the edge
                hit(600, 300 + 2);
                break;
        }
    }
    f.fillTo(24 * B + 777);
    addDatabase("aaaaaaaaaaaaa", "D", {"/d/"}, f.lines);
    ASSERT_GE(static_cast<int64_t>(f.size()), ChunkReader::kTwoReadersFrom);
    ASSERT_EQ(std::count_if(f.lines.begin(), f.lines.end(),
                            [&](const std::string& l) { return l.find(word) != std::string::npos; }),
              static_cast<long>(expected.size()));
    SearchSummary s = run(word);
    EXPECT_EQ(s.skippedLines, 0);
    EXPECT_EQ(names(), expected);
    s = run("qwxzw");
    EXPECT_EQ(s.found, 0);
}

TEST_F(SearchRunTest, RowsStatusesSkipsAndMissingFiles) {
    addDatabase("aaaaaaaaaaaaa", "One", {"/1/"}, {item(0, "x1", 'a', 1, 1)});
    addDatabase("bbbbbbbbbbbbb", "Two", {"/2/"}, {item(0, "x2", 'a', 1, 1)}, false);
    addDatabase("ccccccccccccc", "Indexing", {"/3/"}, {item(0, "x3", 'a', 1, 1)});
    addDatabase("ddddddddddddd", "Gone", {"/4/"}, {item(0, "x4", 'a', 1, 1)});
    addDatabase("eeeeeeeeeeeee", "Five", {"/5/"}, {item(0, "x5", 'a', 1, 1)});
    std::remove((state.vPathDB + "ddddddddddddd.dbt").c_str());
    state.searchList[1].entry.Status = "old";
    state.searchList[1].entry.TypeStatus = "04";
    state.vNameIndexDBNow = "ccccccccccccc";
    SearchSummary s = run("x");
    EXPECT_EQ(s.outcome, SearchOutcome::Finished);
    EXPECT_EQ(names(), (std::vector<std::string>{"x1", "x5"}));
    EXPECT_EQ(status(0), "04");
    EXPECT_EQ(state.searchList[1].entry.Status, "");  // unticked: text cleared, code kept
    EXPECT_EQ(status(1), "04");
    EXPECT_EQ(status(2), "01");  // being indexed: never read
    EXPECT_EQ(status(3), "06");
    EXPECT_EQ(status(4), "04");
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_NE(s.problems[0].find("Gone"), std::string::npos);
}

// Many databases, small ones read ahead and large ones read by the run itself: each row comes from its
// own database, in list order, whatever the query (a literal found late in a file, or none).
TEST_F(SearchRunTest, ManySmallAndLargeDatabasesGiveEachTheirOwnRows) {
    const std::vector<int> lines = {3, 1, 0, 7000, 2, 5, 9000, 1, 1, 4, 2, 6};  // 7000 lines: about 300 KB
    std::vector<std::string> all;                                               // every name, in list order
    for (size_t k = 0; k < lines.size(); ++k) {
        std::vector<std::string> entries;
        for (int i = 0; i < lines[k]; ++i) {
            const std::string name =
                "db" + std::to_string(k) + "-" + std::to_string(i) + (i == 1 ? "-late" : "");
            entries.push_back(item(0, name, 'a', i, k2023_05_10));
            all.push_back(name);
        }
        addDatabase("many" + std::string(9 - std::to_string(k).size(), 'x') + std::to_string(k),
                    "T" + std::to_string(k), {"/d" + std::to_string(k) + "/"}, entries);
    }
    for (const auto& [query, mode] : {std::pair{"db", SearchMode::Full}, std::pair{"late", SearchMode::Full},
                                      std::pair{"*-1?", SearchMode::Classic}}) {
        SCOPED_TRACE(query);
        std::vector<std::string> want;
        for (const auto& n : all) {
            const bool hit = std::string(query) == "db" ? true
                             : std::string(query) == "late"
                                 ? n.find("late") != std::string::npos
                                 : n.size() > 3 && n[n.size() - 3] == '-' && n[n.size() - 2] == '1';
            if (hit) want.push_back(n);
        }
        const SearchSummary s = run(query, mode);
        EXPECT_EQ(s.outcome, SearchOutcome::Finished);
        EXPECT_EQ(s.databases, static_cast<int>(lines.size()));
        ASSERT_EQ(names(), want);
        for (const auto& r : rows)
            EXPECT_EQ("db" + r.Database.substr(1) + "-", r.Name.substr(0, r.Database.size() + 2));
    }
}

TEST_F(SearchRunTest, StopDuringTheRunKeepsWhatWasFound) {
    test::makeDirs(dir / "files");
    writeFile(dir / "files/a.txt", "hello");
    writeFile(dir / "files/b.txt", "hello");
    addDatabase("aaaaaaaaaaaaa", "One", {dir / "files/"},
                {item(0, "a.txt", 'a', 5, 1), item(0, "b.txt", 'a', 5, 1)});
    addDatabase("bbbbbbbbbbbbb", "Two", {dir / "files/"}, {item(0, "a.txt", 'a', 5, 1)});
    // Stop requested at the first content file: the run looks at it right after.
    onContentFile = [&] { stop.request_stop(); };
    SearchOptions o;
    o.query = "*.txt";
    o.mode = SearchMode::Classic;
    o.contentFilter = true;
    o.content = "hello";
    SearchSummary s = run(o);
    EXPECT_EQ(s.outcome, SearchOutcome::Stopped);
    EXPECT_EQ(names(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(status(0), "03");
    EXPECT_EQ(status(1), "01");
    EXPECT_FALSE(state.vHiloSearchStart);
}

// A stop is noticed before the next line is read: after a database's last line the
// database counts as finished and the next database read is the one that shows "Stopped".
TEST_F(SearchRunTest, StopIsNoticedAtTheNextLine) {
    test::makeDirs(dir / "files");
    writeFile(dir / "files/a.txt", "hello");
    struct Case {
        const char* label;
        bool beforeTheRun;  // requested before the run starts, else at the first content file
        std::vector<std::string> found;
        std::vector<std::string> statuses;
    } cases[] = {
        {"before the first database", true, {}, {"03", "01", "01"}},
        {"at the last line of a database", false, {"a.txt"}, {"04", "04", "03"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        state.searchList.clear();
        addDatabase("aaaaaaaaaaaaa", "One", {dir / "files/"}, {item(0, "a.txt", 'a', 5, 1)});
        addDatabase("bbbbbbbbbbbbb", "Empty", {dir / "files/"}, {});  // header only: no line to stop at
        addDatabase("ccccccccccccc", "Three", {dir / "files/"}, {item(0, "a.txt", 'a', 5, 1)});
        stop = std::stop_source();
        if (c.beforeTheRun) stop.request_stop();
        onContentFile = [&] { stop.request_stop(); };
        SearchOptions o;
        o.query = "*.txt";
        o.mode = SearchMode::Classic;
        o.contentFilter = true;
        o.content = "hello";
        SearchSummary s = run(o);
        EXPECT_EQ(s.outcome, SearchOutcome::Stopped);
        EXPECT_EQ(names(), c.found);
        EXPECT_EQ((std::vector<std::string>{status(0), status(1), status(2)}), c.statuses);
        EXPECT_FALSE(state.vHiloSearchStart);
    }
}

// A Stop in the middle of a large file, read by two readers: the run ends at the next line with the rows
// found up to there, in file order, and the next search reads the whole file again.
TEST_F(SearchRunTest, StopInTheMiddleOfALargeFile) {
    std::vector<std::string> items;
    for (int i = 0; i < 100000; ++i) items.push_back(item(0, "f" + std::to_string(i) + ".txt", 'a', i, 1));
    addDatabase("aaaaaaaaaaaaa", "Big", {"/big/"}, items);
    ASSERT_GE(static_cast<int64_t>(test::readFile(state.vPathDB + "aaaaaaaaaaaaa.dbt").size()),
              ChunkReader::kTwoReadersFrom);
    // Asks for the stop once it holds `stopAt` names (0: never).
    struct SlowSink : ResultSink {
        std::stop_source stop;
        size_t stopAt = 0;
        std::vector<std::string> names;
        void add(const FoundItem& f) override {
            names.emplace_back(f.name);
            if (stopAt && names.size() >= stopAt) stop.request_stop();
        }
    };
    SearchOptions o;
    o.query = "*.txt";
    o.mode = SearchMode::Classic;
    SlowSink stopped;
    stopped.stopAt = 1000;
    SearchSummary s = runSearch(state, o, stopped, stopped.stop.get_token());
    EXPECT_EQ(s.outcome, SearchOutcome::Stopped);
    EXPECT_EQ(status(0), "03");
    ASSERT_GE(stopped.names.size(), 1000u);
    ASSERT_LT(stopped.names.size(), items.size());
    for (size_t i = 0; i < stopped.names.size(); ++i)
        ASSERT_EQ(stopped.names[i], "f" + std::to_string(i) + ".txt");

    SlowSink whole;
    s = runSearch(state, o, whole, whole.stop.get_token());
    EXPECT_EQ(s.outcome, SearchOutcome::Finished);
    EXPECT_EQ(whole.names.size(), items.size());
}

TEST_F(SearchRunTest, IndexRunStartingOnTheDatabaseEndsItsReading) {
    test::makeDirs(dir / "files");
    writeFile(dir / "files/a.txt", "hello");
    addDatabase("aaaaaaaaaaaaa", "One", {dir / "files/"},
                {item(0, "a.txt", 'a', 5, 1), item(0, "a.txt", 'a', 5, 1)});
    addDatabase("bbbbbbbbbbbbb", "Two", {dir / "files/"}, {item(0, "a.txt", 'a', 5, 1)});
    int files = 0;
    onContentFile = [&] {  // at the first content file
        if (++files == 1) state.vNameIndexDBNow = "aaaaaaaaaaaaa";
    };
    SearchOptions o;
    o.query = "a.txt";
    o.contentFilter = true;
    o.content = "hello";
    SearchSummary s = run(o);
    EXPECT_EQ(s.outcome, SearchOutcome::Finished);
    EXPECT_EQ(s.found, 2);  // one from each database
    EXPECT_EQ(status(0), "04");
    EXPECT_EQ(status(1), "04");
}

TEST_F(SearchRunTest, ContentFilterNeverFindsFolders) {
    test::makeDirs(dir / "files/docs");
    writeFile(dir / "files/notes", "the docs are here");
    addDatabase("aaaaaaaaaaaaa", "One", {dir / "files/"},
                {item(0, "docs", 'f', 4096, 1), item(0, "notes", 'a', 5, 1), item(0, "missing", 'a', 5, 1)});
    SearchOptions o;
    o.query = "*";
    o.mode = SearchMode::Classic;
    o.contentFilter = true;
    o.content = "DOCS";
    run(o);
    EXPECT_EQ(names(), std::vector<std::string>{"notes"});
}

TEST_F(SearchRunTest, WhatStartsNothing) {
    addDatabase("aaaaaaaaaaaaa", "One", {"/1/"}, {item(0, "x1", 'a', 1, 1)});
    EXPECT_EQ(run("   ").outcome, SearchOutcome::NotStarted);
    state.vHiloSearchStart = true;  // a click during a run only stops it
    EXPECT_EQ(run("x").outcome, SearchOutcome::NotStarted);
    EXPECT_FALSE(state.vHiloSearchStart);
    state.searchList[0].ticked = false;
    EXPECT_EQ(run("x").outcome, SearchOutcome::NotStarted);
    state.searchList[0].ticked = true;
    IndexSemaphore indexRun;  // held by a live index run (one nobody holds is stale and removed)
    std::string why;
    ASSERT_EQ(indexRun.acquire(state.semaphorePath(), why), IndexSemaphore::Outcome::Held);
    SearchSummary s = run("x");
    EXPECT_EQ(s.outcome, SearchOutcome::Refused);
    EXPECT_EQ(s.message, "Please, Stop Index");
    EXPECT_TRUE(rows.empty());
}

TEST_F(SearchRunTest, UnsafeFileNameIsNotOpened) {
    addDatabase("aaaaaaaaaaaaa", "One", {"/1/"}, {item(0, "x1", 'a', 1, 1)});
    state.searchList[0].entry.NameRealHide = "../aaaaaaaaaaaaa";
    SearchSummary s = run("x");
    EXPECT_EQ(s.found, 0);
    EXPECT_EQ(status(0), "06");
}

TEST(SizeFromBox, Units) {
    struct Case {
        const char* text;
        int unit;
        bool ok;
        int64_t want;
    } cases[] = {
        {"", 1, true, 0},     {"0", 0, true, 0},         {"10", 2, true, 10 << 20},
        {"2", 1, true, 2048}, {"3", 4, true, 3LL << 40}, {"1x", 0, false, 0},
        {"-1", 0, false, 0},  {"9000000", 4, false, 0},  {"99999999999999999999", 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t v = -1;
        EXPECT_EQ(sizeFromBox(c.text, c.unit, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.want);
        }
    }
}

// A line longer than 64 KB is a damaged line, skipped and counted, whether it fits the read buffer or
// not; memory stays bounded (issue: a 10 GB line once grew the buffer until bad_alloc).
TEST_F(SearchRunTest, LinesLongerThan64KBAreSkippedAndCounted) {
    const std::string longName(70 * 1024, 'x');
    const std::string beyondTheBuffer(3 << 20, 'y');
    addDatabase("aaaaaaaaaaaaa", "D", {"/d/", "/" + std::string(70 * 1024, 'p') + "/"},
                {item(0, "a.txt", 'a', 1, 0), item(0, longName, 'a', 1, 0), item(0, "b.txt", 'a', 1, 0),
                 beyondTheBuffer, item(0, "c.txt", 'a', 1, 0), item(1, "in-a-long-folder.txt", 'a', 1, 0)});
    SearchSummary s = run("*", SearchMode::Classic);
    std::vector<std::string> found = names();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(s.skippedLines, 3);
}

// Only regular files are read as database files: a FIFO or a link to a device is refused at once
// with a message, never waited on or read for ever.
TEST_F(SearchRunTest, SpecialFilesInTheDatabasesFolderAreRefusedNotRead) {
    struct Case {
        const char* what;
        const char* ext;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"FIFO item file", ".dbt", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"FIFO path file", ".prt", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"item file linked to /dev/zero", ".dbt",
         [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state.searchList.clear();
        addDatabase("aaaaaaaaaaaaa", "D", {"/d/"}, {item(0, "a.txt", 'a', 1, 0)});
        const std::string target = state.vPathDB + "aaaaaaaaaaaaa" + c.ext;
        ::unlink(target.c_str());
        c.make(target);
        int rc = test::runWithTimeLimit(
            [&] {
                SearchSummary s = run("*", SearchMode::Classic);
                bool said =
                    !s.problems.empty() && s.problems[0].find("not a regular file") != std::string::npos;
                return said && rows.empty() ? 0 : 1;
            },
            std::chrono::seconds(10));
        EXPECT_EQ(rc, 0) << "-1: the search blocked or read without end";
        ::unlink(target.c_str());
    }
}

}  // namespace
}  // namespace tolvik
