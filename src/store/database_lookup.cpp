/*
 * Resolves a name to rows of the index or search list and sets the ticks that choose what a search
 * reads. Both row types share findRows, which gets the stem and title through small accessors.
 * Callers differ in how they treat several matches: findDatabase reports them as an error, while
 * selectSearchDatabases ticks them all.
 */
#include "store/database_lookup.h"

#include <algorithm>

namespace tolvik {

namespace {

template <typename Row, typename StemOf, typename TitleOf>
std::vector<size_t> findRows(const std::vector<Row>& rows, std::string_view name, StemOf stem,
                             TitleOf title) {
    // Stems are tried over the whole list before any title. If a name is the stem of row 4 and the
    // title of row 1, the result is row 4 alone.
    for (size_t i = 0; i < rows.size(); ++i)
        if (stem(rows[i]) == name) return {i};
    std::vector<size_t> out;
    for (size_t i = 0; i < rows.size(); ++i)
        if (title(rows[i]) == name) out.push_back(i);
    return out;
}

}  // namespace

std::vector<size_t> findDatabaseRows(const std::vector<IndexRow>& rows, std::string_view name) {
    // The explicit reference return types keep the accessors from copying a string for every row
    // compared.
    return findRows(
        rows, name, [](const IndexRow& r) -> const std::string& { return r.entry.RealName; },
        [](const IndexRow& r) -> const std::string& { return r.entry.Name; });
}

std::vector<size_t> findDatabaseRows(const std::vector<SearchRow>& rows, std::string_view name) {
    return findRows(
        rows, name, [](const SearchRow& r) -> const std::string& { return r.entry.NameRealHide; },
        [](const SearchRow& r) -> const std::string& { return r.entry.Name; });
}

DatabaseLookup findDatabase(const std::vector<IndexRow>& rows, std::string_view name) {
    DatabaseLookup out;
    std::vector<size_t> found = findDatabaseRows(rows, name);
    if (found.empty()) {
        out.error = "no database titled or named '" + std::string(name) + "'";
    } else if (found.size() > 1) {
        out.error = "more than one database is titled '" + std::string(name) + "'; name it by its file stem:";
        // Lists the stems of the matching rows, so the user can pick one; row stays -1 and the
        // result tests false.
        for (size_t i : found) out.error += " " + rows[i].entry.RealName;
    } else {
        out.row = static_cast<int>(found[0]);
    }
    return out;
}

std::vector<size_t> rowsTitled(const std::vector<IndexRow>& rows, std::string_view title, int except) {
    std::vector<size_t> out;
    for (size_t i = 0; i < rows.size(); ++i)
        if (static_cast<int>(i) != except && rows[i].entry.Name == title) out.push_back(i);
    return out;
}

void applyDefaultSearchSelection(CatalogueLists& state, bool searchTicksStored) {
    if (searchTicksStored) return;
    for (auto& r : state.searchList) r.ticked = true;
}

Status selectSearchDatabases(CatalogueLists& state, const std::vector<std::string>& names) {
    // Choices are gathered here first, so an unknown name returns before any tick has changed.
    // Repeated names do no harm, and an empty list of names unticks every row.
    std::vector<bool> chosen(state.searchList.size(), false);
    for (const auto& name : names) {
        std::vector<size_t> rows = findDatabaseRows(state.searchList, name);
        if (rows.empty()) return Status::error("no database with items titled or named '" + name + "'");
        for (size_t i : rows) chosen[i] = true;
    }
    for (size_t i = 0; i < chosen.size(); ++i) state.searchList[i].ticked = chosen[i];
    return Status::success();
}

bool anySearchDatabaseTicked(const CatalogueLists& state) {
    return std::any_of(state.searchList.begin(), state.searchList.end(),
                       [](const SearchRow& r) { return r.ticked; });
}

}  // namespace tolvik
