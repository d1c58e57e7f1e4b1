// tolvik-cli stats: where the space of the catalogued databases goes, as counts and bytes by kind of
// file, extension, year of modification or folder, and the largest files and folders.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/command.h"
#include "cli/common.h"
#include "cli/guards.h"
#include "cli/signal_stop.h"
#include "core/format.h"
#include "search/output_buffer.h"
#include "stats/catalogue_stats.h"
#include "store/database_lookup.h"

namespace tolvik::cli {
namespace {

// The group words of tsv and json where a group has no extension of its own.
constexpr std::string_view kFolderGroup = "(folders)";
// Written by the TSV writer where an extension is empty; JSON gives the same group an empty string
// as its extension.
constexpr std::string_view kNoExtension = "(none)";

// Ends a TSV row whose group cells are already written. Each number brings its own leading tab, so
// the caller must not leave one after its last cell. The order files, bytes, links, folders has to
// match the header lines in writeTsv().
void putSums(Output& out, const Sums& s) {
    for (int64_t v : {s.files, s.bytes, s.links, s.folders}) {
        out.put('\t');
        putDecimal(out, v);
    }
    out.put('\n');
}

// Appends the four members without braces, so the caller can set them behind a group's own keys or
// alone inside "total".
void appendSums(std::string& row, const Sums& s) {
    row += "\"files\": " + std::to_string(s.files) + ", \"bytes\": " + std::to_string(s.bytes) +
           ", \"links\": " + std::to_string(s.links) + ", \"folders\": " + std::to_string(s.folders);
}

// Parses and checks the options, has gatherStats() do the summing, then prints the result through
// one of three writers. The checks in run() leave exactly one grouping on, or none when a TSV
// listing of the largest entries was asked for.
class StatsCommand : public Command {
  public:
    void define(CLI::App& app) override {
        // Each --db takes a single value and TakeAll keeps them all, so "--db a --db b" gives {a,
        // b}. Without allow_extra_args(false) a vector option would also swallow the words after
        // its first value.
        app.add_option("--db", dbs_, "Sum this database (title or file stem); repeat for several")
            ->type_name("DB")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        // The option pointer is kept because byText_ is "kind" by default, so the text alone can't
        // tell whether --by was given.
        by_ = app.add_option("--by", byText_, "Group by kind (default), extension, year or folder")
                  ->type_name("GROUP");
        app.add_option("--depth", depthText_,
                       "--by folder: folders this many levels under the include folders (default 1)")
            ->type_name("N");
        top_ = app.add_option("--top", topText_, "List the N largest files and folders")->type_name("N");
        app.add_option("--format,-f", format_, "tsv (default) or json")->type_name("FORMAT");
        app.add_flag("--header", header_, "tsv: print a first line with the column names");
        app.footer(
            "Counts and bytes per group over the databases (by default every database with items).\n"
            "Files are the file entries, and bytes their sizes; links and folders are counted apart and add\n"
            "no bytes. Kinds: pictures, video, audio, documents, archives, code, programs, other (by the\n"
            "extension, A-Z read as a-z); folders and links to folders make the group \"(folders)\".\n"
            "Years are those of the modified times as the databases store them (local time).\n"
            "--by folder sums each folder with everything below it, for the include folders and the\n"
            "folders up to --depth levels below them.\n"
            "Output:\n"
            "  tsv   --by kind|extension|year: Group, Files, Bytes, Links, Folders (no extension: (none))\n"
            "        --by folder: Database, Folder, Depth, Files, Bytes, Links, Folders\n"
            "        --top: Type (file or folder), Bytes, Path, Database; not together with --by\n"
            "        \\ TAB CR LF inside a value written \\\\ \\t \\r \\n\n"
            "  json  an object {\"by\", \"groups\": [...], \"total\"}, with \"largest_files\" and\n"
            "        \"largest_folders\" when --top is given\n"
            "A summary goes to stderr. Exit status 2 for bad options or an unknown database, 1 while an\n"
            "index run is writing or when a database could not be read.");
    }

