#include "search/typeahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "members/member_file.h"
#include "search/result_table.h"
#include "search/search_run.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

constexpr int64_t kDay = 86400;
constexpr int64_t k2023_05_10 = 19487 * kDay;  // local seconds of 2023-05-10 00:00:00

std::string item(int folder, const std::string& name, char kind, const std::string& size,
                 const std::string& time) {
    return std::to_string(folder) + "[///]" + name + "[///]" + kind + "[///]" + size + "[///]" + time;
}
std::string item(int folder, const std::string& name, char kind, int64_t size, int64_t time) {
    return item(folder, name, kind, std::to_string(size), std::to_string(time));
}

// Every field of every row, in order: what the results list shows and sorts by.
std::vector<std::string> rowTexts(const ResultTable& t) {
    std::vector<std::string> out;
    for (const ResultEntry& e : t.entries())
        out.push_back(e.Name + "|" + e.Folder + "|" + e.Extension + "|" + e.Size + "|" + e.Modified + "|" +
                      e.Database + "|" + e.RawSize + "|" + e.ExtensionKey + "|" + e.TypeFile + "|" +
                      e.RawModified);
    return out;
}

class TypeaheadTest : public ::testing::Test {
  protected:
    TypeaheadTest() : state(dir.path(), true) {}

    void addDatabase(const std::string& realName, const std::string& title,
                     const std::vector<std::string>& folders, const std::vector<std::string>& lines,
                     bool ticked = true) {
        writeDatabase(realName, folders, lines);
        SearchRow row;
        row.ticked = ticked;
        row.entry.Name = title;
        row.entry.NameRealHide = realName;
        state.searchList.push_back(row);
    }
    // As an index run leaves them: written under other names, then renamed into place.
    void writeDatabase(const std::string& realName, const std::vector<std::string>& folders,
                       const std::vector<std::string>& lines) {
        std::string prt, dbt = std::string(kDatabaseHeader) + "\n";
        for (size_t i = 0; i < folders.size(); ++i) prt += std::to_string(i) + "[///]" + folders[i] + "\n";
        for (const auto& l : lines) dbt += l + "\n";
        const std::string base = state.vPathDB + realName;
        writeFile(base + ".prt.new", prt);
        writeFile(base + ".dbt.new", dbt);
        ASSERT_EQ(::rename((base + ".prt.new").c_str(), (base + ".prt").c_str()), 0);
        ASSERT_EQ(::rename((base + ".dbt.new").c_str(), (base + ".dbt").c_str()), 0);
    }

    // The fixture catalogue: two databases with names in every case, extensions of every form, links and
    // folders, raw numbers that are not plain, numbers beyond 32 bits, and damaged lines of every kind.
    void addFixture() {
        addDatabase("aaaaaaaaaaaaa", "Photos",
                    {"/data/", "/data/Canon/", "/data/Nikon 2023/", "/data/système/"},
                    {
                        item(0, "report.pdf", 'a', 1536, k2023_05_10 + 3600),
                        item(0, "Report 2023.docx", 'a', 2048, k2023_05_10 + 86399),
                        item(0, "REPORT", 'a', 0, k2023_05_10),
                        item(0, "Canon", 'f', 4096, k2023_05_10 - kDay),
                        item(1, "IMG_0001.jpg", 'a', 3000000, k2023_05_10 + 60),
                        item(1, "IMG_0002.JPG", 'a', 5000000000, k2023_05_10 + 61),  // beyond 32 bits
                        item(1, "rep.jpg", 'A', 12, k2023_05_10 - 2 * kDay),
                        item(1, "photo.jpeg", 'a', "0007", "0" + std::to_string(k2023_05_10)),  // not plain
                        item(2, "This is a test", 'a', 100, 4102444800),  // 2100: beyond 32 bits
                        item(2, "Program Files", 'F', 7, -100),           // before 1970
                        item(2, "my report draft.txt", 'a', 700, k2023_05_10 + kDay),
                        item(3, "é.txt", 'a', 1, k2023_05_10),
                        item(3, "Été.txt", 'a', -5, k2023_05_10),  // a negative size: a damaged line
                        item(3, "x\\y.z\\w", 'a', 1, k2023_05_10),
                        item(3, ".profile", 'a', 5, k2023_05_10),
                        item(3, "star*name", 'a', 5, k2023_05_10),
                        item(3, "q?mark", 'a', 5, k2023_05_10),
                        item(3, "pipe|name", 'a', 5, k2023_05_10),
                        item(3, "tab\tname.TXT", 'a', 5, k2023_05_10),
                        item(3, "", 'a', 5, k2023_05_10),  // an empty name
                        item(3, "a.b.c", 'a', 5, k2023_05_10) + "\r",
                        // Damaged: lines a search skips, whatever their name.
                        "report-short[///]x",
                        item(9, "report-nofolder", 'a', 1, 1),
                        "00[///]report-leading-zero[///]a[///]1[///]1",  // folder 0: not damaged
                        "-0[///]report-minus[///]a[///]1[///]1",
                        item(0, "report-badsize", 'a', "12x", "1"),
                        item(0, "report-badtime", 'a', "1", ""),
                        "",
                        item(0, "report-long" + std::string(70000, 'x'), 'a', 1, 1),
                        item(1, "repo", 'a', 99, k2023_05_10 + 5),
                        // Read by the rule itself, not as the usual line: all the same.
                        "1[///]report-skipped[///]a[//x]5[///]" + std::to_string(k2023_05_10),
                        item(1, "report a[//b", 'a', 1, k2023_05_10),
                        "0000000000001[///]report-long-folder[///]a[///]1[///]" + std::to_string(k2023_05_10),
                        item(0, "report-19-digits", 'a', "1000000000000000000", "1"),
                        item(0, "report-two-cr", 'a', "1", "5\r\r"),
                        "0[///]x[///]report[///]a[///]1[///]2",
                    });
        addDatabase("bbbbbbbbbbbbb", "Work", {"/work/", "/work/Report/", "/work/Work/"},
                    {
                        item(0, "Report", 'f', 4096, k2023_05_10),
                        item(1, "report.txt", 'a', 10, k2023_05_10 + 10),
                        item(1, "budget.xlsx", 'a', 20000, k2023_05_10 + 20),
                        item(1, "a.txt", 'a', 30, k2023_05_10 + 30),
                        item(2, "a.txt", 'a', 40, k2023_05_10 + 40),
                        item(2, "notes.TXT", 'a', 1 << 20, k2023_05_10 + 50),
                        item(2, "rpgoram fioels", 'a', 1, k2023_05_10),
                        item(2, "Program Files", 'f', 4096, k2023_05_10),
                        item(2, "repository", 'f', 4096, k2023_05_10 + 2 * kDay),
                    });
        addDatabase("ccccccccccccc", "Unticked", {"/off/"}, {item(0, "report.off", 'a', 1, 1)}, false);
    }

