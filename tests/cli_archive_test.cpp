// End-to-end: tolvik-cli export from one program folder, import into another.
#include <gtest/gtest.h>

#include "core/semaphore.h"
#include "support/test_support.h"

namespace tolvik::test {
namespace {

// Has no line break at its end; makeHome adds one wherever it uses the header.
const std::string kHeader = ";Databases - NOT EDIT - v.2020";

// Builds one stored block of 15 labelled lines and a blank one. Each label takes 16 characters, so
// the value of Active is the four characters from offset 16; the import test replaces exactly
// those.
std::string block(const std::string& name, const std::string& realName) {
    return "         Active:True\n   NameDatabase:" + name + "\n        Include:/srv/" + name +
           "/[///]\n        Exclude:\n     TotalItems:2\n   SizeDatabase:4096\n      TimeIndex:01m 05s\n"
           "     LastUpdate:1700000000\n    ScheduledDB:True\n          Every:1\n      TimeEvery:2\n"
           "      StartDate:0\n      StartTime:0\n       RealName:" +
           realName + "\n             ID:UUID-" + name + "\n\n";
}

void makeHome(const TempDir& home, const std::vector<std::pair<std::string, std::string>>& dbs) {
    makeDirs(home / "databases");
    std::string cat = kHeader + "\nNumberDatabases:" + std::to_string(dbs.size()) + "\n\n";
    for (const auto& [name, real] : dbs) {
        cat += block(name, real);
        writeFile(home / ("databases/" + real + ".prt"), "0[///]/srv/" + name + "/\n");
        writeFile(home / ("databases/" + real + ".dbt"), kHeader + "\n0[///]f\xC3\xA9[///]a[///]1[///]2\n");
    }
    writeFile(home / "databases/Databases.ini", cat);
}

TEST(CliArchive, ExportThenImportRoundTrip) {
    TempDir from, to, out;
    makeHome(from, {{"Photos", "aaaaaaaaaaaaa"}, {"Music", "bbbbbbbbbbbbb"}, {"Work", "ccccccccccccc"}});
    makeHome(to, {{"Local", "lllllllllllll"}});
    const std::string archive = out / "TolvikDB.exp";

    // One database by its title, one by its file name; the archive keeps catalogue order.
    CliResult r = runCli({"--home", from.path(), "export", "--db", "Work", "--db", "aaaaaaaaaaaaa", archive});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so any extra line on standard output fails the test.
    EXPECT_EQ(
        r.out,
        "Select the Databases to Export ...\nRead Databases ...\nCompress Databases ...\n\nSuccessful!\n");

    r = runCli({"--home", to.path(), "import", archive});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("Begin Decompress ...\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nSuccessful!\n"), std::string::npos);

    auto cat = readLines(to / "databases/Databases.ini");
    // One local and two imported blocks of 16 lines after 3 header lines: 51 in all.
    ASSERT_EQ(cat.size(), 3u + 3 * 16u);
    EXPECT_EQ(cat[1], "NumberDatabases:3");
    const std::string fromCat = readFile(from / "databases/Databases.ini");
    const std::string toCat = readFile(to / "databases/Databases.ini");
    // Every stored line of the imported blocks is the source's, except Active (imported rows are unticked).
    EXPECT_NE(toCat.find(block("Photos", "aaaaaaaaaaaaa").replace(16, 4, "False")), std::string::npos)
        << toCat;
    EXPECT_NE(toCat.find(block("Work", "ccccccccccccc").replace(16, 4, "False")), std::string::npos) << toCat;
    // Work was named first on the command line, yet Photos comes first here, as in the source
    // catalogue.
    EXPECT_LT(toCat.find("aaaaaaaaaaaaa"), toCat.find("ccccccccccccc"));
    for (const char* f : {"aaaaaaaaaaaaa.prt", "aaaaaaaaaaaaa.dbt", "ccccccccccccc.prt", "ccccccccccccc.dbt"})
        EXPECT_EQ(readFile(to / ("databases/" + std::string(f))),
                  readFile(from / ("databases/" + std::string(f))));
    // Music was in the source but not chosen, so none of its data may arrive. The check after it
    // makes sure that the import leaves no tmp folder behind.
    EXPECT_FALSE(exists(to / "databases/bbbbbbbbbbbbb.prt"));
    EXPECT_FALSE(exists(to / "tmp"));
}

TEST(CliArchive, BadOptionsAndGuards) {
    TempDir home, out;
    makeHome(home, {{"Photos", "aaaaaaaaaaaaa"}});
    const std::string archive = out / "a.exp";
    // Status 2 stands for a request that cannot be carried out as given: a missing or extra
    // argument, an unknown option or database, or an archive that does not exist. Each must also
    // explain itself on standard error.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"export", archive}, 2},
        {{"export", "--db", "Photos"}, 2},
        {{"export", "--db", "Nope", archive}, 2},
        {{"export", "--db", "Photos", archive, "extra"}, 2},
        {{"export", "--bogus", "x", "--db", "Photos", archive}, 2},
        {{"import"}, 2},
        {{"import", out / "missing.exp"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--home", home.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = runCli(args);
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err, "");
    }
    EXPECT_FALSE(exists(archive));

    // While an index run holds the semaphore, neither command runs.
    IndexSemaphore indexRun;  // a live run's: one that nobody holds is stale and removed
    std::string why;
    ASSERT_EQ(indexRun.acquire(home / "databases/semaphore", why), IndexSemaphore::Outcome::Held) << why;
    CliResult r = runCli({"--home", home.path(), "export", "--db", "Photos", archive});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Please, Stop Index"), std::string::npos);
    EXPECT_FALSE(exists(archive));
    // Gives import a file that exists, because a missing one ends with status 2. The text is no
    // archive, which would also end with status 1, so the message is what shows that the running
    // index was the reason.
    writeFile(archive, "anything");
    const std::string before = readFile(home / "databases/Databases.ini");
    r = runCli({"--home", home.path(), "import", archive});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Please, Stop Index"), std::string::npos);
    EXPECT_EQ(readFile(home / "databases/Databases.ini"), before);
}

// The file exists but cannot be unpacked, so the status is 1 and not the 2 of a wrong command
// line. The catalogue must still announce its one database afterwards.
TEST(CliArchive, DamagedArchiveExitsOneAndKeepsTheCatalogue) {
    TempDir home, out;
    makeHome(home, {{"Photos", "aaaaaaaaaaaaa"}});
    writeFile(out / "bad.exp", "this is not an archive");
    CliResult r = runCli({"--home", home.path(), "import", out / "bad.exp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("Successful!"), std::string::npos);
    EXPECT_NE(r.err, "");
    EXPECT_EQ(readLines(home / "databases/Databases.ini")[1], "NumberDatabases:1");
}

}  // namespace
}  // namespace tolvik::test
