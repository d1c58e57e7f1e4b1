// The version check against a loopback HTTP server started here (127.0.0.1 only, each reply bounded),
// the Version dialog's texts, and the About dialog's version label, link and scrolling credits.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "dialogs/about_dialog.h"
#include "dialogs/setup_dialog.h"
#include "dialogs/tolvik_dialogs.h"
#include "dialogs/version_dialog.h"
#include "net/version_fetch.h"
#include "support/dialog_testing.h"
#include "texts/language.h"

namespace tolvik::test {
namespace {

// Answers every GET with one fixed reply; `silent` accepts connections and never answers.
class LoopbackServer {
  public:
    // The silent flag is only captured by the connection handler, so a server keeps one behaviour
    // for its whole life. The handlers also capture this, so the object has to stay where it was
    // built.
    LoopbackServer(int status, QByteArray body, bool silent = false)
        : status_(status), body_(std::move(body)) {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // address() reads the chosen one back.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        // Nothing here blocks or starts a thread: connections are accepted and answered from the
        // event loop, so a client on the same thread must let events run while it waits.
        QObject::connect(&server_, &QTcpServer::newConnection, [this, silent] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // Deletion is deferred because the socket is still inside its own signal when this
                // runs.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                // The connection stays open with no reader attached: the client connects
                // successfully and then gets no byte, which is different from a refused
                // connection.
                if (silent) continue;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces, so it is collected until the blank line that
                    // ends the headers. The buffer is not cleared between connections; a later
                    // request is appended to the first.
                    request_ += s->readAll();
                    if (!request_.contains("\r\n\r\n") || request_.size() > 8192) return;
                    // Content-Length is taken from the body, 5 for "20234" and 0 for an empty one,
                    // so the client can tell a complete empty reply from a broken one.
                    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status_) +
                                       " X\r\nContent-Length: " + QByteArray::number(body_.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body_;
                    s->write(reply);
                    // The socket closes only after the bytes queued by write() have gone out.
                    s->disconnectFromHost();
                });
            }
        });
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    const QByteArray& request() const { return request_; }

  private:
    QTcpServer server_;
    int status_;
    QByteArray body_;
    QByteArray request_;
};

