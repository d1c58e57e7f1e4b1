// Switching the user-interface language: loads a language file from the language folder into the
// captions and re-derives every status and schedule text of the two database lists.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue_lists.h"
#include "core/display_options.h"
#include "core/program_paths.h"
#include "core/result.h"
#include "texts/captions.h"

namespace tolvik {

// Loads paths.vPathLng + name. When no regular file is there (or the name is not a plain file name),
// nothing changes and `loaded` is false. Otherwise vLangTolvik := name first; a file that cannot be read
// is an error with no caption changed; else its lines are applied and the list rows re-translated.
// A file whose "Yes" and "No" captions are equal or empty is loaded all the same (`loaded` true), but
// those two keep their built-in texts and the returned error says why.
// The window then pushes the captions into its controls.
Status ChangeLanguage(const ProgramPaths& paths, DisplayOptions& display, Captions& captions,
                      CatalogueLists& lists, const std::string& name, bool* loaded = nullptr);

// Status texts from status codes (codes outside "01".."10" and empty texts are kept) and the
// "Scheduled" texts from the schedule codes, for the index list and the search-selection list.
void retranslateListRows(CatalogueLists& lists, const Captions& captions);

// The choices of the settings dialog's language list: the names (extension included) of the entries of
// paths.vPathLng that end in ".txt", sorted; the single choice "Default" when there is none (or the
// folder cannot be read).
std::vector<std::string> languageFileChoices(const ProgramPaths& paths);

// The font the window program starts with before the settings file is read: vFontName := the family of
// the main window's own font (ignored when empty). The settings file may then name another one. The
// core's "Sans Serif" only stands in for the command line, which has no window font.
void setStartFont(DisplayOptions& display, std::string_view windowFontFamily);

}  // namespace tolvik
