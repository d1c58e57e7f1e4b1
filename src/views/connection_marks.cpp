#include "views/connection_marks.h"

#include <QAbstractItemModel>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "core/mount_watcher.h"
#include "texts/caption_keys.h"
#include "texts/captions.h"

static void initConnectionResource() { Q_INIT_RESOURCE(disconnected); }

namespace tolvik {

namespace {

// Mount events of one plug-in (several volumes, a remount) and the row notices of one edit come within a
// few milliseconds; one look takes them all, well within the second the marks have.
constexpr int kSettleMs = 60;

}  // namespace

ConnectionMarks::ConnectionMarks(TolvikState& state, QObject* parent)
    : QObject(parent), state_(state), watcher_(new MountWatcher(this)), settle_(new QTimer(this)) {
    initConnectionResource();
    icon_ = QIcon::fromTheme(QStringLiteral("network-offline"),
                             QIcon(QStringLiteral(":/icons/disconnected.png")));
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, &ConnectionMarks::settled);
    connect(watcher_, &MountWatcher::mountsChanged, this, [this] { recheckSoon(true); });
}

ConnectionMarks::~ConnectionMarks() = default;

bool ConnectionMarks::watching() const { return watcher_->isWatching(); }

void ConnectionMarks::follow(QAbstractItemModel* list) {
    auto soon = [this] { recheckSoon(false); };
    connect(list, &QAbstractItemModel::rowsInserted, this, soon);
    connect(list, &QAbstractItemModel::rowsRemoved, this, soon);
    connect(list, &QAbstractItemModel::modelReset, this, soon);
    // A changed row may be an edit of its folders: the look compares the folders before it reads the
    // mount table, so statuses and ticks (every 250 ms during a run) cost no look.
    connect(list, &QAbstractItemModel::dataChanged, this, soon);
}

void ConnectionMarks::recheckSoon(bool always) {
    always_ = always_ || always;
    if (!settle_->isActive()) settle_->start();
}

void ConnectionMarks::settled() {
    const bool always = std::exchange(always_, false);
    if (!always && folderSignature() == signature_) return;  // a status, a tick, a count: no look
    recheck();
}

std::string ConnectionMarks::folderSignature() const {
    std::string s;
    for (const IndexRow& row : state_.indexList) {
        const DatabaseEntry& e = row.entry;
        s.append(e.RealName).append(1, '\x1f').append(e.Include).append(1, '\x1f').append(e.DiskId);
        s.append(1, '\x1e');
    }
    return s;
}

void ConnectionMarks::recheck() {
    settle_->stop();
    always_ = false;
    signature_ = folderSignature();
    const std::vector<Connection> answers = connectionOfDatabases(state_.indexList);
    std::map<std::string, Connection, std::less<>> down;
    for (size_t r = 0; r < answers.size(); ++r)
        if (!answers[r].connected) down.emplace(state_.indexList[r].entry.RealName, answers[r]);
    QStringList connectedNow;
    for (int r : tracker_.update(state_.indexList, answers))
        if (answers[static_cast<size_t>(r)].connected)
            connectedNow << QString::fromStdString(state_.indexList[static_cast<size_t>(r)].entry.RealName);
    const bool changed =
        down.size() != down_.size() ||
        !std::equal(down.begin(), down.end(), down_.begin(), [](const auto& a, const auto& b) {
            return a.first == b.first && a.second.folder == b.second.folder;
        });
    down_ = std::move(down);
    if (changed) Q_EMIT marksChanged();
    if (!connectedNow.isEmpty()) Q_EMIT diskConnected(connectedNow);
}

const Connection* ConnectionMarks::notConnected(std::string_view realName) const {
    if (down_.empty()) return nullptr;
    auto it = down_.find(realName);
    return it == down_.end() ? nullptr : &it->second;
}

QString ConnectionMarks::markText(const Connection& c) const {
    return QString::fromStdString(state_.captions.get(caption::kNotConnected)) + QLatin1Char(' ') +
           QString::fromStdString(c.folder);
}

}  // namespace tolvik
