#include "views/connection_marks.h"

#include <QAbstractItemModel>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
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

// Shared by the marks and their look threads. A thread hands its answers over while holding the lock and
// only while the marks live; the marks' destructor clears `owner` under the same lock, and never waits for
// a look (one stalled on a hung mount would hold the window's close).
struct ConnectionMarks::Mailbox {
    struct Look {
        uint64_t look;
        std::vector<IndexRow> rows;
        std::vector<Connection> answers;
    };
    std::mutex lock;
    ConnectionMarks* owner;
    std::vector<Look> done;  // answers not taken yet
};

ConnectionMarks::ConnectionMarks(TolvikState& state, QObject* parent)
    : QObject(parent),
      state_(state),
      watcher_(new MountWatcher(this)),
      settle_(new QTimer(this)),
      mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->owner = this;
    initConnectionResource();
    icon_ = QIcon::fromTheme(QStringLiteral("network-offline"),
                             QIcon(QStringLiteral(":/icons/disconnected.png")));
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, &ConnectionMarks::settled);
    connect(watcher_, &MountWatcher::mountsChanged, this, [this] { recheckSoon(true); });
}

ConnectionMarks::~ConnectionMarks() {
    std::lock_guard lock(mailbox_->lock);
    mailbox_->owner = nullptr;
}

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
    startLook();
}

void ConnectionMarks::startLook() {
    if (looking_) {
        lookAgain_ = true;
        return;
    }
    looking_ = true;
    signature_ = folderSignature();
    const uint64_t look = ++looks_;
    try {
        std::thread([mailbox = mailbox_, look, rows = state_.indexList, dbFolder = state_.vPathDB,
                     hook = lookHook_]() mutable {
            if (hook) hook();
            std::vector<Connection> answers = connectionOfDatabases(rows, dbFolder);
            std::lock_guard lock(mailbox->lock);
            if (ConnectionMarks* owner = mailbox->owner) {
                mailbox->done.push_back({look, std::move(rows), std::move(answers)});
                QMetaObject::invokeMethod(owner, "takeLooks", Qt::QueuedConnection);
            }
        }).detach();
    } catch (const std::system_error&) {  // no thread to be had: look here
        looking_ = false;
        recheck();
    }
}

void ConnectionMarks::takeLooks() {
    std::vector<Mailbox::Look> done;
    {
        std::lock_guard lock(mailbox_->lock);
        done.swap(mailbox_->done);
    }
    for (const Mailbox::Look& d : done) lookDone(d.look, d.rows, d.answers);
}

void ConnectionMarks::lookDone(uint64_t look, const std::vector<IndexRow>& rows,
                               const std::vector<Connection>& answers) {
    looking_ = false;
    if (look > applied_) {
        applied_ = look;
        apply(rows, answers);
    }
    if (std::exchange(lookAgain_, false)) startLook();
}

std::string ConnectionMarks::folderSignature() const {
    std::string s;
    for (const IndexRow& row : state_.indexList) {
        const DatabaseEntry& e = row.entry;
        s.append(e.RealName).append(1, '\x1f').append(e.Include).append(1, '\x1f').append(e.DiskId);
        // A completed index records the volumes under the folders anew (the database's volume record).
        s.append(1, '\x1f').append(e.LastUpdate);
        s.append(1, '\x1e');
    }
    return s;
}

void ConnectionMarks::recheck() {
    settle_->stop();
    always_ = false;
    lookAgain_ = false;
    signature_ = folderSignature();
    applied_ = ++looks_;
    apply(state_.indexList, connectionOfDatabases(state_.indexList, state_.vPathDB));
}

void ConnectionMarks::apply(const std::vector<IndexRow>& rows, const std::vector<Connection>& answers) {
    std::map<std::string, Connection, std::less<>> down;
    for (size_t r = 0; r < answers.size(); ++r)
        if (!answers[r].connected) down.emplace(rows[r].entry.RealName, answers[r]);
    QStringList connectedNow;
    for (int r : tracker_.update(rows, answers))
        if (answers[static_cast<size_t>(r)].connected)
            connectedNow << QString::fromStdString(rows[static_cast<size_t>(r)].entry.RealName);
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
