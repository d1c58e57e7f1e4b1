/*
 * Turns command-line words about a database into catalogue data. FormOptions binds the options in
 * define; after the parse, apply checks those that were given and copies them into a form, leaving
 * the rest of the form alone, and warn prints doubts without refusing anything. saveCatalogue then
 * carries a command's change through updateCatalogue together with a writer for the settings file.
 * The helpers between them look up a database and parse units, moments and folders.
 */
#include "cli/database_args.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <QDateTime>
#include <QTimeZone>
#include <filesystem>
#include <iostream>

#include "core/local_time.h"
#include "core/terminal_text.h"
#include "core/text.h"
#include "store/database_lookup.h"

namespace tolvik::cli {

int findDatabase(const CatalogueLists& state, const std::string& name) {
    // The qualifier is needed: the plain name would find this function instead of the catalogue's
    // lookup.
    DatabaseLookup found = tolvik::findDatabase(state.indexList, name);
    if (!found)
        std::cerr << "tolvik-cli: " << forTerminal(found.error, stderr)
                  << " (tolvik-cli list shows titles and stems)\n";
    return found.row;
}

// The position is the number the form stores, minute 0 to month 3, so the order of the names must
// stay. "day" and "days" both give 2; "Day" gives -1, as case counts.
int unitPosition(const std::string& text) {
    static const char* names[] = {"minute", "hour", "day", "month"};
    for (int i = 0; i < 4; ++i) {
        std::string n = names[i];
        if (text == n || text == n + "s") return i;
    }
    return -1;
}

std::optional<int64_t> parseStart(const std::string& text) {
    QString t = QString::fromStdString(text).trimmed();
    // The whole text has to match a format, so a date alone fails the first two and is taken by
    // the third, as midnight.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (!dt.isValid()) continue;
        return localSecondsFromPicker(dt);
    }
    return std::nullopt;
}

// Folders are stored one per line, so a break inside a value would turn one folder into two.
bool hasLineBreak(const std::string& value) { return value.find_first_of("\r\n") != std::string::npos; }

std::string absoluteFolder(const std::string& folder) {
    // An empty value stays empty, so --exclude '' does not become the current folder.
    if (folder.empty() || folder[0] == '/') return folder;
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return folder;
    // Works on the text alone: links are not resolved and the folder need not exist. From "/data",
    // "../x/./y" becomes "/x/y".
    std::string out = (cwd / folder).lexically_normal().string();
    // "a/.." normalises to "cwd/" with a slash; keep a folder without one as the user wrote it.
    if (out.size() > 1 && out.back() == '/' && folder.back() != '/') out.pop_back();
    return out;
}

namespace {

// Ends every value with a line feed, so a single empty value gives one blank line.
std::string joinLines(const std::vector<std::string>& values) {
    std::string out;
    for (const auto& v : values) out += v + "\n";
    return out;
}

}  // namespace

void FormOptions::define(CLI::App& a) {
    // Kept so that given can ask the parser later; the sub-command must therefore live as long as
    // these options are used.
    app = &a;
    a.add_option("--title", title, "Title shown in the lists")->type_name("TITLE");
    a.add_option("--include", include, "Folder to index (repeat for several; relative to the current folder)")
        ->type_name("FOLDER")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    a.add_option("--exclude", exclude, "Folder to leave out (repeat for several; '' for none)")
        ->type_name("FOLDER")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    a.add_option("--every", every, "Schedule: re-index every N units (switches the schedule on)")
        ->type_name("N");
    a.add_option("--unit", unit, "Schedule unit: minute, hour, day or month")->type_name("UNIT");
    a.add_option("--start", start, "Schedule: first start, 'YYYY-MM-DD HH:MM:SS' (wall clock)")
        ->type_name("WHEN");
}

// Counts uses of the option instead of looking at its field, so an empty value still counts as
// given. Before define has run, nothing is given.
bool FormOptions::given(const char* option) const { return app && app->count(option) > 0; }

