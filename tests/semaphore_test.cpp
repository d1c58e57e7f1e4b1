#include "core/semaphore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace tolvik {
namespace {

using test::exists;
using test::TempDir;
using test::writeFile;

TEST(IndexSemaphore, OneHolderAtATimeAndReleasedWithTheRun) {
    TempDir dir;
    const std::string path = dir / "semaphore";
    IndexSemaphore a, b;
    std::string why;
    ASSERT_EQ(a.acquire(path, why), IndexSemaphore::Outcome::Held) << why;
    EXPECT_EQ(test::readFile(path), "\n");
    EXPECT_EQ(b.acquire(path, why), IndexSemaphore::Outcome::Busy);
    EXPECT_TRUE(semaphoreInUse(path));
    EXPECT_TRUE(exists(path)) << "a held semaphore is never taken for stale";
    a.release();
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(b.acquire(path, why), IndexSemaphore::Outcome::Held) << why;
}

// A run that died (kill -9) leaves its file but not its lock: the next command goes on (issue: one
// kill locked the program folder for good).
TEST(IndexSemaphore, FileOfADeadRunIsStale) {
    TempDir dir;
    const std::string path = dir / "semaphore";
    pid_t pid = ::fork();
    if (pid == 0) {
        IndexSemaphore s;
        std::string why;
        if (s.acquire(path, why) != IndexSemaphore::Outcome::Held) ::_exit(1);
        ::_exit(0);  // dies holding it: no release, no unlink
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(exists(path));
    IndexSemaphore next;
    std::string why;
    EXPECT_EQ(next.acquire(path, why), IndexSemaphore::Outcome::Held) << why;
    next.release();

    writeFile(path, "\n");  // as an older program left it: no lock at all
    EXPECT_FALSE(semaphoreInUse(path));
    EXPECT_FALSE(exists(path));
}

TEST(IndexSemaphore, CannotBeCreatedIsAFailureNotARun) {
    TempDir dir;
    const std::string folder = dir / "ro/";
    test::makeDirs(folder);
    IndexSemaphore s;
    std::string why;
    EXPECT_EQ(s.acquire(dir / "missing/semaphore", why), IndexSemaphore::Outcome::Failed);
    EXPECT_NE(why.find("Cannot create"), std::string::npos) << why;
    EXPECT_FALSE(s.held());
}

}  // namespace
}  // namespace tolvik
