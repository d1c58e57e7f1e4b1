// Which catalogued databases have their disk connected, as the window shows it: one look at the mount table
// after each mount or unmount (a MountWatcher, no polling) and after each change of the catalogue's folders;
// the lists and the results list ask here for a database's mark and repaint when the marks change. The
// looks that follow those changes run on a thread of their own (a hung network mount stalls the look, not
// the window), one at a time; their answers are taken on the window's thread.
#pragma once
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/connected.h"
#include "store/state.h"

class QAbstractItemModel;
class QTimer;

namespace tolvik {

class MountWatcher;

class ConnectionMarks : public QObject {
    Q_OBJECT
  public:
    // Watches the mount table at once; the first look is made by recheck() or the first change.
    explicit ConnectionMarks(TolvikState& state, QObject* parent = nullptr);
    ~ConnectionMarks() override;

    // Follows the index list's model: rows added, removed or reset, or a row whose include folders or
    // DiskId changed, lead to a look (a row whose status or tick changed does not).
    void follow(QAbstractItemModel* indexList);

    // One look now, on the calling thread, from one read of the mount table: marksChanged() when an answer
    // changed, and diskConnected() with the databases that went from not connected to connected since the
    // last look. A look still running on its thread is then older: its answers are dropped.
    void recheck();
    // A look soon, on a thread of its own (mount events and row notices that come together are taken in one
    // look; a change that comes while a look runs makes another when it ends); `always` looks even when the
    // catalogue's folders did not change.
    void recheckSoon(bool always);
    // True while a look runs on its thread.
    bool looking() const { return looking_; }
    // For tests: called on the look's thread before it reads anything.
    void setLookHook(std::function<void()> hook) { lookHook_ = std::move(hook); }

    // False when the mount table cannot be watched (marks then follow only the catalogue's changes).
    bool watching() const;

    // The answer for database `realName`: null while connected or not known.
    const Connection* notConnected(std::string_view realName) const;
    // "Not connected: FOLDER" in the current language.
    QString markText(const Connection& connection) const;
    // The mark shown beside a title: the theme's icon, else the one shipped with the program.
    const QIcon& markIcon() const { return icon_; }

  Q_SIGNALS:
    void marksChanged();
    // RealNames of the databases whose disk was not connected at the last look and is now.
    void diskConnected(const QStringList& realNames);

  private:
    struct Mailbox;
    // Takes the answers the look threads left in the mailbox. The hand-over goes through the mailbox's own
    // lock (not only Qt's event queue), so ThreadSanitizer sees it too.
    Q_INVOKABLE void takeLooks();
    void settled();
    void startLook();
    void lookDone(uint64_t look, const std::vector<IndexRow>& rows, const std::vector<Connection>& answers);
    // Takes the answers of a look over `rows` (the catalogue's rows when the look began).
    void apply(const std::vector<IndexRow>& rows, const std::vector<Connection>& answers);
    std::string folderSignature() const;

    TolvikState& state_;
    MountWatcher* watcher_;
    QTimer* settle_;
    bool always_ = false;
    ConnectionTracker tracker_;
    std::map<std::string, Connection, std::less<>> down_;  // the databases not connected, by RealName
    std::string signature_;                                // the folders of the last look
    QIcon icon_;
    std::shared_ptr<Mailbox> mailbox_;  // where the look threads leave their answers
    bool looking_ = false;              // a look runs on its thread
    bool lookAgain_ = false;            // a change came while it ran
    uint64_t looks_ = 0;                // looks begun
    uint64_t applied_ = 0;              // the newest look whose answers were taken
    std::function<void()> lookHook_;
};

}  // namespace tolvik
