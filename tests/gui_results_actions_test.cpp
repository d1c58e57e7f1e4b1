// Results taken elsewhere: what Ctrl+C, Copy Name and a drag carry for awkward rows, Show in Folder
// answered by a fake file manager on a private bus or falling back to the folder opener, the export
// byte-equal to tolvik-cli's output, and the menu with its keys (the Menu key: gui_results_test).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <functional>
#include <map>

#include "store/state.h"
#include "support/test_support.h"
#include "views/file_launcher.h"
#include "views/notices.h"
#include "views/results_actions.h"
#include "views/results_view.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

// Built on first use and kept for the whole run. QApplication holds on to argc and argv, so both
// are static, and the object is never deleted, which keeps Qt's teardown out of static
// destruction.
QApplication& app() {
    static int argc = 1;
    static char name[] = "gui_results_actions_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Pumps the event loop until done() holds or ms has passed. The D-Bus traffic here is handled in
// this same thread, so a plain sleep would never let the condition come true. done() is asked once
// more at the end, so a change made in the last round still counts.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return done();
}

// Copies by length rather than through QString, so bytes that are not UTF-8, such as the \xE9 in
// the test names, arrive unchanged.
std::string bytes(const QByteArray& a) { return std::string(a.constData(), static_cast<size_t>(a.size())); }

struct Item {
    std::string folder, name;
    char kind;
};

