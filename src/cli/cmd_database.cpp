// tolvik-cli new, edit, delete, tick and untick: the New, Edit and Delete buttons of the Index tab and
// the tick boxes of its list.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>

#include "cli/database_args.h"
#include "cli/guards.h"
#include "core/file_names.h"
#include "core/local_time.h"
#include "core/terminal_text.h"
#include "core/volume_record.h"
#include "core/volumes.h"
#include "store/database_edit.h"

namespace tolvik::cli {
namespace {

// Records the volumes the include folders lie on now beside the database; a failure costs only the record
// (the next index writes it), so it is told and the command still succeeds.
void recordVolumes(const TolvikState& state, const DatabaseEntry& e, const DatabaseForm& form,
                   const VolumeList& volumes) {
    // RealName becomes part of a file path below, so a stem that is not plain gets no record and
    // no message.
    if (!isPlainFileStem(e.RealName)) return;
    Status st = writeVolumeRecord(volumeRecordPath(state.vPathDB, e.RealName),
                                  recordOfFolders(formFolderLines(form.includeText), volumes));
    if (!st)
        std::cerr << "tolvik-cli: " << forTerminal(e.Name, stderr)
                  << ": the volumes of its folders were not recorded: " << forTerminal(st.message, stderr)
                  << "\n";
}

// The guards every catalogue change passes first; loads the program when they pass.
std::optional<Program> openForChange(const Args& args) {
    // Loading comes first because both guards need the state. When one refuses, the loaded program
    // is dropped and the caller gets nullopt, which it turns into the failure status.
    Program p = loadProgram(args);
    if (refuseCatalogueChange(*p.state)) return std::nullopt;
    if (refuseWhileIndexing(*p.state, *p.state)) return std::nullopt;
    return p;
}

// Builds the row in a trial step on the loaded list, takes it out again, and adds it for good
// inside the saveCatalogue callback. The trial lets newDatabase check the form and choose the file
// stem before anything is saved.
class NewCommand : public Command {
  public:
    void define(CLI::App& app) override {
        form_.define(app);
        app.add_flag("--no-tick", noTick_, "Leave the new database unticked for index runs");
        app.add_option(
               "--fingerprints", fingerprints_,
               "Keep fingerprints of its files' contents (each index run reads every new or changed file)")
            ->check(CLI::IsMember({"yes", "no"}));
        app.add_option("--archives", archives_,
                       "List the members of its zip, 7z, tar, iso, cpio and rar files at each index run")
            ->check(CLI::IsMember({"yes", "no"}));
        app.footer(
            "Adds a database to the catalogue and prints its file stem. Giving --every, --unit or --start\n"
            "switches its schedule on (defaults: every 12 hours, starting now). Its files appear with its\n"
            "first index run. A missing include folder or a title already in use is a warning only.\n"
            "Example: tolvik-cli new --title Music --include ~/Music --exclude ~/Music/tmp");
    }
    int run(const Args& args) override {
        // Both required options are checked by hand, so that a missing one ends in the same usage
        // error as other wrong arguments.
        if (!form_.given("--title")) return usageError("new needs --title TITLE");
        if (!form_.given("--include")) return usageError("new needs at least one --include FOLDER");
        DatabaseForm form = newDatabaseForm(nowLocalSeconds());
        bool scheduleGiven = false;
        // apply copies the given options into the form and reports through scheduleGiven whether a
        // schedule value was among them; any result but kExitOk is passed on as the exit status.
        if (int rc = form_.apply(form, scheduleGiven); rc != kExitOk) return rc;
        // Set either way, so whatever newDatabaseForm put there, the schedule is on only when a
        // schedule option was given.
        form.scheduled = scheduleGiven;
        if (!makeProgramFolder(args)) return kExitFailure;

        auto p = openForChange(args);
        if (!p) return kExitFailure;
        int row = -1;
        // Queried once and used twice, so the row and the volume record written after the save
        // describe the same set of volumes.
        const VolumeList volumes = queryVolumes();
        // Puts the new row into the loaded list and its position into row, which the warnings and
        // the copy below rely on.
        Status st = newDatabase(*p->state, form, volumes, nowLocalSeconds(), !noTick_, row);
        if (!st) return usageError(st.message);
        form_.warn(*p->state, form, row);
        // Added again under the lock to the catalogue as it is then, so a database another command
        // added meanwhile is kept.
        IndexRow added = p->state->indexList[static_cast<size_t>(row)];
        // The trial row must go before the save: left in the list, it could be found by the
        // callback's own name check and be taken for another command's database.
        p->state->indexList.erase(p->state->indexList.begin() + row);
        if (!fingerprints_.empty() || !archives_.empty()) {
            // The choices are captured by value, so the stored function does not depend on this
            // object. An option that was not given leaves its setting untouched; "no" is written
            // explicitly.
            p->settingsChange = [name = added.entry.RealName, fingerprints = fingerprints_,
                                 archives = archives_](Settings& settings) {
                if (!fingerprints.empty()) setKeepsFingerprints(settings, name, fingerprints == "yes");
                if (!archives.empty()) setListsArchives(settings, name, archives == "yes");
            };
        }
        bool saved = saveCatalogue(*p, [&](TolvikState& s, CatalogueChange&) {
            // The stem was chosen from the list as first loaded, and another command may have used
            // it since. Saving it twice would give two rows the same files, so the user is asked
            // to try again.
            if (findRowByRealName(s, added.entry.RealName) >= 0)
                return Status::error("the file name " + added.entry.RealName +
                                     " was taken meanwhile; try again");
            // Numbered from the list as it is now, not from the trial: with 4 rows present the new
            // one becomes "5", even if there were 3 when the command started.
            added.entry.Number = std::to_string(s.indexList.size() + 1);
            s.indexList.push_back(added);
            return Status::success();
        });
        if (!saved) return kExitFailure;
        // Done after the save, so a failed save leaves no record behind for a database that does
        // not exist.
        recordVolumes(*p->state, added.entry, form, volumes);
        // The stem is the only thing this function prints to standard output, so a script can
        // capture it and use it as DB in later commands.
        std::cout << added.entry.RealName << "\n";
        return kExitOk;
    }

