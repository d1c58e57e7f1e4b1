// tolvik-cli search end to end: a database written by `tolvik-cli walk`, a catalogue written here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/semaphore.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::runCli;
using test::TempDir;
using test::writeFile;

// Builds a small home folder for each test and checks the status, stdout and stderr of real search
// runs against it. SetUp writes two file trees, has the program walk each one into a database, and
// then writes the catalogue by hand. This function makes one catalogue entry; its real name must
// equal the stem given to the walk, because that stem names the database's files. The tests then
// go through `search`, which points the program at this home.
std::string block(bool active, const std::string& title, const std::string& include, int items,
                  const std::string& realName) {
    // Right-aligns the key so that the colon is always the 16th character: "Active" has 6 letters
    // and gets 9 spaces. A key may have at most 15 letters, or the unsigned subtraction wraps
    // round.
    auto line = [](const std::string& key, const std::string& value) {
        return std::string(16 - key.size() - 1, ' ') + key + ":" + value + "\n";
    };
    return line("Active", active ? "True" : "False") + line("NameDatabase", title) +
           line("Include", include + "[///]") + line("Exclude", "") +
           line("TotalItems", std::to_string(items)) + line("SizeDatabase", "100") +
           line("TimeIndex", "01s ") + line("LastUpdate", "1683676800") + line("ScheduledDB", "False") +
           line("Every", "1") + line("TimeEvery", "2") + line("StartDate", "0") + line("StartTime", "0") +
           line("RealName", realName) + line("ID", "") + "\n";
}

class CliSearchTest : public ::testing::Test {
  protected:
    // The files come before the walks, since a walk records only what exists when it runs. Sizes
    // and contents are chosen for the cases below, so changing one shifts the expected results.
    void SetUp() override {
        tree = home / "tree/";
        test::makeDirs(tree + "Work/Reports");
        test::makeDirs(tree + "Play");
        writeFile(tree + "Work/Reports/report-2023.pdf", "annual report for Spain");
        // The lone byte E1 is not valid UTF-8. The content case that asks for a lower-case UTF-8
        // "málaga" must still find this file, which tests the change of encoding and of letter
        // case together.
        writeFile(tree + "Work/Reports/notes.txt", "meeting about M\xE1laga");  // ISO-8859-1
        // An empty file with an upper-case extension: `*.txt` finds it in classic mode but not in
        // sensitive mode, and it sorts last by descending size.
        writeFile(tree + "Work/summary.TXT", "");
        writeFile(tree + "Play/report.txt", "game scores");
        // 3000 bytes lie between 2 KB (2048) and 3 KB (3072), so this is the one file the size
        // limits pick. Without a dot in its name it also stays out of `*.*`.
        writeFile(tree + "Play/README", std::string(3000, 'x'));
        test::makeDirs(home / "databases");
        walk("aaaaaaaaaaaaa", tree + "Work");
        walk("bbbbbbbbbbbbb", tree + "Play");
        // Play DB is written as not active, yet the first test expects both databases to be
        // searched: this flag does not decide what a search covers.
        writeFile(home / "databases/Databases.ini",
                  ";Databases - NOT EDIT - v.2020\nNumberDatabases:2\n\n" +
                      block(true, "Work DB", tree + "Work/", 5, "aaaaaaaaaaaaa") +
                      block(false, "Play DB", tree + "Play/", 2, "bbbbbbbbbbbbb"));
    }
    // The assertion leaves only this helper, so SetUp carries on after a failed walk; GoogleTest
    // then skips the test body because a fatal failure was recorded.
    void walk(const std::string& stem, const std::string& include) {
        auto r = runCli({"walk", "--out", home / "databases", "--name", stem, "--include", include});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    test::CliResult search(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path(), "search"});
        return runCli(args);
    }
    // The newline that ends the output adds no empty entry: "a\nb\n" gives "a" and "b", and empty
    // text gives an empty list.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            out.push_back(text.substr(pos, nl - pos));
            pos = nl + 1;
        }
        return out;
    }
    TempDir home;
    std::string tree;
};

