// Lists the members of one archive file (zip, 7z, tar plain or compressed, iso9660, cpio, rar) without ever
// extracting one: names, kinds, sizes and times, within bounds of members, name bytes and bytes decompressed.
#pragma once
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

inline constexpr int64_t kMaxArchiveMembers = 1000000;
inline constexpr int64_t kMaxArchiveNameBytes = int64_t(64) << 20;
inline constexpr int64_t kDefaultArchiveReadBudget = int64_t(512) << 20;

struct ListBounds {
    int64_t maxMembers = kMaxArchiveMembers;
    int64_t maxNameBytes = kMaxArchiveNameBytes;
    // Bytes a compressed stream (a tar.gz, a cpio.xz ...) may be decompressed by to reach its members'
    // headers; past it the listing stops.
    int64_t readBudget = kDefaultArchiveReadBudget;
};

// One member as listed. `path` is the member's name made tidy (see tidyMemberPath); it is a name to show
// and search, never a path to write to.
struct Member {
    std::string path;
    char kind = 'a';  // the item file's kinds: 'a' file, 'A' link, 'f' folder
    int64_t size = 0;
    int64_t time = 0;  // local seconds
};

enum class ArchiveState : uint8_t {
    NotArchive = 0,  // the contents are no archive we list: a plain file
    Listed = 1,      // every member listed
    Partly = 2,      // a bound, damage or truncation stopped the listing after some members
    Unreadable = 3,  // an archive, but not one member could be listed
};

// Why a listing is marked (bits).
enum ArchiveMark : uint8_t {
    kMarkEncrypted = 1,   // members (or their names) are encrypted: names listed where readable
    kMarkDamaged = 2,     // damaged or truncated
    kMarkOverBudget = 4,  // the read budget ran out
    kMarkTooMany = 8,     // the member or name bound was reached
    kMarkStopped = 16,    // the run was stopped during the listing
};

struct ArchiveListing {
    ArchiveState state = ArchiveState::NotArchive;
    uint8_t marks = 0;
    std::vector<Member> members;
    std::string problem;  // what the reader said about damage (empty when none)
};

// Lists the archive at `path`: only a regular file is opened (never a FIFO or device, never through a final
// link). A file whose contents are no archive of the listed formats is NotArchive, whatever its name.
ArchiveListing listArchive(const std::string& path, const ListBounds& bounds = {}, std::stop_token stop = {});

// True for a file name whose extension is one archives are kept under (.zip, .7z, .tar, .tgz, .tar.gz,
// .iso, .cpio, .rar ...), case-insensitive: the index run reads only such files' contents.
bool hasArchiveExtension(std::string_view name);

// A member name as it is kept: components split at "/", empty and "." components dropped (so a leading
// "/" or "./" goes), CR and LF dropped; ".." stays a component as it is named. Bytes that are not UTF-8
// stay as they are. Empty when nothing is left.
std::string tidyMemberPath(std::string_view raw);

}  // namespace tolvik