class ResultsActions : public ::testing::Test {
  protected:
    // The comma expression creates the application before state and view, because no widget may
    // exist without one. Members are built in declaration order: home gives state its folder and
    // view refers to state, so keep home, state and view in that order.
    ResultsActions() : state((app(), home.path()), true), view(state) {
        view.resize(900, 400);
        // Notices are collected as text instead of being shown, so a test can count them and no
        // dialog waits for an answer.
        setNoticeResponder([this](const Notice& n) {
            notices.push_back(n.text.toStdString());
            return true;
        });
    }
    // The responder, the bus name and the opener are set through free functions and outlive the
    // fixture. They are reset here, while notices still exists, because the responder captures
    // this.
    ~ResultsActions() override {
        setNoticeResponder({});
        setFileManagerBus({});
        setFolderOpener(QStringLiteral("xdg-open"));
    }
    // Puts rows into the model without a search, through the same Fill sink that runSearch gets in
    // the export test. The files need not exist on disk, which is how the tests get rows for
    // unreachable paths.
    void fill(const std::vector<Item>& items) {
        ResultsModel::Fill sink(*view.results());
        sink.rowStatusChanged(0);
        for (const Item& it : items) {
            FoundItem f;
            f.folder = it.folder;
            f.name = it.name;
            f.kind = it.kind;
            f.rawSize = "1";
            f.rawTime = "1";
            f.size = f.time = 1;
            f.database = "Disk";
            sink.add(f);
        }
        sink.finished({});
    }
    // Looks a row up by name so tests don't depend on list order. A missing name records a failure
    // but still returns 0, so the caller carries on with the first row.
    int rowOf(const std::string& name) const {
        for (int r = 0; r < view.results()->rowCount(); ++r)
            if (view.results()->table().name(static_cast<size_t>(r)) == name) return r;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    // Selecting one cell with the Rows flag takes in its whole row. Rows are added in the order
    // given, which lets a test select out of list order.
    void select(const std::vector<int>& rows) {
        view.selectionModel()->clearSelection();
        for (int r : rows)
            view.selectionModel()->select(view.results()->index(r, 1),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Reads the raw text/plain data, not QClipboard's text(), which would decode it and lose a
    // byte that is not UTF-8. No data at all gives an empty string.
    std::string clipboard() const {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        return m ? bytes(m->data(QStringLiteral("text/plain"))) : std::string();
    }

    TempDir home, files;
    TolvikState state;
    ResultsView view;
    std::vector<std::string> notices;
};

TEST_F(ResultsActions, CopyAndDragCarryPathsAndUrisOfPresentFiles) {
    const std::string f = files.path();
    ::mkdir((f + "My Folder").c_str(), 0755);
    writeFile(f + "a b.txt", "x");
    writeFile(f + "caf\xE9 #%.txt", "x");  // not UTF-8, and two bytes a URI must encode
    struct Case {
        Item item;
        std::string path;  // Ctrl+C and text/plain
        std::string uri;   // text/uri-list, "" for none
    };
    // Only this prefix comes from fileUri; the encoded names in the cases are written out by hand,
    // so they check the encoding independently.
    const std::string u = fileUri(f);  // the temporary folder's own part
    // A folder row ends in a slash in both forms. In the third name the byte E9 becomes %E9, the
    // space %20, # %23 and % %25. The last path does not exist here: it still copies as text but
    // offers no URI.
    const std::vector<Case> cases = {
        {{f, "My Folder", 'f'}, f + "My Folder/", u + "My%20Folder/"},
        {{f, "a b.txt", 'a'}, f + "a b.txt", u + "a%20b.txt"},
        {{f, "caf\xE9 #%.txt", 'a'}, f + "caf\xE9 #%.txt", u + "caf%E9%20%23%25.txt"},
        {{"/media/not-connected/", "far away.txt", 'a'}, "/media/not-connected/far away.txt", ""},
    };
    std::vector<Item> items;
    for (const Case& c : cases) items.push_back(c.item);
    fill(items);
    view.setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const int r = rowOf(c.item.name);
        select({r});
        // Cleared so that text left by the previous case can't pass for this one.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard(), c.path);
        view.MenuItemCopyNameClick();
        EXPECT_EQ(clipboard(), c.item.name);
        // The caller owns what mimeData returns. The cell is in column 2 while select uses column
        // 1, since a drag may start from whichever cell was handed over.
        std::unique_ptr<QMimeData> drag(view.results()->mimeData({view.results()->index(r, 2)}));
        ASSERT_TRUE(drag);
        EXPECT_EQ(bytes(drag->data(QStringLiteral("text/plain"))), c.path);
        // With no present file the format must be missing altogether, not there with an empty
        // list.
        EXPECT_EQ(drag->hasFormat(QStringLiteral("text/uri-list")), !c.uri.empty());
        if (!c.uri.empty()) {
            EXPECT_EQ(bytes(drag->data(QStringLiteral("text/uri-list"))), c.uri + "\r\n");
            EXPECT_EQ(bytes(QByteArray::fromPercentEncoding(QByteArray::fromStdString(c.uri.substr(7)))),
                      c.path)
                << "the URI names the file again";
        }
    }
    // All rows, in list order (the selection made bottom up), once each however the cells are given.
    select({3, 0, 2, 1});
    std::string expected;
    QModelIndexList cells;
    for (int r = 0; r < 4; ++r) {
        // Paths are joined by a newline, with none after the last one.
        expected += (r ? "\n" : "") + resultRowPath(view.results()->table(), static_cast<size_t>(r));
        // Gives two cells for each row, starting from the bottom: 8 cells in the order 3, 2, 1, 0
        // that must still come out as 4 paths from top to bottom.
        cells << view.results()->index(3 - r, 1) << view.results()->index(3 - r, 4);
    }
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), expected);
    std::unique_ptr<QMimeData> drag(view.results()->mimeData(cells));
    EXPECT_EQ(bytes(drag->data(QStringLiteral("text/plain"))), expected);
    // Compares the length only: three present files, each with the prefix u, its encoded name and
    // CRLF. The unreachable fourth row must add nothing, and a row listed twice would make the
    // total too long.
    EXPECT_EQ(bytes(drag->data(QStringLiteral("text/uri-list"))).size(),
              (u.size() * 3) + std::string("My%20Folder/\r\na%20b.txt\r\ncaf%E9%20%23%25.txt\r\n").size());
}

// A file manager on a private session bus: it records what ShowItems was asked and answers.
class FakeFileManager : public QDBusVirtualObject {
  public:
    // One entry per ShowItems call, holding its first argument, the list of URIs.
    std::vector<QStringList> calls;
    QString introspect(const QString&) const override { return {}; }
    // Returning false makes Qt answer the caller with a D-Bus error, so anything but ShowItems
    // looks unsupported.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (m.interface() != QLatin1String("org.freedesktop.FileManager1") ||
            m.member() != QLatin1String("ShowItems"))
            return false;
        calls.push_back(m.arguments().value(0).toStringList());
        // The empty reply tells the caller that the call succeeded; the test relies on it to see
        // that the folder opener stays unused.
        c.send(m.createReply());
        return true;
    }
};