// The folder has no extension and comes first, then .pdf, then .txt. notes.txt lies inside Reports
// but is not expected: the query is held against an item's own name, not its folder.
TEST_F(CliSearchTest, PathsAcrossBothDatabasesSortedByExtension) {
    auto r = search({"--format", "paths", "report"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{tree + "Work/Reports", tree + "Work/Reports/report-2023.pdf",
                                        tree + "Play/report.txt"}));
    EXPECT_NE(r.err.find("Found: 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Databases: 2"), std::string::npos) << r.err;
}

TEST_F(CliSearchTest, TsvFieldsAndOptions) {
    auto r = search({"--db", "Play DB", "--mode", "classic", "*.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::string> cells;
    size_t pos = 0;
    // Each pass takes the text before the next tab; the cell after the last tab is added below the
    // loop, so 8 tabs make 9 cells.
    for (size_t tab; (tab = rows[0].find('\t', pos)) != std::string::npos; pos = tab + 1)
        cells.push_back(rows[0].substr(pos, tab - pos));
    cells.push_back(rows[0].substr(pos));
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[0], "report.txt");
    EXPECT_EQ(cells[1], tree + "Play/");
    EXPECT_EQ(cells[2], ".txt");
    // "game scores" is 11 bytes long, shown here with its unit and as a bare number in cell 6.
    // Cells 4 and 7 hold times that change with each run, so they are not compared.
    EXPECT_EQ(cells[3], "11 Bytes");
    EXPECT_EQ(cells[5], "Play DB");
    EXPECT_EQ(cells[6], "11");
    EXPECT_EQ(cells[8], "a");

    // The names are compared in output order. Sorting by descending size expects 23, 20, 11 and 0
    // bytes. Limits given the wrong way round (3 KB to 2 KB) still find README, while 1KB to 1kb
    // is a single size that no file has.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> names;  // the --format paths output's last components
    } cases[] = {
        {{"--mode", "sensitive", "*.txt"}, {"notes.txt", "report.txt"}},
        {{"--mode", "classic", "--sort", "name", "*.txt"}, {"notes.txt", "report.txt", "summary.TXT"}},
        {{"--mode", "fuzzy", "reprot.txt"}, {"Reports", "report.txt"}},
        {{"--mode", "classic", "--min", "1KB", "--max", "1kb", "*"}, {}},
        {{"--mode", "classic", "--min", "3 KB", "--max", "2KB", "*"}, {"README"}},
        {{"--mode", "classic", "--sort", "size", "--desc", "*.*"},
         {"report-2023.pdf", "notes.txt", "report.txt", "summary.TXT"}},
        {{"--content", "m\xC3\xA1laga", "*"}, {"notes.txt"}},
        {{"--content", "Spain", "--case", "*"}, {"report-2023.pdf"}},
        {{"--content", "spain", "--case", "*"}, {}},
        {{"--content", "SPAIN", "*"}, {"report-2023.pdf"}},
        {{"--content", "scores // annual // for", "--whole", "*"}, {"report-2023.pdf"}},
        {{"--db", "aaaaaaaaaaaaa", "*.txt <reports>"}, {"notes.txt"}},
        {{"--from", "2000-01-01", "--to", "1999-01-01", "*"}, {}},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        auto args = c.args;
        args.insert(args.begin(), {"--format", "paths"});
        auto res = search(args);
        ASSERT_EQ(res.status, 0) << res.err;
        std::vector<std::string> names;
        for (const auto& l : lines(res.out)) names.push_back(l.substr(l.rfind('/') + 1));
        EXPECT_EQ(names, c.names);
    }
}

