// End-to-end: tolvik-cli new/edit --fingerprints, index, and verify's output and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"

namespace tolvik::test {
namespace {

// Gives a test its own home and its own tree of files, and runs the program on that home. The test
// indexes one tree into two databases, only one of them with fingerprints, then damages a file and
// follows the exit status of verify: 0 when all is well, 1 for damage, 2 when there are no
// fingerprints to check.
struct Fingerprinted {
    TempDir home, tree;
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path()});
        return runCli(args);
    }
};

TEST(CliVerify, ExitStatusFollowsWhatIsFoundAndTheOptInIsPerDatabase) {
    Fingerprinted fx;
    writeFile(fx.tree / "keep", "kept contents");
    writeFile(fx.tree / "rot", "contents that rot");
    ASSERT_EQ(fx.cli({"new", "--title", "Plain", "--include", fx.tree.path()}).status, 0);
    ASSERT_EQ(fx.cli({"new", "--title", "Kept", "--include", fx.tree.path(), "--fingerprints", "yes"}).status,
              0);
    CliResult ix = fx.cli({"index", "Plain", "Kept"});
    ASSERT_EQ(ix.status, 0) << ix.err;

    CliResult plain = fx.cli({"verify", "Plain"});
    EXPECT_EQ(plain.status, 2) << "a database without fingerprints is an error";
    CliResult ok = fx.cli({"verify", "Kept", "--header"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    // Intact files get no row, so the header stands alone.
    EXPECT_EQ(ok.out, "State\tPath\tSize\tTime\tNowSize\tNowTime\n");

    // One byte at offset 3 is overwritten, making "conRents that rot". The length stays the same
    // and the saved times are put back, so only the contents can give the change away; with a new
    // time, the file could count as modified instead.
    struct stat before;
    ASSERT_EQ(::stat((fx.tree / "rot").c_str(), &before), 0);
    const int fd = ::open((fx.tree / "rot").c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, "R", 1, 3), 1);
    ::close(fd);
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (fx.tree / "rot").c_str(), times, 0), 0);
    CliResult bad = fx.cli({"verify", "Kept"});
    EXPECT_EQ(bad.status, 1);
    ASSERT_EQ(splitLines(bad.out).size(), 1u) << bad.out;
    EXPECT_EQ(splitTabs(splitLines(bad.out)[0])[0], "corrupted");
    EXPECT_EQ(splitTabs(splitLines(bad.out)[0])[1], fx.tree / "rot");
    EXPECT_NE(bad.err.find("1 ok, 0 modified, 1 corrupted"), std::string::npos) << bad.err;

    // Switched off: the next index keeps no fingerprints, and verify has nothing to read.
    ASSERT_EQ(fx.cli({"edit", "Kept", "--fingerprints", "no"}).status, 0);
    writeFile(fx.tree / "new", "n");
    ASSERT_EQ(fx.cli({"index", "Kept"}).status, 0);
    EXPECT_EQ(fx.cli({"verify", "Kept"}).status, 2);
}

}  // namespace
}  // namespace tolvik::test
