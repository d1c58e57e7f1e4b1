// The window program's channel says which program folder it owns: tolvik-cli refuses to change that
// folder's catalogue and goes ahead on any other.
#include "core/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <future>

#include "core/window_lock.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

// Runs tolvik-cli while this thread keeps the channel answering.
test::CliResult runCliServing(QCoreApplication& app, const std::vector<std::string>& args) {
    auto pending = std::async(std::launch::async, [&args] { return test::runCli(args); });
    while (pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        app.processEvents(QEventLoop::AllEvents, 5);
    return pending.get();
}

TEST(SingleInstance, GuardIsPerProgramFolder) {
    int argc = 1;
    char name[] = "single_instance_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_FALSE(probeRunningInstance(200).running) << "a window program of this user is running";

    test::TempDir owned, other, tree;
    InstanceChannel channel(owned.path());
    ASSERT_TRUE(channel.listen());

    // The probe reads the folder back, and the folder test resolves links and a missing "/".
    auto probe = std::async(std::launch::async, [] { return probeRunningInstance(2000); });
    while (probe.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        app.processEvents(QEventLoop::AllEvents, 5);
    RunningInstance found = probe.get();
    EXPECT_TRUE(found.running);
    EXPECT_EQ(found.folder, owned.path());
    EXPECT_TRUE(sameFolder(owned.path(), owned.path().substr(0, owned.path().size() - 1)));
    EXPECT_FALSE(sameFolder(owned.path(), other.path()));

    test::CliResult same =
        runCliServing(app, {"--home", owned.path(), "new", "--title", "T", "--include", tree.path()});
    EXPECT_EQ(same.status, 1);
    EXPECT_NE(same.err.find("window program is running on " + owned.path()), std::string::npos) << same.err;
    EXPECT_FALSE(test::exists(owned / "databases/Databases.ini"));

    test::CliResult elsewhere =
        runCliServing(app, {"--home", other.path(), "new", "--title", "T", "--include", tree.path()});
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
    test::CliResult indexed = runCliServing(app, {"--home", other.path(), "index"});
    EXPECT_EQ(indexed.status, 0) << indexed.err;
}

}  // namespace
}  // namespace tolvik

namespace tolvik {
namespace {

// A command line started without XDG_RUNTIME_DIR (as cron starts it) still finds the window by its lock on
// the program folder and changes nothing there; once the window is gone, the same commands go ahead.
TEST(SingleInstance, LockGuardsWithoutRuntimeFolder) {
    test::TempDir home, tree, tmp;
    test::writeFile(tree / "a.txt", "a");
    ASSERT_EQ(test::runCli({"--home", home.path(), "new", "--title", "B", "--include", tree.path()}).status,
              0);
    const std::string before = test::readFile(home / "databases/Databases.ini");

    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string savedTmp = tmpdir ? tmpdir : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", tmp.path().c_str(), 1);  // no window answers a channel in this temp folder

    FileLock window;
    ASSERT_TRUE(holdProgramFolder(home.path(), window, 0));
    const std::vector<std::vector<std::string>> changes = {
        {"new", "--title", "C", "--include", tree.path()}, {"index", "B"}, {"delete", "B"}, {"tick", "B"}};
    for (const auto& args : changes) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> full = {"--home", home.path()};
        full.insert(full.end(), args.begin(), args.end());
        test::CliResult r = test::runCli(full);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("window program is running"), std::string::npos) << r.err;
    }
    EXPECT_EQ(test::readFile(home / "databases/Databases.ini"), before);

    window.unlock();
    test::CliResult after = test::runCli({"--home", home.path(), "delete", "B"});
    EXPECT_EQ(after.status, 0) << after.err;

    if (runtime) ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    if (tmpdir)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace tolvik
