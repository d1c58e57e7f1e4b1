// Builders and readers for the export and import tests: databases with files, ZIP archives made
// entry by entry (links included), archive contents, UTF-16 text as the older program wrote it.
#pragma once
#include <sys/stat.h>
#include <zip.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/archive_job.h"
#include "store/state.h"
#include "support/test_support.h"

namespace tolvik::test {

// The two names feed different fields: name goes into the folder paths, realName into the disk id
// and, through addDatabase, the file names. The separator [///] closes each folder in a list, the
// last one too. Numbers and times are kept as text.
inline DatabaseEntry sampleEntry(const std::string& name, const std::string& realName) {
    DatabaseEntry e;
    e.Name = name;
    e.RealName = realName;
    e.Include = "/data/" + name + "/[///]/srv/more/[///]";
    e.Exclude = "/data/" + name + "/skip/[///]";
    e.Items = "1234567";
    e.SizeBytes = "5000000";
    e.TimeIndex = "01m 05s ";
    e.LastUpdate = "1700000000";
    e.ScheduledShown = "Yes";
    e.ScheduledCode = "1";
    e.Every = "3";
    e.TimeEvery = "2";
    e.StartDate = "1700006400";
    e.StartTime = "1700010000";
    e.DiskId = "<" + realName + "-disk>";
    return e;
}

// Adds a row and writes its two files into the databases folder.
inline void addDatabase(TolvikState& state, const DatabaseEntry& e, bool ticked = false) {
    // The row is added in memory only; nothing here saves the list of databases.
    state.indexList.push_back({ticked, e});
    writeFile(state.vPathDB + e.RealName + ".prt",
              "0[///]/data/" + e.Name + "/\n1[///]/data/" + e.Name + "/sub/\n");
    writeFile(state.vPathDB + e.RealName + ".dbt",
              ";Databases - NOT EDIT - "
              "v.2020\n0[///]f\xC3\xA9[///]a[///]12[///]1700000000\n1[///]g[///]f[///]4096[///]1700000001\n");
}

// A name ending in "/" makes a folder and its content is ignored. With symlink set, content is the
// path the link points to.
struct ZipEntry {
    std::string name;
    std::string content;
    bool symlink = false;
};

inline void makeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) throw std::runtime_error("zip_open failed");
    for (const auto& e : entries) {
        zip_int64_t idx;
        if (!e.name.empty() && e.name.back() == '/') {
            idx = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The last 0 tells libzip not to free the buffer. It is read only at zip_close, so the
            // entries must stay alive and unchanged until then.
            zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
            idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        }
        if (idx < 0) throw std::runtime_error("zip_file_add failed for " + e.name);
        // The Unix mode sits in the upper 16 bits: 0xA1FF becomes 0xA1FF0000. Without it the entry
        // would read as a regular file holding the target path.
        if (e.symlink)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    // libzip writes the archive here, so disk errors show up only now. With no entries it leaves
    // no file.
    if (zip_close(za) != 0) throw std::runtime_error("zip_close failed");
}

// Entry name -> content of every entry of an archive.
inline std::map<std::string, std::string> readZip(const std::string& path) {
    std::map<std::string, std::string> out;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za) throw std::runtime_error("not a ZIP archive: " + path);
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string content(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (st.size) zip_fread(f, content.data(), st.size);
        zip_fclose(f);
        // Entries with the same name collapse into one, the last winning. Folders appear with
        // empty content under a name ending in "/".
        out[st.name] = content;
    }
    zip_discard(za);
    return out;
}

// UTF-16 little-endian bytes of a text, optionally with a byte-order mark.
inline std::string utf16le(const std::u16string& text, bool bom) {
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    // This goes by code units, so é becomes E9 00 and a surrogate pair comes out as two units in
    // order.
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}
inline std::string utf16be(const std::u16string& text) {
    std::string out("\xFE\xFF", 2);
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

// A sink that records everything the run reports.
struct RecordingSink {
    std::vector<std::string> log;
    std::vector<int> progress;
    int clears = 0;
    // The callbacks hold a pointer to this recorder, so it must outlive the sink and stay where it
    // is in memory.
    ArchiveSink sink() {
        ArchiveSink s;
        s.clearLog = [this] {
            // Clearing drops the earlier lines, so log holds what came after the last clear, while
            // clears and progress cover the whole run.
            ++clears;
            log.clear();
        };
        s.logLine = [this](const std::string& line) { log.push_back(line); };
        s.progress = [this](int p) { progress.push_back(p); };
        return s;
    }
    std::string joined() const {
        std::string all;
        for (const auto& l : log) all += l + "\n";
        return all;
    }
};

}  // namespace tolvik::test
