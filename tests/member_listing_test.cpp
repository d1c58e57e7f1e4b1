// The listing run of a database's archives: order, counts, what an unchanged archive keeps, what a changed
// one gets, and a stop.
#include "members/member_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "index/walk_database.h"
#include "store/state.h"
#include "support/member_fixtures.h"
#include "support/test_support.h"

using namespace tolvik;
using namespace tolvik::test;

namespace {

// Takes size and time from the file on disk, so it must be called after the file has its final
// content and time. The time is in whole seconds.
ArchiveCandidate candidateOf(const std::string& path, int64_t line) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {path, line, static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtime)};
}

// Each step runs only if the one before succeeded, and any failure ends in abort, so a failed or
// stopped listing does not reach publish. The caller gets the first failure.
Status run(const MemberListingRequest& request, const std::string& target, MemberListingCounts& counts,
           std::stop_token stop = {}) {
    MemberFileWriter out;
    Status st = out.open(target);
    if (st) st = listDatabaseArchives(request, out, counts, nullptr, stop);
    if (st) st = out.finish();
    if (st) st = out.publish();
    if (!st) out.abort();
    return st;
}

std::vector<std::string> namesOf(const ArchiveView& v) {
    std::vector<std::string> names;
    v.forEachMember([&](const MemberView& m) { names.emplace_back(m.path); });
    return names;
}

}  // namespace

// Two runs over the same 13 candidates. The first lists everything; the second gets the first
// one's side file as `previous` and may open only what changed, judged by the size and time in the
// candidates.
TEST(MemberListing, ListsInOrderAndKeepsUnchangedArchives) {
    TempDir dir;
    MemberListingRequest request;
    for (int i = 0; i < 12; ++i) {
        const std::string path = dir / ("a" + std::to_string(i) + ".zip");
        writeArchive(path, kZip, {{"m" + std::to_string(i), "x"}, {"dir/n", "yy"}});
        request.candidates.push_back(candidateOf(path, i * 3));
    }
    writeFile(dir / "fake.zip", "not an archive");
    request.candidates.push_back(candidateOf(dir / "fake.zip", 99));
    const std::string side = dir / "db.dbm";
    MemberListingCounts counts;
    ASSERT_TRUE(run(request, side, counts));
    EXPECT_EQ(counts.listed, 12);
    EXPECT_EQ(counts.plain, 1);
    EXPECT_EQ(counts.reused, 0);
    // 12 archives with 2 members each; the text file named .zip adds none.
    EXPECT_EQ(counts.members, 24);
    {
        // The reader lives only in this block, so it is closed before the second run replaces the
        // same file.
        MemberFile f;
        ASSERT_TRUE(f.open(side));
        ASSERT_EQ(f.archives().size(), 13u);
        for (int i = 0; i < 12; ++i) {
            const ArchiveView& v = f.archives()[static_cast<size_t>(i)];
            EXPECT_EQ(v.path, request.candidates[static_cast<size_t>(i)].path);
            EXPECT_EQ(v.itemLine, i * 3);
            EXPECT_EQ(namesOf(v), (std::vector<std::string>{"m" + std::to_string(i), "dir/n"}));
        }
        // A file that is no archive still gets a record, in its candidate's place.
        EXPECT_EQ(f.archives()[12].state, ArchiveState::NotArchive);
    }

    // The next run: a5 changed (another member, another time), the others as they were. An unchanged
    // archive's file is emptied behind the run's back: were it read again, its members would be gone.
    const std::string changed = dir / "a5.zip";
    // The explicit time set below makes the change visible even if both writes fall within the
    // same second.
    writeArchive(changed, kZip, {{"m5", "x"}, {"added.txt", "new"}});
    ::utimensat(AT_FDCWD, changed.c_str(), std::array<timespec, 2>{{{1700000000, 0}, {1700000000, 0}}}.data(),
                0);
    // The candidate is taken anew after the time was set, and keeps its item line, 5 * 3 = 15.
    request.candidates[5] = candidateOf(changed, 15);
    const auto unchanged = request.candidates[2];
    // The zeros have the old length, and the old time is put back afterwards, so the file still
    // matches its candidate although no member can be read from it.
    writeFile(unchanged.path, std::string(static_cast<size_t>(unchanged.size), '\0'));
    ::utimensat(AT_FDCWD, unchanged.path.c_str(),
                std::array<timespec, 2>{{{unchanged.time, 0}, {unchanged.time, 0}}}.data(), 0);
    // Source and target are the same path: the old side file must stay readable until the new one
    // is published.
    request.previous = side;
    ASSERT_TRUE(run(request, side, counts));
    // Of 13 candidates a5 is listed again, and the plain file does not count as reused, which
    // leaves 11.
    EXPECT_EQ(counts.reused, 11);
    MemberFile f;
    ASSERT_TRUE(f.open(side));
    EXPECT_EQ(namesOf(f.archives()[5]), (std::vector<std::string>{"m5", "added.txt"}));
    EXPECT_EQ(namesOf(f.archives()[2]), (std::vector<std::string>{"m2", "dir/n"}));
}

