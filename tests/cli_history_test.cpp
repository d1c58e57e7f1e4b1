// End-to-end: tolvik-cli history and changes on a database indexed twice in a temp folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/test_support.h"

namespace tolvik::test {
namespace {

// Checks how two index runs over a small tree are reported. The fixture registers the tree as
// "Disk", indexes it, adds, renames and deletes one file each, then indexes again, so a test
// starts with a first run and a run of known differences. Commands go through cli(), which points
// them at the fixture's own home folder. That folder lies outside the tree, so the program's files
// never enter the counts.
struct Indexed {
    TempDir home, tree;
    Indexed() {
        makeDirs(tree / "a");
        makeDirs(tree / "b");
        writeFile(tree / "a/stays", "1");
        writeFile(tree / "a/moves", "22");
        writeFile(tree / "a/goes", "333");
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function in a way
        // that a constructor does not allow.
        EXPECT_EQ(runCli({"--home", home.path(), "new", "--title", "Disk", "--include", tree.path()}).status,
                  0);
        index();
        writeFile(tree / "a/tab\tname", "4444");
        ::rename((tree / "a/moves").c_str(), (tree / "b/moves").c_str());
        ::unlink((tree / "a/goes").c_str());
        index();
    }
    void index() {
        CliResult r = runCli({"--home", home.path(), "index", "Disk"});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path()});
        return runCli(args);
    }
};

TEST(CliHistory, ListsRunsAndTheirChangesInEachFormat) {
    Indexed fx;
    CliResult runs = fx.cli({"history", "Disk", "--header"});
    ASSERT_EQ(runs.status, 0) << runs.err;
    std::vector<std::string> lines = splitLines(runs.out);
    ASSERT_EQ(lines.size(), 3u) << runs.out;
    EXPECT_EQ(lines[0], "Run\tTime\tType\tEntries\tAdded\tRemoved\tModified\tMoved\tGained\tLost\tListed");
    std::vector<std::string> first = splitTabs(lines[1]), second = splitTabs(lines[2]);
    // Run and Time are skipped, as the time varies. The 5 entries are folders a and b plus three
    // files, whose 1 + 2 + 3 bytes give 6 gained.
    EXPECT_EQ(std::vector<std::string>(first.begin() + 2, first.end()),
              (std::vector<std::string>{"first", "5", "5", "0", "0", "0", "6", "0", "yes"}));
    // Entries stay at 5, with one file in and one out. The new file gives 4 gained and the deleted
    // one 3 lost; the renamed file counts as moved and adds to neither.
    EXPECT_EQ(std::vector<std::string>(second.begin() + 2, second.end()),
              (std::vector<std::string>{"changes", "5", "1", "1", "0", "1", "4", "3", "yes"}));

    const std::string t = fx.tree.path();
    // With no run named, only the second run's changes are expected: a/stays, added by the first,
    // is not among them.
    CliResult paths = fx.cli({"changes", "Disk", "--format", "paths"});
    ASSERT_EQ(paths.status, 0) << paths.err;
    std::vector<std::string> got = splitLines(paths.out);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{t + "a/goes", t + "a/tab\tname", t + "b/moves"}));

    CliResult tsv = fx.cli({"changes", "Disk", "--run", "2", "--kind", "moved,added"});
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    lines = splitLines(tsv.out);
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 2u) << tsv.out;
    std::vector<std::string> added = splitTabs(lines[0]), moved = splitTabs(lines[1]);
    // An unescaped TAB in the file name would split the path cell and make ten fields.
    ASSERT_EQ(added.size(), 9u);
    EXPECT_EQ(added[1] + " " + added[5], "added " + t + "a/tab\\tname") << "a TAB in a tsv cell is escaped";
    ASSERT_EQ(moved.size(), 9u);
    EXPECT_EQ(moved[1] + " " + moved[5] + " " + moved[8], "moved " + t + "b/moves " + t + "a/moves");

    CliResult json =
        fx.cli({"changes", "Disk", "--since", "2000-01-01", "--kind", "removed", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"Change\": \"removed\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"Path\": \"" + t + "a/goes\""), std::string::npos) << json.out;
    // The first run's additions are also later than 2000-01-01, so only --kind keeps them out.
    EXPECT_EQ(json.out.find("\"added\""), std::string::npos) << json.out;
}

// Run 7 fails because the fixture records two runs, and 2024-02-30 because it has the shape of a
// date but names no day.
TEST(CliHistory, BadInputIsAClearMessageAndExitStatusTwo) {
    Indexed fx;
    struct Case {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"history", "NoSuchDisk"}, "NoSuchDisk"},
        {{"changes", "NoSuchDisk"}, "NoSuchDisk"},
        {{"changes", "Disk", "--since", "2024-02-30"}, "--since"},
        {{"changes", "Disk", "--since", "yesterday"}, "--since"},
        {{"changes", "Disk", "--run", "7"}, "no recorded run 7"},
        {{"changes", "Disk", "--run", "-1"}, "--run"},
        {{"changes", "Disk", "--kind", "added,renamed"}, "renamed"},
        {{"changes", "Disk", "--run", "1", "--since", "2024-01-01"}, "excludes"},
        {{"changes", "Disk", "--format", "xml"}, "xml"},
    };
    for (const Case& c : cases) {
        CliResult r = fx.cli(c.args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace tolvik::test