    // The rows the Search button's run gives today.
    std::vector<std::string> enterRows(const SearchOptions& o) {
        ResultTable table(state.captions);
        const SearchSummary s = runSearch(state, o, table);
        EXPECT_NE(s.outcome, SearchOutcome::Refused);
        return rowTexts(table);
    }

    std::vector<TypeaheadDatabase> loaded(LoadedCatalogue& catalogue) {
        LoadedCatalogue::Acquired a = catalogue.acquire(state.vPathDB, typeaheadSources(state, state));
        EXPECT_TRUE(a.problems.empty()) << a.problems.front();
        return a.databases;
    }

    TempDir dir;
    TolvikState state;
};

std::string modeName(SearchMode m) {
    static const char* names[] = {"Full", "Classic", "Fuzzy", "Sensitive"};
    return names[static_cast<int>(m)];
}

TEST_F(TypeaheadTest, RowsEqualTheSearchRunsForEveryQueryModeAndOption) {
    addFixture();
    LoadedCatalogue catalogue;
    const auto dbs = loaded(catalogue);
    ASSERT_EQ(dbs.size(), 2u);
    const char* queries[] = {"r",
                             "re",
                             "rep",
                             "report",
                             "REPORT",
                             "report draft",
                             "rep // jpg",
                             "*.jpg",
                             "*.jp?",
                             "*.JPG",
                             "*",
                             "*.",
                             "*.*",
                             "a*.*",
                             "*?is???t*",
                             "*.jpg|*.png",
                             "x|*",
                             "\\*x",
                             "star\\*name",
                             "q\\?mark",
                             "pipe\\|name",
                             "*.jpg <Canon>",
                             "<data>",
                             "*.txt <Work> // *.txt",
                             "// *.txt",
                             "<>",
                             "é",
                             "É",
                             "ÉTÉ.txt",
                             "report <SYSTÈME> // *.txt",
                             "rpgoram fioels",
                             "img 0001",
                             "Program Files",
                             "x\\y",
                             "[/~/] report",
                             "  report  ",
                             "a",
                             "0007"};  // the raw size text of "photo.jpeg", not its name
    struct Options {
        const char* name;
        bool date, size;
        int64_t from, to, min, max;
    } options[] = {
        {"none", false, false, 0, 0, 0, 0},
        {"date", true, false, 19487, 19488, 0, 0},
        {"date reversed", true, false, 19488, 19486, 0, 0},
        {"date before 1970", true, false, -1, -1, 0, 0},
        {"size", false, true, 0, 0, 10, 4096},
        {"size reversed beyond 32 bits", false, true, 0, 0, 6000000000, 2000000},
        {"negative size", false, true, 0, 0, -10, 0},
        {"both", true, true, 19487, 19487, 0, 1 << 20},
    };
    size_t nonEmpty = 0, total = 0;
    for (const char* q : queries) {
        for (SearchMode mode :
             {SearchMode::Full, SearchMode::Classic, SearchMode::Fuzzy, SearchMode::Sensitive}) {
            for (const Options& opt : options) {
                SCOPED_TRACE(std::string("query '") + q + "' " + modeName(mode) + " options " + opt.name);
                SearchOptions o;
                o.query = q;
                o.mode = mode;
                o.dateFilter = opt.date;
                o.fromDay = opt.from;
                o.toDay = opt.to;
                o.sizeFilter = opt.size;
                o.minSize = opt.min;
                o.maxSize = opt.max;
                const auto want = enterRows(o);
                // Fresh ones (whole scans): on one thread, and split between two however few the entries.
                for (int threads : {1, 2}) {
                    SCOPED_TRACE(threads);
                    TypeaheadSearch search(threads, 1);
                    TypeaheadOutcome got = search.run(o, dbs, state.captions);
                    ASSERT_EQ(got.end, TypeaheadEnd::Finished);
                    ASSERT_TRUE(got.table);
                    EXPECT_FALSE(got.narrowed);
                    EXPECT_EQ(got.found, static_cast<int64_t>(want.size()));
                    EXPECT_EQ(rowTexts(*got.table), want);
                }
                nonEmpty += want.empty() ? 0 : 1;
                total += want.size();
            }
        }
    }
    // The table is no comparison of empty lists.
    EXPECT_GT(nonEmpty, 400u);
    EXPECT_GT(total, 2000u);
}

