// The side file of a database's archive members: one block per archive (the archive's path, size, time and
// how its listing ended, then its members), each with a mark and a checksum, so a damaged block costs its
// own archive only.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_file.h"
#include "core/result.h"
#include "members/archive_lister.h"

namespace tolvik {

// The side file of database `realName` in the databases folder `folder` (ending with "/").
std::string memberFilePath(const std::string& folder, const std::string& realName);

// One listed archive as it is written.
struct ArchiveRecord {
    int64_t itemLine = -1;  // the archive's line in the item file (after the header, from 0)
    std::string path;       // the archive's full path as the database names it
    int64_t size = 0, time = 0;
    ArchiveState state = ArchiveState::Listed;
    uint8_t marks = 0;
    std::vector<Member> members;
};

// Writes the side file through a temporary file beside it, published by rename.
class MemberFileWriter {
  public:
    Status open(const std::string& finalPath);
    void add(const ArchiveRecord& record);
    Status finish() { return out_.finish(); }
    Status publish() { return out_.publish(); }
    void abort() { out_.abort(); }
    bool isOpen() const { return out_.isOpen(); }

  private:
    LineFileWriter out_;
    std::string block_;
};

// One member as read: views into the file's bytes.
struct MemberView {
    std::string_view path;
    char kind = 'a';
    int64_t size = 0, time = 0;
};

// One archive as read, its members still packed.
struct ArchiveView {
    int64_t itemLine = -1;
    std::string_view path;
    int64_t size = 0, time = 0;
    ArchiveState state = ArchiveState::Listed;
    uint8_t marks = 0;
    uint32_t count = 0;
    std::string_view packed;  // the members' bytes

    // Calls fn(const MemberView&) for each member, in listing order.
    template <typename Fn>
    void forEachMember(Fn&& fn) const;
};

// A side file read whole; blocks whose mark or checksum is wrong are skipped and counted.
class MemberFile {
  public:
    // Fails when the file is missing, unreadable or not a member file (then it holds nothing).
    Status open(const std::string& path);
    const std::vector<ArchiveView>& archives() const { return archives_; }
    int64_t damagedBlocks() const { return damaged_; }
    int64_t members() const;

  private:
    std::string data_;
    std::vector<ArchiveView> archives_;
    int64_t damaged_ = 0;
};

// The size in bytes of one packed member (kind, size, time, name length, name).
inline constexpr size_t kPackedMemberHead = 1 + 8 + 8 + 4;

template <typename Fn>
void ArchiveView::forEachMember(Fn&& fn) const {
    const char* p = packed.data();
    const char* end = p + packed.size();
    for (uint32_t i = 0; i < count && static_cast<size_t>(end - p) >= kPackedMemberHead; ++i) {
        MemberView m;
        m.kind = p[0];
        std::memcpy(&m.size, p + 1, 8);
        std::memcpy(&m.time, p + 9, 8);
        uint32_t len;
        std::memcpy(&len, p + 17, 4);
        p += kPackedMemberHead;
        if (len > static_cast<size_t>(end - p)) return;
        m.path = std::string_view(p, len);
        p += len;
        fn(m);
    }
}

// A member's folder within its archive ("" at the top, else ending with "/") and its own name.
inline void splitMemberPath(std::string_view path, std::string_view& folder, std::string_view& name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        folder = {};
        name = path;
    } else {
        folder = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}

}  // namespace tolvik
