// The mount table's change events, in a mount namespace of the test's own: the plain descriptor and the Qt
// watcher both hear every mount and unmount, and nothing when the table stays as it is.
#include "core/mount_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>

#include "core/mount_table.h"
#include "support/private_mounts.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done()` or until `limit` has passed; true when `done()` came first.
template <typename Done>
bool spinUntil(QCoreApplication& app, Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        app.processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

TEST(MountTableChanges, ReportsEachChangeOnce) {
    test::TempDir dir;
    std::string why;
    if (!test::enterPrivateMounts(dir.path(), why)) GTEST_SKIP() << "no mounts here: " << why;
    MountTableChanges table;
    ASSERT_TRUE(table.valid());
    const std::string point = dir / "disk";
    test::makeDirs(point);

    EXPECT_FALSE(table.changed()) << "a table opened just now has no change to report";
    ASSERT_TRUE(test::mountTmpfs("tolvik-test", point));
    EXPECT_TRUE(table.changed(1000ms));
    EXPECT_FALSE(table.changed(50ms)) << "the change was taken by the first poll";
    ASSERT_TRUE(test::unmount(point));
    EXPECT_TRUE(table.changed(1000ms));
    EXPECT_FALSE(table.changed());
}

TEST(MountWatcher, SignalsEveryMountAndUnmountAndNothingElse) {
    test::TempDir dir;
    std::string why;
    if (!test::enterPrivateMounts(dir.path(), why)) GTEST_SKIP() << "no mounts here: " << why;
    int argc = 1;
    char name[] = "mount_watcher_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    MountWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    int signals = 0;
    QObject::connect(&watcher, &MountWatcher::mountsChanged, [&] { ++signals; });
    const std::string point = dir / "disk";
    test::makeDirs(point);

    // The file is always readable: a watcher that listened for reading would fire here.
    spinUntil(
        app, [] { return false; }, 200ms);
    EXPECT_EQ(signals, 0);

    ASSERT_TRUE(test::mountTmpfs("tolvik-test", point));
    EXPECT_TRUE(spinUntil(
        app, [&] { return signals >= 1; }, 1000ms))
        << "no signal within 1 s of a mount";
    spinUntil(
        app, [] { return false; }, 100ms);
    EXPECT_EQ(signals, 1);

    ASSERT_TRUE(test::unmount(point));
    EXPECT_TRUE(spinUntil(
        app, [&] { return signals >= 2; }, 1000ms))
        << "no signal within 1 s of an unmount";
    spinUntil(
        app, [] { return false; }, 100ms);
    EXPECT_EQ(signals, 2);
}

}  // namespace
}  // namespace tolvik