// Members of listed archives are found by type-ahead as by the Search button: the same rows in the same
// places among the entries (after their database's entries of one extension key), marked as members.
TEST_F(TypeaheadTest, MembersOfArchivesGiveTheSearchRunsRows) {
    addFixture();
    const std::vector<std::pair<std::string, std::vector<Member>>> sides[] = {
        {{"/data/Canon/photos-2019.zip",
          {{"DCIM", 'f', 0, k2023_05_10},
           {"DCIM/report.jpg", 'a', 77, k2023_05_10 + 5},
           {"DCIM/IMG_0009.JPG", 'a', 5000000000, k2023_05_10 - kDay},
           {"notes/report.txt", 'a', 3, 1}}},
         {"/data/old.tar.gz", {{"a.txt", 'a', 30, k2023_05_10}}}},
        {{"/work/Report/w.zip", {{"report.txt", 'a', 11, k2023_05_10 + 10}, {"x/y/report", 'a', 1, 2}}}},
    };
    const char* names[] = {"aaaaaaaaaaaaa", "bbbbbbbbbbbbb"};
    for (size_t d = 0; d < 2; ++d) {
        MemberFileWriter w;
        ASSERT_TRUE(w.open(memberFilePath(state.vPathDB, names[d])));
        int64_t line = 0;
        for (const auto& [path, members] : sides[d])
            w.add(ArchiveRecord{line++, path, 100, 1, ArchiveState::Listed, 0, members});
        ASSERT_TRUE(w.finish());
        ASSERT_TRUE(w.publish());
    }
    LoadedCatalogue catalogue;
    const auto dbs = loaded(catalogue);
    auto marked = [](const ResultTable& t) {
        std::vector<std::string> rows = rowTexts(t);
        for (size_t i = 0; i < rows.size(); ++i) rows[i] += t.inArchive(i) ? "|member" : "";
        return rows;
    };
    size_t members = 0;
    for (const char* q : {"report", "*.txt", "*", "rep <DCIM>", "a", "*.JPG"}) {
        for (bool size : {false, true}) {
            SCOPED_TRACE(std::string(q) + (size ? " with sizes" : ""));
            SearchOptions o;
            o.query = q;
            o.sizeFilter = size;
            o.minSize = 10;
            o.maxSize = 100;
            ResultTable enter(state.captions);
            runSearch(state, o, enter);
            TypeaheadSearch search(1);
            TypeaheadOutcome got = search.run(o, dbs, state.captions);
            ASSERT_EQ(got.end, TypeaheadEnd::Finished);
            EXPECT_EQ(marked(*got.table), marked(enter));
            EXPECT_EQ(got.found, static_cast<int64_t>(enter.size()));
            for (size_t i = 0; i < enter.size(); ++i) members += enter.inArchive(i) ? 1 : 0;
            o.archives = false;
            ResultTable without(state.captions);
            runSearch(state, o, without);
            for (size_t i = 0; i < without.size(); ++i) EXPECT_FALSE(without.inArchive(i));
        }
    }
    EXPECT_GT(members, 12u);
}

