// End-to-end: tolvik-cli new/edit --archives, index listing the members of archives, and search finding
// them (rows under the archive's path, "InArchive" in json, the tsv column with --archives, --no-archives).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>

#include "support/member_fixtures.h"
#include "support/test_support.h"

namespace tolvik::test {
namespace {

struct Listed {
    TempDir home, tree;
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path()});
        return runCli(args);
    }
    // Paths (folder + name) of the rows a search prints.
    std::set<std::string> paths(std::vector<std::string> args) {
        args.insert(args.begin(), {"search", "--db", "Disk", "--format", "paths"});
        const CliResult r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto lines = splitLines(r.out);
        return {lines.begin(), lines.end()};
    }
};

// What Python's own readers list: the file members of a zip or tar, one path per line.
std::set<std::string> pythonListing(const std::string& archive) {
    const std::string cmd =
        "python3 -c \"import sys, zipfile, tarfile\n"
        "p = sys.argv[1]\n"
        "if zipfile.is_zipfile(p):\n"
        "    names = [i.filename for i in zipfile.ZipFile(p).infolist() if not i.is_dir()]\n"
        "else:\n"
        "    names = [m.name for m in tarfile.open(p).getmembers() if m.isfile()]\n"
        "print(chr(10).join(names))\" '" +
        archive + "'";
    std::set<std::string> out;
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return out;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    ::pclose(f);
    for (const std::string& line : splitLines(text))
        if (!line.empty()) out.insert(archive + "/" + line);
    return out;
}

std::set<std::string> under(const std::set<std::string>& rows, const std::string& prefix) {
    std::set<std::string> out;
    for (const auto& r : rows)
        if (r.compare(0, prefix.size(), prefix) == 0) out.insert(r);
    return out;
}

TEST(CliArchives, MembersAreListedSearchedAndSwitchedOff) {
    Listed fx;
    const std::string zip = fx.tree / "photos-2019.zip";
    const std::string tgz = fx.tree / "old/backup.tar.gz";
    makeDirs(fx.tree / "old");
    writeArchive(zip, kZip,
                 {{"DCIM/", "", 'f'}, {"DCIM/img1.jpg", "a"}, {"DCIM/img2.jpg", "bb"}, {"notes.txt", "ccc"}});
    writeArchive(tgz, kTarGz, {{"home/me/img9.jpg", noise(3000)}, {"home/me/todo.txt", "x"}});
    writeFile(fx.tree / "fake.zip", "this is text, not a zip");
    writeFile(fx.tree / "img0.jpg", "plain file");
    ASSERT_EQ(fx.cli({"new", "--title", "Disk", "--include", fx.tree.path(), "--archives", "yes"}).status, 0);
    CliResult ix = fx.cli({"index", "Disk"});
    ASSERT_EQ(ix.status, 0) << ix.err;
    EXPECT_NE(ix.err.find("archives listed 2, partly listed 0, unreadable 0"), std::string::npos) << ix.err;

    // Rows equal what Python lists, under each archive's path.
    const auto all = fx.paths({"*"});
    auto zipRows = pythonListing(zip);
    ASSERT_EQ(zipRows.size(), 3u);
    zipRows.insert(zip + "/DCIM");  // the folder member is a row too
    EXPECT_EQ(under(all, zip + "/"), zipRows);
    EXPECT_EQ(under(all, tgz + "/"), pythonListing(tgz));
    EXPECT_EQ(pythonListing(tgz).size(), 2u);
    EXPECT_TRUE(all.count(fx.tree / "fake.zip"));
    EXPECT_EQ(fx.paths({"img"}), (std::set<std::string>{fx.tree / "img0.jpg", zip + "/DCIM/img1.jpg",
                                                        zip + "/DCIM/img2.jpg", tgz + "/home/me/img9.jpg"}));
    // The same rules as for entries: path words, sizes.
    EXPECT_EQ(fx.paths({"img <DCIM>"}),
              (std::set<std::string>{zip + "/DCIM/img1.jpg", zip + "/DCIM/img2.jpg"}));
    const auto big = fx.paths({"--min", "2000", "*"});
    EXPECT_TRUE(under(big, zip + "/").empty());
    EXPECT_EQ(under(big, tgz + "/"), (std::set<std::string>{tgz + "/home/me/img9.jpg"}));
    EXPECT_EQ(fx.paths({"--no-archives", "img"}), (std::set<std::string>{fx.tree / "img0.jpg"}));

    // json marks members; the tsv column comes only with --archives.
    CliResult json = fx.cli({"search", "--db", "Disk", "--format", "json", "img2"});
    EXPECT_NE(json.out.find("\"Folder\": \"" + zip + "/DCIM/\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"InArchive\": true"), std::string::npos) << json.out;
    CliResult plainJson = fx.cli({"search", "--db", "Disk", "--format", "json", "img0"});
    EXPECT_EQ(plainJson.out.find("InArchive"), std::string::npos) << plainJson.out;
    for (const auto& line : splitLines(fx.cli({"search", "--db", "Disk", "img"}).out))
        EXPECT_EQ(splitTabs(line).size(), 9u);
    CliResult tsv = fx.cli({"search", "--db", "Disk", "--archives", "--header", "--sort", "name", "img"});
    // (--db: the search selection tolvik.ini stores was written before the database was added to it)
    const auto lines = splitLines(tsv.out);
    ASSERT_EQ(lines.size(), 5u) << tsv.err;
    EXPECT_EQ(splitTabs(lines[0]).back(), "InArchive");
    EXPECT_EQ(splitTabs(lines[1])[0], "img0.jpg");
    EXPECT_EQ(splitTabs(lines[1]).back(), "0");
    EXPECT_EQ(splitTabs(lines[2])[1], zip + "/DCIM/");
    EXPECT_EQ(splitTabs(lines[2]).back(), "1");
    EXPECT_EQ(fx.cli({"search", "--archives", "--no-archives", "img"}).status, 2);

    // The archive changes between runs: the new member is found, the old ones are gone.
    writeArchive(zip, kZip, {{"DCIM/img3.jpg", "new"}});
    ::utimensat(AT_FDCWD, zip.c_str(), std::array<timespec, 2>{{{1800000000, 0}, {1800000000, 0}}}.data(), 0);
    ASSERT_EQ(fx.cli({"index", "Disk"}).status, 0);
    EXPECT_EQ(under(fx.paths({"img"}), zip), (std::set<std::string>{zip + "/DCIM/img3.jpg"}));

    // Switched off: the next run drops the side file and searches find no members.
    ASSERT_EQ(fx.cli({"edit", "Disk", "--archives", "no"}).status, 0);
    ASSERT_EQ(fx.cli({"index", "Disk"}).status, 0);
    EXPECT_EQ(fx.paths({"img"}), (std::set<std::string>{fx.tree / "img0.jpg"}));
}

}  // namespace
}  // namespace tolvik::test
