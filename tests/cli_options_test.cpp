// End-to-end: how tolvik-cli reads its command line and reports, as users of command-line tools expect:
// help per command, --version, global options anywhere, "--", a missing --home, folders made absolute,
// warnings, tick/untick, raw machine-readable output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/test_support.h"

namespace tolvik::test {
namespace {

// A program folder with one indexed database "Docs" over a small tree.
struct Indexed {
    TempDir dir;
    std::string tree = dir / "tree";
    std::string stem;
    Indexed() {
        makeDirs(tree + "/sub");
        writeFile(tree + "/a.txt", "alpha");
        writeFile(tree + "/-dash.txt", "dash");
        writeFile(tree + "/sub/b.txt", "beta");
        CliResult n = runCli({"--home", dir.path(), "new", "--title", "Docs", "--include", tree});
        EXPECT_EQ(n.status, 0) << n.err;
        stem = n.out.substr(0, n.out.find('\n'));
        CliResult ix = runCli({"--home", dir.path(), "index"});
        EXPECT_EQ(ix.status, 0) << ix.err;
    }
};

TEST(CliOptions, CommandLinesGiveTheirExitStatusAndText) {
    Indexed h;
    const std::string home = h.dir.path();
    const std::string missing = h.dir / "no/such/home";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // must appear on stdout ("" for no check)
        const char* err;  // must appear on stderr ("" for no check)
    } cases[] = {
        // Help and version.
        {{"--help"}, 0, "tolvik-cli search", ""},
        {{"help"}, 0, "Commands:", ""},
        {{"help", "search"}, 0, "--mode", ""},
        {{"search", "--help"}, 0, "sensitive", ""},
        {{"search", "-h"}, 0, "classic", ""},
        {{"index", "--help"}, 0, "--due", ""},
        {{"new", "--help"}, 0, "--include", ""},
        {{"--version"}, 0, "tolvik-cli 20", ""},
        {{"--help-all"}, 0, "tolvik-cli import [OPTIONS]", ""},
        {{"help", "nothing"}, 2, "", "unknown command 'nothing'"},
        {{}, 2, "", "Commands:"},
        // Global options after the command; short options; "--" ends the options.
        {{"search", "--home", home, "-f", "paths", "b.txt"}, 0, "/sub/b.txt", ""},
        {{"search", "--home=" + home, "-m", "classic", "A.TXT"}, 0, "a.txt", ""},
        {{"--home", home, "search", "--format", "paths", "--", "-dash"}, 0, "-dash.txt", ""},
        {{"--home", home, "search", "-dash"}, 2, "", "unknown option -dash"},
        {{"--home", home, "search", "-x", "a"}, 2, "", "\"--\""},
        {{"--home", home, "search", "a", "--bogus"}, 2, "", "--bogus"},
        {{"--home", home, "search", "--mode"}, 2, "", "--mode"},
        {{"--home", home, "search", "--header", "-f", "json", "a"}, 2, "", "--header"},
        {{"--home", home, "list", "--format", "xml"}, 2, "", "--format"},
        // A --home that does not exist.
        {{"--home", missing, "list"}, 2, "", "no/such/home does not exist"},
        {{"--home", missing, "search", "a"}, 2, "", "no/such/home does not exist"},
        {{"--home", missing, "index"}, 2, "", "no/such/home does not exist"},
        {{"--home", missing, "edit", "Docs", "--title", "X"}, 2, "", "no/such/home does not exist"},
        {{"--home", missing, "delete", "Docs"}, 2, "", "no/such/home does not exist"},
        {{"--home", missing, "export", "--db", "Docs", h.dir / "x.exp"},
         2,
         "",
         "no/such/home does not exist"},
        {{"--home", missing, "tick", "Docs"}, 2, "", "no/such/home does not exist"},
        {{"--home", h.dir / "databases/Databases.ini", "list"}, 2, "", "Databases.ini is not a folder"},
        // An option word is never taken for the program folder (nothing named "--help" is made).
        {{"--home", "--help", "new", "--title", "T", "--include", home}, 2, "", "not the option '--help'"},
        {{"list", "--home", "-x"}, 2, "", "write ./-x"},
        // Searching an empty program folder names the folder it looked in.
        {{"--home", h.dir / "tree", "search", "a"}, 1, "", "tree/databases/"},
        // tick / untick need a database.
        {{"--home", home, "tick"}, 2, "", "DB or --all"},
        {{"--home", home, "untick", "Nobody"}, 2, "", "Nobody"},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "");
        }
    }
    EXPECT_FALSE(exists(missing));
}

