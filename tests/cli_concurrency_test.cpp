// End-to-end: pairs of real tolvik-cli processes on one program folder at the same time. Every change
// that reported success must be in the catalogue afterwards, and every row's files must exist and
// agree with its counts (issue: overlapping commands lost rows, revived deleted ones, shared tmp/).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/child_process.h"
#include "support/test_support.h"

namespace tolvik::test {
namespace {

// The two processes of a pair overlap differently from run to run, so a single round could miss a
// lost row. The number also enters the expected row count of NewAndNew.
constexpr int kRounds = 20;

// The folder is a function-local static: it is made on the first call, shared by the Homes of this
// test process, and outlives each of them.
const std::string& privateTmp() {
    static TempDir dir;
    return dir.path();
}

// The fields of a catalogue block that the tests compare. realName is the stem of the database's
// .prt and .dbt files, and expectConsistent takes an items count of 0 to mean that there are no
// files to look for yet.
struct Row {
    std::string title, realName;
    long items = 0;
};

// One program folder with the helpers to run commands on it and to read its files back. The
// redirected outputs go to io, a folder of its own, so they cannot show up among the files of the
// program folder.
struct Home {
    TempDir dir;
    TempDir io;
    Home() { isolateFromWindowPrograms(privateTmp()); }
    std::vector<std::string> with(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--home", dir.path()});
        return args;
    }
    CliResult cli(const std::vector<std::string>& args) const { return runCli(with(args)); }
    std::string db() const { return dir / "databases/"; }

    // Runs two commands at once; their exit statuses and outputs.
    std::pair<CliResult, CliResult> both(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
        // Both processes must be started before the first wait; waiting for pa before starting pb
        // would run them one after the other and test nothing. Their outputs go to separate files,
        // which are read once both have exited.
        pid_t pa = startCli(with(a), io / "a.out", io / "a.err");
        pid_t pb = startCli(with(b), io / "b.out", io / "b.err");
        CliResult ra, rb;
        ra.status = waitExit(pa);
        rb.status = waitExit(pb);
        ra.out = readFile(io / "a.out");
        ra.err = readFile(io / "a.err");
        rb.out = readFile(io / "b.out");
        rb.err = readFile(io / "b.err");
        return {ra, rb};
    }

    std::vector<Row> rows() const {
        std::vector<Row> out;
        if (!exists(db() + "Databases.ini")) return out;
        auto lines = readLines(db() + "Databases.ini");
        // The condition amounts to first + 15 <= lines.size(): the 15 key lines of a block must be
        // there, but the blank line after the last block may be missing. With one block, 18 lines
        // are enough.
        for (size_t first = 3; first + 15 < lines.size() + 1; first += 16) {
            Row r;
            // Keys are padded so that values start at column 16. A line shorter than that makes
            // substr throw, so a torn catalogue fails the test instead of giving a half-read row.
            r.title = lines[first + 1].substr(16);
            r.items = std::stol(lines[first + 4].substr(16));
            r.realName = lines[first + 13].substr(16);
            out.push_back(r);
        }
        return out;
    }
    // Reads the catalogue anew on every call, so the answer is what the finished commands left on
    // disk.
    bool hasRow(const std::string& realName) const {
        for (const auto& r : rows())
            if (r.realName == realName) return true;
        return false;
    }