  private:
    FormOptions form_;
    bool noTick_ = false;
    // Empty when the option was not given, otherwise "yes" or "no"; the same holds for archives_.
    std::string fingerprints_;
    std::string archives_;
};

// Applies the edit twice: first to the loaded list through the form, which checks the values, then
// field by field to the row found again inside the saveCatalogue callback. The second step keeps
// what others wrote to that row in between.
class EditCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("DB", db_, "Database: its title or its file stem")->required();
        form_.define(app);
        app.add_option("--schedule", schedule_, "Switch the schedule on or off")
            ->check(CLI::IsMember({"on", "off"}));
        app.add_option("--tick", tick_, "Tick or untick it for index runs")
            ->check(CLI::IsMember({"on", "off"}));
        app.add_option("--index-on-connect", onConnect_,
                       "Index it when its disk is connected (by 'tolvik-cli watch' or the window program)")
            ->check(CLI::IsMember({"yes", "no"}));
        app.add_option(
               "--fingerprints", fingerprints_,
               "Keep fingerprints of its files' contents (each index run reads every new or changed file)")
            ->check(CLI::IsMember({"yes", "no"}));
        app.add_option("--archives", archives_,
                       "List the members of its zip, 7z, tar, iso, cpio and rar files at each index run")
            ->check(CLI::IsMember({"yes", "no"}));
        app.footer(
            "Changes a database named by its title or file stem. Only the values given change; a list\n"
            "given replaces the whole list (--exclude '' empties it). Giving --every, --unit or --start\n"
            "switches the schedule on unless --schedule off is given. Its volume identity (the disk its\n"
            "folders lie on) is recorded afresh when --include is given, the same folders too (do it while\n"
            "the disk is connected), or the exclude list changed; its files and counts are kept.\n"
            "--index-on-connect yes indexes it whenever its disk goes from not connected to connected\n"
            "(kept in tolvik.ini).");
        // Kept because run must ask which options were present. Their values alone cannot tell:
        // --exclude '' and no --exclude both leave empty text.
        app_ = &app;
    }
    int run(const Args& args) override {
        bool anything = false;
        // Every option that changes something has to be named here; one left out would be refused
        // when given alone. Each name must also be defined on the app, because count throws for an
        // unknown option.
        for (const char* name :
             {"--title", "--include", "--exclude", "--every", "--unit", "--start", "--schedule", "--tick",
              "--index-on-connect", "--fingerprints", "--archives"})
            anything = anything || app_->count(name) > 0;
        if (!anything) return usageError("edit needs something to change");
        if (!requireProgramFolder(args)) return kExitUsage;

        auto p = openForChange(args);
        if (!p) return kExitFailure;
        TolvikState& state = *p->state;
        int row = findDatabase(state, db_);
        if (row < 0) return kExitUsage;
        // Starts from the values the row has now, so options that were not given keep them through
        // applyEdit.
        DatabaseForm form = loadEditForm(state, row);
        bool scheduleGiven = false;
        if (int rc = form_.apply(form, scheduleGiven); rc != kExitOk) return rc;
        // An explicit --schedule wins over the values: "--every 6 --schedule off" leaves the
        // schedule off, and "--every 6" alone switches it on. With neither, the row's own setting
        // stays.
        if (!schedule_.empty())
            form.scheduled = schedule_ == "on";
        else if (scheduleGiven)
            form.scheduled = true;
        // Only the values given change; the volume query runs as the dialog runs it. Include folders given
        // (the same ones too) are given their volumes afresh: a database made before its disk's UUID could be
        // read gets it this way.
        const VolumeList volumes = queryVolumes();
        bool volumesRecomputed = false;
        // The last two arguments work together: giving --include forces the volumes to be worked
        // out afresh, and volumesRecomputed tells whether that happened, which decides below if a
        // new record is written.
        Status st = applyEdit(state, row, form, volumes, form_.given("--include"), &volumesRecomputed);
        if (!st) return usageError(st.message);
        form_.warn(state, form, row);
        // Only what the edit changes is applied to the row as it is on disk now: counts written by an
        // index run meanwhile are kept.
        const DatabaseEntry edited = state.indexList[static_cast<size_t>(row)].entry;
        // Must be set before saveCatalogue, which takes the whole program and so sees this change
        // along with the catalogue's.
        p->settingsChange = onConnectChange(edited.RealName);  // none without --index-on-connect
        const bool saved = saveCatalogue(*p, [&](TolvikState& s, CatalogueChange&) {
            // Looked up by file stem, because the row's position may have shifted and its title
            // may be the very thing being changed.
            int r = findRowByRealName(s, edited.RealName);
            if (r < 0)
                return Status::error("database '" + edited.Name +
                                     "' was deleted meanwhile; nothing was changed");
            IndexRow& target = s.indexList[static_cast<size_t>(r)];
            DatabaseEntry& e = target.entry;
            // Only the fields an edit can change are copied; others, such as the counts, keep the
            // values of the row found here. A field that becomes editable has to be added to this
            // list, or its change is lost without a message.
            e.Name = edited.Name;
            e.Include = edited.Include;
            e.IncludeShown = edited.IncludeShown;
            e.Exclude = edited.Exclude;
            e.ExcludeShown = edited.ExcludeShown;
            e.ScheduledShown = edited.ScheduledShown;
            e.ScheduledCode = edited.ScheduledCode;
            e.Every = edited.Every;
            e.TimeEvery = edited.TimeEvery;
            e.StartDate = edited.StartDate;
            e.StartTime = edited.StartTime;
            e.DiskId = edited.DiskId;
            // The tick belongs to the row and not to the form, so it is set here directly; without
            // --tick it stays as found.
            if (!tick_.empty()) target.ticked = tick_ == "on";
            return Status::success();
        });
        if (!saved) return kExitFailure;
        // Skipped when the volumes were not worked out again, so that editing just a title while
        // the disk is away does not replace the earlier record.
        if (volumesRecomputed) recordVolumes(state, edited, form, volumes);
        return kExitOk;
    }

