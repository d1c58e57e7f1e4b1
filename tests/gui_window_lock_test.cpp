// A second window on a program folder quits before it touches anything there, whatever its environment:
// the first window's lock beside tolvik.ini decides, not the user's runtime folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <string>
#include <utility>

#include "core/window_lock.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

// Starts a copy of the window program whose program folder is `folder` (the executable's own folder),
// with no XDG_RUNTIME_DIR and a temp folder of its own, so no other window answers its channel.
void startWindowIn(QProcess& p, const test::TempDir& folder, const test::TempDir& tmp) {
    const QString exe = QString::fromStdString(folder / "tolvik");
    QFile::remove(exe);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVIK_GUI_PATH), exe));
    ::chmod(exe.toLocal8Bit().constData(), 0755);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp.path()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(exe, {});
    ASSERT_TRUE(p.waitForStarted(5000));
}

TEST(WindowLock, SecondWindowOnTheFolderQuitsWithoutRuntimeFolder) {
    int argc = 1;
    char name[] = "gui_window_lock_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    test::TempDir folder, tmp;

    {  // Nobody holds the folder: the window starts, sets up its folders and keeps running.
        QProcess first;
        startWindowIn(first, folder, tmp);
        EXPECT_FALSE(first.waitForFinished(2000)) << "the window did not stay up: " << first.exitCode();
        EXPECT_TRUE(test::exists(folder / "databases")) << "the window never set up its folder";
        EXPECT_TRUE(windowHoldsFolder(folder.path()));
        first.kill();
        first.waitForFinished(5000);
    }
    // The killed window's lock died with it.
    EXPECT_FALSE(windowHoldsFolder(folder.path()));

    FileLock held;
    ASSERT_TRUE(holdProgramFolder(folder.path(), held, 0));
    ASSERT_TRUE(held.held());
    ::rmdir((folder / "databases").c_str());
    QProcess second;
    startWindowIn(second, folder, tmp);
    ASSERT_TRUE(second.waitForFinished(10000)) << "a second window on a held folder kept running";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(test::exists(folder / "databases")) << "the second window touched the folder";
}

// "tolvik --help" and "tolvik --version" answer on the terminal and start nothing, even without a display.
TEST(WindowProgram, HelpAndVersionNeedNoDisplay) {
    int argc = 1;
    char name[] = "gui_window_lock_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    for (auto [option, expected] :
         {std::pair{"--help", "Usage: tolvik"}, std::pair{"-h", "tolvik-cli --help"},
          std::pair{"--version", "tolvik 20"}}) {
        SCOPED_TRACE(option);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(v));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOLVIK_GUI_PATH), {QString::fromLatin1(option)});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const std::string out = p.readAllStandardOutput().toStdString();
        EXPECT_NE(out.find(expected), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace tolvik