    // Every indexed row has both files, its count is its item file's line count, and nothing is stray.
    void expectConsistent() const {
        for (const Row& r : rows()) {
            SCOPED_TRACE(r.title);
            // A database that was added but not indexed has no items, and its files are not
            // required.
            if (r.items == 0) continue;
            ASSERT_TRUE(exists(db() + r.realName + ".prt"));
            ASSERT_TRUE(exists(db() + r.realName + ".dbt"));
            // The first line of an item file is its header, so 301 items make 302 lines.
            EXPECT_EQ(static_cast<long>(readLines(db() + r.realName + ".dbt").size()) - 1, r.items);
        }
        // Stray files are left to the program's own check command, whose exit status must be 0.
        CliResult check = cli({"check"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_FALSE(exists(dir / "tmp")) << "a scratch folder was left behind";
    }
    // Titles of the ticked databases, as `list` reads them from the files.
    std::set<std::string> ticked() const {
        // Searches the json as text: from each title to the end of its line there must be
        // "Ticked": true. This relies on one database per line, with Ticked after Title, and on
        // titles without quotes, which holds for the titles used here.
        std::set<std::string> out;
        const std::string json = cli({"list", "--format", "json"}).out, key = "\"Title\": \"";
        for (size_t at = 0; (at = json.find(key, at)) != std::string::npos;) {
            at += key.size();
            const size_t end = json.find('"', at), eol = json.find('\n', at);
            if (json.substr(at, eol - at).find("\"Ticked\": true") != std::string::npos)
                out.insert(json.substr(at, end - at));
        }
        return out;
    }
    // The files all go into sub, so an index of the root finds one item more than `files`: 300
    // files give 301.
    std::string tree(const std::string& name, int files) const {
        std::string root = dir / name;
        makeDirs(root + "/sub");
        for (int f = 0; f < files; ++f) writeFile(root + "/sub/f" + std::to_string(f), "x");
        return root;
    }
};

// The tests take the first line printed by `new` as the real name of the database. Text without a
// newline comes back whole.
std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(CliConcurrency, NewAndNew) {
    Home h;
    std::string t = h.tree("t", 3);
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(i);
        auto [a, b] = h.both({"new", "--title", "A" + std::to_string(i), "--include", t},
                             {"new", "--title", "B" + std::to_string(i), "--include", t});
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_TRUE(h.hasRow(firstLine(a.out)));
        EXPECT_TRUE(h.hasRow(firstLine(b.out)));
    }
    // 20 rounds of two make 40 rows. The check in each round sees a row just after it was added;
    // this one also catches a row lost in a later round.
    EXPECT_EQ(h.rows().size(), 2u * kRounds);
    h.expectConsistent();
}

TEST(CliConcurrency, NewAndIndex) {
    Home h;
    std::string t = h.tree("t", 300);
    ASSERT_EQ(h.cli({"new", "--title", "X", "--include", t}).status, 0);
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(i);
        auto [index, added] =
            h.both({"index", "X"}, {"new", "--no-tick", "--title", "N" + std::to_string(i), "--include", t});
        EXPECT_TRUE(index.status == 0 || index.err.find("Please, Stop Index") != std::string::npos)
            << index.err;
        // A new database is refused only while the index run holds its semaphore.
        if (added.status == 0)
            EXPECT_TRUE(h.hasRow(firstLine(added.out)));
        else
            EXPECT_NE(added.err.find("Please, Stop Index"), std::string::npos) << added.err;
    }
    // X was added before the other databases, so it is the first row. The count also proves that
    // at least one of the 20 index runs got through, since a refused run would leave it unset.
    EXPECT_EQ(h.rows().front().items, 301);  // sub and its 300 files, as the last run found them
    h.expectConsistent();
}

TEST(CliConcurrency, DeleteAndIndex) {
    Home h;
    std::string t = h.tree("t", 300);
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(i);
        CliResult n = h.cli({"new", "--title", "D" + std::to_string(i), "--include", t});
        ASSERT_EQ(n.status, 0) << n.err;
        const std::string stem = firstLine(n.out);
        auto [index, del] = h.both({"index", stem}, {"delete", stem});
        // Which command wins is left open, but the result must fit what delete reported. After a
        // success the row and both files are gone even if the index run succeeded too; after a
        // failure the row must still be there.
        if (del.status == 0) {
            EXPECT_FALSE(h.hasRow(stem)) << "a deleted database came back";
            EXPECT_FALSE(exists(h.db() + stem + ".dbt"));
            EXPECT_FALSE(exists(h.db() + stem + ".prt"));
        } else {
            EXPECT_TRUE(h.hasRow(stem));
        }
        if (index.status == 0 && del.status != 0) {
            EXPECT_TRUE(exists(h.db() + stem + ".dbt"));
        }
    }
    h.expectConsistent();
}

TEST(CliConcurrency, ImportAndImport) {
    // The archive is made in one program folder and imported into another, so the rows counted in
    // h come from the imports alone.
    Home source, h;
    std::string t = source.tree("t", 20);
    ASSERT_EQ(source.cli({"new", "--title", "S", "--include", t}).status, 0);
    ASSERT_EQ(source.cli({"index"}).status, 0);
    const std::string archive = source.io / "s.exp";
    ASSERT_EQ(source.cli({"export", "--db", "S", archive}).status, 0);
    size_t expected = 0;
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(i);
        auto [a, b] = h.both({"import", archive}, {"import", archive});
        EXPECT_EQ(a.status, 0) << a.out << a.err;
        EXPECT_EQ(b.status, 0) << b.out << b.err;
        // Counts the imports that reported success, so a failed one is reported once above and
        // does not upset the row count of later rounds.
        expected += (a.status == 0) + (b.status == 0);
        ASSERT_EQ(h.rows().size(), expected) << "an import that said \"Successful!\" lost its row";
    }
    // All imports read the same archive, which invites equal real names. The set drops repeats, so
    // its size matches the number of imports only if each row has its own stem.
    std::set<std::string> stems;
    for (const auto& r : h.rows()) stems.insert(r.realName);
    EXPECT_EQ(stems.size(), expected) << "two imported rows share one set of files";
    h.expectConsistent();
}