  private:
    // The change of the settings' list of databases indexed when connected; none without the option.
    std::function<void(Settings&)> onConnectChange(const std::string& realName) const {
        // Covers all three yes/no settings, not just the connection one. With none given it
        // returns an empty function, so there is no settings change to make.
        if (onConnect_.empty() && fingerprints_.empty() && archives_.empty()) return {};
        // Holds copies of the strings, so it stays valid independently of the command object.
        return [realName, onConnect = onConnect_, fingerprints = fingerprints_,
                archives = archives_](Settings& settings) {
            if (!onConnect.empty()) setIndexOnConnect(settings, realName, onConnect == "yes");
            if (!fingerprints.empty()) setKeepsFingerprints(settings, realName, fingerprints == "yes");
            if (!archives.empty()) setListsArchives(settings, realName, archives == "yes");
        };
    }

    std::string db_, schedule_, tick_, onConnect_, fingerprints_, archives_;
    FormOptions form_;
    CLI::App* app_ = nullptr;
};

class DeleteCommand : public Command {
  public:
    void define(CLI::App& app) override {
        app.add_option("DB", db_, "Database: its title or its file stem")->required();
        app.footer("Removes a database: its files, its row, and (when it was the last) the catalogue file.");
    }
    int run(const Args& args) override {
        if (!requireProgramFolder(args)) return kExitUsage;
        auto p = openForChange(args);
        if (!p) return kExitFailure;
        TolvikState& state = *p->state;
        int row = findDatabase(state, db_);
        if (row < 0) return kExitUsage;
        // Stem and title are copied out before the save, because the callback works on the list as
        // it is then, where this position may hold another database or none.
        const std::string realName = state.indexList[static_cast<size_t>(row)].entry.RealName;
        const std::string title = state.indexList[static_cast<size_t>(row)].entry.Name;
        // The row is removed from the catalogue as it is on disk under the lock, then its files; the
        // settings file is rewritten under the same lock, also when the catalogue went.
        bool ok = saveCatalogue(*p, [&](TolvikState& s, CatalogueChange& what) {
            // The second lookup catches a database that another command removed after the first
            // one; the title is used only for the message.
            int r = findRowByRealName(s, realName);
            if (r < 0) return Status::error("database '" + title + "' was deleted meanwhile");
            // The catalogue is saved (or removed) first; the files follow only once it no longer names them.
            what.save = false;
            // deleteDatabase runs first, as the argument, and its result is handed to
            // saveDeletion, which does the saving that was switched off above.
            return saveDeletion(s, deleteDatabase(s, r));
        });
        return ok ? kExitOk : kExitFailure;
    }

