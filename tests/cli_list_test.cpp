// End-to-end: tolvik-cli list on a program folder built in a temp folder.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tolvik::test {
namespace {

// Runs the list command against hand-written catalogues, so no index run is needed and damaged
// input can be made at will. block() builds one database record; a test puts a header with the
// database count before the records, writes Databases.ini under a temporary home, and compares the
// exit status, stderr and tab-separated rows.
std::string block(const std::string& active, const std::string& name, const std::string& items,
                  const std::string& size, const std::string& lastUpdate, const std::string& scheduled,
                  const std::string& realName) {
    // Labels are padded so that each value starts at offset 16 of its line, and an empty line ends
    // the record. The index time is fixed, which is why both rows below show 01m 05s.
    return "         Active:" + active + "\n   NameDatabase:" + name + "\n        Include:/srv/[///]\n" +
           "        Exclude:\n     TotalItems:" + items + "\n   SizeDatabase:" + size +
           "\n      TimeIndex:01m 05s\n" + "     LastUpdate:" + lastUpdate +
           "\n    ScheduledDB:" + scheduled + "\n          Every:1\n" +
           "      TimeEvery:2\n      StartDate:0\n      StartTime:0\n       RealName:" + realName +
           "\n             ID:UUID\n\n";
}

TEST(CliList, ListsTheCatalogueWithStoredTicksAndLanguage) {
    TempDir home;
    makeDirs(home / "databases");
    makeDirs(home / "lang");
    // The texts differ from the English ones, so finding them in the rows proves that this file
    // was read. The space after "=" and the closing ";" are not part of the printed text.
    writeFile(home / "lang/Test.txt", "vCap4000= En cola;\nvCap4120= Sí;\nvCap4110= Non;\n");
    writeFile(home / "databases/Databases.ini",
              ";Databases - NOT EDIT - v.2020\nNumberDatabases:2\n\n" +
                  block("False", "Photos", "1200", "2048", "0", "True", "aaaaaaaaaaaaa") +
                  block("True", "Music\tbox", "0", "0", "0", "False", "bbbbbbbbbbbbb"));
    // The settings file's ticks win over the catalogue's Active lines.
    writeFile(home / "tolvik.ini", "00000010:Test.txt\n00000800:tf\n");
    CliResult r = runCli({"--home", home.path(), "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // Status comes from the catalogue load; the tick string changes ticks only.
    EXPECT_EQ(lines[0], "1\tPhotos\t1200\t2048\t01m 05s\t\tSí\taaaaaaaaaaaaa\t");
    // The TAB in the name is printed as a space, otherwise it would add a column to the row.
    EXPECT_EQ(lines[1], "2\tMusic box\t0\t0\t01m 05s\t\tNon\tbbbbbbbbbbbbb\tEn cola");
}

TEST(CliList, DamagedCatalogueReportsOnStderrAndListsWhatReads) {
    TempDir home;
    makeDirs(home / "databases");
    // Two faults at once: the header promises 3 databases where two records follow, and the second
    // has "five" as its item count.
    const std::string damaged = ";Databases - NOT EDIT - v.2020\nNumberDatabases:3\n\n" +
                                block("False", "Good", "5", "10", "0", "False", "aaaaaaaaaaaaa") +
                                block("False", "Bad", "five", "10", "0", "False", "bbbbbbbbbbbbb");
    writeFile(home / "databases/Databases.ini", damaged);
    CliResult r = runCli({"--home", home.path(), "list"});
    // The status is 1 even though the readable record is still listed.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Bad"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("names 3 databases"), std::string::npos) << r.err;
    auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].substr(0, 7), "1\tGood\t");
    // Listing never writes: the file is untouched and no settings file appears.
    EXPECT_EQ(readFile(home / "databases/Databases.ini"), damaged);
    EXPECT_FALSE(exists(home / "tolvik.ini"));
}

// The home folder has no databases folder at all, which counts as an empty list and not as an
// error.
TEST(CliList, EmptyProgramFolderListsNothing) {
    TempDir home;
    CliResult r = runCli({"--home", home.path(), "list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // A surplus argument is a usage error with status 2, distinct from the 1 given for a damaged
    // catalogue.
    CliResult bad = runCli({"--home", home.path(), "list", "extra"});
    EXPECT_EQ(bad.status, 2);
}

}  // namespace
}  // namespace tolvik::test
