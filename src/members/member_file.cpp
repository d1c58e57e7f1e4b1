/*
 * Stores each archive as one self-contained block and reads the blocks back without copying their
 * text. MemberFileWriter::add packs a record into block_, then writes a mark and the length before
 * it and an XXH3 hash after it. MemberFile::open walks the same layout over the whole file held in
 * data_, and the views it fills point into those bytes. Numbers are copied as they lie in memory,
 * so field order and widths must match on both sides.
 */
#include "members/member_file.h"

#define XXH_INLINE_ALL
#include <unistd.h>
#include <xxhash.h>

#include "core/file_names.h"
#include "core/regular_file.h"

namespace tolvik {

namespace {

constexpr char kMagic[8] = {'T', 'V', 'K', 'A', 'M', '0', '1', '\n'};
// Each block begins with this mark, so a reader that met a damaged block finds the next one.
constexpr char kBlockMark[8] = {'\x7f', 'T', 'V', 'K', 'B', 'L', 'K', '\n'};
// Archive fields of a block: item line, size, time, state, marks, path length, member count.
constexpr size_t kArchiveHead = 8 + 8 + 8 + 1 + 1 + 4 + 4;

void putU64(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }
void putU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
// Copies the bytes out because names of any length shift what follows, so a number may begin at an
// unaligned address that a pointer cast could not read.
template <typename T>
T get(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

std::string memberFilePath(const std::string& folder, const std::string& realName) {
    return folder + realName + std::string(kMemberFileExtension);
}

Status MemberFileWriter::open(const std::string& finalPath) {
    Status st = out_.open(finalPath);
    if (st) out_.write(std::string_view(kMagic, 8));
    return st;
}

void MemberFileWriter::add(const ArchiveRecord& r) {
    std::string& b = block_;
    b.clear();
    // The order here fixes the offsets open() reads: state at 24, marks at 25, path length at 26,
    // member count at 30, path from 34. A 10-byte path and one member with a 5-byte name give a
    // body of 34 + 10 + 21 + 5 = 70 bytes, 94 in the file.
    putU64(b, static_cast<uint64_t>(r.itemLine));
    putU64(b, static_cast<uint64_t>(r.size));
    putU64(b, static_cast<uint64_t>(r.time));
    b.push_back(static_cast<char>(r.state));
    b.push_back(static_cast<char>(r.marks));
    putU32(b, static_cast<uint32_t>(r.path.size()));
    putU32(b, static_cast<uint32_t>(r.members.size()));
    b += r.path;
    for (const Member& m : r.members) {
        b.push_back(m.kind);
        putU64(b, static_cast<uint64_t>(m.size));
        putU64(b, static_cast<uint64_t>(m.time));
        putU32(b, static_cast<uint32_t>(m.path.size()));
        b += m.path;
    }
    std::string head(kBlockMark, 8);
    putU64(head, b.size());
    out_.write(head);
    out_.write(b);
    std::string sum;
    // The hash covers the body only; a wrong length shows up because the range or the hash place
    // it leads to no longer fits.
    putU64(sum, XXH3_64bits(b.data(), b.size()));
    out_.write(sum);
}

Status MemberFile::open(const std::string& path) {
    data_.clear();
    archives_.clear();
    damaged_ = 0;
    int fd = -1;
    Status st = openRegularFile(path, fd);
    if (!st) return st;
    ::close(fd);
    st = readWholeFile(path, data_);
    if (!st) return st;
    if (data_.size() < 8 || std::memcmp(data_.data(), kMagic, 8) != 0) {
        data_.clear();
        return Status::error("The archive member file " + path + " is damaged");
    }
    const std::string_view all(data_);
    size_t at = 8;
    bool inDamage = false;  // counts a run of damaged bytes once
    while (at < all.size()) {
        const size_t left = all.size() - at;
        // The size test comes first, so the mark and the length are read only when both lie within
        // the data; it also keeps the subtraction from `left` below from wrapping.
        bool ok = left >= 16 + 8 && std::memcmp(all.data() + at, kBlockMark, 8) == 0;
        uint64_t len = ok ? get<uint64_t>(all.data() + at + 8) : 0;
        ok = ok && len >= kArchiveHead && len <= left - 16 - 8;
        const char* p = all.data() + at + 16;
        ok = ok && XXH3_64bits(p, len) == get<uint64_t>(p + len);
        ArchiveView v;
        if (ok) {
            v.itemLine = get<int64_t>(p);
            v.size = get<int64_t>(p + 8);
            v.time = get<int64_t>(p + 16);
            v.state = static_cast<ArchiveState>(static_cast<uint8_t>(p[24]));
            v.marks = static_cast<uint8_t>(p[25]);
            const uint32_t pathLen = get<uint32_t>(p + 26);
            v.count = get<uint32_t>(p + 30);
            // A path may not reach past the body; the member count is not compared with the packed
            // bytes here, as forEachMember stops where they end.
            ok = pathLen <= len - kArchiveHead;
            if (ok) {
                v.path = std::string_view(p + kArchiveHead, pathLen);
                v.packed = std::string_view(p + kArchiveHead + pathLen, len - kArchiveHead - pathLen);
            }
        }
        if (!ok) {
            // Blocks that fail one after another count as one, and so does a mark found by chance
            // inside a damaged block.
            if (!inDamage) ++damaged_;
            inDamage = true;
            // On to the next mark after this place.
            const size_t next = all.find(std::string_view(kBlockMark, 8), at + 1);
            // With no further mark the rest is given up, yet the archives read so far stay and
            // open() still succeeds.
            if (next == std::string_view::npos) break;
            at = next;
            continue;
        }
        inDamage = false;
        archives_.push_back(v);
        at += 16 + len + 8;
    }
    return Status::success();
}

int64_t MemberFile::members() const {
    int64_t n = 0;
    for (const ArchiveView& a : archives_) n += a.count;
    return n;
}

}  // namespace tolvik