// Only the number equal to the program's own counts as latest: with 20234, both 20240 and 19999
// are reported as old. Text around the number makes the reply a failure, except for a line end,
// and a 404 fails even when its body is the right number.
TEST(VersionCheck, RepliesDecideLatestOldOrFailure) {
    qtApp();
    struct Case {
        const char* what;
        int status;
        const char* body;
        VersionCheck::Outcome expected;
    };
    const Case cases[] = {
        {"this version", 200, "20234", VersionCheck::Outcome::Latest},
        {"this version with a line end", 200, "20234\r\n", VersionCheck::Outcome::Latest},
        {"a newer one", 200, "20240", VersionCheck::Outcome::Old},
        {"an older one", 200, "19999", VersionCheck::Outcome::Old},
        {"not a number", 200, "<html>moved</html>", VersionCheck::Outcome::Failed},
        {"a number and more", 200, "20234x", VersionCheck::Outcome::Failed},
        {"an empty reply", 200, "", VersionCheck::Outcome::Empty},
        {"not found", 404, "20234", VersionCheck::Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server(c.status, c.body);
        // Starts with a leftover value to prove that the check overwrites it on success and clears
        // it on an empty or failed reply.
        std::string web = "stale";
        // The address ends in a slash here, yet the request line expected below has a single one,
        // so versionEndpoint() must not double it. The silent-server test passes the address
        // without a slash.
        const VersionCheck r = checkForNewVersion(versionEndpoint(server.address() + "/"), 20234, web, 5000);
        EXPECT_EQ(r.outcome, c.expected) << r.message;
        EXPECT_TRUE(server.request().startsWith("GET /versionf HTTP/1.1\r\n"))
            << server.request().toStdString();
        // The text is handed back as received: for "20234\r\n" the line end is still in it,
        // although the comparison ignored it.
        EXPECT_EQ(web, c.expected == VersionCheck::Outcome::Latest || c.expected == VersionCheck::Outcome::Old
                           ? std::string(c.body)
                           : std::string());
        if (c.expected == VersionCheck::Outcome::Failed) {
            EXPECT_FALSE(r.message.empty());
        }
    }
}

// Covers the failures where no reply arrives: a refused connection, a server that stays mute, and
// addresses that cannot be used for the check at all.
TEST(VersionCheck, NoServerOrNoAnswerFailsInBoundedTime) {
    qtApp();
    quint16 port = 0;
    {
        QTcpServer probe;  // a port that was free a moment ago and has nobody listening now
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        // Read before the closing brace destroys the probe and frees the port.
        port = probe.serverPort();
    }
    std::string web;
    VersionCheck r =
        checkForNewVersion("http://127.0.0.1:" + std::to_string(port) + "/versionf", 20234, web, 5000);
    EXPECT_EQ(r.outcome, VersionCheck::Outcome::Failed);
    EXPECT_FALSE(r.message.empty());

    LoopbackServer silent(200, "20234", true);
    QElapsedTimer clock;
    clock.start();
    // The limit of 400 ms is the subject here. The bound of 4000 ms below is ten times as long, so
    // a slow machine does not fail the test but a check that ignores its limit does.
    r = checkForNewVersion(versionEndpoint(silent.address()), 20234, web, 400);
    EXPECT_EQ(r.outcome, VersionCheck::Outcome::Failed);
    EXPECT_NE(r.message.find("no answer"), std::string::npos) << r.message;
    EXPECT_LT(clock.elapsed(), 4000);

    // These go straight to the check, without versionEndpoint(), so the check itself has to turn
    // down an empty text, other schemes and plain words.
    for (const char* bad : {"", "ftp://127.0.0.1/versionf", "file:///etc/passwd", "not an address"}) {
        r = checkForNewVersion(bad, 20234, web, 400);
        EXPECT_EQ(r.outcome, VersionCheck::Outcome::Failed) << bad;
    }
    EXPECT_LE(kVersionFetchTimeoutMs, 20000);
}

// Drives the whole path of the button: the click asks the server, then opens either the Version
// dialog or an error notice, never both. The fixture's version has to be 20234 for the first reply
// to mean "latest".
TEST(VersionCheck, SetupButtonShowsTheVersionDialogOrTheError) {
    DialogFixture f;
    EXPECT_EQ(f.state->TolvikVersion, 20234);
    DialogHost host(*f.state);
    struct Case {
        const char* body;
        const char* panel;  // empty: an error notice instead
    };
    for (const Case& c : {Case{"20234", "You have the latest version of Tolvik"},
                          Case{"30000", "Your version of Tolvik is Old !"}, Case{"abc", ""}}) {
        SCOPED_TRACE(c.body);
        LoopbackServer server(200, c.body);
        TSetupMain setup(host, QString::fromStdString(server.address()));
        EXPECT_FALSE(setup.findChild<QPushButton*>(QStringLiteral("BitBtnCheckVersion"))->isHidden());
        NoticeRecorder notices;
        QString panel;
        // The handler is installed only when a dialog is due; the "abc" reply must end in a notice
        // instead.
        if (*c.panel) {
            // Has to be registered before the click, because the modal dialog holds the click
            // until it is closed. The panel text is copied out here for the checks that follow.
            onNextModal([&](QWidget* w) {
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Version"));
                panel = w->findChild<QLabel*>(QStringLiteral("PanelNewVersion"))->text();
                auto* link = w->findChild<QLabel*>(QStringLiteral("LabelWebTolvik"));
                EXPECT_FALSE(link->isHidden());
                EXPECT_TRUE(link->text().contains(QString::fromStdString(server.address())));
                // Ends the dialog and so lets the click return.
                static_cast<QDialog*>(w)->accept();
            });
        }
        setup.BitBtnCheckVersionClick();
        if (*c.panel) {
            EXPECT_EQ(panel, QString::fromLatin1(c.panel));
            EXPECT_TRUE(notices.notices.empty());
        } else {
            ASSERT_EQ(notices.notices.size(), 1u);
            EXPECT_TRUE(notices.notices[0].text.startsWith(QStringLiteral("Error: ")));
            EXPECT_EQ(f.state->TolvikVersionWeb, "");
        }
    }
}

// A build without a home page keeps the button; a click fails the way an unreachable server does, with
// the reason in the chosen language, and opens no version dialog.
TEST(VersionCheck, WithoutAnAddressTheButtonSaysWhyInTheLanguageChosen) {
    DialogFixture f;
    DialogHost host(*f.state);
    struct Case {
        const char* language;  // empty: the English set
        const char* error;
    };
    // The English case comes first because both cases share one fixture, and the language loaded
    // by the second would otherwise still be set.
    for (const Case& c :
         {Case{"", "Error: no address for version checks is set in this build"},
          Case{"Deutsch.txt",
               "Error: in diesem Build ist keine Adresse für die Versionsprüfung eingetragen"}}) {
        SCOPED_TRACE(c.language);
        if (*c.language) {
            // The language file is copied from the source tree, so the message is checked against
            // the real translation.
            makeDirs(f.state->vPathLng);
            writeFile(f.state->vPathLng + c.language,
                      readFile(std::string(TOLVIK_SOURCE_DIR) + "/lang/" + c.language));
            ASSERT_TRUE(ChangeLanguage(*f.state, *f.state, f.state->captions, *f.state, c.language));
        }
        TSetupMain setup(host, QString());
        auto* button = setup.findChild<QPushButton*>(QStringLiteral("BitBtnCheckVersion"));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isHidden());
        NoticeRecorder notices;
        bool versionShown = false;  // a version dialog would wait for this answer; it goes with `setup`
        // The timer can fire only if the click gets stuck in an event loop. It then closes the
        // dialog, and the test fails instead of hanging. Tying it to the setup window drops it
        // when that window is destroyed.
        QTimer::singleShot(2000, &setup, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                versionShown = true;
                w->close();
            }
        });
        setup.BitBtnCheckVersionClick();
        ASSERT_EQ(notices.notices.size(), 1u);
        // Read as UTF-8 because the German text contains an umlaut.
        EXPECT_EQ(notices.notices[0].text, QString::fromUtf8(c.error));
        EXPECT_FALSE(versionShown);
    }
}