// Runs a dbus-daemon of its own, so the test neither reaches nor disturbs the desktop's real
// session bus. The address stays empty if the daemon could not start or printed nothing, and the
// test then skips.
class PrivateBus {
  public:
    PrivateBus() {
        // With --nofork the daemon stays the direct child of this QProcess, so kill() in the
        // destructor reaches it.
        daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (!daemon_.waitForStarted(5000)) return;
        // Waits up to 50 times 100 ms, about 5 seconds, for a complete line, so that half an
        // address is never taken.
        for (int i = 0; i < 50 && !daemon_.canReadLine(); ++i) daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        // Qt keeps named connections open until they are closed by name, whatever happens to the
        // local QDBusConnection handles. These are the two names the Show in Folder test uses;
        // they are closed while the daemon still runs.
        QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        daemon_.kill();  // the daemon this test started, by its own process handle
        daemon_.waitForFinished(3000);
    }
    const QString& address() const { return address_; }

  private:
    QProcess daemon_;
    QString address_;
};

TEST_F(ResultsActions, ShowInFolderAsksTheFileManagerElseOpensTheFolder) {
    PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon could start a private session bus here";
    // setFileManagerBus takes a connection name, so the connection has to be opened under "client"
    // before that name is any use.
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    setFileManagerBus(QStringLiteral("client"));
    const std::string f = files.path();
    writeFile(f + "a b.txt", "x");
    writeFile(f + "c.txt", "x");
    fill({{f, "a b.txt", 'a'}, {f, "c.txt", 'a'}, {"/media/not-connected/", "gone.txt", 'a'}});
    const std::string log = files / "opened.log";
    const std::string opener = home / "opener.sh";
    // The script logs each argument followed by | and ends each run with a newline. One run with
    // one folder therefore gives "folder|" and a line end; a second argument or a second run would
    // show up as extra text.
    writeFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\" >> '" + log + "'; done\necho >> '" +
                          log + "'\n");
    ::chmod(opener.c_str(), 0755);
    setFolderOpener(QString::fromStdString(opener));
    {
        SCOPED_TRACE("nobody owns the file manager's name: the folder opens, once for both files");
        select({rowOf("a b.txt"), rowOf("c.txt")});
        view.MenuItemShowInFolderClick();
        ASSERT_TRUE(waitFor([&] { return test::exists(log); }));
        EXPECT_EQ(test::readFile(log), f + "|\n");
        ::unlink(log.c_str());
    }
    {
        SCOPED_TRACE("no bus at all");
        // No connection was ever opened under this name, so there is no bus to ask and the opener
        // must take over.
        setFileManagerBus(QStringLiteral("never-connected"));
        select({rowOf("c.txt")});
        view.MenuItemShowInFolderClick();
        ASSERT_TRUE(waitFor([&] { return test::exists(log); }));
        EXPECT_EQ(test::readFile(log), f + "|\n");
        ::unlink(log.c_str());
        setFileManagerBus(QStringLiteral("client"));
    }
    FakeFileManager manager;
    QDBusConnection fm = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fm"));
    // The object is registered before the service name, so whoever sees the name owned also finds
    // the object behind it.
    ASSERT_TRUE(fm.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    ASSERT_TRUE(fm.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    {
        SCOPED_TRACE("the file manager answers; a path not here gets the notice");
        select({rowOf("a b.txt"), rowOf("gone.txt")});
        QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return !manager.calls.empty(); }));
        // Only the present file is passed on. gone.txt is left out of the call and named in a
        // single notice instead.
        EXPECT_EQ(manager.calls[0], QStringList{QString::fromStdString(fileUri(f + "a b.txt"))});
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("/media/not-connected/gone.txt"), std::string::npos) << notices[0];
        // Something that must not happen can't be waited for, so this gives a late fallback time
        // to appear. The log was deleted after the previous block, so if it exists now, it is new.
        QTest::qWait(200);
        EXPECT_FALSE(test::exists(log)) << "no fallback once the file manager answered";
    }
    // The "fm" connection stays open until PrivateBus closes it, which is after manager has gone
    // out of scope, so the object is taken off it first.
    fm.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

