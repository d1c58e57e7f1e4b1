// tolvik-cli stats end to end: two small databases and their catalogue written here.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tolvik {
namespace {

using test::runCli;
using test::TempDir;
using test::writeFile;

// Writes two tiny databases and their catalogue as plain text, with no walk, so that every size
// and date is fixed and the totals can be worked out by hand. `item` makes the lines of a
// database, `database` stores them with their folder list, and this function makes the catalogue
// entry that points to them through the real name. The tests run the stats command on this home
// and compare its whole output.
std::string block(const std::string& title, int items, const std::string& realName) {
    // Pads the key on the left to 15 characters, so the colons of all the lines stand in one
    // column.
    auto line = [](const std::string& key, const std::string& value) {
        return std::string(16 - key.size() - 1, ' ') + key + ":" + value + "\n";
    };
    return line("Active", "True") + line("NameDatabase", title) + line("Include", "/" + title + "/[///]") +
           line("Exclude", "") + line("TotalItems", std::to_string(items)) + line("SizeDatabase", "100") +
           line("TimeIndex", "01s ") + line("LastUpdate", "1683676800") + line("ScheduledDB", "False") +
           line("Every", "1") + line("TimeEvery", "2") + line("StartDate", "0") + line("StartTime", "0") +
           line("RealName", realName) + line("ID", "") + "\n";
}

// The folder number picks a line of the .prt text, so item(1, "big.JPG", ...) lies in /a/pics/. In
// the expected counts 'a' is a file, 'f' a folder, 'A' a link counted with its file type and 'F' a
// link counted with the folders. Sizes need 64 bits: one file has 6,000,000,000 bytes.
std::string item(int folder, const std::string& name, char kind, int64_t size, int64_t time) {
    return std::to_string(folder) + "[///]" + name + "[///]" + kind + "[///]" + std::to_string(size) +
           "[///]" + std::to_string(time) + "\n";
}

class CliStatsTest : public ::testing::Test {
  protected:
    // Alpha's bytes are those of its four files: 10 + 5 + 6000000000 + 100 = 6000000115. The 4096
    // of each folder and the 9 and 7 of the links are there to show that they are not added.
    void SetUp() override {
        test::makeDirs(home / "databases");
        // 2001-01-01 00:00 is 978307200; 2023-11-14 is 1700000000.
        database("aaaaaaaaaaaaa", "0[///]/a/\n1[///]/a/pics/\n2[///]/a/pics/old/\n",
                 item(0, "pics", 'f', 4096, 978307200) + item(0, "Notes", 'a', 10, 978307200) +
                     item(0, "tab\tname.TXT", 'a', 5, 1700000000) + item(0, "to-pics", 'F', 9, 1700000000) +
                     item(1, "old", 'f', 4096, 1700000000) + item(1, "big.JPG", 'a', 6000000000, 1700000000) +
                     item(2, "a.png", 'a', 100, 978307200) + item(2, "link.png", 'A', 7, 978307200));
        database("bbbbbbbbbbbbb", "0[///]/b/\n", item(0, "song.mp3", 'a', 300, 1700000000));
        writeFile(home / "databases/Databases.ini", ";Databases - NOT EDIT - v.2020\nNumberDatabases:2\n\n" +
                                                        block("Alpha", 8, "aaaaaaaaaaaaa") +
                                                        block("Beta", 1, "bbbbbbbbbbbbb"));
    }
    // The stem must equal the real name in the catalogue entry, and the folder list must have a
    // line for each folder number the items use.
    void database(const std::string& stem, const std::string& paths, const std::string& items) {
        writeFile(home / "databases/" + stem + ".prt", paths);
        writeFile(home / "databases/" + stem + ".dbt", ";Databases - NOT EDIT - v.2020\n" + items);
    }
    test::CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path(), "stats"});
        return runCli(args);
    }
    TempDir home;
};

