#include "index/walk_database.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/connected.h"
#include "core/local_time.h"
#include "index/database_files.h"
#include "index/fingerprints.h"
#include "index/walk_listing.h"
#include "index/walker.h"
#include "members/member_listing.h"

namespace tolvik {

namespace {

// The archives among the new catalogue's file entries: the candidates of the listing.
Status archiveCandidates(const CatalogueFiles& now, std::vector<ArchiveCandidate>& out) {
    return forEachCatalogueEntry(now, [&out](const EntryView& e) {
        if (e.kind != 'a' || !hasArchiveExtension(e.name)) return;
        ArchiveCandidate c;
        c.path.reserve(e.folder.size() + e.name.size());
        c.path.append(e.folder).append(e.name);
        c.itemLine = e.line;
        c.size = e.size;
        c.time = e.time;
        out.push_back(std::move(c));
    });
}

Status targetIsReplaceable(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return Status::error("Cannot replace " + path + ": a folder has that name");
    return Status::success();
}

}  // namespace

Status writeDatabaseFiles(WalkCursor& s, RunFlags& flags, const std::string& folder,
                          const std::string& realName, const std::vector<std::string>& includeFolders,
                          bool stoppedKeepsOldFiles, bool* kept, const WalkOptions& options, bool* diskLeft,
                          ReplaceGuard* guard, const HistoryOptions& history, FingerprintReport* fingerprints,
                          const ListBounds* archiveBounds, ArchiveReport* archives) {
    if (kept) *kept = false;
    if (diskLeft) *diskLeft = false;
    // The new pair is thrown away and the old files stay as they were.
    auto abandonNewPair = [&] {
        s.vFInfoFiles.abort();
        s.vFInfoPath.abort();
        flags.vCloseFiles = true;
    };
    flags.vCloseFiles = false;
    Status st = s.vFInfoFiles.open(folder + realName + ".dbt");
    if (st) st = s.vFInfoPath.open(folder + realName + ".prt");
    if (!st) {
        abandonNewPair();
        return st;
    }
    s.vFInfoFiles.write(kDatabaseHeader);
    s.vFInfoFiles.put('\n');
    bool stopped = false;
    for (const std::string& include : includeFolders) {
        if (walkStopRequested(options)) break;
        std::string root = include;
        if (root.empty() || root.back() != '/') root += '/';
        writePathLine(s.vFInfoPath, s.CONT_FOLDER, root);
        s.STARTDIR_TEMP = root;
        s.vNameIndexDBNow = realName;
        const WalkEnd end = IndexMachine(s, root, "*", options);
        if (end == WalkEnd::DiskLeft) {
            // A catalogue is never replaced by a partial walk because a disk went away.
            abandonNewPair();
            if (diskLeft) *diskLeft = true;
            return Status::error("The disk of " + root +
                                 " went away during the walk; the previous files are kept");
        }
        stopped = end == WalkEnd::Stopped;
        s.CONT_FOLDER += 1;
        if (stopped) break;
    }
    if (s.walkProgress && !s.vNameFileIndex.empty()) s.walkProgress->setPath(s.vNameFileIndex, {});
    if (stoppedKeepsOldFiles && (stopped || walkStopRequested(options))) {
        abandonNewPair();
        if (kept) *kept = true;
        return Status::success();
    }
    if (guard) {
        auto keepOldFiles = [&] { abandonNewPair(); };
        // What the walk read is another volume's (or a bare mount point's): it never replaces the catalogue.
        std::string moved = guard->folderMoved ? guard->folderMoved() : std::string();
        if (moved.empty() && s.vContIndex == 0 && guard->emptyWalk != EmptyWalk::Replace &&
            itemFileHasEntries(folder + realName + ".dbt")) {
            const bool stoppedNow = stopped || walkStopRequested(options);
            if (guard->emptyWalk == EmptyWalk::NotConnected && !stoppedNow) {
                moved = guard->firstFolder;
            } else if (stoppedNow || !guard->confirmEmpty || !guard->confirmEmpty()) {
                keepOldFiles();
                if (!stoppedNow)
                    guard->emptyRefused = true;
                else if (kept)
                    *kept = true;
                return Status::success();
            }
        }
        if (!moved.empty()) {
            keepOldFiles();
            guard->notConnected = moved;
            if (diskLeft) *diskLeft = true;
            return Status::error("not connected: " + moved);
        }
    }
    Status a = s.vFInfoFiles.finish();
    Status b = s.vFInfoPath.finish();
    // The two renames are not one step: refuse up front what would make only the second fail (a
    // folder in the way), so the old pair is kept whole; and never rename the second after the first failed.
    if (a && b) a = targetIsReplaceable(s.vFInfoFiles.finalPath());
    if (a && b) b = targetIsReplaceable(s.vFInfoPath.finalPath());
    // The history compares the old pair with the new before the new replaces it; a stopped walk is
    // not a catalogue of the disk and records nothing.
    const bool record = a && b && history.record && !stopped && !walkStopRequested(options);
    // Fingerprints are taken from the new pair before it replaces the old one, reusing the old side file's
    // records of unchanged files; a stop meanwhile makes this a stopped walk.
    FingerprintSet fpSet;
    bool fpTaken = false;
    if (a && b && fingerprints && !stopped && !walkStopRequested(options)) {
        const CatalogueFiles now{s.vFInfoFiles.temporaryPath(), s.vFInfoPath.temporaryPath()};
        const CatalogueFiles old{folder + realName + ".dbt", folder + realName + ".prt"};
        FingerprintCounts counts;
        // The readers look at the walk's own token; a stop that came after their last look still stops
        // the run.
        Status fp = computeFingerprints(now, s.vContIndex, old, fingerprintPath(folder, realName), fpSet,
                                        counts, s.walkProgress, options.stop);
        bool fpStopped = options.stop.stop_requested();
        if (fp && walkStopRequested(options)) {
            fpStopped = true;
            fp = Status::error("Stopped");
        }
        fingerprints->files = counts.files;
        fingerprints->read = counts.read;
        fingerprints->reused = counts.reused;
        fingerprints->failed = counts.failed;
        if (fp) {
            fpTaken = true;
        } else if (fpStopped) {
            stopped = true;
            if (stoppedKeepsOldFiles) {
                abandonNewPair();
                if (kept) *kept = true;
                return Status::success();
            }
        } else {
            fingerprints->problem = fp.message;
        }
    }
    // The members of the archives met, listed from the new pair before it replaces the old one; archives
    // unchanged since the previous side file keep their listing. A stop meanwhile makes this a stopped walk,
    // and the previous side file stays.
    MemberFileWriter memberOut;
    bool membersTaken = false;
    if (a && b && archiveBounds && archives && !stopped && !walkStopRequested(options)) {
        const CatalogueFiles now{s.vFInfoFiles.temporaryPath(), s.vFInfoPath.temporaryPath()};
        MemberListingRequest request;
        request.previous = memberFilePath(folder, realName);
        request.bounds = *archiveBounds;
        MemberListingCounts counts;
        Status ml = archiveCandidates(now, request.candidates);
        if (ml) ml = memberOut.open(request.previous);
        if (ml) ml = listDatabaseArchives(request, memberOut, counts, nullptr, options.stop);
        // The listing looks at the walk's own token; a stop that came after its last look still stops the
        // run.
        bool listStopped = options.stop.stop_requested();
        if (ml && walkStopRequested(options)) {
            listStopped = true;
            ml = Status::error("Stopped");
        }
        if (ml) ml = memberOut.finish();
        archives->listed = counts.listed;
        archives->partly = counts.partly;
        archives->unreadable = counts.unreadable;
        archives->reused = counts.reused;
        archives->members = counts.members;
        if (ml) {
            membersTaken = true;
        } else {
            memberOut.abort();
            if (listStopped) {
                stopped = true;
                if (stoppedKeepsOldFiles) {
                    abandonNewPair();
                    if (kept) *kept = true;
                    return Status::success();
                }
            } else {
                archives->problem = ml.message;
            }
        }
    }
    PendingRecord pending;
    bool prepared = false;
    if (record && !stopped) {  // a stop during the fingerprints' reading records nothing either
        const CatalogueFiles now{s.vFInfoFiles.temporaryPath(), s.vFInfoPath.temporaryPath()};
        prepared = prepareHistoryRecord(folder, realName, now, nowLocalSeconds(), history, pending).ok;
    }
    if (a && b) {
        a = s.vFInfoFiles.publish();
        if (a)
            b = s.vFInfoPath.publish();
        else
            s.vFInfoPath.abort();
        if (a && b && prepared) appendPendingRecord(folder, realName, pending, history);
        if (a && b && !fingerprints) ::unlink(fingerprintPath(folder, realName).c_str());  // switched off
        if (a && b && !archives) ::unlink(memberFilePath(folder, realName).c_str());
        if (membersTaken) {
            // After the pair, as every side file: a crash between the two leaves the previous listing, which
            // names its archives by path and so never describes an entry it does not know.
            Status w = a && b ? memberOut.publish() : Status::error("the database files were not replaced");
            if (!w) memberOut.abort();
            if (w)
                archives->taken = true;
            else if (a && b)
                archives->problem = w.message;
        }
        if (a && b && fpTaken) {
            // Written after the pair is in place and tied to its item file: a side file of another state
            // of the pair is never taken for this one.
            ItemFileTie tie;
            Status w = tieOfItemFile(s.vFInfoFiles.finalPath(), tie);
            if (w) w = writeFingerprintFile(fingerprintPath(folder, realName), fpSet, tie);
            if (w)
                fingerprints->taken = true;
            else
                fingerprints->problem = w.message;
        }
    } else {
        s.vFInfoFiles.abort();
        s.vFInfoPath.abort();
    }
    flags.vCloseFiles = true;
    return !a ? a : b;
}

void resetWalkCounters(WalkCursor& s) {
    s.vContIndex = 0;
    s.CONT_FOLDER = 0;
    s.STARTDIR_TEMP.clear();
    s.vPathExclDB.clear();
}

Status walkDatabase(WalkCursor& s, RunFlags& flags, const WalkRequest& request, bool* kept, bool* diskLeft,
                    FingerprintReport* fingerprints) {
    WalkReport report;
    Status st = walkDatabase(s, flags, request, report);
    if (kept) *kept = report.kept;
    if (diskLeft) *diskLeft = report.diskLeft;
    if (fingerprints) *fingerprints = report.fingerprints;
    return st;
}

Status walkDatabase(WalkCursor& s, RunFlags& flags, const WalkRequest& request, WalkReport& report) {
    report = {};
    resetWalkCounters(s);
    WalkStartCheck start;
    ReplaceGuard guard;
    if (request.checkVolumes) {
        start = checkBeforeWalk(request.includeFolders, request.diskId, request.folder, request.realName);
        if (!start.connection.connected) {
            report.diskLeft = true;
            report.notConnected = start.connection.folder;
            return Status::error("not connected: " + start.connection.folder);
        }
        guard.folderMoved = [&start] { return folderMovedSince(start.places); };
    }
    guard.emptyWalk = request.emptyWalk;
    guard.confirmEmpty = request.confirmEmpty;
    if (!request.includeFolders.empty()) guard.firstFolder = request.includeFolders.front();
    for (const std::string& ex : request.excludeFolders) {
        // A folder given with its trailing "/" is not given a second one: it must still match.
        s.vPathExclDB.push_back(ex.empty() || ex.back() != '/' ? ex + '/' : ex);
    }
    Status st =
        writeDatabaseFiles(s, flags, request.folder, request.realName, request.includeFolders,
                           request.stoppedKeepsOldFiles, &report.kept, request.walk, &report.diskLeft, &guard,
                           request.history, request.fingerprints ? &report.fingerprints : nullptr,
                           &request.archiveBounds, request.archives ? &report.archives : nullptr);
    s.vPathExclDB.clear();
    report.emptyRefused = guard.emptyRefused;
    if (!guard.notConnected.empty()) report.notConnected = guard.notConnected;
    // The new pair is in place: the volumes it was read from are the database's from now on. A record that
    // cannot be written costs only itself (the next index writes it again); a stopped walk leaves it to the
    // next whole one.
    if (st && request.checkVolumes && !report.kept && !report.emptyRefused &&
        !walkStopRequested(request.walk))
        writeVolumeRecord(volumeRecordPath(request.folder, request.realName), start.volumes);
    return st;
}

bool itemFileHasEntries(const std::string& path) {
    bool found = false;
    forEachItemLine(path, [&found](std::string_view line) {
        found = !line.empty();
        return !found;
    });
    return found;
}

bool isDatabaseTemporaryName(const std::string& name) {
    // LineFileWriter's temporaries: the final name, ".", six characters from mkostemp.
    if (name.size() < 4 + 1 + 6 + 1) return false;
    const std::string finalName = name.substr(0, name.size() - 7);
    if (name[name.size() - 7] != '.') return false;
    for (const char* ext : {".dbt", ".prt"}) {
        if (finalName.size() > 4 && finalName.compare(finalName.size() - 4, 4, ext) == 0) return true;
    }
    return false;
}

int removeStaleTemporaries(const std::string& folder, const std::string& realName) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    std::vector<std::string> doomed;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        if (name.size() != realName.size() + 4 + 7 || name.compare(0, realName.size(), realName) != 0)
            continue;
        if (isDatabaseTemporaryName(name)) doomed.push_back(name);
    }
    ::closedir(dir);
    for (const auto& name : doomed) {
        struct stat st;
        std::string path = folder + name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

std::vector<std::string> splitFolderList(const std::string& list, const std::string& separator) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < list.size()) {
        size_t sep = list.find(separator, pos);
        if (sep == std::string::npos) {
            out.push_back(list.substr(pos));
            break;
        }
        out.push_back(list.substr(pos, sep - pos));
        pos = sep + separator.size();
    }
    return out;
}

}  // namespace tolvik
