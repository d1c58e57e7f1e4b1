/*
 * Writes ZIP archives and unpacks them into a folder through libzip, whose functions are looked up
 * at run time and called through one shared table of pointers. Both public operations fetch that
 * table and check its problem text before the first call, since the pointers may be null
 * otherwise. Unpacking takes each entry through a chain of checks (name, link, folders, size,
 * packing ratio) before its file is opened. An entry that fails a check on its name or place is
 * noted in the report and passed over, while damage, a broken limit or a write error ends the run.
 */
#include "archive/zip_io.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/regular_file.h"

namespace tolvik {

namespace {

// libzip is loaded the first time an archive is read or written, not at every start of the programs: it
// brings libcrypto and other libraries whose loading would slow every command (a search) down.
#define TOLVIK_ZIP_FUNCTIONS(X)         \
    X(zip_close)                        \
    X(zip_discard)                      \
    X(zip_error_fini)                   \
    X(zip_error_init_with_code)         \
    X(zip_error_strerror)               \
    X(zip_fclose)                       \
    X(zip_fdopen)                       \
    X(zip_file_add)                     \
    X(zip_file_get_error)               \
    X(zip_file_get_external_attributes) \
    X(zip_fopen_index)                  \
    X(zip_fread)                        \
    X(zip_get_error)                    \
    X(zip_get_name)                     \
    X(zip_get_num_entries)              \
    X(zip_open)                         \
    X(zip_source_file)                  \
    X(zip_source_free)                  \
    X(zip_stat_index)                   \
    X(zip_stat_init)

// Each pointer takes its type from the declaration in zip.h, so calls through the table are
// type-checked like direct ones. A function newly used here must be added to the list above.
struct ZipLibrary {
#define TOLVIK_ZIP_POINTER(f) decltype(&::f) f = nullptr;
    TOLVIK_ZIP_FUNCTIONS(TOLVIK_ZIP_POINTER)
#undef TOLVIK_ZIP_POINTER
    std::string problem;  // empty when every function was found
};

const ZipLibrary& zipLibrary() {
    // Initialised once, on first use, also when several threads arrive together. A failed load is
    // remembered too: later calls get the same problem text and do not try again. The handle is
    // never closed, because the pointers need the library to stay loaded.
    static const ZipLibrary lib = [] {
        ZipLibrary l;
        void* handle = ::dlopen(TOLVIK_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            l.problem =
                std::string("Cannot load the zip library " TOLVIK_LIBZIP_SONAME ": ") + (why ? why : "");
            return l;
        }
// Only the first missing function is named in the problem text; the lookups after it still run.
#define TOLVIK_ZIP_LOOKUP(f)                                     \
    l.f = reinterpret_cast<decltype(&::f)>(::dlsym(handle, #f)); \
    if (!l.f && l.problem.empty()) l.problem = "The zip library " TOLVIK_LIBZIP_SONAME " lacks " #f;
        TOLVIK_ZIP_FUNCTIONS(TOLVIK_ZIP_LOOKUP)
#undef TOLVIK_ZIP_LOOKUP
        return l;
    }();
    return lib;
}

std::string zipErrorText(int code) {
    const ZipLibrary& z = zipLibrary();
    zip_error_t err;
    z.zip_error_init_with_code(&err, code);
    // Copied into a string before zip_error_fini, because the text belongs to the error object.
    std::string text = z.zip_error_strerror(&err);
    z.zip_error_fini(&err);
    return text;
}

// Returns a copy, so callers can build their message first and then discard the archive that owns
// the text.
std::string archiveErrorText(zip_t* za) {
    const ZipLibrary& z = zipLibrary();
    return z.zip_error_strerror(z.zip_get_error(za));
}

// Splits an entry name into its parts, dropping empty and "." parts.
std::vector<std::string_view> nameParts(std::string_view name) {
    // The parts are views into the caller's name and must not outlive it. "a//./b/" gives "a" and
    // "b"; ".." is kept as a part, for isSafeEntryName to find.
    std::vector<std::string_view> parts;
    while (!name.empty()) {
        size_t slash = name.find('/');
        std::string_view part = name.substr(0, slash);
        if (!part.empty() && part != ".") parts.push_back(part);
        if (slash == std::string_view::npos) break;
        name.remove_prefix(slash + 1);
    }
    return parts;
}

// Creates the folders of `parts` below `folder`, refusing to pass through anything but a real folder.
bool makeFolders(std::string folder, const std::vector<std::string_view>& parts, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        folder.append(parts[i]).push_back('/');
        // An existing folder is normal, since many entries share one; the lstat below then fails
        // for a plain file standing in the way.
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

}  // namespace

bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    auto parts = nameParts(name);
    if (parts.empty()) return false;
    // Any ".." is refused, even in "a/../b", which would end up inside the folder. Only a whole
    // part counts, so "..b" passes.
    for (auto p : parts)
        if (p == "..") return false;
    return true;
}

Status writeZipArchive(const std::string& archivePath, const std::vector<ZipInput>& files) {
    const ZipLibrary& z = zipLibrary();
    if (!z.problem.empty()) return Status::error(z.problem);
    int code = 0;
    zip_t* za = z.zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) return Status::error("Cannot create the archive " + archivePath + ": " + zipErrorText(code));
    for (const auto& f : files) {
        zip_source_t* src = z.zip_source_file(za, f.filePath.c_str(), 0, -1);
        // After a successful zip_file_add the archive owns the source; after a failed one it is
        // still ours to free. With two inputs of the same entry name, the later one replaces the
        // earlier.
        if (!src || z.zip_file_add(za, f.entryName.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) < 0) {
            std::string msg = "Cannot add " + f.filePath + " to the archive: " + archiveErrorText(za);
            if (src) z.zip_source_free(src);
            z.zip_discard(za);
            return Status::error(msg);
        }
    }
    // The input files are read here, not when they were added, so they must stay in place until
    // this call returns. A failed close leaves the archive open, hence the discard.
    if (z.zip_close(za) != 0) {
        std::string msg = "Cannot write the archive " + archivePath + ": " + archiveErrorText(za);
        z.zip_discard(za);
        return Status::error(msg);
    }
    return Status::success();
}

uint64_t unpackAllowance(const std::string& folder) {
    struct statvfs vfs;
    if (::statvfs(folder.c_str(), &vfs) != 0) return 0;
    uint64_t freeBytes = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
    // With 640 MiB free the margin is 1 + 10 = 11 MiB, leaving 629 MiB. Below about 1 MiB the
    // margin exceeds the free space, and the result is 0 instead of a wrapped subtraction.
    uint64_t margin = (uint64_t{1} << 20) + freeBytes / 64;
    return freeBytes > margin ? freeBytes - margin : 0;
}

Status unzipInto(const std::string& archivePath, const std::string& folder, UnzipReport& report,
                 const UnzipLimits& limits) {
    const ZipLibrary& z = zipLibrary();
    if (!z.problem.empty()) return Status::error(z.problem);
    int fd0 = -1;
    if (Status opened = openRegularFile(archivePath, fd0); !opened) return opened;
    int code = 0;
    // On success the archive takes over the descriptor and closes it itself; only the failure
    // branch closes it here.
    zip_t* za = z.zip_fdopen(fd0, ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        ::close(fd0);
        return Status::error("Cannot read the archive " + archivePath + ": " + zipErrorText(code));
    }
    Status result;
    uint64_t total = 0;
    std::string buf(1 << 16, '\0');
    zip_int64_t count = z.zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count && result; ++i) {
        const char* raw = z.zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw) {
            result = Status::error("Damaged archive " + archivePath + ": " + archiveErrorText(za));
            break;
        }
        std::string name = raw;
        if (!isSafeEntryName(name)) {
            report.skipped.push_back("Skipped archive entry \"" + name +
                                     "\": its name leads outside the folder");
            continue;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix, the upper 16 bits of the attributes hold the file mode.
        if (z.zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) ==
                0 &&
            opsys == ZIP_OPSYS_UNIX && S_ISLNK(static_cast<mode_t>(attributes >> 16))) {
            report.skipped.push_back("Skipped archive entry \"" + name + "\": it is a symbolic link");
            continue;
        }
        auto parts = nameParts(name);
        bool isFolder = name.back() == '/';
        // The last part of a file's name is the file itself, so "a/b.txt" makes only "a", while
        // "a/b/" makes both. The name check above ensures there is at least one part.
        if (!makeFolders(folder, parts, isFolder ? parts.size() : parts.size() - 1)) {
            report.skipped.push_back("Skipped archive entry \"" + name + "\": its folder cannot be made");
            continue;
        }
        if (isFolder) continue;
        zip_stat_t zs;
        z.zip_stat_init(&zs);
        if (z.zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &zs) != 0 || !(zs.valid & ZIP_STAT_SIZE)) {
            result = Status::error("Damaged archive entry \"" + name + "\": " + archiveErrorText(za));
            break;
        }
        const uint64_t size = zs.size;
        // total never exceeds the limit, so the subtraction cannot wrap: with a limit of 100 and
        // 70 used, an entry of 40 is refused because only 30 remain.
        if (size > limits.maxTotalBytes - total) {
            result = Status::error("Archive entry \"" + name + "\" would not fit: it unpacks to " +
                                   std::to_string(size) + " bytes, and only " +
                                   std::to_string(limits.maxTotalBytes - total) + " bytes may be used here");
            break;
        }
        // 1 MiB packed into 4000 bytes gives 262, which is over the default 250. The division
        // drops fractions, and a packed size of 0 counts as 1 to avoid dividing by zero.
        if ((zs.valid & ZIP_STAT_COMP_SIZE) && size >= limits.ratioCheckFrom &&
            size / std::max<uint64_t>(zs.comp_size, 1) > limits.maxRatio) {
            result = Status::error("Damaged archive: entry \"" + name + "\" claims to unpack " +
                                   std::to_string(zs.comp_size) + " bytes into " + std::to_string(size) +
                                   ", more than any database file packs");
            break;
        }
        // Counted from the stated size before writing, so an entry whose file then cannot be
        // opened has still used its share.
        total += size;
        std::string target = folder;
        for (size_t k = 0; k < parts.size(); ++k) {
            if (k) target.push_back('/');
            target.append(parts[k]);
        }
        zip_file_t* zf = z.zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!zf) {
            result = Status::error("Damaged archive entry \"" + name + "\": " + archiveErrorText(za));
            break;
        }
        // A second entry of the same name overwrites the first. A symbolic link as the last part
        // makes the open fail, and the entry is skipped.
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            report.skipped.push_back("Skipped archive entry \"" + name + "\": " + std::strerror(errno));
            z.zip_fclose(zf);
            continue;
        }
        uint64_t written = 0;
        for (;;) {
            zip_int64_t n = z.zip_fread(zf, buf.data(), buf.size());
            if (n < 0) {
                result = Status::error("Damaged archive entry \"" + name +
                                       "\": " + z.zip_error_strerror(z.zip_file_get_error(zf)));
                break;
            }
            if (n == 0) break;
            written += static_cast<uint64_t>(n);
            if (written > size) {  // more than the entry said: never trust it with the disk
                result = Status::error("Damaged archive entry \"" + name + "\": longer than its stated size");
                break;
            }
            const char* p = buf.data();
            size_t left = static_cast<size_t>(n);
            // write may take fewer bytes than asked, so the rest is offered again until the buffer
            // is empty.
            while (left > 0) {
                ssize_t w = ::write(fd, p, left);
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    result = Status::error("Cannot write " + target + ": " + std::strerror(errno));
                    break;
                }
                p += w;
                left -= static_cast<size_t>(w);
            }
            if (!result) break;
        }
        z.zip_fclose(zf);
        // Some file systems report a write error only at close; an earlier fault keeps its own
        // message.
        if (::close(fd) != 0 && result)
            result = Status::error("Cannot write " + target + ": " + std::strerror(errno));
        if (!result) ::unlink(target.c_str());  // never leave a half-unpacked file behind
    }
    z.zip_discard(za);  // opened read-only: nothing to write back
    return result;
}

}  // namespace tolvik
