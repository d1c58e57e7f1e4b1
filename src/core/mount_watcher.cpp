#include "core/mount_watcher.h"

#include <QSocketNotifier>

#include "core/mount_table.h"

namespace tolvik {

MountWatcher::MountWatcher(QObject* parent) : QObject(parent), table_(std::make_unique<MountTableChanges>()) {
    if (!table_->valid()) return;
    // The kernel flags the file with a priority event, which Qt watches as an "exception"; a read
    // notifier would fire all the time, since the file is always readable.
    notifier_ = new QSocketNotifier(table_->fd(), QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MountWatcher::mountsChanged);
}

MountWatcher::~MountWatcher() {
    delete notifier_;  // before the descriptor it watches is closed
}

bool MountWatcher::isWatching() const { return notifier_ != nullptr; }

}  // namespace tolvik
