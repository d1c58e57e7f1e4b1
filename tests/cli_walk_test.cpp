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
    EXPECT_EQ(paths,
              (std::vector<std::string>{"0[///]" + tree.path() + "one/", "1[///]" + tree.path() + "two/"}));
    auto items = test::readLines(out / "db.dbt");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], ";Databases - NOT EDIT - v.2020");
    EXPECT_EQ(items[1].substr(0, 14), "0[///]a[///]a[");
    EXPECT_EQ(items[2].substr(0, 14), "1[///]c[///]a[");
}

TEST(CliWalk, MissingIncludeFolderTouchesNothing) {
    test::TempDir tree, out;
    test::writeFile(out / "db.dbt", "keep");
    auto r = runCli({"walk", "--out", out.path(), "--name", "db", "--include", tree.path(), "--include",
                     tree / "absent"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("absent"), std::string::npos);
    EXPECT_EQ(test::readFile(out / "db.dbt"), "keep");
    EXPECT_FALSE(test::exists(out / "db.prt"));
}

TEST(CliWalk, BadOptionsExitTwo) {
    test::TempDir out;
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
