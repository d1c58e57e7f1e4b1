// End to end: copies judged by the fingerprints of their contents (duplicates/missing --by content) and
// where, which looks files up among the catalogued fingerprints with the catalogued disk gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "support/test_support.h"

namespace tolvik::test {
namespace {

// The lines of `text` sorted: entries of one database come in the order of its item file, which is the
// order the walk met them in.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines = splitLines(text);
    // A vector keeps repeated lines, so a row printed twice still differs from the expected text.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Each test gets an empty program folder and a separate folder for the catalogued files, so files
// can be renamed or removed without touching the catalogue.
class ContentCopies : public ::testing::Test {
  protected:
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path()});
        return runCli(args);
    }
    // A database over `tree` (with fingerprints when `kept`), indexed.
    void database(const std::string& title, const std::string& tree, bool kept) {
        std::vector<std::string> args{"new", "--title", title, "--include", tree};
        // Without the option the database is made with the default, and the tests count on that
        // meaning no fingerprints.
        if (kept) args.insert(args.end(), {"--fingerprints", "yes"});
        // An ASSERT in a helper leaves the helper, not the test that called it; the test then goes
        // on and fails at its own checks.
        ASSERT_EQ(cli(args).status, 0);
        const CliResult ix = cli({"index", title});
        ASSERT_EQ(ix.status, 0) << ix.err;
    }
    TempDir home, trees;
};

