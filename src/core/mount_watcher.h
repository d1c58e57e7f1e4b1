// A Qt object that tells when the mount table changes: mountsChanged() is emitted once for every change the
// kernel reports on /proc/self/mountinfo (a priority event seen by a QSocketNotifier); nothing polls.
#pragma once
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace tolvik {

class MountTableChanges;

class MountWatcher : public QObject {
    Q_OBJECT
  public:
    // Starts watching at once, in the mount namespace of this process; needs the thread's event loop.
    explicit MountWatcher(QObject* parent = nullptr);
    ~MountWatcher() override;

    // False when the mount table could not be opened: no signal will ever come.
    bool isWatching() const;

  Q_SIGNALS:
    // A volume was mounted or unmounted (or a mount changed) since the last emission.
    void mountsChanged();

  private:
    std::unique_ptr<MountTableChanges> table_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tolvik