// Typing letter by letter: each keystroke's rows equal a whole scan's and the Search button's, and
// only the keystrokes whose hits can only shrink look at the last hits alone.
TEST_F(TypeaheadTest, NarrowingGivesTheRowsOfAWholeScan) {
    addFixture();
    LoadedCatalogue catalogue;
    const auto dbs = loaded(catalogue);
    struct Key {
        const char* text;
        bool narrowed;
    };
    struct Case {
        SearchMode mode;
        std::vector<Key> keys;
    } cases[] = {
        {SearchMode::Full,
         {{"r", false}, {"re", true}, {"rep", true}, {"repo", true}, {"repor", true}, {"report", true}}},
        {SearchMode::Full,
         {{"rep", false}, {"rep ", true}, {"rep d", true}, {"rep dr", true}, {"re dr", false}}},
        // "a /" asks for a "/" in the name; "a //" then asks for "a" alone: the hits grow again.
        {SearchMode::Full, {{"a", false}, {"a ", true}, {"a /", true}, {"a //", false}, {"a // b", false}}},
        // "0007" is the raw size text of "photo.jpeg" (kept in its record), not a name.
        {SearchMode::Full, {{"0", false}, {"00", true}, {"0007", true}}},
        {SearchMode::Full,
         {{"*.jpg <Can", false},
          {"*.jpg <Cano", true},
          {"*.jpg <Canon>", false},
          {"*.jpg <Canon> i", true},
          {"*.jpg <Canon> <data> i", true}}},
        {SearchMode::Full, {{"t?", false}, {"t?s", true}, {"t?st", true}}},
        {SearchMode::Classic,
         {{"*", false}, {"*.", true}, {"*.j", false}, {"*.jp", false}, {"*.jpg", false}}},
        {SearchMode::Classic,
         {{"I", false},
          {"IM", false},
          {"IMG*", false},
          {"IMG_*", true},
          {"IMG_0*", true},
          {"IMG_0*.jpg", true}}},
        {SearchMode::Classic, {{"*.jpg", false}, {"*.jpg|", false}, {"*.jpg|*", false}}},
        {SearchMode::Classic, {{"x\\", false}, {"x\\*", false}, {"*a*", false}, {"*a*b*c", true}}},
        {SearchMode::Sensitive, {{"r", false}, {"re", false}, {"rep", false}, {"repo", false}}},
        {SearchMode::Sensitive, {{"*", false}, {"*R", true}, {"*Re", false}, {"R*", false}, {"Re*", true}}},
        {SearchMode::Fuzzy, {{"rep", false}, {"rep ", true}, {"repo", false}, {"report", false}}},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 2}) {
            TypeaheadSearch typing(threads, 1);
            for (const Key& k : c.keys) {
                SCOPED_TRACE(modeName(c.mode) + " '" + k.text + "' threads " + std::to_string(threads));
                SearchOptions o;
                o.query = k.text;
                o.mode = c.mode;
                TypeaheadOutcome got = typing.run(o, dbs, state.captions);
                ASSERT_EQ(got.end, TypeaheadEnd::Finished);
                EXPECT_EQ(got.narrowed, k.narrowed);
                TypeaheadOutcome whole = TypeaheadSearch().run(o, dbs, state.captions);
                EXPECT_EQ(rowTexts(*got.table), rowTexts(*whole.table));
                EXPECT_EQ(rowTexts(*got.table), enterRows(o));
            }
        }
    }
}

// Earlier hits close together in one stretch of a block and far apart in the next, with the typed
// literal also in the names between them that the path word keeps out: each keystroke's rows are the
// Search button's.
TEST_F(TypeaheadTest, NarrowingOverCloseAndScatteredHits) {
    std::vector<std::string> lines;
    for (int i = 0; i < 4096; ++i)  // every other one in /alpha/: the first stretch of hits
        lines.push_back(
            item(i % 2, (i % 5 ? "report " : "rep ") + std::to_string(i) + ".txt", 'a', i, k2023_05_10));
    for (int i = 0; i < 12000; ++i)  // one in 200 in /alpha/
        lines.push_back(item(i % 200 ? 1 : 0, (i % 400 ? "report " : "rep ") + std::to_string(i) + ".pdf",
                             'a', i, k2023_05_10));
    addDatabase("aaaaaaaaaaaaa", "Mixed", {"/alpha/", "/beta/"}, lines);
    LoadedCatalogue catalogue;
    const auto dbs = loaded(catalogue);
    for (int threads : {1, 2}) {
        TypeaheadSearch typing(threads, 1);
        for (const char* text : {"rep <alpha>", "repo <alpha>", "report <alpha>", "report 1 <alpha>", "re",
                                 "rep", "report 2", "report 2.pdf"}) {
            SCOPED_TRACE(std::string(text) + " threads " + std::to_string(threads));
            SearchOptions o;
            o.query = text;
            TypeaheadOutcome got = typing.run(o, dbs, state.captions);
            ASSERT_EQ(got.end, TypeaheadEnd::Finished);
            const auto want = enterRows(o);
            EXPECT_EQ(rowTexts(*got.table), want);
            EXPECT_GT(want.size(), 50u);
        }
    }
}

TEST_F(TypeaheadTest, NarrowsOnlyForTheSameOptionsAndDatabases) {
    addFixture();
    LoadedCatalogue catalogue;
    const auto dbs = loaded(catalogue);
    TypeaheadSearch typing;
    SearchOptions o;
    o.query = "re";
    ASSERT_EQ(typing.run(o, dbs, state.captions).end, TypeaheadEnd::Finished);
    o.query = "rep";
    o.sizeFilter = true;
    o.maxSize = 100;
    EXPECT_FALSE(typing.run(o, dbs, state.captions).narrowed);  // another size range: a whole scan
    o.query = "repo";
    EXPECT_TRUE(typing.run(o, dbs, state.captions).narrowed);
    o.mode = SearchMode::Classic;
    o.query = "repo*";
    EXPECT_FALSE(typing.run(o, dbs, state.captions).narrowed);  // another mode
    o.query = "repo*t";
    const std::vector<TypeaheadDatabase> first(dbs.begin(), dbs.begin() + 1);
    TypeaheadOutcome one = typing.run(o, first, state.captions);  // fewer databases
    EXPECT_FALSE(one.narrowed);
    o.query = "repo*xt";
    EXPECT_TRUE(typing.run(o, first, state.captions).narrowed);
    typing.forget();
    o.query = "repo*xt ";
    EXPECT_FALSE(typing.run(o, first, state.captions).narrowed);
}

