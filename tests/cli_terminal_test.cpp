// End-to-end: what tolvik-cli prints to a terminal. Names from the disk and from catalogues show their
// control characters escaped there, so they cannot move the cursor or recolour the screen; pipes get the
// bytes unchanged.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/test_support.h"

namespace tolvik::test {
namespace {

// Runs tolvik-cli with a terminal as its stdin, stdout and stderr; `out` is everything printed there.
CliResult runOnTerminal(const std::vector<std::string>& args) {
    int master = -1;
    struct winsize size {};
    size.ws_row = 50;
    size.ws_col = 200;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        std::vector<std::string> copy = args;
        std::vector<char*> argv{const_cast<char*>(TOLVIK_CLI_PATH)};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(TOLVIK_CLI_PATH, argv.data());
        ::_exit(127);
    }
    CliResult r;
    if (pid < 0) return r;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
            r.out.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EIO: the program has ended and closed the terminal
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// An escape, a bell, a delete or a C1 control (U+0080 to U+009F) in the text.
bool hasRawControl(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0x1B || c == 0x07 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0x80)
            return true;
    }
    return false;
}

// Issue: names holding terminal escape sequences were printed raw to a terminal by search.
TEST(CliTerminal, ControlCharactersInNamesAreShownEscapedOnATerminalOnly) {
    TempDir home, tree;
    const std::string name = "evil\x1b[31mRED\x07\xc2\x9b.txt";
    writeFile(tree / name, "x");
    CliResult made =
        runCli({"--home", home.path(), "new", "--title", "Ev\x1b]0;T\x07il", "--include", tree.path()});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(runCli({"--home", home.path(), "index"}).status, 0);

    const struct {
        std::vector<std::string> args;
        std::string shown;  // on a terminal
        std::string piped;  // through a pipe
    } cases[] = {
        {{"search", "-f", "paths", "evil"}, "evil\\033[31mRED\\a\\302\\233.txt", tree / name},
        {{"search", "evil"}, "evil\\033[31mRED\\a\\302\\233.txt\t", name + "\t"},
        {{"search", "-f", "json", "evil"},
         "\"evil\\u001b[31mRED\\u0007\\302\\233.txt\"",
         "\"evil\\u001b[31mRED\\u0007\xc2\x9b.txt\""},
        {{"list"}, "\tEv\\033]0;T\\ail\t", "\tEv\x1b]0;T\x07il\t"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--home", home.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 1]);
        CliResult shown = runOnTerminal(args);
        EXPECT_EQ(shown.status, 0) << shown.out;
        EXPECT_FALSE(hasRawControl(shown.out)) << shown.out;
        EXPECT_NE(shown.out.find(c.shown), std::string::npos) << shown.out;
        CliResult piped = runCli(args);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_NE(piped.out.find(c.piped), std::string::npos) << piped.out;
    }
}

}  // namespace
}  // namespace tolvik::test
