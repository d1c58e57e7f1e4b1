// The lister of archive members: every format it reads, names that must stay names, damage, encryption,
// the bounds, and files whose name says archive while their contents do not.
#include "members/archive_lister.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "core/local_time.h"
#include "support/member_fixtures.h"
#include "support/test_support.h"

using namespace tolvik;
using namespace tolvik::test;

namespace {

using Row = std::tuple<std::string, char, int64_t>;

// Reduces a listing to (path, kind, size) and sorts it, so a test can compare against a fixed
// table whatever order the format stores its members in. The member's time is dropped here, so a
// test that cares about it has to look at the members themselves.
std::vector<Row> rowsOf(const ArchiveListing& l) {
    std::vector<Row> rows;
    for (const Member& m : l.members) rows.emplace_back(m.path, m.kind, m.size);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// No entry is given for "photos" or "photos/DCIM": a format that stores just what it is handed
// lists four members. The bytes of "inner.zip" are 4 + 18 = 22, the size expected below.
const std::vector<ArchiveItem> kSample = {
    {"docs/", "", 'f'},
    {"docs/a.txt", "hello"},
    {"photos/DCIM/img 1.jpg", std::string(1000, 'x')},
    {"inner.zip", "PK\x05\x06" + std::string(18, '\0')},  // an archive inside: a member, never opened
};

// Must stay in sorted order, because it is compared as it stands with the sorted result of rowsOf.
// The slash that ends "docs/" is gone from the expected path, and the kind 'f' carries the fact
// that it is a folder.
const std::vector<Row> kSampleRows = {
    {"docs", 'f', 0}, {"docs/a.txt", 'a', 5}, {"inner.zip", 'a', 22}, {"photos/DCIM/img 1.jpg", 'a', 1000}};

}  // namespace

TEST(ArchiveLister, ListsEveryFormatItReads) {
    // The label serves both as the trace text and as the file's extension, as in "sample.tar.gz".
    const ArchiveKind kinds[] = {
        {"zip", ARCHIVE_FORMAT_ZIP},
        {"7z", ARCHIVE_FORMAT_7ZIP},
        {"tar", ARCHIVE_FORMAT_TAR_USTAR},
        {"tar.gz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, Compression::Gzip},
        {"tar.bz2", ARCHIVE_FORMAT_TAR_GNUTAR, Compression::Bzip2},
        {"tar.xz", ARCHIVE_FORMAT_TAR_USTAR, Compression::Xz},
        {"tar.zst", ARCHIVE_FORMAT_TAR_USTAR, Compression::Zstd},
        {"iso", ARCHIVE_FORMAT_ISO9660},
        {"cpio", ARCHIVE_FORMAT_CPIO_SVR4_NOCRC},
        {"cpio.gz", ARCHIVE_FORMAT_CPIO_POSIX, Compression::Gzip},
    };
    TempDir dir;
    for (const ArchiveKind& k : kinds) {
        SCOPED_TRACE(k.label);
        const std::string path = dir / (std::string("sample.") + k.label);
        writeArchive(path, k, kSample);
        const ArchiveListing l = listArchive(path);
        EXPECT_EQ(l.state, ArchiveState::Listed) << l.problem;
        EXPECT_EQ(l.marks, 0);
        auto want = kSampleRows;
        // "docs" is already in the sample, so just the two folders above the photo are added. The
        // sort puts them ahead of the photo's own row, where rowsOf will have them.
        if (k.format == ARCHIVE_FORMAT_ISO9660) {  // an image holds every folder on the way
            want.emplace_back("photos", 'f', 0);
            want.emplace_back("photos/DCIM", 'f', 0);
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(rowsOf(l), want);
        for (const Member& m : l.members) {
            // Folders are passed over, since the ones an image adds by itself come from no item of
            // the sample.
            if (m.kind == 'a') {
                // The expected time goes through the local-time conversion too, so the check does
                // not depend on the time zone of the machine.
                EXPECT_EQ(m.time, unixToLocalSeconds(1500000000)) << m.path;
            }
        }
    }
}

TEST(ArchiveLister, ListsRar) {
    TempDir dir;
    // libarchive reads RAR but cannot write it, so this sample comes from a writer of its own
    // instead of writeArchive.
    writeRar(dir / "sample.rar", kSample);
    const ArchiveListing l = listArchive(dir / "sample.rar");
    EXPECT_EQ(l.state, ArchiveState::Listed) << l.problem;
    EXPECT_EQ(rowsOf(l), kSampleRows);
}

TEST(ArchiveLister, NamesStayNames) {
    TempDir dir;
    const std::string path = dir / "odd.zip";
    writeArchive(path, kZip,
                 {{"../evil.txt", "x"},
                  {"/etc/abs.txt", "y"},
                  {"line\nbreak.txt", "z"},
                  {"./a//b/./c.txt", "w"},
                  {"bytes\xff\xfe.txt", "v"},
                  {"link", "../../target", 'A'}});
    const ArchiveListing l = listArchive(path);
    ASSERT_EQ(l.state, ArchiveState::Listed) << l.problem;
    // A leading ".." is kept as text, while the leading "/", the "." parts and the empty parts go.
    // The line break is cut out without a space in its place, and bytes that are not UTF-8 pass
    // unchanged. The link is listed under its own name with size 0, not with the length of its
    // target.
    const std::vector<Row> want = {{"../evil.txt", 'a', 1},       {"a/b/c.txt", 'a', 1},
                                   {"bytes\xff\xfe.txt", 'a', 1}, {"etc/abs.txt", 'a', 1},
                                   {"linebreak.txt", 'a', 1},     {"link", 'A', 0}};
    EXPECT_EQ(rowsOf(l), want);
}

TEST(ArchiveLister, TidyMemberPaths) {
    // Line breaks have to go before empty parts do: "a/\r\n/b" first becomes "a//b" and then
    // "a/b". Names made of nothing but such parts, as "." or "\n", end up empty.
    const std::pair<std::string, std::string> cases[] = {
        {"a/b/c", "a/b/c"}, {"/a/b/", "a/b"}, {"./x", "x"},        {"a//b", "a/b"}, {"../../x", "../../x"},
        {".", ""},          {"\n", ""},       {"a/\r\n/b", "a/b"}, {"", ""},        {"a\nb", "ab"},
    };
    for (const auto& [raw, want] : cases) EXPECT_EQ(tidyMemberPath(raw), want) << raw;
}

TEST(ArchiveLister, ArchiveExtensions) {
    // Case does not matter and the whole extension must match, so "a.zipper" fails. A name needs
    // something before the dot: "zip" has no dot, and in ".zip" the dot starts the name.
    const std::pair<const char*, bool> cases[] = {
        {"a.zip", true}, {"B.ZIP", true}, {"x.tar.gz", true},  {"x.tgz", true},      {"d.iso", true},
        {"e.7z", true},  {"f.rar", true}, {"g.cpio", true},    {"h.tar.zst", true},  {"notes.txt", false},
        {"zip", false},  {".zip", false}, {"a.zipper", false}, {"photo.jpg", false},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(hasArchiveExtension(name), want) << name;
}

TEST(ArchiveLister, ContentsDecideNotTheName) {
    TempDir dir;
    const std::pair<std::string, std::string> plain[] = {
        {"text.zip", "this is no zip at all\n"},
        {"empty.zip", ""},
        {"noise.7z", noise(5000)},
        {"zeros.iso", std::string(70000, '\0')},
    };
    for (const auto& [name, content] : plain) {
        SCOPED_TRACE(name);
        writeFile(dir / name, content);
        const ArchiveListing l = listArchive(dir / name);
        // Not being an archive is an ordinary answer and no failure, which is why the problem text
        // has to stay empty as well.
        EXPECT_EQ(l.state, ArchiveState::NotArchive);
        EXPECT_TRUE(l.members.empty());
        EXPECT_TRUE(l.problem.empty()) << l.problem;
    }
    // A gzip of text is compressed, but holds no archive.
    const std::string gz = dir / "text.tar.gz";
    writeFile(dir / "t.txt", "plain words\n");
    // "/" binds tighter than "+", so the path of t.txt is joined before the command is put
    // together. The gzip program must be on the PATH; without the ASSERT, a failed command would
    // leave the next check with no proper gzip to judge.
    ASSERT_EQ(std::system(("gzip -c " + dir / "t.txt" + " > " + gz).c_str()), 0);
    EXPECT_EQ(listArchive(gz).state, ArchiveState::NotArchive);
    // An archive with another archive's name is listed all the same.
    writeArchive(dir / "really-a-tar.zip", {"tar", ARCHIVE_FORMAT_TAR_USTAR}, kSample);
    EXPECT_EQ(rowsOf(listArchive(dir / "really-a-tar.zip")), kSampleRows);
    // Never through a final link, never a folder.
    ASSERT_EQ(::symlink((dir / "really-a-tar.zip").c_str(), (dir / "link.zip").c_str()), 0);
    // The link points at an archive that was listed just above, so an empty result here comes from
    // the link and not from the contents.
    EXPECT_TRUE(listArchive(dir / "link.zip").members.empty());
    EXPECT_TRUE(listArchive(dir.path()).members.empty());
}

TEST(ArchiveLister, DamageKeepsWhatWasListed) {
    TempDir dir;
    std::vector<ArchiveItem> many;
    // A different seed for each member gives each its own contents; the names carry the index,
    // which the order check below relies on.
    for (int i = 0; i < 40; ++i) many.push_back({"f" + std::to_string(i) + ".bin", noise(20000, i + 1)});
    struct Case {
        const char* label;
        ArchiveKind kind;
        double keep;  // share of the bytes left
    };
    // A tar has its headers spread between the contents, so the front half still names members. A
    // zip keeps its directory at the end, so at 0.6 of the bytes the directory is lost and just
    // the headers in front of the members remain.
    const Case cases[] = {
        {"tar.gz cut", kTarGz, 0.5},
        {"tar cut", {"tar", ARCHIVE_FORMAT_TAR_USTAR}, 0.5},
        {"zip cut before its directory", kZip, 0.6},
        {"7z cut", {"7z", ARCHIVE_FORMAT_7ZIP}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir / (std::string("cut-") + c.kind.label);
        writeArchive(path, c.kind, many);
        std::string bytes = readFile(path);
        bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * c.keep));
        writeFile(path, bytes);
        const ArchiveListing l = listArchive(path);
        // A cut file may pass neither for whole nor for something that is no archive. The branches
        // below then leave two states, Partly with members or Unreadable without.
        EXPECT_NE(l.state, ArchiveState::Listed);
        EXPECT_NE(l.state, ArchiveState::NotArchive);
        // Tested as a bit, so other marks may be set beside it.
        EXPECT_TRUE(l.marks & kMarkDamaged);
        EXPECT_LT(l.members.size(), many.size());
        if (l.state == ArchiveState::Partly) {
            EXPECT_GT(l.members.size(), 0u);
            // Compared by index and without sorting: what is listed has to be the unbroken
            // beginning of what was written, with no gap and no invented name.
            for (size_t i = 0; i < l.members.size(); ++i) EXPECT_EQ(l.members[i].path, many[i].name);
        } else {
            EXPECT_EQ(l.state, ArchiveState::Unreadable);  // 7z keeps its names at the end
            EXPECT_TRUE(l.members.empty());
        }
    }
}

TEST(ArchiveLister, EncryptedZipNamesListedAndMarked) {
    TempDir dir;
    const std::string path = dir / "secret.zip";
    // This encryption covers the contents and leaves names and sizes readable, so listArchive
    // needs no password. Being encrypted is a mark and no failure: the state stays Listed.
    writeArchive(path, {"zip", ARCHIVE_FORMAT_ZIP, Compression::None, "zip:encryption=zipcrypt"}, kSample,
                 "pw");
    const ArchiveListing l = listArchive(path);
    EXPECT_EQ(l.state, ArchiveState::Listed);
    EXPECT_TRUE(l.marks & kMarkEncrypted);
    EXPECT_EQ(rowsOf(l), kSampleRows);
}

TEST(ArchiveLister, BoundsStopTheListing) {
    TempDir dir;
    std::vector<ArchiveItem> small;
    for (int i = 0; i < 50; ++i) small.push_back({"member-" + std::to_string(i), "x"});
    writeArchive(dir / "many.zip", kZip, small);
    ListBounds members;
    members.maxMembers = 10;
    ArchiveListing l = listArchive(dir / "many.zip", members);
    EXPECT_EQ(l.state, ArchiveState::Partly);
    // Compared whole, not as a bit: reaching a bound must not also be reported as damage.
    EXPECT_EQ(l.marks, kMarkTooMany);
    EXPECT_EQ(l.members.size(), 10u);
    // A fresh set of bounds, so that the limit of 10 members from above does not end this listing
    // first.
    ListBounds names;
    // Ten names take 80 bytes and two more make 98; a thirteenth would make 107.
    names.maxNameBytes = 100;  // "member-0" to "member-9" are 8 bytes, then 9 each: 12 fit
    l = listArchive(dir / "many.zip", names);
    EXPECT_EQ(l.marks, kMarkTooMany);
    EXPECT_EQ(l.members.size(), 12u);

    // A compressed tar stream past the read budget: partly listed.
    std::vector<ArchiveItem> big;
    for (int i = 0; i < 30; ++i) big.push_back({"part" + std::to_string(i), noise(100000, i + 7)});
    writeArchive(dir / "big.tar.gz", kTarGz, big);
    ListBounds budget;
    // 1 << 20 is 1,048,576 bytes against 3,000,000 of contents. A tar has no directory, so
    // reaching the next header means reading through the contents before it. Ten members take a
    // little over 1,000,000 bytes, and the accepted range of 6 to 11 leaves room around that.
    budget.readBudget = 1 << 20;
    l = listArchive(dir / "big.tar.gz", budget);
    EXPECT_EQ(l.state, ArchiveState::Partly);
    EXPECT_EQ(l.marks, kMarkOverBudget);
    EXPECT_GT(l.members.size(), 5u);
    EXPECT_LT(l.members.size(), 12u);
    // The same within the default budget: whole.
    EXPECT_EQ(listArchive(dir / "big.tar.gz").members.size(), big.size());
}

TEST(ArchiveLister, ZipBombIsListedNotInflated) {
    // A member that inflates to 4 GB of zeros: the listing reads the directory only.
    TempDir dir;
    const std::string path = dir / "bomb.zip";
    std::vector<ArchiveItem> items = {{"zeros.bin", std::string(1 << 20, '\0')}, {"nested/bomb2.zip", "PK"}};
    writeArchive(path, kZip, items);
    std::string bytes = readFile(path);
    // Claim 0xFFFFFF00 bytes for the first member, in its local and central headers.
    const uint32_t claimed = 0xFFFFFF00u;
    for (const char* sig : {"PK\x03\x04", "PK\x01\x02"}) {
        const size_t at = bytes.find(sig);
        ASSERT_NE(at, std::string::npos);
        // The uncompressed size stands 22 bytes into a local header and 24 into a central one; the
        // third byte of the signature, 3 or 1, tells them apart. The first match of each signature
        // belongs to "zeros.bin".
        std::memcpy(&bytes[at + (sig[2] == 3 ? 22 : 24)], &claimed, 4);
    }
    writeFile(path, bytes);
    const ArchiveListing l = listArchive(path);
    ASSERT_EQ(l.members.size(), 2u) << l.problem;
    // The contents are really 1 MiB, so this number can come from the headers alone.
    EXPECT_EQ(l.members[0].size, int64_t(claimed));
    EXPECT_EQ(l.members[1].path, "nested/bomb2.zip");
}

TEST(ArchiveLister, StopEndsTheListing) {
    TempDir dir;
    writeArchive(dir / "s.tar.gz", kTarGz, kSample);
    std::stop_source stop;
    // Stopped before the call, so the outcome does not hang on timing.
    stop.request_stop();
    const ArchiveListing l = listArchive(dir / "s.tar.gz", {}, stop.get_token());
    EXPECT_TRUE(l.marks & kMarkStopped);
    EXPECT_TRUE(l.members.empty());
}