TEST(QueryNarrows, FollowsTheTermsTokenSequences) {
    struct Case {
        const char* before;
        const char* after;
        SearchMode mode;
        bool narrows;
    } cases[] = {
        {"doc", "docx", SearchMode::Full, true},
        {"doc", "DOC", SearchMode::Full, true},  // the same once A-Z are folded
        {"doc", "DOC", SearchMode::Sensitive, false},
        {"doc", "adoc", SearchMode::Full, true},
        {"doc", "do", SearchMode::Full, false},
        {"d?c", "d?cx", SearchMode::Full, true},
        {"d?c", "dxc", SearchMode::Full, false},  // conservative: "?" is no literal's place holder
        {"a b", "b a", SearchMode::Full, true},
        {"a b", "a", SearchMode::Full, false},
        {"a", "a b", SearchMode::Full, true},
        {"a // b", "a // bc", SearchMode::Full, true},
        {"a // b", "ax // b", SearchMode::Full, false},  // only the last alternative may change
        {"a // b", "a // b // c", SearchMode::Full, false},
        {"a <x>", "a <x> <y>", SearchMode::Full, true},
        {"a <x>", "a <y>", SearchMode::Full, false},
        {"a <x>", "a", SearchMode::Full, false},
        {"*", "*.", SearchMode::Classic, true},
        {"*.", "*.j", SearchMode::Classic, false},
        {"a*", "ab*", SearchMode::Classic, true},
        {"a*", "ab", SearchMode::Classic, true},
        {"*b", "ab", SearchMode::Classic, true},
        {"a*c", "abc", SearchMode::Classic, true},
        {"a*c", "ab", SearchMode::Classic, false},
        {"a*b*c", "a*xbx*c", SearchMode::Classic, true},
        {"a*b*c", "a*c*b", SearchMode::Classic, false},
        {"ab*", "a*b", SearchMode::Classic, false},
        {"x\\", "x\\*", SearchMode::Classic, false},  // the "\" becomes an escape: "*" turns literal
        {"x*", "x\\*", SearchMode::Classic, true},    // a literal "*" after "x" is still "x" then anything
        {"*.jpg", "*.jpg|", SearchMode::Classic, false},
        {"*.jpg|*.png", "*.png", SearchMode::Classic, true},
        {"[/~/]", "[/~/]x", SearchMode::Classic, false},  // a term that is the marker text: never
        {"rep", "rep ", SearchMode::Fuzzy, true},
        {"rep", "repo", SearchMode::Fuzzy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.before + "' -> '" + c.after + "' " + modeName(c.mode));
        const SearchQuery before = compileQuery(trimQueryText(c.before), c.mode);
        const SearchQuery after = compileQuery(trimQueryText(c.after), c.mode);
        EXPECT_EQ(queryNarrows(before, after), c.narrows);
    }
}

TEST_F(TypeaheadTest, ARewrittenDatabaseIsReadAgainWithItsNewEntries) {
    addDatabase("aaaaaaaaaaaaa", "Photos", {"/data/"}, {item(0, "old.txt", 'a', 1, k2023_05_10)});
    addDatabase("bbbbbbbbbbbbb", "Work", {"/work/"}, {item(0, "work.txt", 'a', 1, k2023_05_10)});
    LoadedCatalogue catalogue;
    TypeaheadSearch typing;
    SearchOptions o;
    o.query = "txt";
    LoadedCatalogue::Acquired a = catalogue.acquire(state.vPathDB, typeaheadSources(state, state));
    EXPECT_EQ(a.loads, 2);
    TypeaheadOutcome before = typing.run(o, a.databases, state.captions);
    ASSERT_EQ(before.found, 2);

    a = catalogue.acquire(state.vPathDB, typeaheadSources(state, state));
    EXPECT_EQ(a.loads, 0);  // unchanged files: the loaded form is used
    EXPECT_TRUE(a.databases[0].data->current());

    // An index run rewrites the first database; the same size and time would not hide it either.
    writeDatabase("aaaaaaaaaaaaa", {"/data/", "/data/new/"},
                  {item(0, "old.txt", 'a', 1, k2023_05_10), item(1, "new.txt", 'a', 2, k2023_05_10)});
    EXPECT_FALSE(a.databases[0].data->current());
    EXPECT_TRUE(a.databases[1].data->current());
    a = catalogue.acquire(state.vPathDB, typeaheadSources(state, state));
    EXPECT_EQ(a.loads, 1);
    o.query = "txt ";  // narrows the last text, but the databases are others now
    TypeaheadOutcome after = typing.run(o, a.databases, state.captions);
    EXPECT_FALSE(after.narrowed);
    EXPECT_EQ(rowTexts(*after.table), enterRows(o));
    EXPECT_EQ(after.found, 3);
    // The rows of the earlier search stay readable: the table keeps the old loaded form alive.
    EXPECT_EQ(before.table->name(0), "old.txt");
    EXPECT_EQ(before.table->folder(0), "/data/");

    // An unticked database is dropped, a database whose files are gone is a problem.
    state.searchList[1].ticked = false;
    a = catalogue.acquire(state.vPathDB, typeaheadSources(state, state));
    EXPECT_EQ(catalogue.databases(), 1u);
    ASSERT_EQ(::unlink((state.vPathDB + "aaaaaaaaaaaaa.dbt").c_str()), 0);
    a = catalogue.acquire(state.vPathDB, typeaheadSources(state, state));
    EXPECT_TRUE(a.databases.empty());
    ASSERT_EQ(a.problems.size(), 1u);
    EXPECT_NE(a.problems[0].find("Photos"), std::string::npos);
}

