// What the dialogs need from the window that opens them: the shared state, the parent window, the
// focused rows and the hooks that refresh lists, timers and looks. Every hook may be left empty.
#pragma once
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "store/state.h"

class QWidget;

namespace tolvik {

// Rewrites one folder path of a result row.
using FolderRewrite = std::function<std::string(std::string_view)>;

struct DialogHost {
    explicit DialogHost(TolvikState& s, QWidget* parentWindow = nullptr) : state(s), parent(parentWindow) {}

    TolvikState& state;
    QWidget* parent;

    // Index list: the focused row when at least one row is selected, else -1.
    std::function<int()> focusedIndexRow;
    // The schedule timer TimerScheduled on (true) or off.
    std::function<void(bool)> setScheduleTimer;
    // The index list and the search-selection list changed (rows added, removed or edited, or reloaded).
    std::function<void()> databaseListsChanged;
    // The tree preview's folder tree and item list, and the results list, emptied.
    std::function<void()> clearTreePreview;
    // The databases folder in use is gone: the window falls back to the default one and says so.
    std::function<void()> databaseFolderGone;
    std::function<void()> clearResults;

    // Results list: number of rows, number of selected rows, and the rewrite of the selected rows'
    // folders in display order.
    std::function<int()> resultRowCount;
    std::function<int()> selectedResultCount;
    std::function<void(const FolderRewrite&)> rewriteSelectedResultFolders;

    // Settings: write tolvik.ini (the window fills its part), and the looks the settings dialog changes
    // in the main window: font name and size, grid lines of its four lists, icons of the results list.
    std::function<void()> writeSettings;
    std::function<void(const QString& family, int pointSize)> applyFont;
    std::function<void(bool)> setGridLines;
    std::function<void(bool)> setShowIcons;
    // Search as you type on or off (kept in the settings).
    std::function<void(bool)> setSearchAsYouType;
    std::function<void()> repaintResults;
    // A language file was loaded: the main window pushes the new captions into its controls.
    std::function<void()> languageChanged;
    // Whether database `realName` is indexed when its disk is connected, and keeping a change of that in
    // the settings (the new and edit dialogs' box).
    std::function<bool(const std::string& realName)> indexesOnConnect;
    std::function<void(const std::string& realName, bool on)> setIndexOnConnect;
    std::function<bool(const std::string& realName)> listsArchives;
    std::function<void(const std::string& realName, bool on)> setListsArchives;
    std::function<bool(const std::string& realName)> keepsFingerprints;
    std::function<void(const std::string& realName, bool on)> setKeepsFingerprints;
};

}  // namespace tolvik
