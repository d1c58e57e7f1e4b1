// Which catalogued databases have their disk connected, as the window shows it: one look at the mount table
// after each mount or unmount (a MountWatcher, no polling) and after each change of the catalogue's folders;
// the lists and the results list ask here for a database's mark and repaint when the marks change.
#pragma once
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <string_view>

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

    // One look now, from one read of the mount table: marksChanged() when an answer changed, and
    // diskConnected() with the databases that went from not connected to connected since the last look.
    void recheck();
    // A look soon (mount events and row notices that come together are taken in one look); `always`
    // looks even when the catalogue's folders did not change.
    void recheckSoon(bool always);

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
    void settled();
    std::string folderSignature() const;

    TolvikState& state_;
    MountWatcher* watcher_;
    QTimer* settle_;
    bool always_ = false;
    ConnectionTracker tracker_;
    std::map<std::string, Connection, std::less<>> down_;  // the databases not connected, by RealName
    std::string signature_;                                // the folders of the last look
    QIcon icon_;
};

}  // namespace tolvik