// With neither a file manager on the bus nor a folder opener to start, Show in Folder says so, once for
// the selection, instead of doing nothing.
TEST_F(ResultsActions, ShowInFolderWithNoWayToShowTheFolderSaysSo) {
    const std::string f = files.path();
    writeFile(f + "a.txt", "x");
    writeFile(f + "b.txt", "x");
    fill({{f, "a.txt", 'a'}, {f, "b.txt", 'a'}});
    setFileManagerBus(QStringLiteral("never-connected"));
    // Nothing creates this path, so starting the opener fails.
    setFolderOpener(QString::fromStdString(home / "no-such-opener"));
    select({rowOf("a.txt"), rowOf("b.txt")});
    view.MenuItemShowInFolderClick();
    // Checked straight after the click without waitFor, so the notice has to be raised before the
    // click handler returns.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], state.captions.get("vCap8508"));
}

// Two databases of awkward names, catalogued, for tolvik-cli and the window alike.
void writeCatalogue(const TempDir& home) {
    auto block = [](const std::string& title, const std::string& realName) {
        // Right-aligns the key so that every colon falls in the same column: "ID" gets 13 spaces
        // and "NameDatabase" 3. Keys must stay at 15 characters or fewer, because the unsigned
        // subtraction would wrap around beyond that.
        auto line = [](const std::string& key, const std::string& value) {
            return std::string(16 - key.size() - 1, ' ') + key + ":" + value + "\n";
        };
        return line("Active", "True") + line("NameDatabase", title) + line("Include", "/data/[///]") +
               line("Exclude", "") + line("TotalItems", "3") + line("SizeDatabase", "100") +
               line("TimeIndex", "01s ") + line("LastUpdate", "1683676800") + line("ScheduledDB", "False") +
               line("Every", "1") + line("TimeEvery", "2") + line("StartDate", "0") + line("StartTime", "0") +
               line("RealName", realName) + line("ID", "") + "\n";
    };
    // The .prt file numbers the folders, and the first field of a .dbt row refers to that number.
    // The rows hold what is hard to export: a tab, comma and quotes, a byte that is not UTF-8
    // beside a backslash, a size with leading zeros, one of 2^40 that needs more than 32 bits, and
    // times of -1 and 0.
    writeFile(home / "databases/aaaaaaaaaaaaa.prt", "0[///]/data/A/\n1[///]/data/A/Tab\tand, \"q\"/\n");
    writeFile(home / "databases/aaaaaaaaaaaaa.dbt",
              ";Databases - NOT EDIT - v.2020\n"
              "0[///]report.pdf[///]a[///]1025[///]1690000000\n"
              "0[///]Tab\tand, \"q\"[///]f[///]4096[///]1689984000\n"
              "1[///]caf\xE9\\x.txt[///]a[///]007[///]-1\n"
              "1[///]b.jpg[///]A[///]1099511627776[///]0\n");
    writeFile(home / "databases/bbbbbbbbbbbbb.prt", "0[///]/data/B/\n");
    // report.PDF differs from Archive A's report.pdf in case, by one byte in size and by one
    // second in time, so sorting and formatting must keep close values apart.
    writeFile(home / "databases/bbbbbbbbbbbbb.dbt",
              ";Databases - NOT EDIT - v.2020\n"
              "0[///]a.jpg[///]a[///]0[///]86399\n"
              "0[///]report.PDF[///]a[///]1024[///]1690000001\n");
    // NumberDatabases matches the two blocks that follow, and each RealName is the stem of its
    // .prt and .dbt files. The quote and backslash in the second title need escaping in JSON.
    writeFile(home / "databases/Databases.ini", ";Databases - NOT EDIT - v.2020\nNumberDatabases:2\n\n" +
                                                    block("Archive A", "aaaaaaaaaaaaa") +
                                                    block("Ph\"o\\to B", "bbbbbbbbbbbbb"));
}

