// tolvik-cli new, edit and delete: the New, Edit and Delete buttons of the Index tab.
#include <sys/stat.h>

#include <iostream>

#include "cli/database_args.h"
#include "cli/guards.h"
#include "core/local_time.h"
#include "core/volumes.h"
#include "store/database_edit.h"

namespace tolvik::cli {
namespace {

std::string joinLines(const std::vector<std::string>& values) {
    std::string out;
    for (const auto& v : values) out += v + "\n";
    return out;
}

// Applies --title, --include, --exclude, --every, --unit, --start to a form. Returns an exit status
// other than kExitOk on a bad value.
int readFormOptions(const Options& opt, DatabaseForm& form, bool& scheduleGiven) {
    scheduleGiven = false;
    if (auto t = opt.last("title")) {
        if (hasLineBreak(*t)) return usageError("a title cannot hold a line break");
        form.title = *t;
    }
    for (const char* list : {"include", "exclude"}) {
        auto values = opt.all(list);
        if (values.empty()) continue;
        for (const auto& v : values)
            if (hasLineBreak(v))
                return usageError(std::string("a folder of --") + list + " cannot hold a line break");
        (std::string(list) == "include" ? form.includeText : form.excludeText) = joinLines(values);
    }
    if (auto e = opt.last("every")) {
        bool digits = !e->empty() && e->find_first_not_of("0123456789") == std::string::npos;
        if (!digits || e->find_first_not_of('0') == std::string::npos || e->size() > 9)
            return usageError("--every needs a whole number from 1 to 999999999");
        form.every = *e;
        scheduleGiven = true;
    }
    if (auto u = opt.last("unit")) {
        int pos = unitPosition(*u);
        if (pos < 0) return usageError("--unit must be minute, hour, day or month");
        form.unit = pos;
        scheduleGiven = true;
    }
    if (auto s = opt.last("start")) {
        auto moment = parseStart(*s);
        if (!moment) return usageError("--start needs a moment as 'YYYY-MM-DD HH:MM:SS'");
        form.startDate = form.startTime = *moment;
        scheduleGiven = true;
    }
    return kExitOk;
}

// The guards every catalogue change passes first; loads the program when they pass.
std::optional<Program> openForChange(Args& args) {
    if (refuseCatalogueChange()) return std::nullopt;
    Program p = loadProgram(args);
    if (refuseWhileIndexing(*p.state)) return std::nullopt;
    return p;
}

int runNew(Args& args) {
    Options opt(args.rest, {"title", "include", "exclude", "every", "unit", "start"}, {"no-tick"});
    if (!opt.ok()) return usageError(opt.error());
    if (!opt.positionals().empty()) return usageError("new takes no argument '" + opt.positionals()[0] + "'");
    if (!opt.last("title")) return usageError("new needs --title TITLE");
    if (opt.all("include").empty()) return usageError("new needs at least one --include FOLDER");
    DatabaseForm form = newDatabaseForm(nowLocalSeconds());
    bool scheduleGiven = false;
    if (int rc = readFormOptions(opt, form, scheduleGiven); rc != kExitOk) return rc;
    form.scheduled = scheduleGiven;
    if (!makeProgramFolder(args)) return kExitFailure;

    auto p = openForChange(args);
    if (!p) return kExitFailure;
    int row = -1;
    Status st = newDatabase(*p->state, form, queryVolumes(), nowLocalSeconds(), !opt.flag("no-tick"), row);
    if (!st) return usageError(st.message);
    // Added again under the lock to the catalogue as it is then, so a database another command added
    // meanwhile is kept.
    IndexRow added = p->state->indexList[static_cast<size_t>(row)];
    p->state->indexList.erase(p->state->indexList.begin() + row);
    bool saved = saveCatalogue(*p, [&](TolvikState& s, CatalogueChange&) {
        if (findRowByRealName(s, added.entry.RealName) >= 0)
            return Status::error("the file name " + added.entry.RealName + " was taken meanwhile; try again");
        added.entry.Number = std::to_string(s.indexList.size() + 1);
        s.indexList.push_back(added);
        return Status::success();
    });
    if (!saved) return kExitFailure;
    std::cout << added.entry.RealName << "\n";
    return kExitOk;
}

int runEdit(Args& args) {
    Options opt(args.rest, {"title", "include", "exclude", "every", "unit", "start", "schedule"}, {});
    if (!opt.ok()) return usageError(opt.error());
    if (opt.positionals().size() != 1)
        return usageError("edit needs exactly one database (title or file stem)");
    std::optional<bool> schedule;
    if (auto s = opt.last("schedule")) {
        if (*s != "on" && *s != "off") return usageError("--schedule must be on or off");
        schedule = *s == "on";
    }
    bool anything = schedule.has_value();
    for (const char* name : {"title", "include", "exclude", "every", "unit", "start"})
        anything = anything || !opt.all(name).empty();
    if (!anything) return usageError("edit needs something to change (see tolvik-cli --help)");

    auto p = openForChange(args);
    if (!p) return kExitFailure;
    TolvikState& state = *p->state;
    int row = findDatabase(state, opt.positionals()[0]);
    if (row < 0) return kExitUsage;
    DatabaseForm form = loadEditForm(state, row);
    bool scheduleGiven = false;
    if (int rc = readFormOptions(opt, form, scheduleGiven); rc != kExitOk) return rc;
    if (schedule)
        form.scheduled = *schedule;
    else if (scheduleGiven)
        form.scheduled = true;
    // Only the values given change; the volume query runs as the dialog runs it.
    Status st = applyEdit(state, row, form, queryVolumes());
    if (!st) return usageError(st.message);
    // Only what the edit changes is applied to the row as it is on disk now: counts written by an
    // index run meanwhile are kept.
    const DatabaseEntry edited = state.indexList[static_cast<size_t>(row)].entry;
    return saveCatalogue(*p,
                         [&](TolvikState& s, CatalogueChange&) {
                             int r = findRowByRealName(s, edited.RealName);
                             if (r < 0)
                                 return Status::error("database '" + edited.Name +
                                                      "' was deleted meanwhile; nothing was changed");
                             DatabaseEntry& e = s.indexList[static_cast<size_t>(r)].entry;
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
                             return Status::success();
                         })
               ? kExitOk
               : kExitFailure;
}

int runDelete(Args& args) {
    Options opt(args.rest, {}, {});
    if (!opt.ok()) return usageError(opt.error());
    if (opt.positionals().size() != 1)
        return usageError("delete needs exactly one database (title or file stem)");
    auto p = openForChange(args);
    if (!p) return kExitFailure;
    TolvikState& state = *p->state;
    int row = findDatabase(state, opt.positionals()[0]);
    if (row < 0) return kExitUsage;
    const std::string realName = state.indexList[static_cast<size_t>(row)].entry.RealName;
    const std::string title = state.indexList[static_cast<size_t>(row)].entry.Name;
    // The row is removed from the catalogue as it is on disk under the lock, together with its files.
    bool ok = saveCatalogue(*p, [&](TolvikState& s, CatalogueChange& what) {
        int r = findRowByRealName(s, realName);
        if (r < 0) return Status::error("database '" + title + "' was deleted meanwhile");
        DeleteOutcome out = deleteDatabase(s, r);
        if (!out.problem.empty()) return Status::error(out.problem);
        what.save = !out.catalogueRemoved;
        return Status::success();
    });
    return ok ? kExitOk : kExitFailure;
}

const CliCommand regNew(
    30, "new",
    "new --title TITLE --include FOLDER [--include FOLDER ...] [--exclude FOLDER ...]\n"
    "             [--every N --unit minute|hour|day|month --start 'YYYY-MM-DD HH:MM:SS'] [--no-tick]",
    "Adds a database to the catalogue and prints its file stem. Giving --every, --unit or\n"
    "--start switches its schedule on (defaults: every 12 hours, starting now). The new\n"
    "database is ticked for the next index run unless --no-tick is given. Its files appear\n"
    "with its first index run.",
    runNew);

const CliCommand regEdit(
    31, "edit",
    "edit DB [--title TITLE] [--include FOLDER ...] [--exclude FOLDER ...]\n"
    "             [--every N] [--unit minute|hour|day|month] [--start 'YYYY-MM-DD HH:MM:SS'] [--schedule "
    "on|off]",
    "Changes a database named by its title or file stem. Only the values given change; a\n"
    "list given replaces the whole list (--exclude '' empties it). Giving --every, --unit or\n"
    "--start switches the schedule on unless --schedule off is given. Its volume identity is\n"
    "recomputed only when a folder list changed; its files and counts are kept.",
    runEdit);

const CliCommand regDelete(
    32, "delete", "delete DB",
    "Removes a database named by its title or file stem: its files, its row, and (when it was\n"
    "the last) the catalogue file itself.",
    runDelete);

}  // namespace
}  // namespace tolvik::cli
