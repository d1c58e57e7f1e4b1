#include "archive/export_databases.h"

#include <filesystem>

#include "archive/zip_io.h"
#include "core/file_names.h"
#include "core/job_folder.h"
#include "index/database_files.h"
#include "store/catalogue.h"
#include "texts/caption_keys.h"

namespace tolvik {

namespace fs = std::filesystem;

namespace {

// Anything at all by that name: what is there but is no regular file is refused by the copy.
bool pathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

namespace {
Status runExport(TolvikState& state, const std::vector<DatabaseEntry>& chosen, const std::string& targetFile,
                 const ArchiveSink& sink);
}  // namespace

std::string exportGreeting(const Captions& captions) {
    return archiveCaption(captions, caption::kSelectDatabasesToExport);
}

std::string exportCatalogueText(const std::vector<DatabaseEntry>& chosen) {
    std::string out;
    appendCatalogueHeader(out, chosen.size());
    for (const auto& e : chosen) appendCatalogueBlock(out, e, false);
    return out;
}

Status exportDatabases(TolvikState& state, const std::vector<DatabaseEntry>& chosen,
                       const std::string& targetFile, const ArchiveSink& sink) {
    if (chosen.empty() || targetFile.empty() || state.archiveJobActive) return Status::success();
    state.archiveJobActive = true;
    Status result = runExport(state, chosen, targetFile, sink);
    state.archiveJobActive = false;
    return result;
}

namespace {

Status runExport(TolvikState& state, const std::vector<DatabaseEntry>& chosen, const std::string& targetFile,
                 const ArchiveSink& sink) {
    const std::string& tmp = state.vPathTmp;  // the scratch root; this export works in a folder of its own
    JobFolder job;
    auto fail = [&](const Status& s) {
        archiveLog(sink, s.message);
        job.remove();
        return s;
    };

    // The scratch folder is emptied at the end: an archive written there would be lost.
    std::error_code ec;
    fs::path scratch = fs::weakly_canonical(fs::path(tmp).parent_path(), ec);
    fs::path where = fs::weakly_canonical(fs::absolute(fs::path(targetFile), ec).parent_path(), ec);
    if (!scratch.empty() && (where == scratch || where.string().rfind(scratch.string() + "/", 0) == 0)) {
        Status bad = Status::error(fillCaption(archiveCaption(state, caption::kExportIntoScratch), {tmp}));
        archiveLog(sink, bad.message);
        return bad;
    }
    // A line break inside a value would shift every later line of the positional catalogue.
    for (const auto& e : chosen) {
        for (const std::string* v :
             {&e.Name, &e.Include, &e.Exclude, &e.Items, &e.SizeBytes, &e.TimeIndex, &e.LastUpdate, &e.Every,
              &e.TimeEvery, &e.StartDate, &e.StartTime, &e.RealName, &e.DiskId}) {
            if (v->find_first_of("\r\n") != std::string::npos) {
                Status bad =
                    Status::error(fillCaption(archiveCaption(state, caption::kExportLineBreak), {e.Name}));
                archiveLog(sink, bad.message);
                return bad;
            }
        }
    }
    std::string catalogue = exportCatalogueText(chosen);
    for (const std::string& dead : deadJobFolders(tmp)) removeFolderTree(dead);  // left by jobs that died
    Status s = job.create(tmp, "export");
    if (sink.clearLog) sink.clearLog();
    archiveLog(sink, archiveCaption(state, caption::kReadDatabases));
    if (!s) return fail(s);
    const std::string work = job.path();

    std::vector<ZipInput> entries;
    auto addEntry = [&](const std::string& name) {
        for (const auto& e : entries)
            if (e.entryName == name) return;
        entries.push_back({name, work + name});
    };
    for (const auto& e : chosen) {
        // A stem that is not a plain file name would read from outside the databases folder.
        if (!isPlainFileStem(e.RealName)) {
            archiveLog(sink, "Database \"" + e.Name + "\" has no valid file name; its files are left out");
            continue;
        }
        for (const char* ext : {".prt", ".dbt"}) {
            std::string name = e.RealName + ext;
            std::string from = state.vPathDB + name;
            if (!pathExists(from)) continue;  // never indexed, or removed: the block goes alone
            // A file that is there but cannot be copied (disk full, unreadable) fails the export: an
            // archive without it would import as a database whose searches fail.
            if (Status c = copyFileReplacing(from, work + name); !c) return fail(c);
            addEntry(name);
        }
        // Side files travel as extra entries, which an older importer leaves out. One that cannot be
        // copied costs only itself: the database still imports whole.
        for (std::string_view ext : kSideFileExtensions) {
            std::string name = e.RealName + std::string(ext);
            std::string from = state.vPathDB + name;
            if (!pathExists(from)) continue;
            if (Status c = copyFileReplacing(from, work + name); !c) {
                archiveLog(sink, c.message + "; the archive goes without it");
                continue;
            }
            addEntry(name);
        }
    }

    archiveLog(sink, archiveCaption(state, caption::kCompressDatabases));
    s = writeFileAtomic(work + kCatalogueFileName, catalogue);
    if (!s) return fail(s);
    entries.insert(entries.begin(), {kCatalogueFileName, work + kCatalogueFileName});

    // Assemble the archive in the scratch folder, then put it in place through a temporary file
    // beside the chosen name, so a failure leaves the file that was there untouched.
    std::string stem = fs::path(targetFile).stem().string();
    std::string built = work + stem + ".zip";
    for (const auto& e : entries)
        if (e.filePath == built) built = work + stem + ".archive.zip";
    s = writeZipArchive(built, entries);
    if (!s) return fail(s);
    s = copyFileReplacing(built, targetFile);
    if (!s) return fail(s);

    job.remove();
    archiveLog(sink, "");
    archiveLog(sink, archiveCaption(state, caption::kSuccessful));
    return Status::success();
}

}  // namespace
}  // namespace tolvik