// The databases to read must fit in half of the memory before any is read; those loaded already cost
// nothing more.
TEST_F(TypeaheadTest, ALoadThatDoesNotFitInHalfTheMemoryReadsNothing) {
    addDatabase("aaaaaaaaaaaaa", "Photos", {"/data/"}, {item(0, "a.txt", 'a', 1, k2023_05_10)});
    addDatabase("bbbbbbbbbbbbb", "Work", {"/work/"}, {item(0, "b.txt", 'a', 1, k2023_05_10)});
    const int64_t photos = LoadedCatalogue::loadEstimate(state.vPathDB, "aaaaaaaaaaaaa");
    const int64_t work = LoadedCatalogue::loadEstimate(state.vPathDB, "bbbbbbbbbbbbb");
    ASSERT_GT(photos, 40);  // both files: the header line, an item line, a path line
    LoadedCatalogue catalogue;
    auto roomOf = [](int64_t bytes) { return [bytes] { return MemoryRoom{bytes, -1, -1}; }; };
    state.searchList[1].ticked = false;
    LoadedCatalogue::Acquired a =
        catalogue.acquire(state.vPathDB, typeaheadSources(state, state), {}, false, roomOf(2 * photos - 1));
    EXPECT_TRUE(a.tooLarge);
    EXPECT_EQ(a.loads, 0);
    EXPECT_EQ(catalogue.databases(), 0u);
    a = catalogue.acquire(state.vPathDB, typeaheadSources(state, state), {}, false, roomOf(2 * photos));
    EXPECT_FALSE(a.tooLarge);
    EXPECT_EQ(a.loads, 1);
    // Photos is held: only Work is to be read, and it alone must fit.
    state.searchList[1].ticked = true;
    a = catalogue.acquire(state.vPathDB, typeaheadSources(state, state), {}, false, roomOf(2 * work));
    EXPECT_FALSE(a.tooLarge);
    EXPECT_EQ(a.loads, 1);
    EXPECT_EQ(a.databases.size(), 2u);
    // A database whose item file went is named among the unreadable.
    ASSERT_EQ(::unlink((state.vPathDB + "bbbbbbbbbbbbb.dbt").c_str()), 0);
    a = catalogue.acquire(state.vPathDB, typeaheadSources(state, state), {}, false, roomOf(2 * work));
    EXPECT_FALSE(a.tooLarge);
    ASSERT_EQ(a.unreadable.size(), 1u);
    EXPECT_EQ(a.unreadable[0].title, "Work");
    EXPECT_EQ(a.databases.size(), 1u);
}

// A call that finds nothing changed gives what the last one gave, but only for the same sources: a
// source renamed or left out in between is seen.
TEST_F(TypeaheadTest, AnUnchangedFolderGivesTheLastDatabasesForTheSameSources) {
    addDatabase("aaaaaaaaaaaaa", "Photos", {"/data/"}, {item(0, "a.txt", 'a', 1, k2023_05_10)});
    addDatabase("bbbbbbbbbbbbb", "Work", {"/work/"}, {item(0, "b.txt", 'a', 1, k2023_05_10)});
    LoadedCatalogue catalogue;
    std::vector<TypeaheadSource> sources = typeaheadSources(state, state);
    const LoadedCatalogue::Acquired first = catalogue.acquire(state.vPathDB, sources);
    ASSERT_EQ(first.databases.size(), 2u);
    LoadedCatalogue::Acquired a = catalogue.acquire(state.vPathDB, sources);
    EXPECT_EQ(a.loads, 0);
    ASSERT_EQ(a.databases.size(), 2u);
    EXPECT_EQ(a.databases[1].data, first.databases[1].data);
    sources[1].title = "Work (renamed)";
    a = catalogue.acquire(state.vPathDB, sources);
    ASSERT_EQ(a.databases.size(), 2u);
    EXPECT_EQ(a.databases[1].title, "Work (renamed)");
    sources.pop_back();
    a = catalogue.acquire(state.vPathDB, sources);
    EXPECT_EQ(a.databases.size(), 1u);
    EXPECT_EQ(catalogue.databases(), 1u);
    catalogue.clear();
    EXPECT_EQ(catalogue.acquire(state.vPathDB, sources).loads, 1);
}

