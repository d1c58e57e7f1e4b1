// End-to-end: `cmake --install` into a temporary prefix, the prefix made read-only, then new / index /
// search with the installed tolvik-cli: its files go to the user's data folder, the shipped language
// files come from the prefix, and nothing is written under the prefix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace tolvik::test {
namespace {

namespace fs = std::filesystem;

// Runs `exe` with `args` and XDG_DATA_HOME set to `data` (no shell), capturing its output.
CliResult runWith(const std::string& exe, const std::vector<std::string>& args, const std::string& data) {
    TempDir io;
    pid_t pid = ::fork();
    if (pid == 0) {
        int out = ::open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!data.empty()) ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        std::vector<std::string> copy = args;
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    CliResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(io / "out");
    r.err = readFile(io / "err");
    return r;
}

// Every file and folder under `root`, relative, sorted.
std::vector<std::string> listTree(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root));
    std::sort(out.begin(), out.end());
    return out;
}

void setWritable(const std::string& root, bool writable) {
    auto mode = writable ? fs::perm_options::add : fs::perm_options::remove;
    fs::permissions(root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, mode);
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_symlink())
            fs::permissions(e.path(),
                            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, mode);
}

TEST(CliInstall, InstalledReadOnlyPrefixKeepsItsFilesInTheUserDataFolder) {
    TempDir prefix, data, tree;
    CliResult install =
        runWith(TOLVIK_CMAKE_COMMAND, {"--install", TOLVIK_BINARY_DIR, "--prefix", prefix.path()}, "");
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    for (const char* f : {"bin/tolvik-cli", "share/tolvik/lang/English.txt", "share/tolvik/lang/Deutsch.txt",
                          "share/applications/tolvik.desktop", "share/icons/hicolor/scalable/apps/tolvik.svg",
                          "share/icons/hicolor/48x48/apps/tolvik.png"}) {
        EXPECT_TRUE(exists(prefix / f)) << f;
    }
    if (exists(std::string(TOLVIK_BINARY_DIR) + "/tolvik-cli.1")) {  // built when help2man is installed
        EXPECT_NE(readFile(prefix / "share/man/man1/tolvik-cli.1").find("search"), std::string::npos);
    }
    EXPECT_NE(readFile(prefix / "share/applications/tolvik.desktop").find("Exec=tolvik\n"),
              std::string::npos);
    // The systemd user unit runs the installed tolvik-cli, wherever the prefix is.
    EXPECT_NE(readFile(prefix / "lib/systemd/user/tolvik-watch.service")
                  .find("\nExecStart=" + prefix.path() + "bin/tolvik-cli watch\n"),
              std::string::npos);

    makeDirs(tree / "photos/2023");
    writeFile(tree / "photos/2023/beach.jpg", "jpg");
    writeFile(tree / "photos/notes.txt", "txt");
    setWritable(prefix.path(), false);
    const auto before = listTree(prefix.path());
    const std::string cli = prefix / "bin/tolvik-cli";
    const std::string home = data / "tolvik/";

    CliResult made = runWith(cli, {"new", "--title", "Photos", "--include", tree / "photos"}, data.path());
    EXPECT_EQ(made.status, 0) << made.err;
    CliResult indexed = runWith(cli, {"index"}, data.path());
    EXPECT_EQ(indexed.status, 0) << indexed.err;
    EXPECT_EQ(indexed.out.substr(0, 17), "Photos\tCompleted\t") << indexed.out;
    CliResult found = runWith(cli, {"search", "--format", "paths", "*.jpg"}, data.path());
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, tree / "photos/2023/beach.jpg\n");
    EXPECT_TRUE(exists(home + "databases/Databases.ini"));

    // The language named in the settings file is read from the install's share folder.
    writeFile(home + "tolvik.ini", "00000010:Deutsch.txt\n");
    CliResult listed = runWith(cli, {"list"}, data.path());
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("\tNein\t"), std::string::npos) << listed.out;

    EXPECT_EQ(listTree(prefix.path()), before);  // nothing written under the prefix
    setWritable(prefix.path(), true);
}

}  // namespace
}  // namespace tolvik::test