TEST_F(ContentCopies, DuplicatesAndMissingByContent) {
    const std::string k = trees / "k", k2 = trees / "k2", p = trees / "p";
    makeDirs(k);
    makeDirs(k2);
    makeDirs(p);
    writeFile(k + "/photo.jpg", "PPPP");
    writeFile(k + "/copy-of-photo.bin", "PPPP");
    writeFile(k + "/note.txt", "note-one");
    writeFile(k2 + "/note.txt", "note-two");  // same name and size, other contents
    writeFile(k2 + "/holiday.jpg", "PPPP");
    writeFile(p + "/photo.jpg", "QQQQ");  // its database keeps no fingerprints
    database("Kept", k, true);
    database("Kept2", k2, true);
    database("Plain", p, false);

    CliResult r = cli({"duplicates", "--by", "content", "--header"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> rows;
    for (const std::string& line : splitLines(r.out)) {
        const auto cells = splitTabs(line);
        ASSERT_EQ(cells.size(), 7u) << line;
        // Keeps group, name, folder, database and rule. The size is left out, and so is the
        // modified time, which is that of the files just written and differs from run to run.
        rows.push_back(cells[0] + " " + cells[2] + " " + cells[3] + " " + cells[4] + " " + cells[6]);
    }
    // Group 1 joins the three PPPP files under their different names. Group 2 pairs Kept's
    // photo.jpg with Plain's, although their contents are PPPP and QQQQ, because Plain has no
    // fingerprints and name and size have to do. So one file can stand in two groups.
    const std::vector<std::string> expected = {
        "Group Name Folder Database Rule",       "1 copy-of-photo.bin " + k + "/ Kept content",
        "1 photo.jpg " + k + "/ Kept content",   "1 holiday.jpg " + k2 + "/ Kept2 content",
        "2 photo.jpg " + k + "/ Kept name-size", "2 photo.jpg " + p + "/ Plain name-size",
    };
    EXPECT_EQ(rows, expected) << "note.txt, same name and size but other contents, is no copy";
    EXPECT_NE(r.err.find("compared by name and size (no fingerprints): Plain"), std::string::npos) << r.err;
    r = cli({"duplicates", "--by", "content", "--db", "Kept", "--format", "json"});
    EXPECT_NE(r.out.find("\"rule\": \"content\""), std::string::npos) << r.out;

    // The expected output leaves out the modified time. In the first two cases the answer turns
    // round: by content, holiday.jpg is found as PPPP in Kept and note.txt is missing; by name and
    // size, note.txt with its 8 bytes is found and holiday.jpg is missing.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--db", "Kept2", "--in", "Kept", "--by", "content"}, "note.txt\t" + k2 + "/\t8\tcontent\n"},
        {{"--db", "Kept2", "--in", "Kept"}, "holiday.jpg\t" + k2 + "/\t4\n"},
        {{"--db", "Plain", "--in", "Kept", "--by", "content"}, ""},  // by name and size: Kept's photo.jpg
        {{"--db", "Plain", "--in", "Kept2", "--by", "content"}, "photo.jpg\t" + p + "/\t4\tname-size\n"},
        {{"--db", "Kept", "--in", "Plain", "--by", "content", "--format", "paths"},
         k + "/copy-of-photo.bin\n" + k + "/note.txt\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"missing"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Relies on every case beginning with --db X --in Y, which puts the two names at places 2
        // and 4 after the command. More than four arguments means --by content was given.
        SCOPED_TRACE(args[2] + " in " + args[4] + (c.args.size() > 4 ? " by content" : ""));
        r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // The modified time column is the file's own: dropped to compare.
        std::string kept;
        for (const std::string& line : splitLines(r.out)) {
            auto cells = splitTabs(line);
            // The time is the fourth cell; with it gone, the rule moves up behind the size. Rows
            // of --format paths have a single cell and pass unchanged.
            if (cells.size() >= 4) cells.erase(cells.begin() + 3);
            std::string joined;
            for (size_t i = 0; i < cells.size(); ++i) joined += (i ? "\t" : "") + cells[i];
            kept += joined + "\n";
        }
        EXPECT_EQ(sortedLines(kept), sortedLines(c.out));
    }
}

TEST_F(ContentCopies, WhereFindsArchivedAndRenamedFilesWithTheArchiveUnplugged) {
    const std::string archive = trees / "archive", card = trees / "card";
    makeDirs(archive + "/sub");
    writeFile(archive + "/a.jpg", "alpha contents");
    writeFile(archive + "/sub/b.jpg", "beta contents");
    writeFile(archive + "/sub/b-again.jpg", "beta contents");
    // Both databases cover the same folder, but only this one can answer where. A copy reported
    // from Plain would show up as an extra row.
    database("Archive", archive, true);
    database("Plain", archive, false);
    // The archive disk is unplugged: only its catalogue is left.
    ASSERT_EQ(std::rename(archive.c_str(), (trees / "gone").c_str()), 0);

    makeDirs(card + "/dcim/empty");
    writeFile(card + "/dcim/a.jpg", "alpha contents");
    writeFile(card + "/dcim/renamed.bin", "beta contents");
    writeFile(card + "/dcim/new.jpg", "not archived yet");
    // Opening a fifo for reading normally blocks until a writer comes, so a where that tried to
    // read this one would hang.
    ASSERT_EQ(::mkfifo((card + "/dcim/fifo").c_str(), 0644), 0);  // never opened, never listed

    CliResult r = cli({"where", card});
    EXPECT_EQ(r.status, 1) << "new.jpg has no copy";
    // renamed.bin takes two rows because two archived files hold its 13 bytes. new.jpg has no copy
    // but still gets a row, with empty database and path cells.
    EXPECT_EQ(sortedLines(r.out),
              sortedLines(card + "/dcim/a.jpg\t14\tArchive\t" + archive + "/a.jpg\n" + card +
                          "/dcim/new.jpg\t16\t\t\n" + card + "/dcim/renamed.bin\t13\tArchive\t" + archive +
                          "/sub/b-again.jpg\n" + card + "/dcim/renamed.bin\t13\tArchive\t" + archive +
                          "/sub/b.jpg\n"));
    // This looks at the unsorted output: a.jpg has one row, so the second row must be new.jpg,
    // before the two of renamed.bin.
    EXPECT_EQ(splitTabs(splitLines(r.out)[1])[0], card + "/dcim/new.jpg")
        << "the files in the order of their paths";
    EXPECT_NE(r.err.find("no fingerprints to look in: Plain"), std::string::npos) << r.err;
    // Counts files, not rows: three files gave four rows.
    EXPECT_NE(r.err.find("Files: 3  With a copy: 2  Without: 1"), std::string::npos) << r.err;

    // Exit status 0 means that every file has a copy, 1 that some file has none, and 2 that an
    // argument names no file or database. Looking in Plain alone gives 1, since it has no
    // fingerprints to match.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{card, "--missing-only", "--format", "paths"}, 1, card + "/dcim/new.jpg\n"},
        {{card + "/dcim/a.jpg", card + "/dcim/renamed.bin", "--format", "paths"},
         0,
         card + "/dcim/a.jpg\n" + card + "/dcim/renamed.bin\n"},
        {{card + "/dcim/a.jpg", "--in", "Archive", "--format", "json"},
         0,
         "[\n{\"path\": \"" + card + "/dcim/a.jpg\", \"size\": 14, \"readable\": true, \"copies\": " +
             "[{\"database\": \"Archive\", \"path\": \"" + archive + "/a.jpg\"}]}\n]\n"},
        {{card + "/dcim/a.jpg", "--in", "Plain"}, 1, card + "/dcim/a.jpg\t14\t\t\n"},
        {{card + "/not-there"}, 2, ""},
        {{card, "--in", "No such database"}, 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"where"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        r = cli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Compared without sorting. renamed.bin is one line here in spite of its two copies,
        // because --format paths prints the files asked about.
        EXPECT_EQ(r.out, c.out);
    }

    // An item file that is no longer the one its fingerprints were taken of gives no paths from them.
    std::string side;
    // Archive is the one database made with fingerprints, so the .dbf found here is its side file,
    // and the item file has the same stem.
    for (const auto& f : std::filesystem::directory_iterator(home / "databases"))
        if (f.path().extension() == ".dbf") side = f.path().string();
    ASSERT_FALSE(side.empty());
    const std::string items = side.substr(0, side.size() - 4) + ".dbt";
    // Both changes are made from this text, so the second does not carry the line added by the
    // first.
    const std::string original = readFile(items);
    // The first change makes the item file longer. The second swaps five characters for five, so
    // the length stays the same and a comparison of sizes alone would not notice it.
    struct Change {
        std::string text, said;
    } changes[] = {
        {original + "0[///]late[///]a[///]1[///]1\n", "no fingerprints to look in: Archive"},
        {std::string(original).replace(original.find("a.jpg"), 5, "x.jpg"), "Archive': changed while"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.said);
        writeFile(items, c.text);
        r = cli({"where", card + "/dcim/a.jpg", "--in", "Archive"});
        EXPECT_EQ(r.status, 1);
        // The same query gave a copy in Archive before the item file was changed; now the file is
        // listed as having none.
        EXPECT_EQ(r.out, card + "/dcim/a.jpg\t14\t\t\n");
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tolvik::test