// Stops at the first bad option and returns kExitUsage. Options handled before it are already in
// the form by then, so the caller must not save the form after a failure.
int FormOptions::apply(DatabaseForm& form, bool& scheduleGiven) const {
    scheduleGiven = false;
    if (given("--title")) {
        if (hasLineBreak(title)) return usageError("a title cannot hold a line break");
        form.title = title;
    }
    for (const auto* list : {&include, &exclude}) {
        const char* name = list == &include ? "--include" : "--exclude";
        // An option that was not given keeps the form's folders; one that was given replaces the
        // whole list, not just adds to it.
        if (!given(name)) continue;
        std::vector<std::string> folders;
        for (const auto& v : *list) {
            if (hasLineBreak(v))
                return usageError(std::string("a folder of ") + name + " cannot hold a line break");
            // A relative folder means something only in the current directory of this call, so it
            // is made absolute before it is stored.
            folders.push_back(absoluteFolder(std::string(trimView(v))));
        }
        (list == &include ? form.includeText : form.excludeText) = joinLines(folders);
    }
    if (given("--every")) {
        bool digits = !every.empty() && every.find_first_not_of("0123456789") == std::string::npos;
        // "000" is refused for having no digit other than 0. Nine digits at most keep the number
        // within 32 bits.
        if (!digits || every.find_first_not_of('0') == std::string::npos || every.size() > 9)
            return usageError("--every needs a whole number from 1 to 999999999");
        form.every = every;
        scheduleGiven = true;
    }
    if (given("--unit")) {
        int pos = unitPosition(unit);
        if (pos < 0) return usageError("--unit must be minute, hour, day or month");
        form.unit = pos;
        scheduleGiven = true;
    }
    if (given("--start")) {
        auto moment = parseStart(start);
        if (!moment) return usageError("--start needs a moment as 'YYYY-MM-DD HH:MM:SS'");
        // One moment fills both fields, so the date and the time always belong together.
        form.startDate = form.startTime = *moment;
        scheduleGiven = true;
    }
    return kExitOk;
}

void FormOptions::warn(const CatalogueLists& state, const DatabaseForm& form, int self) const {
    if (given("--include")) {
        // Reads the folders back from the form, so the absolute paths that will be stored are
        // tested, not the words as typed.
        for (const auto& folder : formFolderLines(form.includeText)) {
            std::error_code ec;
            if (!std::filesystem::is_directory(folder, ec))
                std::cerr << "tolvik-cli: warning: include folder " << folder
                          << " not found now; an index run reports it until it is there\n";
        }
    }
    // A negative self has its title checked even without --title; for other rows the check runs
    // only when the title is being set.
    if (given("--title") || self < 0) {
        auto twins = rowsTitled(state.indexList, trimView(form.title), self);
        if (!twins.empty())
            std::cerr << "tolvik-cli: warning: another database is already titled '" << trimView(form.title)
                      << "'; name these by their file stems\n";
    }
}

bool saveCatalogue(Program& program, const std::function<Status(TolvikState&, CatalogueChange&)>& change) {
    TolvikState& state = *program.state;
    auto writeSettings = [&](TolvikState& s) {
        struct stat st;
        // With no settings file and no settings change to make, a catalogue save does not create
        // one.
        if (!program.settingsChange && ::stat((s.vPathTolvik + kSettingsFileName).c_str(), &st) != 0)
            return Status::success();
        // These values are read again before settingsChange runs, so the command's change builds
        // on them. In the reverse order they would overwrite it.
        s.indexOnConnect = readIndexOnConnect(s);
        s.fingerprints = readFingerprintNames(s);
        s.archives = readArchiveNames(s);
        s.archiveBudgetMegabytes = readArchiveBudgetMegabytes(s);
        if (program.settingsChange) program.settingsChange(s);
        return WriteIni(s);
    };
    // A command may pass an empty change when it alters only settings; the catalogue step then
    // simply succeeds.
    Status st = updateCatalogue(
        state,
        [&](TolvikState& s, CatalogueChange& what) { return change ? change(s, what) : Status::success(); },
        writeSettings, TicksFrom::Files);  // each command changes only the ticks it names
    if (!st) {
        std::cerr << "tolvik-cli: " << forTerminal(st.message, stderr) << "\n";
        return false;
    }
    return true;
}

}  // namespace tolvik::cli
