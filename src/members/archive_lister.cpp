#include "members/archive_lister.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/local_time.h"

namespace tolvik {

namespace {

constexpr size_t kBlockSize = 64 * 1024;

// The formats listed and the compressions read; nothing that starts an outside program. A file whose first
// bytes name its format is read as that format alone: the zip reader looks for a directory at the end of a
// file, and would take a rar or 7z whose last member is a stored zip for that zip.
void supportFormats(archive* a, std::string_view head) {
    auto starts = [head](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
    if (starts(std::string_view("Rar!\x1a\x07", 6))) {
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        return;
    }
    if (starts(std::string_view("7z\xbc\xaf\x27\x1c", 6))) {
        archive_read_support_format_7zip(a);
        return;
    }
    if (starts("PK\x03\x04") || starts("PK\x05\x06")) {  // the readers of the other formats need not bid
        archive_read_support_format_zip_seekable(a);
        archive_read_support_format_zip_streamable(a);
        return;
    }
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_compress(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    // The central directory when it can be found; a zip without one (truncated) is read from its local
    // headers instead.
    archive_read_support_format_zip_seekable(a);
    archive_read_support_format_zip_streamable(a);
}

char kindOf(archive_entry* e) {
    switch (archive_entry_filetype(e)) {
        case AE_IFDIR:
            return 'f';
        case AE_IFLNK:
            return 'A';
        default:
            return 'a';
    }
}

int64_t bytesRead(archive* a) {
    // Decompressed bytes (the filter nearest the format) or raw ones, whichever is more.
    return std::max<int64_t>(archive_filter_bytes(a, 0), archive_filter_bytes(a, -1));
}

// Whether skipping a member's data means decompressing it: a tar or cpio inside a compressed stream.
bool streamedFormat(archive* a) {
    const int base = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
    if (base != ARCHIVE_FORMAT_TAR && base != ARCHIVE_FORMAT_CPIO) return false;
    return archive_filter_count(a) > 1 && archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE;
}

std::string_view lower(std::string_view s, std::string& buf) {
    buf.assign(s);
    for (char& c : buf)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return buf;
}

}  // namespace

bool hasArchiveExtension(std::string_view name) {
    static constexpr std::string_view kExtensions[] = {
        ".zip", ".7z", ".tar", ".tgz",  ".tbz", ".tbz2", ".txz",  ".tzst", ".taz", ".tlz", ".gz",
        ".bz2", ".xz", ".zst", ".lzma", ".z",   ".iso",  ".cpio", ".rar",  ".jar", ".cbz", ".cbr"};
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > 6) return false;
    std::string buf;
    const std::string_view ext = lower(name.substr(dot), buf);
    return std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions);
}

std::string tidyMemberPath(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    size_t pos = 0;
    while (pos <= raw.size()) {
        size_t end = raw.find('/', pos);
        if (end == std::string_view::npos) end = raw.size();
        std::string_view part = raw.substr(pos, end - pos);
        if (!part.empty() && part != ".") {
            const size_t before = out.size();
            if (!out.empty()) out.push_back('/');
            for (char c : part)
                if (c != '\n' && c != '\r') out.push_back(c);
            if (out.size() == before + (before ? 1 : 0)) out.resize(before);  // only line breaks
        }
        pos = end + 1;
    }
    return out;
}

ArchiveListing listArchive(const std::string& path, const ListBounds& bounds, std::stop_token stop) {
    ArchiveListing out;
    // O_NONBLOCK: a FIFO never holds the open; it is refused by the fstat below anyway.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        out.state = ArchiveState::Unreadable;
        out.problem = std::string("cannot open: ") + std::strerror(errno);
        return out;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return out;  // not a regular file: nothing to list
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char head[8] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    archive* a = archive_read_new();
    supportFormats(a, std::string_view(head, got > 0 ? static_cast<size_t>(got) : 0));
    if (archive_read_open_fd(a, fd, kBlockSize) != ARCHIVE_OK) {
        // No format bid for the contents (or the file could not be read): a plain file.
        if (archive_format(a) != 0) {
            out.state = ArchiveState::Unreadable;
            out.marks |= kMarkDamaged;
            if (const char* m = archive_error_string(a)) out.problem = m;
        }
        archive_read_free(a);
        ::close(fd);
        return out;
    }
    int64_t nameBytes = 0;
    bool recognised = false;
    bool streamed = false;
    archive_entry* e = nullptr;
    for (;;) {
        if (stop.stop_requested()) {
            out.marks |= kMarkStopped;
            break;
        }
        const int r = archive_read_next_header(a, &e);
        if (!recognised && archive_format(a) != 0) {
            recognised = true;
            streamed = streamedFormat(a);
        }
        if (r == ARCHIVE_EOF) break;
        if (r == ARCHIVE_RETRY) continue;
        if (r == ARCHIVE_FATAL || (r == ARCHIVE_WARN && !e)) {
            if (recognised) {
                out.marks |= kMarkDamaged;
                if (const char* m = archive_error_string(a)) out.problem = m;
            }
            break;
        }
        if (archive_entry_is_encrypted(e)) out.marks |= kMarkEncrypted;
        const char* name = archive_entry_pathname_utf8(e);
        if (!name) name = archive_entry_pathname(e);
        std::string tidy = tidyMemberPath(name ? std::string_view(name) : std::string_view());
        if (!tidy.empty()) {
            if (static_cast<int64_t>(out.members.size()) >= bounds.maxMembers ||
                nameBytes + static_cast<int64_t>(tidy.size()) > bounds.maxNameBytes) {
                out.marks |= kMarkTooMany;
                break;
            }
            nameBytes += static_cast<int64_t>(tidy.size());
            Member m;
            m.path = std::move(tidy);
            m.kind = kindOf(e);
            m.size = archive_entry_size_is_set(e) && m.kind != 'f' ? archive_entry_size(e) : 0;
            if (m.size < 0) m.size = 0;
            m.time = archive_entry_mtime_is_set(e) ? unixToLocalSeconds(archive_entry_mtime(e)) : 0;
            out.members.push_back(std::move(m));
        }
        if (bytesRead(a) > bounds.readBudget) {
            out.marks |= kMarkOverBudget;
            break;
        }
        if (streamed) {
            // Reaching the next header decompresses this member's data: do it a block at a time, so the
            // budget and a stop are looked at while it goes on. The blocks are only passed over.
            const void* buf;
            size_t size;
            la_int64_t offset;
            int d;
            while ((d = archive_read_data_block(a, &buf, &size, &offset)) == ARCHIVE_OK) {
                if (bytesRead(a) > bounds.readBudget) {
                    out.marks |= kMarkOverBudget;
                    break;
                }
                if (stop.stop_requested()) {
                    out.marks |= kMarkStopped;
                    break;
                }
            }
            if (out.marks & (kMarkOverBudget | kMarkStopped)) break;
            if (d == ARCHIVE_FATAL) {
                out.marks |= kMarkDamaged;
                if (const char* m = archive_error_string(a)) out.problem = m;
                break;
            }
        }
    }
    if (archive_read_has_encrypted_entries(a) > 0) out.marks |= kMarkEncrypted;
    if (out.marks & kMarkStopped) {
        out.state = ArchiveState::Partly;  // the run drops it: a stopped run keeps the previous listing
    } else if (out.members.empty() && (!recognised || out.marks == 0)) {
        // No format, or one without a member (an empty archive, or zeros a tar reader takes for one):
        // nothing to list, a plain file.
        out.state = ArchiveState::NotArchive;
        out.marks = 0;
        out.problem.clear();
    } else if (out.members.empty() && (out.marks & (kMarkDamaged | kMarkEncrypted))) {
        out.state = ArchiveState::Unreadable;
    } else if (out.marks & (kMarkDamaged | kMarkOverBudget | kMarkTooMany | kMarkStopped)) {
        out.state = ArchiveState::Partly;
    } else {
        out.state = ArchiveState::Listed;
    }
    archive_read_free(a);
    ::close(fd);
    return out;
}

}  // namespace tolvik