// Among hundreds of databases the change notices, not a look at every file, bring a rewrite, a removal
// and a new database to the next call; only the database named by a notice is read again.
TEST_F(TypeaheadTest, AChangeAmongManyDatabasesIsSeenAtTheNextCall) {
    constexpr int kMany = 300;
    auto stem = [](int k) {
        std::string s = "mmmmmmmmmm000";
        for (int i = 12; k > 0; --i, k /= 10) s[static_cast<size_t>(i)] = static_cast<char>('0' + k % 10);
        return s;
    };
    for (int k = 0; k < kMany; ++k)
        addDatabase(stem(k), "Disk " + std::to_string(k), {"/d" + std::to_string(k) + "/"},
                    {item(0, "file" + std::to_string(k) + ".txt", 'a', k, k2023_05_10)});
    LoadedCatalogue catalogue;
    TypeaheadSearch typing;
    SearchOptions o;
    o.query = "file";
    auto keystroke = [&](int loads) {
        LoadedCatalogue::Acquired a = catalogue.acquire(state.vPathDB, typeaheadSources(state, state));
        EXPECT_EQ(a.loads, loads);
        TypeaheadOutcome out = typing.run(o, a.databases, state.captions);
        EXPECT_EQ(rowTexts(*out.table), enterRows(o));
        return a;
    };
    EXPECT_EQ(keystroke(kMany).databases.size(), size_t(kMany));
    keystroke(0);

    // Rewritten with entries of the same length, size and time: only the new inode tells it apart.
    writeDatabase(stem(7), {"/d7/"}, {item(0, "FILE7.txt", 'a', 7, k2023_05_10)});
    keystroke(1);
    // Its item file removed: a problem, the others go on.
    ASSERT_EQ(::unlink((state.vPathDB + stem(11) + ".dbt").c_str()), 0);
    LoadedCatalogue::Acquired a = keystroke(0);
    EXPECT_EQ(a.databases.size(), size_t(kMany - 1));
    ASSERT_EQ(a.problems.size(), 1u);
    EXPECT_NE(a.problems[0].find("Disk 11"), std::string::npos);
    // Written again, and a new database ticked before its files exist, then written.
    writeDatabase(stem(11), {"/d11/"}, {item(0, "file11.txt", 'a', 11, k2023_05_10)});
    addDatabase(stem(kMany), "New", {"/new/"}, {});
    ASSERT_EQ(::unlink((state.vPathDB + stem(kMany) + ".prt").c_str()), 0);
    a = keystroke(1);
    EXPECT_EQ(a.problems.size(), 1u);
    writeDatabase(stem(kMany), {"/new/"}, {item(0, "file-new.txt", 'a', 1, k2023_05_10)});
    a = keystroke(1);
    EXPECT_TRUE(a.problems.empty());
    EXPECT_EQ(a.databases.size(), size_t(kMany + 1));
    // A file changed in place (no notice covers a write through another name): a look at every file,
    // as a load the window asks for makes, finds it.
    const std::string link = dir.path() + "/outside.dbt";
    ASSERT_EQ(::link((state.vPathDB + stem(3) + ".dbt").c_str(), link.c_str()), 0);
    writeFile(link, std::string(kDatabaseHeader) + "\n" + item(0, "other3.txt", 'a', 3, k2023_05_10) + "\n");
    EXPECT_EQ(catalogue.acquire(state.vPathDB, typeaheadSources(state, state), {}, true).loads, 1);
}

// The same entries in one database or cut into many give the same rows, but for the Database column.
TEST_F(TypeaheadTest, ManyDatabasesGiveTheRowsOfOneHoldingTheSameEntries) {
    const char* exts[] = {".jpg", ".txt", "", ".JPG", ".tar.gz"};
    std::vector<std::string> folders, lines;
    constexpr int kEntries = 600;
    for (int i = 0; i < kEntries; ++i) {
        if (i % 4 == 0) folders.push_back("/share/" + std::to_string(i / 4) + (i % 8 ? "/report/" : "/"));
        lines.push_back(item(static_cast<int>(folders.size()) - 1,
                             (i % 3 ? "holiday " : "report ") + std::to_string(i) + exts[i % 5],
                             i % 11 == 0 ? 'f' : 'a', i * 1000, k2023_05_10 + i * 3600));
    }
    auto withoutDatabase = [](std::vector<std::string> rows) {
        for (auto& r : rows) {
            size_t at = 0;
            for (int f = 0; f < 5; ++f) at = r.find('|', at) + 1;
            r.erase(at, r.find('|', at) - at);
        }
        return rows;
    };
    const char* queries[] = {"report", "*.jpg", "rep // *.txt", "1 <report>", "*"};
    const SearchMode modes[] = {SearchMode::Full, SearchMode::Classic, SearchMode::Full, SearchMode::Full,
                                SearchMode::Classic};
    std::vector<std::vector<std::string>> one;  // per query
    for (int per : {kEntries, 200, 10, 2}) {
        SCOPED_TRACE(per);
        state.searchList.clear();
        // Database k holds entries [k * per, (k + 1) * per) with the folders they name, renumbered.
        for (int k = 0; k * per < kEntries; ++k) {
            std::vector<std::string> f, l;
            std::map<int, int> renumbered;
            for (int i = k * per; i < (k + 1) * per; ++i) {
                const int folder = std::stoi(lines[static_cast<size_t>(i)]);
                if (!renumbered.count(folder)) {
                    renumbered[folder] = static_cast<int>(f.size());
                    f.push_back(folders[static_cast<size_t>(folder)]);
                }
                l.push_back(std::to_string(renumbered[folder]) +
                            lines[static_cast<size_t>(i)].substr(lines[static_cast<size_t>(i)].find('[')));
            }
            std::string name = "cut" + std::to_string(per) + "x" + std::to_string(k);
            name += std::string(13 - name.size(), 'z');
            addDatabase(name, "D" + std::to_string(k), f, l);
        }
        LoadedCatalogue catalogue;
        const auto dbs = loaded(catalogue);
        for (size_t q = 0; q < std::size(queries); ++q) {
            SCOPED_TRACE(queries[q]);
            SearchOptions o;
            o.query = queries[q];
            o.mode = modes[q];
            const auto enter = withoutDatabase(enterRows(o));
            if (per == kEntries) {
                ASSERT_FALSE(enter.empty());
                one.push_back(enter);
            }
            EXPECT_EQ(enter, one[q]);
            for (int threads : {1, 2}) {
                TypeaheadSearch search(threads, 1);
                TypeaheadOutcome got = search.run(o, dbs, state.captions);
                EXPECT_EQ(withoutDatabase(rowTexts(*got.table)), one[q]);
            }
        }
    }
}

