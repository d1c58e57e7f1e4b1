// Archives made by the tests with libarchive's writer (zip, 7z, tar with each compression, iso9660, cpio),
// entry by entry with raw name bytes, for the listing of archive members.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvik::test {

struct ArchiveItem {
    std::string name;  // raw bytes, as the archive is to hold them
    std::string data;  // a file's contents
    char kind = 'a';   // 'a' file, 'f' folder, 'A' symbolic link (data: its target)
    int64_t mtime = 1500000000;
};

enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

struct ArchiveKind {
    const char* label;
    int format;  // ARCHIVE_FORMAT_*
    Compression compression = Compression::None;
    const char* options = nullptr;  // writer options ("zip:encryption=zipcrypt" ...)
};

inline void writeArchive(const std::string& path, const ArchiveKind& kind,
                         const std::vector<ArchiveItem>& items, const char* passphrase = nullptr) {
    archive* a = archive_write_new();
    if (archive_write_set_format(a, kind.format) != ARCHIVE_OK)
        throw std::runtime_error(std::string("format: ") + archive_error_string(a));
    switch (kind.compression) {
        case Compression::None:
            break;
        case Compression::Gzip:
            archive_write_add_filter_gzip(a);
            break;
        case Compression::Bzip2:
            archive_write_add_filter_bzip2(a);
            break;
        case Compression::Xz:
            archive_write_add_filter_xz(a);
            break;
        case Compression::Zstd:
            archive_write_add_filter_zstd(a);
            break;
    }
    if (kind.options && archive_write_set_options(a, kind.options) != ARCHIVE_OK)
        throw std::runtime_error(std::string("options: ") + archive_error_string(a));
    if (passphrase) archive_write_set_passphrase(a, passphrase);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(std::string("open: ") + archive_error_string(a));
    for (const ArchiveItem& it : items) {
        archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, it.name.c_str());
        archive_entry_set_mtime(e, it.mtime, 0);
        if (it.kind == 'f') {
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
            archive_entry_set_size(e, 0);
        } else if (it.kind == 'A') {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_perm(e, 0777);
            archive_entry_copy_symlink(e, it.data.c_str());
            archive_entry_set_size(e, 0);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, static_cast<la_int64_t>(it.data.size()));
        }
        if (archive_write_header(a, e) != ARCHIVE_OK)
            throw std::runtime_error(std::string("header: ") + archive_error_string(a));
        if (it.kind == 'a' && !it.data.empty()) archive_write_data(a, it.data.data(), it.data.size());
        archive_entry_free(e);
    }
    if (archive_write_close(a) != ARCHIVE_OK)
        throw std::runtime_error(std::string("close: ") + archive_error_string(a));
    archive_write_free(a);
}

inline const ArchiveKind kZip{"zip", ARCHIVE_FORMAT_ZIP};
inline const ArchiveKind kTarGz{"tar.gz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, Compression::Gzip};

// Bytes that do not compress (a simple generator: the same for every run).
inline std::string noise(size_t n, uint32_t seed = 1) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// A RAR (4.x) archive of stored members, written byte by byte: nothing on the machine writes rar.
inline uint32_t crc32Of(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline void writeRar(const std::string& path, const std::vector<ArchiveItem>& items) {
    auto le = [](std::string& out, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // A block: its CRC (low 16 bits of CRC-32 over the rest of the header), then the rest.
    auto block = [&](const std::string& rest) {
        std::string out;
        le(out, crc32Of(rest) & 0xFFFF, 2);
        return out + rest;
    };
    std::string out("Rar!\x1a\x07\x00", 7);
    std::string main;
    le(main, 0x73, 1);
    le(main, 0, 2);
    le(main, 13, 2);
    le(main, 0, 6);
    out += block(main);
    for (const ArchiveItem& it : items) {
        std::string h;
        const bool folder = it.kind == 'f';
        std::string name = it.name;
        if (!name.empty() && name.back() == '/') name.pop_back();
        le(h, 0x74, 1);
        le(h, 0x8000 | (folder ? 0xE0 : 0), 2);  // long block; a folder's dictionary bits
        le(h, 32 + name.size(), 2);
        le(h, folder ? 0 : it.data.size(), 4);
        le(h, folder ? 0 : it.data.size(), 4);
        le(h, 3, 1);  // Unix
        le(h, folder ? 0 : crc32Of(it.data), 4);
        le(h, (37u << 25) | (7u << 21) | (14u << 16) | (2u << 11) | (40u << 5), 4);  // 2017-07-14 02:40 (DOS)
        le(h, 20, 1);
        le(h, 0x30, 1);  // stored
        le(h, name.size(), 2);
        le(h, folder ? 040755 : 0100644, 4);
        out += block(h + name);
        if (!folder) out += it.data;
    }
    std::string end;
    le(end, 0x7B, 1);
    le(end, 0x4000, 2);
    le(end, 7, 2);
    out += block(end);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

}  // namespace tolvik::test
