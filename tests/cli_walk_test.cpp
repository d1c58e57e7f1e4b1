/*
 * Runs the walk command through runCli on folder trees built in temporary directories, then checks
 * the exit status, the count on stdout and the .prt and .dbt files named after the stem. The tree
 * and the output sit in separate directories, so written files are not walked themselves.
 * Successful runs must exit 0, refused input 2.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tolvik {
namespace {

using test::runCli;

TEST(CliWalk, WritesBothFilesAndPrintsTheCount) {
    test::TempDir tree, out;
    test::makeDirs(tree / "one/sub");
    test::makeDirs(tree / "two");
    test::writeFile(tree / "one/a", "1");
    test::writeFile(tree / "one/sub/b", "22");
    test::writeFile(tree / "two/c", "");
    auto r = runCli({"walk", "--out", out.path(), "--name", "db", "--include", tree / "one", "--include",
                     tree / "two/", "--exclude", tree / "one/sub"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");  // a, and c; sub is excluded
    auto paths = test::readLines(out / "db.prt");
    // One include is passed without a trailing slash and one with; both must come out with exactly
    // one. Item rows start with the number of their path row, so c in two/ begins with 1.
    EXPECT_EQ(paths,
              (std::vector<std::string>{"0[///]" + tree.path() + "one/", "1[///]" + tree.path() + "two/"}));
    auto items = test::readLines(out / "db.dbt");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], ";Databases - NOT EDIT - v.2020");
    EXPECT_EQ(items[1].substr(0, 14), "0[///]a[///]a[");
    EXPECT_EQ(items[2].substr(0, 14), "1[///]c[///]a[");
}

// The thread count and the one-thread walker of earlier versions give the same two files.
TEST(CliWalk, ThreadsAndSerialWriteTheSameFiles) {
    test::TempDir tree, out;
    for (int d = 0; d < 40; ++d) {
        test::makeDirs(tree / ("d" + std::to_string(d) + "/inner"));
        for (int f = 0; f < 25; ++f)
            test::writeFile(tree / ("d" + std::to_string(d) + "/f" + std::to_string(f)), "");
        test::writeFile(tree / ("d" + std::to_string(d) + "/inner/x"), "12");
    }
    auto serial = runCli({"walk", "--out", out.path(), "--name", "s", "--include", tree.path(), "--serial"});
    ASSERT_EQ(serial.status, 0) << serial.err;
    // Folders count as items too: 40 dN, 40 inner, 40 x and 40 * 25 = 1000 f files make 1120,
    // without the include folder itself.
    EXPECT_EQ(serial.out, "1120\n");
    for (const char* threads : {"1", "2", "3"}) {
        SCOPED_TRACE(threads);
        auto r = runCli(
            {"walk", "--out", out.path(), "--name", "p", "--include", tree.path(), "--threads", threads});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, serial.out);
        // EXPECT_EQ would print both files in full on a mismatch.
        EXPECT_TRUE(test::readFile(out / "p.dbt") == test::readFile(out / "s.dbt"));
        EXPECT_TRUE(test::readFile(out / "p.prt") == test::readFile(out / "s.prt"));
    }
    auto bad =
        runCli({"walk", "--out", out.path(), "--name", "p", "--include", tree.path(), "--threads", "0"});
    EXPECT_EQ(bad.status, 2);
}

TEST(CliWalk, MissingIncludeFolderTouchesNothing) {
    test::TempDir tree, out;
    test::writeFile(out / "db.dbt", "keep");
    // The first include exists, so one absent folder must refuse the whole run before either
    // output file is opened for writing.
    auto r = runCli({"walk", "--out", out.path(), "--name", "db", "--include", tree.path(), "--include",
                     tree / "absent"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("absent"), std::string::npos);
    EXPECT_EQ(test::readFile(out / "db.dbt"), "keep");
    EXPECT_FALSE(test::exists(out / "db.prt"));
}

TEST(CliWalk, BadOptionsExitTwo) {
    test::TempDir out;
    // The first element spells out its type because the loop deduces the list's element type from
    // it; bare braces give none.
    for (std::vector<std::string> args : {std::vector<std::string>{"walk"},
                                          {"walk", "--out", out.path(), "--name", "x"},
                                          {"walk", "--out", out.path(), "--name", "../x", "--include", "/"},
                                          {"walk", "--bogus"},
                                          {"no-such-command"}}) {
        auto r = runCli(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_FALSE(r.err.empty());
    }
    auto help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("walk --out DIR --name STEM"), std::string::npos);
}

}  // namespace
}  // namespace tolvik