TEST_F(TypeaheadTest, SourcesAreTheTickedRowsTheSearchRunReads) {
    addDatabase("aaaaaaaaaaaaa", "A", {"/a/"}, {item(0, "x", 'a', 1, 1)});
    addDatabase("bbbbbbbbbbbbb", "B", {"/b/"}, {item(0, "x", 'a', 1, 1)}, false);
    addDatabase("ccccccccccccc", "C", {"/c/"}, {item(0, "x", 'a', 1, 1)});
    addDatabase("../escape", "D", {"/d/"}, {});
    addDatabase("ddddddddddddd", "E", {"/e/"}, {item(0, "x", 'a', 1, 1)});
    state.vNameIndexDBNow = "ccccccccccccc";
    const auto sources = typeaheadSources(state, state);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].title, "A");
    EXPECT_EQ(sources[1].title, "E");
    EXPECT_EQ(sources[1].row, 4u);
    using Names = std::vector<std::string>;
    for (const auto& [names, same] : {std::pair{Names{"aaaaaaaaaaaaa", "ddddddddddddd"}, true},
                                      {Names{"ddddddddddddd", "aaaaaaaaaaaaa"}, false},
                                      {Names{"aaaaaaaaaaaaa"}, false},
                                      {Names{"aaaaaaaaaaaaa", "ddddddddddddd", "ccccccccccccc"}, false},
                                      {Names{}, false}})
        EXPECT_EQ(typeaheadSourcesAre(state, state, names), same) << names.size();
    EXPECT_FALSE(typeaheadBlocked(state, state));
    state.vHiloIndexStart = true;
    EXPECT_TRUE(typeaheadBlocked(state, state));
}

TEST_F(TypeaheadTest, ContentFilterAndEmptyQuery) {
    addFixture();
    LoadedCatalogue catalogue;
    const auto dbs = loaded(catalogue);
    TypeaheadSearch typing;
    SearchOptions o;
    o.query = "report";
    o.contentFilter = true;
    o.content = "x";
    TypeaheadOutcome refused = typing.run(o, dbs, state.captions);
    EXPECT_EQ(refused.end, TypeaheadEnd::Refused);
    EXPECT_FALSE(refused.table);
    o.contentFilter = false;
    o.query = " \t ";
    TypeaheadOutcome empty = typing.run(o, dbs, state.captions);
    ASSERT_EQ(empty.end, TypeaheadEnd::Finished);
    EXPECT_EQ(empty.table->size(), 0u);
}

// A catalogue large enough that a whole Fuzzy scan takes many stop intervals on both threads.
class TypeaheadStopTest : public TypeaheadTest {
  protected:
    void SetUp() override {
        const char* exts[] = {".jpeg", ".TXT", "", ".txt", ".Jpeg"};
        std::vector<std::string> lines;
        for (int i = 0; i < 300000; ++i)
            lines.push_back(item(i % 3, "holiday photo number " + std::to_string(i) + exts[i % 5],
                                 i % 7 == 0 ? 'f' : 'a', i, k2023_05_10 + i));
        addDatabase("aaaaaaaaaaaaa", "Big", {"/a/", "/b/", "/c/"}, lines);
    }
};

TEST_F(TypeaheadStopTest, AStopEndsTheScanAndKeepsNothing) {
    LoadedCatalogue catalogue;
    const auto dbs = loaded(catalogue);
    TypeaheadSearch typing(2);
    SearchOptions o;
    o.query = "number 1";
    o.mode = SearchMode::Full;
    TypeaheadOutcome first = typing.run(o, dbs, state.captions);
    ASSERT_EQ(first.end, TypeaheadEnd::Finished);
    ASSERT_GT(first.found, 100000);  // scanned and placed by two threads, in halves
    EXPECT_EQ(rowTexts(*first.table), enterRows(o));

    // Asked before it starts: neither thread tests an entry, whether it scans everything or the hits.
    std::stop_source early;
    early.request_stop();
    for (const char* text : {"number 12", "holiday"}) {
        SCOPED_TRACE(text);
        o.query = text;
        TypeaheadOutcome none = typing.run(o, dbs, state.captions, early.get_token());
        EXPECT_EQ(none.end, TypeaheadEnd::Stopped);
        EXPECT_FALSE(none.table);
        EXPECT_EQ(none.examined, 0);
    }

    // Asked from another thread while it scans.
    o.mode = SearchMode::Fuzzy;
    o.query = "holiday photo number 123456 jpeg";
    std::stop_source stop;
    TypeaheadOutcome stopped;
    std::thread worker([&] { stopped = typing.run(o, dbs, state.captions, stop.get_token()); });
    stop.request_stop();
    worker.join();
    EXPECT_EQ(stopped.end, TypeaheadEnd::Stopped);
    EXPECT_FALSE(stopped.table);
    EXPECT_LT(stopped.examined, 300000);

    // The stopped searches left nothing behind: the next text narrows the last finished one.
    o.mode = SearchMode::Full;
    o.query = "number 12";
    TypeaheadOutcome next = typing.run(o, dbs, state.captions);
    EXPECT_TRUE(next.narrowed);
    EXPECT_EQ(rowTexts(*next.table), enterRows(o));
}

}  // namespace
}  // namespace tolvik