TEST_F(CliStatsTest, Groupings) {
    // Folder rows include what lies below them: /a/pics/ has big.JPG and a.png, 6000000100 bytes,
    // and a depth of 0 leaves only the top folder. For 2001 the bytes are 10 + 100 = 110.
    // Extensions are grouped in lower case, and the folders row comes last whatever its size.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--header"},
         "Kind\tFiles\tBytes\tLinks\tFolders\n"
         "pictures\t2\t6000000100\t1\t0\nvideo\t0\t0\t0\t0\naudio\t1\t300\t0\t0\ndocuments\t1\t5\t0\t0\n"
         "archives\t0\t0\t0\t0\ncode\t0\t0\t0\t0\nprograms\t0\t0\t0\t0\nother\t1\t10\t0\t0\n"
         "(folders)\t0\t0\t1\t2\n"},
        {{"--by", "extension", "--db", "Alpha"},
         ".jpg\t1\t6000000000\t0\t0\n.png\t1\t100\t1\t0\n(none)\t1\t10\t0\t0\n.txt\t1\t5\t0\t0\n"
         "(folders)\t0\t0\t1\t2\n"},
        {{"--by", "year"}, "2001\t2\t110\t1\t1\n2023\t3\t6000000305\t1\t1\n"},
        {{"--by", "folder", "--depth", "0"},
         "Alpha\t/a/\t0\t4\t6000000115\t2\t2\nBeta\t/b/\t0\t1\t300\t0\t0\n"},
        {{"--by", "folder", "--db", "Alpha", "--depth", "5"},
         "Alpha\t/a/\t0\t4\t6000000115\t2\t2\nAlpha\t/a/pics/\t1\t2\t6000000100\t1\t1\n"
         "Alpha\t/a/pics/old/\t2\t1\t100\t1\t0\n"},
        {{"--top", "2", "--header"},
         "Type\tBytes\tPath\tDatabase\nfile\t6000000000\t/a/pics/big.JPG\tAlpha\nfile\t300\t/b/"
         "song.mp3\tBeta\n"
         "folder\t6000000115\t/a/\tAlpha\nfolder\t6000000100\t/a/pics/\tAlpha\n"},
        {{"--by", "year", "--db", "Beta", "--top", "1", "--format", "json"},
         "{\"by\": \"year\", \"groups\": [\n  {\"year\": 2023, \"files\": 1, \"bytes\": 300, \"links\": 0, "
         "\"folders\": 0}\n],\n\"total\": {\"files\": 1, \"bytes\": 300, \"links\": 0, \"folders\": 0},\n"
         "\"largest_files\": [\n  {\"path\": \"/b/song.mp3\", \"bytes\": 300, \"database\": \"Beta\"}\n],\n"
         "\"largest_folders\": [\n  {\"path\": \"/b/\", \"bytes\": 300, \"database\": \"Beta\"}\n]}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0] + " " + c.args.back());
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // The summary goes to stderr with commas in its numbers, while the table on stdout keeps bare
    // digits for other programs to read.
    const auto r = cli({"--by", "extension", "--db", "Alpha"});
    EXPECT_NE(r.err.find("Files: 4  Bytes: 6,000,000,115  Links: 2  Folders: 2  Skipped lines: 0"),
              std::string::npos)
        << r.err;
}

// Some of these options are valid alone and refused as a pair: --header with JSON, and --by with
// --top in the text format. The JSON case above accepts --by together with --top.
TEST_F(CliStatsTest, BadInputExitsTwo) {
    const std::vector<std::string> cases[] = {
        {"--by", "size"},
        {"--depth", "-1"},
        {"--depth", "x"},
        {"--top", "0"},
        {"--top", "many"},
        {"--format", "xml"},
        {"--db", "Nobody"},
        {"--format", "json", "--header"},
        {"--by", "kind", "--top", "3"},
        {"--no-such-option"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const auto r = cli(args);
        // A refusal must leave stdout empty, so a script never takes part of a table for a result.
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("tolvik-cli"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tolvik