    // All option checks come before the program state is loaded, so a wrong option ends with the
    // usage status without any database being looked at. Problems met while reading are printed
    // but don't hold back the table; they only turn the exit status into a failure.
    int run(const Args& args) override {
        StatsOptions opt;
        // All four are cleared first so that the chain below switches on just the one named,
        // whatever StatsOptions starts with.
        opt.byKind = opt.byExtension = opt.byYear = opt.byFolder = false;
        if (byText_ == "kind")
            opt.byKind = true;
        else if (byText_ == "extension")
            opt.byExtension = true;
        else if (byText_ == "year")
            opt.byYear = true;
        else if (byText_ == "folder")
            opt.byFolder = true;
        else
            return usageError("--by '" + byText_ + "' is not one of kind, extension, year, folder");
        // Checked for every grouping, so a malformed --depth is refused even where --by is not
        // folder. 0 is allowed and stands for the include folders alone.
        if (!readCount(depthText_, 0, opt.depth))
            return usageError("--depth '" + depthText_ + "' is not a whole number of 0 or more");
        int top = 0;
        // Read only when given: topText_ is empty by default and readCount() refuses empty text.
        // Otherwise top stays 0, which means no listing.
        if (top_->count() > 0 && !readCount(topText_, 1, top))
            return usageError("--top '" + topText_ + "' is not a whole number of 1 or more");
        opt.top = static_cast<size_t>(top);
        if (format_ != "tsv" && format_ != "json")
            return usageError("--format '" + format_ + "' is not tsv or json");
        if (header_ && format_ != "tsv") return usageError("--header goes with --format tsv");
        // A TSV output holds one table with one set of columns, so --top takes the place of the
        // groups there. JSON has room for both and keeps its grouping.
        const bool topOnly = opt.top > 0 && format_ == "tsv";
        if (topOnly && by_->count() > 0)
            return usageError("tsv: --by and --top make two tables; give one, or use --format json");
        // byText_ is still the default "kind" here, since an explicit --by was refused just above;
        // the sums by kind would not be printed, so they are not asked for.
        if (topOnly) opt.byKind = false;

        if (!requireProgramFolder(args)) return kExitUsage;
        Program program = loadProgram(args);
        TolvikState& state = *program.state;
        if (refuseWhileIndexing(state, state)) return kExitFailure;
        applyDefaultSearchSelection(state, false);  // every database with items
        if (!dbs_.empty()) {
            if (Status s = selectSearchDatabases(state, dbs_); !s) return usageError(s.message);
        }
        StatsRequest request;
        request.folder = state.vPathDB;
        request.options = opt;
        // Only the ticked rows go into the request. Their order matters from here on: the results
        // name a database by its index in request.databases, and the writers use that index to
        // find the title.
        for (const auto& row : state.searchList)
            if (row.ticked) request.databases.push_back({row.entry.NameRealHide, row.entry.Name});
        if (request.databases.empty()) {
            std::cerr << "tolvik-cli: no database with items in " << state.vPathDB << "\n";
            return kExitFailure;
        }

        StatsResult result;
        int signalStatus = 0;
        {
            SignalStop signals;  // Ctrl-C and SIGTERM end the reading; nothing is printed then
            result = gatherStats(request, nullptr, signals.token());
            // The exit status has to be fetched while signals still exists; it is used after this
            // block, once the problems are printed.
            if (signals.stopped()) signalStatus = signals.exitStatus();
        }
        for (const auto& p : result.problems) std::cerr << "tolvik-cli: " << p << "\n";
        // A stopped run has only partial sums, so it returns before any table or summary. Should
        // the stop have come without a signal noted, signalStatus is still 0, which would read as
        // success, so the failure status replaces it.
        if (result.stopped) return signalStatus ? signalStatus : kExitFailure;

        // Cleared so that a value found after the write comes from the write and not from an
        // earlier call.
        errno = 0;
        const bool written = writeShown(STDOUT_FILENO, [&](int fd) {
            Output out(fd);
            if (format_ == "json")
                writeJson(out, request, result);
            else if (topOnly)
                writeTop(out, request, result);
            else
                writeTsv(out, request, result);
            // The flush result becomes the result of writeShown(), so rows still waiting in the
            // buffer count as written only if they really went out.
            return out.flush();
        });
        // Saved at once, because printing the summary to stderr may change errno before the
        // message about the failed output needs it.
        const int error = errno;
        std::cerr << "Files: " << FormatCount(result.total.files)
                  << "  Bytes: " << FormatCount(result.total.bytes)
                  << "  Links: " << FormatCount(result.total.links)
                  << "  Folders: " << FormatCount(result.total.folders)
                  << "  Skipped lines: " << FormatCount(result.skippedLines) << "\n";
        if (!written) {
            sayOutputNotWritten(error);
            return kExitFailure;
        }
        return result.problems.empty() ? kExitOk : kExitFailure;
    }

