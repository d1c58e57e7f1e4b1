// tolvik-cli duplicates and missing end to end: three small databases and their catalogue written here.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/semaphore.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::runCli;
using test::TempDir;
using test::writeFile;

// Writes one catalogue block: 15 key lines and a blank one. Keys are right-aligned before the
// colon so that values start at column 16; "Active" gets 16 - 6 - 1 = 9 spaces. A key may have at
// most 15 characters, or the unsigned subtraction wraps. The Include folder is made from the title
// and is not the folder of the items, which comes from the .prt file.
std::string block(const std::string& title, int items, const std::string& realName) {
    auto line = [](const std::string& key, const std::string& value) {
        return std::string(16 - key.size() - 1, ' ') + key + ":" + value + "\n";
    };
    return line("Active", "True") + line("NameDatabase", title) + line("Include", "/" + title + "/[///]") +
           line("Exclude", "") + line("TotalItems", std::to_string(items)) + line("SizeDatabase", "100") +
           line("TimeIndex", "01s ") + line("LastUpdate", "1683676800") + line("ScheduledDB", "False") +
           line("Every", "1") + line("TimeEvery", "2") + line("StartDate", "0") + line("StartTime", "0") +
           line("RealName", realName) + line("ID", "") + "\n";
}

// One line of an item file, such as 0[///]photo.jpg[///]a[///]500[///]2000. The leading 0 is the
// number of the folder in the .prt file, where database() writes just that one. Kind 'a' is a file
// and 'f' a folder.
std::string item(const std::string& name, char kind, int64_t size, int64_t time) {
    return "0[///]" + name + "[///]" + kind + "[///]" + std::to_string(size) + "[///]" +
           std::to_string(time) + "\n";
}

// Writes the catalogue and its databases by hand, so sizes, times and real names are fixed and
// outputs can be compared whole. No index run is needed, and the folders /a/, /b/ and /c/ need not
// exist.
class CliDuplicatesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::makeDirs(home / "databases");
        // Each item serves a rule: photo.jpg is in all three databases, the name with a tab tests
        // escaping, Notes.txt differs from Beta's by case, only-here.txt has no copy, and sub is a
        // folder that must not count as a file.
        database("aaaaaaaaaaaaa", "/a/",
                 item("photo.jpg", 'a', 500, 2000) + item("tab\tname", 'a', 7, 9) +
                     item("Notes.txt", 'a', 30, 5) + item("only-here.txt", 'a', 1, 1) +
                     item("sub", 'f', 4096, 1));
        database(
            "bbbbbbbbbbbbb", "/b/",
            item("photo.jpg", 'a', 500, 2000) + item("tab\tname", 'a', 7, 8) + item("notes.txt", 'a', 30, 5));
        // One second later than the other two, which matters only with --same-time.
        database("ccccccccccccc", "/c/", item("photo.jpg", 'a', 500, 2001));
        // The catalogue has to be kept in step with the files above: the number of databases,
        // their item counts 5, 3 and 1, and their real names.
        writeFile(home / "databases/Databases.ini", ";Databases - NOT EDIT - v.2020\nNumberDatabases:3\n\n" +
                                                        block("Alpha", 5, "aaaaaaaaaaaaa") +
                                                        block("Beta", 3, "bbbbbbbbbbbbb") +
                                                        block("Gamma", 1, "ccccccccccccc"));
    }
    // Writes the folder file and the item file of one database. It does not touch the catalogue,
    // so the database also needs a block in Databases.ini to be found.
    void database(const std::string& stem, const std::string& folder, const std::string& items) {
        writeFile(home / "databases/" + stem + ".prt", "0[///]" + folder + "\n");
        writeFile(home / "databases/" + stem + ".dbt", ";Databases - NOT EDIT - v.2020\n" + items);
    }
    test::CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path()});
        return runCli(args);
    }
    TempDir home;
};

