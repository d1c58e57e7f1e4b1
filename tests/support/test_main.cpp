// Test entry: every test runs in one known zone with summer time and one known number format, so
// local-time and formatting tests mean the same on every machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

int main(int argc, char** argv) {
    ::setenv("TZ", "Europe/Madrid", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::tzset();
    // A runtime folder of its own: a window program the user runs is never seen by the tests, and the
    // tests' own single-instance channels never reach the user's.
    char runtime[] = "/tmp/tolvik-run-XXXXXX";
    if (::mkdtemp(runtime)) ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
    return rc;
}
