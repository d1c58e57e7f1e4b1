/*
 * Switches the language in a fixed order: check the name, read the file, apply its lines to the
 * captions, then rewrite the texts stored in both database lists, which are copies and do not
 * follow the captions by themselves. It also gathers the language choices and sets the starting
 * font name.
 */
#include "texts/language.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/line_file.h"
#include "texts/caption_keys.h"
#include "texts/language_file.h"

namespace tolvik {

void retranslateListRows(CatalogueLists& lists, const Captions& captions) {
    const Captions& c = captions;
    lists.editIndexRows([&](std::vector<IndexRow>& rows) {
        for (IndexRow& row : rows) {
            DatabaseEntry& e = row.entry;
            // A row with no status text stays blank, even if it still holds a code.
            if (!e.Status.empty()) {
                std::string_view key = statusCaptionKey(e.StatusCode);
                if (!key.empty()) e.Status = c.get(key);
            }
            // Any code other than "1", the empty one included, shows as "No".
            e.ScheduledShown = c.get(e.ScheduledCode == "1" ? caption::kScheduledYes : caption::kScheduledNo);
        }
    });
    lists.editSearchRows([&](std::vector<SearchRow>& rows) {
        for (SearchRow& row : rows) {
            SearchDbEntry& e = row.entry;
            if (e.Status.empty()) continue;
            std::string_view key = statusCaptionKey(e.TypeStatus);
            if (!key.empty()) e.Status = c.get(key);
        }
    });
}

Status ChangeLanguage(const ProgramPaths& paths, DisplayOptions& display, Captions& captions,
                      CatalogueLists& lists, const std::string& name, bool* loaded) {
    if (loaded) *loaded = false;
    // A language is a file directly inside the language folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return Status::success();
    const std::string path = paths.vPathLng + name;
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted while a folder is not.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Status::success();
    display.vLangTolvik = name;
    std::string text;
    Status rs = readWholeFile(path, text);
    if (!rs) return Status::error("cannot read the language file " + path + ": " + rs.message);
    // Keys the file does not name keep their current texts, as nothing here resets them to English
    // first.
    applyLanguageText(captions, text);
    // "Yes" and "No" decide what the catalogue stores as a schedule: when a language makes them equal
    // or empty, every database would read as scheduled at the next save. They keep their built-in texts.
    Status result;
    // Copies, not references: the message below still compares the file's own texts after both
    // captions have been set back.
    const std::string yes = captions.get("vCap4120"), no = captions.get("vCap4110");
    if (yes.empty() || no.empty() || yes == no) {
        captions.set("vCap4120", std::string(englishText("vCap4120")));
        captions.set("vCap4110", std::string(englishText("vCap4110")));
        result =
            Status::error("the language file " + path + " gives \"Yes\" (vCap4120) and \"No\" (vCap4110) " +
                          (yes == no && !yes.empty() ? "the same text" : "an empty text") +
                          "; both keep their built-in texts");
    }
    // Runs after the "Yes"/"No" check, so the rows take the texts that were finally kept.
    retranslateListRows(lists, captions);
    if (loaded) *loaded = true;
    return result;
}

std::vector<std::string> languageFileChoices(const ProgramPaths& paths) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(paths.vPathLng.c_str())) {
        while (const dirent* d = ::readdir(dir)) {
            std::string_view name = d->d_name;
            // The length test leaves out a file named just ".txt"; the comparison is
            // case-sensitive, so "French.TXT" is not listed.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") names.emplace_back(name);
        }
        ::closedir(dir);
    }
    if (names.empty()) return {"Default"};
    std::sort(names.begin(), names.end());
    return names;
}

void setStartFont(DisplayOptions& display, std::string_view windowFontFamily) {
    if (!windowFontFamily.empty()) display.vFontName = std::string(windowFontFamily);
}

}  // namespace tolvik