TEST_F(ResultsActions, ExportWritesWhatTheCommandLineWrites) {
    writeCatalogue(home);
    // state was built before the catalogue was written, so its search list is filled by hand, in
    // the same order as Databases.ini because the outputs are compared byte for byte.
    for (auto [title, realName] :
         {std::pair{"Archive A", "aaaaaaaaaaaaa"}, {"Ph\"o\\to B", "bbbbbbbbbbbbb"}}) {
        SearchRow row;
        row.ticked = true;
        row.entry.Name = title;
        row.entry.NameRealHide = realName;
        state.searchList.push_back(row);
    }
    SearchOptions o;
    o.mode = SearchMode::Classic;
    o.query = "*";
    ResultsModel::Fill sink(*view.results());
    ASSERT_EQ(runSearch(state, o, sink).outcome, SearchOutcome::Finished);
    // Four rows from the first database and two from the second.
    ASSERT_EQ(view.results()->rowCount(), 6);
    struct Case {
        const char* format;
        ExportFormat as;
        std::vector<std::string> sort;  // the command line's sort options
    };
    // The unsorted cases have to come first, because the header clicks change the view's order for
    // every case after them.
    const Case cases[] = {
        {"tsv", ExportFormat::Tsv, {}},
        {"json", ExportFormat::Json, {}},
        {"tsv", ExportFormat::Tsv, {"--sort", "size", "--desc"}},
        {"json", ExportFormat::Json, {"--sort", "size", "--desc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.sort.empty() ? "" : " sorted"));
        // The second sorted case finds the view already sorted by column 4 and must not click
        // again, or the order would change from the descending one that --desc asks for.
        if (!c.sort.empty() && view.results()->sortColumn() != 4) {
            view.VSTSelectFilesINFOHeaderClick(4);  // Size ascending, then descending
            view.VSTSelectFilesINFOHeaderClick(4);
        }
        std::vector<std::string> args = {"--home",  home.path(), "search", "--mode",
                                         "classic", "--format",  c.format};
        // The window's TSV export has a header line, which the command line writes only when
        // asked; JSON needs no such option.
        if (std::string(c.format) == "tsv") args.push_back("--header");
        args.insert(args.end(), c.sort.begin(), c.sort.end());
        args.push_back("*");
        const test::CliResult cli = test::runCli(args);
        ASSERT_EQ(cli.status, 0) << cli.err;
        const std::string path = files / (std::string("results.") + c.format);
        ASSERT_TRUE(view.exportTo(QString::fromStdString(path), c.as).ok);
        // Compares whole files, so order, escaping, number formats and line ends must all agree.
        EXPECT_EQ(test::readFile(path), cli.out);
    }
    {
        SCOPED_TRACE("a failed export is reported and leaves nothing");
        // The parent folder doesn't exist, so the file can't be created.
        const std::string path = files / "no such folder/results.csv";
        EXPECT_FALSE(view.exportTo(QString::fromStdString(path), ExportFormat::Csv).ok);
        // Exactly one notice also shows that the four successful exports before it raised none.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(state.captions.get("vCap0740")), std::string::npos) << notices[0];
        EXPECT_FALSE(test::exists(path));
    }
}

TEST_F(ResultsActions, MenuShowsTheKeys) {
    fill({{"/data/", "a.txt", 'a'}});
    const std::map<QAction*, QString> keys = {
        {view.MenuItemCopyPath, QStringLiteral("Ctrl+C")},
        {view.MenuItemCopyName, QStringLiteral("Ctrl+Shift+C")},
        {view.MenuItemShowInFolder, QStringLiteral("Ctrl+Return")},
        {view.MenuItemExport, QStringLiteral("Ctrl+S")},
    };
    for (auto [action, key] : keys) {
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_TRUE(view.PopupMenuVSTFiles->actions().contains(action));
        EXPECT_EQ(action->shortcut().toString(), key);
        // Qt can leave shortcuts out of context menus depending on platform and style, so having
        // the key set is not enough for the user to see it.
        EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
        EXPECT_FALSE(action->text().isEmpty());
    }
    // The label must come from the captions table, not from text fixed in the view.
    EXPECT_EQ(view.MenuItemExport->text(), QString::fromStdString(state.captions.get("vCap0730")));
}

}  // namespace
}  // namespace tolvik