TEST(CliOptions, NewMakesFoldersAbsoluteAndWarnsWithoutRefusing) {
    TempDir home, work;
    makeDirs(work / "music/live");
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(work.path().c_str()), 0);
    CliResult first = runCli({"--home", home.path(), "new", "--title", "Music", "--include", "music",
                              "--include", "gone", "--exclude", "./music/../music/live"});
    CliResult twin = runCli({"--home", home.path(), "new", "--title", "Music", "--include", "music"});
    ASSERT_EQ(::chdir(cwd.c_str()), 0);

    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("warning: include folder " + work.path() + "gone not found"), std::string::npos)
        << first.err;
    EXPECT_EQ(first.err.find("already titled"), std::string::npos) << first.err;
    ASSERT_EQ(twin.status, 0) << twin.err;
    EXPECT_NE(twin.err.find("warning: another database is already titled 'Music'"), std::string::npos)
        << twin.err;

    const std::string ini = readFile(home / "databases/Databases.ini");
    EXPECT_NE(ini.find("Include:" + work.path() + "music[///]" + work.path() + "gone[///]\n"),
              std::string::npos)
        << ini;
    EXPECT_NE(ini.find("Exclude:" + work.path() + "music/live[///]\n"), std::string::npos) << ini;
}

TEST(CliOptions, TickUntickAndIndexWithNothingTicked) {
    TempDir home;
    makeDirs(home / "tree");
    writeFile(home / "tree/f", "x");
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path()});
        return runCli(args);
    };
    ASSERT_EQ(cli({"new", "--title", "One", "--include", home / "tree", "--no-tick"}).status, 0);
    ASSERT_EQ(cli({"new", "--title", "Two", "--include", home / "tree", "--no-tick"}).status, 0);

    CliResult none = cli({"index"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("tolvik-cli tick"), std::string::npos) << none.err;
    EXPECT_EQ(none.out, "");

    ASSERT_EQ(cli({"tick", "Two"}).status, 0);
    CliResult r = cli({"index"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(splitTabs(lines[0])[0], "Two");

    ASSERT_EQ(cli({"tick", "--all"}).status, 0);
    ASSERT_EQ(cli({"untick", "Two"}).status, 0);
    r = cli({"index"});
    lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(splitTabs(lines[0])[0], "One");

    ASSERT_EQ(cli({"edit", "One", "--tick", "off"}).status, 0);
    EXPECT_EQ(cli({"index"}).status, 1);
    CliResult json = cli({"list", "--format", "json"});
    EXPECT_NE(json.out.find("\"Title\": \"One\", \"Items\": 1, "), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"Ticked\": false"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("\"Ticked\": true"), std::string::npos) << json.out;
}

TEST(CliOptions, IndexPrintsTheRawFieldsOfListAndHeadersNameTheColumns) {
    Indexed h;
    CliResult ix = runCli({"--home", h.dir.path(), "index", "Docs"});
    ASSERT_EQ(ix.status, 0) << ix.err;
    auto f = splitTabs(splitLines(ix.out).at(0));
    ASSERT_EQ(f.size(), 5u);
    CliResult list = runCli({"--home", h.dir.path(), "list", "--header"});
    ASSERT_EQ(list.status, 0) << list.err;
    auto rows = splitLines(list.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Number\tTitle\tItems\tSize\tDuration\tLastUpdate\tScheduled\tStem\tStatus");
    auto cols = splitTabs(rows[1]);
    EXPECT_EQ(f[2], "4");      // a.txt, -dash.txt, sub, sub/b.txt
    EXPECT_EQ(f[2], cols[2]);  // items
    EXPECT_EQ(f[3], cols[3]);  // size in bytes, no unit
    EXPECT_EQ(f[4], "0");      // a small tree takes no whole second
    EXPECT_EQ(ix.out.back(), '\n');
    EXPECT_EQ(ix.out.find(' '), std::string::npos) << ix.out;  // no separators, units or trailing blanks

    CliResult json = runCli({"--home", h.dir.path(), "list", "--format", "json"});
    EXPECT_NE(json.out.find("\"Items\": " + f[2] + ", \"Size\": " + f[3] + ", \"DurationSeconds\": 0"),
              std::string::npos)
        << json.out;

    CliResult s = runCli({"--home", h.dir.path(), "search", "--header", "b.txt"});
    ASSERT_EQ(s.status, 0) << s.err;
    auto lines = splitLines(s.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Name\tFolder\tExtension\tSize\tModified\tDatabase\tRawSize\tRawModified\tTypeFile");
    EXPECT_EQ(splitTabs(lines[1])[0], "b.txt");
}

// Issue: `index` with its output on a full disk said nothing and exited 0, as if all had been reported.
TEST(CliOptions, OutputThatCannotBeWrittenIsAFailure) {
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    Indexed h;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"index"},
                                                 {"list"},
                                                 {"search", "*"},
                                                 {"search", "--format", "json", "*"}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> all{"--home", h.dir.path()};
        all.insert(all.end(), args.begin(), args.end());
        pid_t pid = startCli(all, "/dev/full", h.dir / "err");
        EXPECT_EQ(waitExit(pid), 1);
        EXPECT_NE(readFile(h.dir / "err").find("cannot write the output"), std::string::npos)
            << readFile(h.dir / "err");
    }
}

}  // namespace
}  // namespace tolvik::test