  private:
    // Accepts plain decimal digits only, so signs, spaces and empty text are refused. With at most
    // 9 digits the largest value is 999999999, which fits a 32-bit int, so the sum can't overflow.
    // "12" gives 1, then 1 * 10 + 2 = 12. On refusal out keeps its old value.
    static bool readCount(const std::string& text, int least, int& out) {
        if (text.empty() || text.size() > 9) return false;
        int v = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        if (v < least) return false;
        out = v;
        return true;
    }

    // Writes one table for the chosen grouping. Titles, paths and extensions go through
    // putTsvCell(), since a tab or line break inside them would split the row; the fixed group
    // words don't need it.
    void writeTsv(Output& out, const StatsRequest& request, const StatsResult& r) const {
        if (byText_ == "folder") {
            if (header_) out.put("Database\tFolder\tDepth\tFiles\tBytes\tLinks\tFolders\n");
            for (const FolderSums& f : r.folders) {
                putTsvCell(out, request.databases[f.database].title);
                out.put('\t');
                putTsvCell(out, f.path);
                out.put('\t');
                putDecimal(out, f.depth);
                putSums(out, f.sums);
                // Folder and extension lists can grow long, so their loops give the buffer a
                // chance to empty after each row. The kind table has a fixed number of rows and
                // does without.
                out.maybeFlush();
            }
            return;
        }
        if (header_) out.put(byText_ == "kind" ? "Kind" : byText_ == "year" ? "Year" : "Extension");
        if (header_) out.put("\tFiles\tBytes\tLinks\tFolders\n");
        if (byText_ == "kind") {
            // The index is both the FileKind value and the place in r.kinds. Kinds without files
            // are printed too, with zeros, so the table has the same rows on every run.
            for (size_t k = 0; k < kFileKindCount; ++k) {
                out.put(fileKindName(static_cast<FileKind>(k)));
                putSums(out, r.kinds[k]);
            }
            out.put(kFolderGroup);
            putSums(out, r.folderEntries);
        } else if (byText_ == "year") {
            // No "(folders)" row follows here, unlike with kind and extension.
            for (const YearSums& y : r.years) {
                putDecimal(out, y.year);
                putSums(out, y.sums);
            }
        } else {
            for (const ExtensionSums& e : r.extensions) {
                if (e.extension.empty())
                    out.put(kNoExtension);
                else
                    putTsvCell(out, e.extension);
                putSums(out, e.sums);
                out.maybeFlush();
            }
            out.put(kFolderGroup);
            putSums(out, r.folderEntries);
        }
    }

    // Both lists share one table, files first, and the first cell tells them apart. That word is
    // chosen by comparing the address of the list being walked with that of largestFiles.
    static void writeTop(Output& out, const StatsRequest& request, const StatsResult& r, bool header) {
        if (header) out.put("Type\tBytes\tPath\tDatabase\n");
        for (const auto* list : {&r.largestFiles, &r.largestFolders})
            for (const LargeEntry& e : *list) {
                out.put(list == &r.largestFiles ? "file\t" : "folder\t");
                putDecimal(out, e.bytes);
                out.put('\t');
                putTsvCell(out, e.path);
                out.put('\t');
                putTsvCell(out, request.databases[e.database].title);
                out.put('\n');
            }
    }
    void writeTop(Output& out, const StatsRequest& request, const StatsResult& r) const {
        writeTop(out, request, r, header_);
    }

