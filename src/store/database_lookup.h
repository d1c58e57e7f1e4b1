// Naming a database as people do, by its title or by its file stem, and choosing which databases a search
// reads. The window and the command line both call these, so a name means the same database in both.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue_lists.h"
#include "core/result.h"

namespace tolvik {

// Rows named `name`: the row whose file stem (RealName) it is, else every row titled exactly `name`.
// Empty when none is. A file stem always names one row; a title may name several.
std::vector<size_t> findDatabaseRows(const std::vector<IndexRow>& rows, std::string_view name);
std::vector<size_t> findDatabaseRows(const std::vector<SearchRow>& rows, std::string_view name);

// One database of the index list: its row, or a message saying that none or several are so named.
struct DatabaseLookup {
    int row = -1;
    std::string error;
    explicit operator bool() const { return row >= 0; }
};
DatabaseLookup findDatabase(const std::vector<IndexRow>& rows, std::string_view name);

// Rows of the index list titled `title` exactly, other than `except` (-1 for none): the duplicates a
// new or renamed database would have.
std::vector<size_t> rowsTitled(const std::vector<IndexRow>& rows, std::string_view title, int except = -1);

// The search selection when no stored tick string applies: every database with items is ticked.
// Does nothing when the settings file held ticks for the search selection.
void applyDefaultSearchSelection(CatalogueLists& state, bool searchTicksStored);

// Ticks exactly the databases named (titles or file stems; a title ticks every database it names).
// Refused, changing nothing, when a name matches no database with items.
Status selectSearchDatabases(CatalogueLists& state, const std::vector<std::string>& names);

// True when at least one database of the search selection is ticked.
bool anySearchDatabaseTicked(const CatalogueLists& state);

}  // namespace tolvik
