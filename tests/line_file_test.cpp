#include "core/line_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/test_support.h"

namespace tolvik {
namespace {

using test::readFile;
using test::TempDir;

// Whole-file writes make ordinary user files: mode 0666 narrowed by the user's umask, which is only
// read by the kernel (the test sets it; the writer never touches it).
TEST(WriteFileAtomic, ModeFollowsTheUmaskAndNoTemporaryFileStays) {
    struct Case {
        mode_t umask;
        mode_t want;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        TempDir dir;
        const mode_t old = ::umask(c.umask);
        Status first = writeFileAtomic(dir / "f.txt", "one\n");
        Status second = writeFileAtomic(dir / "f.txt", "two\n");
        ::umask(old);
        ASSERT_TRUE(first.ok) << first.message;
        ASSERT_TRUE(second.ok) << second.message;
        struct stat st;
        ASSERT_EQ(::stat((dir / "f.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.want);
        EXPECT_EQ(readFile(dir / "f.txt"), "two\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
    // A folder that does not exist gives a message, not a file.
    TempDir dir;
    Status missing = writeFileAtomic(dir / "no/such/f.txt", "x");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("no/such/f.txt"), std::string::npos);
}

}  // namespace
}  // namespace tolvik