TEST(AboutDialog, ShowsTheWindowTitleAndScrollsOnlyWhileShown) {
    DialogFixture f;
    DialogHost host(*f.state);
    TolvikDialogs dialogs(host, QString());  // no home page: no link
    const QString title = QString::fromStdString(f.state->windowTitle());
    EXPECT_TRUE(title.endsWith(QStringLiteral(" - [ 2023.4 ]")));
    // The second round shows that scrolling starts again after a close.
    for (int opening = 0; opening < 2; ++opening) {
        bool scrolled = false;
        onNextModal([&](QWidget* w) {
            auto* about = qobject_cast<TAboutMain*>(w);
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(about->versionText(), title);
            EXPECT_TRUE(about->findChild<QLabel*>(QStringLiteral("LabelWebTolvik"))->isHidden());
            EXPECT_FALSE(about->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().isNull());
            EXPECT_TRUE(about->credits()->isScrolling());
            const int first = about->credits()->offset();
            // The offset is compared 200 ms later, from a timer, because the credits can move only
            // while the dialog's event loop runs. Writing to the local flag by reference works
            // since the click returns only after this close.
            QTimer::singleShot(200, about, [about, &scrolled, first] {
                scrolled = about->credits()->offset() > first;
                about->close();
            });
        });
        dialogs.StaticTextAboutClick(title);
        EXPECT_TRUE(scrolled);
        EXPECT_FALSE(dialogs.aboutDialog().credits()->isScrolling());
    }
    EXPECT_FALSE(programIcon().isNull());
}

}  // namespace
}  // namespace tolvik::test