TEST_F(CliDuplicatesTest, DuplicatesTsvAndJson) {
    auto r = cli({"duplicates", "--header"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The tab inside the name is printed as \t, so the row keeps its six columns. Copies count
    // although their times differ, 2000 against 2001 and 9 against 8.
    EXPECT_EQ(r.out,
              "Group\tSize\tName\tFolder\tDatabase\tModified\n"
              "1\t500\tphoto.jpg\t/a/\tAlpha\t2000\n"
              "1\t500\tphoto.jpg\t/b/\tBeta\t2000\n"
              "1\t500\tphoto.jpg\t/c/\tGamma\t2001\n"
              "2\t7\ttab\\tname\t/a/\tAlpha\t9\n"
              "2\t7\ttab\\tname\t/b/\tBeta\t8\n");
    // The two groups have 3 + 2 copies. Wasted is what the extra copies take, 2 x 500 + 7 = 1007
    // bytes, of which only the first digit is compared.
    EXPECT_NE(r.err.find("Groups: 2  Copies: 5  Wasted bytes: 1"), std::string::npos) << r.err;

    // A database can be named by its title or by its real name. Without Gamma the photo group has
    // two copies.
    r = cli({"duplicates", "--db", "Alpha", "--db", "bbbbbbbbbbbbb", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "[\n{\"size\": 500, \"name\": \"photo.jpg\", \"copies\": [{\"folder\": \"/a/\", \"database\": "
              "\"Alpha\", \"modified\": 2000}, {\"folder\": \"/b/\", \"database\": \"Beta\", \"modified\": "
              "2000}]},\n"
              "{\"size\": 7, \"name\": \"tab\\u0009name\", \"copies\": [{\"folder\": \"/a/\", \"database\": "
              "\"Alpha\", "
              "\"modified\": 9}, {\"folder\": \"/b/\", \"database\": \"Beta\", \"modified\": 8}]}\n]\n");
}

TEST_F(CliDuplicatesTest, DuplicatesOptions) {
    // Ignoring case adds the pair Notes.txt and notes.txt, so 2 groups of 5 copies become 3 of 7.
    // The same time leaves photo.jpg in Alpha and Beta. The smallest size is inclusive, so 500
    // keeps the photos of 500 bytes, and the unit may be in lower case with spaces around the
    // number.
    struct Case {
        std::vector<std::string> args;
        std::string summary;
    } cases[] = {
        {{}, "Groups: 2  Copies: 5"},
        {{"--ignore-case"}, "Groups: 3  Copies: 7"},
        {{"--same-time"}, "Groups: 1  Copies: 2"},
        {{"--min-size", "1KB"}, "Groups: 0  Copies: 0"},
        {{"--min-size", " 500 b"}, "Groups: 1  Copies: 3"},
        {{"--db", "Beta", "--db", "Gamma"}, "Groups: 1  Copies: 2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"duplicates"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.summary);
        auto r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.summary), std::string::npos) << r.err;
    }
}

TEST_F(CliDuplicatesTest, MissingFormats) {
    // Alpha has four files, as the folder sub is not counted. photo.jpg and the name with a tab
    // are in Beta; Notes.txt is not, because case counts.
    auto r = cli({"missing", "--db", "Alpha", "--in", "Beta", "--header"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Name\tFolder\tSize\tModified\nNotes.txt\t/a/\t30\t5\nonly-here.txt\t/a/\t1\t1\n");
    EXPECT_NE(r.err.find("Missing: 2 of 4 files"), std::string::npos) << r.err;

    r = cli({"missing", "--db", "Alpha", "--in", "Beta", "--format", "paths"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "/a/Notes.txt\n/a/only-here.txt\n");

    // Both options change the answer: ignoring case finds Notes.txt in Beta, while asking for the
    // same time loses the name with a tab, 9 against 8. photo.jpg still has its match in Beta.
    r = cli({"missing", "--db", "Alpha", "--in", "Beta", "--in", "Gamma", "--ignore-case", "--same-time",
             "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "[\n{\"name\": \"tab\\u0009name\", \"folder\": \"/a/\", \"size\": 7, \"modified\": 9},\n"
              "{\"name\": \"only-here.txt\", \"folder\": \"/a/\", \"size\": 1, \"modified\": 1}\n]\n");

    r = cli({"missing", "--db", "Gamma", "--in", "Alpha"});  // nothing missing is no failure
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Missing: 0 of 1 files"), std::string::npos) << r.err;
}

TEST_F(CliDuplicatesTest, BadInputAndGuards) {
    // Wrong arguments end with status 2, a message and nothing on standard output. The case with
    // --in aaaaaaaaaaaaa names Alpha by its real name, so the two databases must be compared as
    // such and not by how they were typed.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"duplicates", "--db", "Nope"}, 2, "no database with items titled or named 'Nope'"},
        {{"duplicates", "--min-size", "12XB"}, 2, "--min-size '12XB' is not a size"},
        {{"duplicates", "--min-size", "-1"}, 2, "is not a size"},
        {{"duplicates", "--format", "json", "--header"}, 2, "--header goes with --format tsv"},
        {{"missing", "--db", "Nope", "--in", "Beta"}, 2, "no database with items titled or named 'Nope'"},
        {{"missing", "--db", "Alpha", "--in", "Beta", "--in", "Nope"}, 2, "'Nope'"},
        {{"missing", "--db", "Alpha", "--in", "aaaaaaaaaaaaa"},
         2,
         "--in 'aaaaaaaaaaaaa' names the --db database"},
        {{"missing", "--db", "Alpha"}, 2, "--in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A database whose files are gone: said so, exit status 1; the others are still compared.
    std::remove((home / "databases/ccccccccccccc.dbt").c_str());
    auto r = cli({"duplicates"});
    EXPECT_EQ(r.status, 1);
    // Without Gamma the photo group drops from three copies to two, hence 4 copies in all. The
    // groups are still printed, though the status is 1.
    EXPECT_NE(r.err.find("database 'Gamma': item file not readable"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Groups: 2  Copies: 4"), std::string::npos) << r.err;

    // The test process itself holds the semaphore until the end of the test, so this part must
    // come last: the commands before it would be refused too.
    IndexSemaphore indexRun;  // a live index run's
    std::string why;
    ASSERT_EQ(indexRun.acquire(home / "databases/semaphore", why), IndexSemaphore::Outcome::Held) << why;
    for (const auto& args : {std::vector<std::string>{"duplicates"},
                             std::vector<std::string>{"missing", "--db", "Alpha", "--in", "Beta"}}) {
        r = cli(args);
        // Status 1, not 2: the arguments are right, and the command could succeed once the index
        // run has ended.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Please, Stop Index"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Under an address-space limit (prlimit --as) the tables are not reserved at their largest (about twice
// the item file) but grow as they fill: a limit that holds what is read is enough, and one that does not
// ends the command with a message and exit status 1, never an abort.
TEST_F(CliDuplicatesTest, UnderAnAddressSpaceLimitItRunsOrEndsWithAMessage) {
    if (test::kUnderSanitizer)
        GTEST_SKIP() << "the sanitizers' shadow memory takes more address space than any limit";
    constexpr int64_t MB = int64_t(1) << 20;
    // What the program itself needs: the smallest limit under which it compares the three small databases.
    int64_t base = 0;
    // The need is measured because it depends on the build and the system's libraries. The limit
    // rises in steps of 8 MB and stops at the first that works, so base may be up to 8 MB more
    // than strictly needed.
    for (int64_t limit = 32 * MB; limit <= 1024 * MB && base == 0; limit += 8 * MB)
        if (test::runCli({"--home", home.path(), "duplicates"}, "", limit).status == 0) base = limit;
    ASSERT_GT(base, 0);

    // One database of 500,000 files (32 MB of item lines) that are copies two by two.
    std::string dbt;
    dbt.reserve(size_t(34) << 20);
    // Items i and i + 250000 share a name and a size: 0 and 250000 are both
    // report-file-100000000.dat with 1000 bytes. Their times differ, which does not matter without
    // --same-time, so 250,000 pairs come out.
    for (int i = 0; i < 500000; ++i)
        dbt += "0[///]report-file-" + std::to_string(100000000 + i % 250000) + ".dat[///]a[///]" +
               std::to_string(1000 + i % 250000) + "[///]" + std::to_string(1683676800 + i) + "\n";
    database("ddddddddddddd", "/d/", dbt);
    // Replaces the catalogue, so the three small databases are still on disk but take no part in
    // the runs below.
    writeFile(home / "databases/Databases.ini", ";Databases - NOT EDIT - v.2020\nNumberDatabases:1\n\n" +
                                                    block("Delta", 500000, "ddddddddddddd"));

    // Tables of about twice the 32 MB of item lines would need some 64 MB, more than the 60 MB of
    // the first case, so it passes only if they grow as they fill. 8 MB is far too little for the
    // 500,000 items.
    struct Case {
        int64_t above;  // the limit, above what the program itself needs
        int status;
    } cases[] = {
        {60 * MB, 0},  // the tables at their largest would not fit
        {8 * MB, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.above / MB);
        const test::CliResult r = test::runCli({"--home", home.path(), "duplicates"}, "", base + c.above);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_NE(r.err.find("Groups: 250,000"), std::string::npos) << r.err;
        } else {
            // The whole of standard error is compared, so nothing else may be printed beside the
            // message, and the status of 1 shows an orderly exit.
            EXPECT_EQ(r.err, "tolvik-cli duplicates: not enough memory; the command was ended\n");
        }
    }
}

}  // namespace
}  // namespace tolvik