// The stop is requested before the run begins, so the run must report failure and leave nothing at
// the target path.
TEST(MemberListing, StopFailsTheRun) {
    TempDir dir;
    MemberListingRequest request;
    for (int i = 0; i < 4; ++i) {
        const std::string path = dir / ("a" + std::to_string(i) + ".tar.gz");
        writeArchive(path, kTarGz, {{"m", "x"}});
        request.candidates.push_back(candidateOf(path, i));
    }
    std::stop_source stop;
    stop.request_stop();
    MemberListingCounts counts;
    EXPECT_FALSE(run(request, dir / "db.dbm", counts, stop.get_token()));
    EXPECT_FALSE(exists(dir / "db.dbm"));
}

namespace {

// One index walk of database "db" over `tree` listing archives.
ArchiveReport walkOnce(const TempDir& db, const std::string& tree, WalkOptions options = {},
                       bool stoppedKeepsOldFiles = true) {
    // Every walk gets a new state object on the same folder, so a later walk finds the earlier
    // one's results through the files there.
    TolvikState s(db.path(), false);
    s.vHiloIndexStart = true;
    WalkRequest request;
    request.folder = db.path();
    request.realName = "db";
    request.includeFolders = {tree};
    request.stoppedKeepsOldFiles = stoppedKeepsOldFiles;
    request.walk = std::move(options);
    request.archives = true;
    WalkReport report;
    // This holds for stopped walks too: the call succeeds, and `taken` in the archive report tells
    // whether the listing went through.
    EXPECT_TRUE(walkDatabase(s, s, request, report));
    return report.archives;
}

// True while the side file's temporary exists: the listing is under way.
bool listingUnderWay(const std::string& folder) {
    // A folder that cannot be opened gives false, as the loop then ends at once. The dot that ends
    // the prefix keeps the published "db.dbm" from matching.
    DIR* d = ::opendir(folder.c_str());
    bool found = false;
    while (dirent* e = d ? ::readdir(d) : nullptr)
        found = found || std::string(e->d_name).rfind("db.dbm.", 0) == 0;
    if (d) ::closedir(d);
    return found;
}

}  // namespace

TEST(MemberListing, IndexWalkWritesTheSideFileAndAStoppedOneKeepsIt) {
    TempDir tree, db;
    writeArchive(tree / "a.zip", kZip, {{"x.txt", "x"}});
    writeArchive(tree / "b.tar.gz", kTarGz, {{"y.txt", "y"}});
    writeFile(tree / "c.zip", "text");
    ArchiveReport first = walkOnce(db, tree.path());
    EXPECT_TRUE(first.taken);
    // Only a.zip and b.tar.gz count, with one member each; c.zip holds plain text.
    EXPECT_EQ(first.listed, 2);
    EXPECT_EQ(first.members, 2);
    // The bytes of the finished side file, against which both stopped walks are compared.
    const std::string side = readFile(db / "db.dbm");

    // A new archive gives the stopped walks something that the kept side file lacks.
    writeArchive(tree / "d.zip", kZip, {{"z.txt", "z"}});
    for (bool keepOldFiles : {true, false}) {
        SCOPED_TRACE(keepOldFiles ? "the walk's files kept" : "the walked part replaces the files");
        // Asks for the stop at the first look at it while the listing's temporary exists.
        struct StopWhileListing : WalkProbe {
            // A stop source cannot be reset once a stop was requested, so each pass of the loop
            // makes a new probe with its own source.
            std::stop_source stop;
            std::string folder;
            void lookingAtStop() override {
                // Before the listing starts there is no temporary and the walk goes on, so the
                // stop falls into the listing and not into the walk of the folders.
                if (listingUnderWay(folder)) stop.request_stop();
            }
        } probe;
        const std::string folder = db.path();
        probe.folder = folder;
        WalkOptions options;
        options.stop = probe.stop.get_token();
        // The options hold only a pointer, so the probe must outlive the walk.
        options.probe = &probe;
        const ArchiveReport stopped = walkOnce(db, tree.path(), options, keepOldFiles);
        EXPECT_FALSE(stopped.taken);
        EXPECT_EQ(readFile(db / "db.dbm"), side);
        EXPECT_FALSE(listingUnderWay(folder)) << "no temporary is left behind";
    }
    // A whole run lists the new archive and reads the unchanged ones no more.
    ArchiveReport again = walkOnce(db, tree.path());
    // Reused archives are counted as listed as well: a.zip and b.tar.gz come from the side file,
    // and d.zip is read now because neither stopped walk published it.
    EXPECT_EQ(again.listed, 3);
    EXPECT_EQ(again.reused, 2);
    // Without listing, the side file goes.
    TolvikState s(db.path(), false);
    // `archives` is not set here, unlike in walkOnce. The old side file must then be removed, not
    // left behind with outdated members.
    WalkRequest plain;
    plain.folder = db.path();
    plain.realName = "db";
    plain.includeFolders = {tree.path()};
    WalkReport report;
    ASSERT_TRUE(walkDatabase(s, s, plain, report));
    EXPECT_FALSE(exists(db / "db.dbm"));
}
