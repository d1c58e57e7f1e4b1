// The user's language, font and display choices: part of the program's one Settings (store/settings.h),
// read from the settings file (readINI), stored in it (WriteIni) and changed by the window's own toggles.
#pragma once
#include <string>

namespace tolvik {

struct DisplayOptions {
    std::string vLangTolvik = "Default";  // language file name in vPathLng, or "Default" (built-in English)
    // Font family; the window sets its own font's family first (setStartFont in texts/language.h). "Sans
    // Serif" stands in for the command line.
    std::string vFontName = "Sans Serif";
    std::string vFontSize = "10";  // font size as the settings dialog's list holds it
    // The results list draws the files' own icons (settings dialog, settings file key 1030).
    bool CreateIconOK = false;
    // The results list shows icons at all (settings dialog, settings file key 1060).
    bool xShowIcons = true;
    // Tree preview: whether the folder tree is shown expanded; set and read by the window's preview.
    bool TreeExpandCollapse = false;
};

}  // namespace tolvik