// --header puts the field names above the tsv rows, and only there.
TEST_F(CliSearchTest, TsvHeaderLine) {
    const std::string header =
        "Name\tFolder\tExtension\tSize\tModified\tDatabase\tRawSize\tRawModified\tTypeFile";
    auto plain = search({"--mode", "classic", "*.txt"});
    auto r = search({"--header", "--mode", "classic", "*.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The same search without the option supplies the expected rows, so the test need not know
    // their times.
    EXPECT_EQ(r.out, header + "\n" + plain.out);
    r = search({"--header", "--format", "paths", "readme"});  // a header only goes with tsv
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // With nothing found the header is still printed, so a reader of the table gets its columns.
    r = search({"--header", "no such name"});
    EXPECT_EQ(r.out, header + "\n");
}

TEST_F(CliSearchTest, JsonAndSelectionFromSettings) {
    writeFile(home / "tolvik.ini", ";Tolvik INI\n;Check DbSearch\n00000700:ft\n");
    auto r = search({"--format", "json", "readme"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The two times are cut out of the output itself, so everything except their values is
    // checked. The offsets 12 and 15 are the lengths of the searched keys; their opening quote
    // keeps "Modified" from matching inside "RawModified". 3000 / 1024 gives the 2.93 KB.
    EXPECT_EQ(r.out, "[\n{\"Name\": \"README\", \"Folder\": \"" + tree +
                         "Play/\", \"Extension\": \"\", \"Size\": \"2.93 KB\", \"Modified\": " +
                         r.out.substr(r.out.find("\"Modified\": ") + 12,
                                      r.out.find(", \"Database\"") - r.out.find("\"Modified\": ") - 12) +
                         ", \"Database\": \"Play DB\", \"RawSize\": 3000, \"RawModified\": " +
                         r.out.substr(r.out.find("\"RawModified\": ") + 15,
                                      r.out.find(", \"TypeFile\"") - r.out.find("\"RawModified\": ") - 15) +
                         ", \"TypeFile\": \"a\"}\n]\n");
    // Only Play DB is ticked in the settings: the Work database is not searched.
    r = search({"--format", "paths", "report"});
    EXPECT_EQ(lines(r.out), std::vector<std::string>{tree + "Play/report.txt"});

    // The databases folder named in the settings file of another program folder.
    TempDir other;
    // This home has no databases of its own, so a result can only come through the path in its
    // settings.
    writeFile(other / "tolvik.ini", ";DB Path\n00001040:" + home / "databases/" + "\n");
    r = runCli({"--home", other.path(), "search", "--format", "paths", "--db", "Work DB", "summary"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), std::vector<std::string>{tree + "Work/summary.TXT"});
}

// A settings file written before any database had items (by `new --fingerprints`, say) holds an empty
// tick string: that is no choice, and every database is searched, as without a settings file.
TEST_F(CliSearchTest, AnEmptyTickStringKeepsTheDefaultSelection) {
    // Neither string ticks a database, but only "ff" is a choice, one letter for each database,
    // and so leaves nothing to search.
    for (const char* ticks : {"", "ff"}) {
        SCOPED_TRACE(std::string("ticks '") + ticks + "'");
        writeFile(home / "tolvik.ini", std::string(";Tolvik INI\n;Check DbSearch\n00000700:") + ticks + "\n");
        auto r = search({"--format", "paths", "report"});
        if (*ticks) {
            EXPECT_NE(r.status, 0) << "both unticked: nothing to search";
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find(tree + "Work/Reports/report-2023.pdf\n"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(tree + "Play/report.txt\n"), std::string::npos) << r.out;
        }
    }
}

// Status 2 stands for arguments that are refused, status 1 for a search that met a problem while
// running. The message must name the option or value at fault, and stdout stays empty on a
// refusal.
TEST_F(CliSearchTest, RefusesAndReports) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--min", "12x", "a"}, 2, "--min"},
        {{"--max", "1PB", "a"}, 2, "--max"},
        {{"--from", "2023-02-30", "a"}, 2, "--from"},
        {{"--to", "yesterday", "a"}, 2, "--to"},
        {{"--mode", "fast", "a"}, 2, "--mode"},
        {{"--db", "Nothing", "a"}, 2, "Nothing"},
        {{"--format", "xml", "a"}, 2, "--format"},
        {{"--case", "a"}, 2, "--content"},
        {{"   "}, 2, "QUERY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = search(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A database whose files are gone is reported; the other one is still searched.
    std::remove((home / "databases/aaaaaaaaaaaaa.dbt").c_str());
    auto r = search({"--format", "paths", "report"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Work DB"), std::string::npos) << r.err;
    EXPECT_EQ(lines(r.out), std::vector<std::string>{tree + "Play/report.txt"});

    IndexSemaphore indexRun;  // a live index run's (one that nobody holds is stale and removed)
    std::string why;
    // This process holds the semaphore while the child searches. The missing Work database already
    // gives status 1, so the message and the empty output are what show that the search was
    // stopped.
    ASSERT_EQ(indexRun.acquire(home / "databases/semaphore", why), IndexSemaphore::Outcome::Held) << why;
    r = search({"report"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Please, Stop Index"), std::string::npos);
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tolvik