TEST(CliConcurrency, IndexAndIndex) {
    Home h;
    std::string t = h.tree("t", 300);
    ASSERT_EQ(h.cli({"new", "--title", "A", "--include", t}).status, 0);
    // B covers a folder inside A's tree, so the file written in each round changes the counts of
    // both databases.
    ASSERT_EQ(h.cli({"new", "--title", "B", "--include", t + "/sub"}).status, 0);
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(i);
        writeFile(t + "/sub/round" + std::to_string(i), "x");  // each round changes the counts
        auto [a, b] = h.both({"index", "A"}, {"index", "B"});
        // Two runs never both start: one may be refused, and a refused one changes nothing.
        for (const CliResult* r : {&a, &b})
            EXPECT_TRUE(r->status == 0 || r->err.find("Please, Stop Index") != std::string::npos) << r->err;
        // Refusing both would also keep the catalogue consistent, so one success is asked for
        // separately.
        EXPECT_TRUE(a.status == 0 || b.status == 0);
        h.expectConsistent();
        // An ASSERT inside expectConsistent leaves that function alone, not this test; HasFailure
        // sees it and ends the loop.
        if (HasFailure()) break;
    }
}

// Issue: a tick set by one command was undone by another command that saved the catalogue meanwhile.
TEST(CliConcurrency, TicksSetMeanwhileStay) {
    Home h;
    std::string t = h.tree("t", 3);
    ASSERT_EQ(h.cli({"new", "--no-tick", "--title", "A", "--include", t}).status, 0);
    ASSERT_EQ(h.cli({"new", "--no-tick", "--title", "B", "--include", t}).status, 0);
    writeFile(h.dir / "tolvik.ini", "");  // ticks are kept in the settings file as well
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(i);
        const std::string added = "N" + std::to_string(i);
        auto [a, b] = h.both({"tick", "A"}, {"tick", "B"});
        ASSERT_EQ(a.status + b.status, 0) << a.err << b.err;
        // The round began with nothing ticked, so a command that saved an old copy of the
        // catalogue would show here as a missing title.
        EXPECT_EQ(h.ticked(), (std::set<std::string>{"A", "B"}));
        auto [untick, made] = h.both({"untick", "A"}, {"new", "--title", added, "--include", t});
        ASSERT_EQ(untick.status + made.status, 0) << untick.err << made.err;
        EXPECT_EQ(h.ticked(), (std::set<std::string>{"B", added}));
        // Clears B and the new database, so the next round starts from no ticks. Otherwise N0
        // would still be ticked in round 1 and spoil both expected sets.
        ASSERT_EQ(h.cli({"untick", "--all"}).status, 0);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace tolvik::test