    // Builds the object piece by piece in row and hands it over after each group, so a long list
    // is never held as one string. byText_ needs no escaping, as run() let only four fixed words
    // through.
    void writeJson(Output& out, const StatsRequest& request, const StatsResult& r) const {
        std::string row = "{\"by\": \"" + byText_ + "\", \"groups\": [";
        bool first = true;
        // Adds one group object and its separator. With quoted false the value is taken as
        // finished JSON: a year goes in as a bare number, and the folder branch passes several
        // members at once. The first call also carries the opening text still waiting in row.
        auto group = [&](const char* key, const std::string& value, bool quoted, const Sums& s) {
            row += first ? "\n  {\"" : ",\n  {\"";
            first = false;
            row += key;
            row += "\": ";
            if (quoted)
                appendJsonString(row, value);
            else
                row += value;
            row += ", ";
            appendSums(row, s);
            row += '}';
            out.put(row);
            row.clear();
            out.maybeFlush();
        };
        if (byText_ == "kind") {
            for (size_t k = 0; k < kFileKindCount; ++k)
                group("kind", std::string(fileKindName(static_cast<FileKind>(k))), true, r.kinds[k]);
            group("kind", std::string(kFolderGroup), true, r.folderEntries);
        } else if (byText_ == "extension") {
            for (const ExtensionSums& e : r.extensions) group("extension", e.extension, true, e.sums);
            group("extension", std::string(kFolderGroup), true, r.folderEntries);
        } else if (byText_ == "year") {
            for (const YearSums& y : r.years) group("year", std::to_string(y.year), false, y.sums);
        } else {
            for (const FolderSums& f : r.folders) {
                // The first value belongs to the key "database" that group() writes; the other
                // keys follow inside the same string. A title T and folder /a/ at depth 1 give
                // "T", "folder": "/a/", "depth": 1, with both texts already escaped.
                std::string head;
                appendJsonString(head, request.databases[f.database].title);
                head += ", \"folder\": ";
                appendJsonString(head, f.path);
                head += ", \"depth\": " + std::to_string(f.depth);
                group("database", head, false, f.sums);
            }
        }
        // Without groups the bracket closes directly, giving "groups": []; otherwise it goes on a
        // line of its own below the last object.
        row += first ? "],\n\"total\": {" : "\n],\n\"total\": {";
        appendSums(row, r.total);
        row += "}";
        // When --top was given both arrays are written even if empty, so a reader of the JSON can
        // rely on the keys being there.
        if (!r.largestFiles.empty() || !r.largestFolders.empty() || request.options.top > 0) {
            for (const auto* list : {&r.largestFiles, &r.largestFolders}) {
                row += list == &r.largestFiles ? ",\n\"largest_files\": [" : ",\n\"largest_folders\": [";
                for (size_t i = 0; i < list->size(); ++i) {
                    const LargeEntry& e = (*list)[i];
                    row += i ? ",\n  {\"path\": " : "\n  {\"path\": ";
                    appendJsonString(row, e.path);
                    row += ", \"bytes\": " + std::to_string(e.bytes) + ", \"database\": ";
                    appendJsonString(row, request.databases[e.database].title);
                    row += '}';
                }
                row += list->empty() ? "]" : "\n]";
            }
        }
        row += "}\n";
        out.put(row);
    }

    std::vector<std::string> dbs_;
    // The numbers are kept as text so that run() can check them itself and quote the wrong value
    // in its message.
    std::string byText_ = "kind", depthText_ = "1", topText_, format_ = "tsv";
    bool header_ = false;
    // Both are set in define() and read in run(), so define() must have run first. The objects
    // belong to the CLI::App.
    CLI::Option* by_ = nullptr;
    CLI::Option* top_ = nullptr;
};

const CliCommand<StatsCommand> reg(
    57, "stats",
    "stats [--db DB]... [--by kind|extension|year|folder] [--depth N] [--top N]\n[--format tsv|json] "
    "[--header]",
    "Counts and bytes by kind, extension, year or folder; the largest files and folders");

}  // namespace
}  // namespace tolvik::cli