  private:
    std::string db_;
};

// tick / untick: the tick boxes of the index list, which choose what a plain `index` re-indexes.
template <bool Tick>
class TickCommand : public Command {
  public:
    // DB is not marked as required, because --all stands in for it; run checks that exactly one of
    // the two was given.
    void define(CLI::App& app) override {
        app.add_option("DB", dbs_, "Databases: titles or file stems");
        app.add_flag("--all", all_, "Every database of the catalogue");
        app.footer(
            Tick ? "Ticks databases for the next plain 'tolvik-cli index' (imported ones come unticked)."
                 : "Unticks databases, so that a plain 'tolvik-cli index' leaves them alone.");
    }
    int run(const Args& args) override {
        if (dbs_.empty() && !all_)
            return usageError(std::string(Tick ? "tick" : "untick") + " needs DB or --all");
        // Refused rather than letting --all win, since naming databases shows that not all of them
        // were meant.
        if (!dbs_.empty() && all_) return usageError("give DB or --all, not both");
        if (!requireProgramFolder(args)) return kExitUsage;
        auto p = openForChange(args);
        if (!p) return kExitFailure;
        TolvikState& state = *p->state;
        // All names are resolved to file stems before anything changes, so one unknown name ends
        // the command with no tick altered.
        std::vector<std::string> names;
        for (const auto& name : dbs_) {
            int row = findDatabase(state, name);
            if (row < 0) return kExitUsage;
            names.push_back(state.indexList[static_cast<size_t>(row)].entry.RealName);
        }
        // Applied under the lock to the ticks as they are then: another command's ticks stay.
        return saveCatalogue(
                   *p,
                   [&](TolvikState& s, CatalogueChange&) {
                       // With --all this also reaches rows added since the program was loaded. A
                       // named database that was deleted meanwhile is simply not met here, and the
                       // command still succeeds, unlike edit and delete.
                       for (auto& r : s.indexList)
                           if (all_ || std::find(names.begin(), names.end(), r.entry.RealName) != names.end())
                               r.ticked = Tick;
                       return Status::success();
                   })
                   ? kExitOk
                   : kExitFailure;
    }

  private:
    std::vector<std::string> dbs_;
    bool all_ = false;
};

// These constants are what connects the local command classes to the program. Tick and untick are
// two instances of one template, so a change to TickCommand affects both.
const CliCommand<NewCommand> regNew(
    30, "new",
    "new --title TITLE --include FOLDER [--include FOLDER ...] [--exclude FOLDER ...]\n[--every N --unit "
    "minute|hour|day|month --start 'YYYY-MM-DD HH:MM:SS'] [--no-tick]",
    "Add a database (folders to include and exclude, schedule)");
const CliCommand<EditCommand> regEdit(
    31, "edit",
    "edit DB [--title TITLE] [--include FOLDER ...] [--exclude FOLDER ...] [--every N]\n[--unit U] [--start "
    "WHEN] [--schedule on|off] [--tick on|off] [--index-on-connect yes|no]",
    "Change a database's title, folders, schedule, tick or indexing on connection");
const CliCommand<DeleteCommand> regDelete(32, "delete", "delete DB", "Remove a database and its files");
const CliCommand<TickCommand<true>> regTick(33, "tick", "tick DB... | tick --all",
                                            "Tick databases for the next index run");
const CliCommand<TickCommand<false>> regUntick(34, "untick", "untick DB... | untick --all",
                                               "Untick databases");

}  // namespace
}  // namespace tolvik::cli
