// Naming a database by title or file stem, and the search selection by default and by name.
#include "store/database_lookup.h"

#include <gtest/gtest.h>

#include "store/state.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

// Rows 1 and 2 share the title Music, and the title in row 3 has the length and letters of a stem.
// A stem finds its own row, a title has to match in upper and lower case, and a title held by two
// rows is refused with the stems of both in the message.
TEST(DatabaseLookup, StemFirstThenExactTitle) {
    std::vector<IndexRow> rows(4);
    const char* titles[] = {"Photos", "Music", "Music", "aaaaaaaaaaaab"};
    const char* stems[] = {"aaaaaaaaaaaaa", "bbbbbbbbbbbbb", "ccccccccccccc", "ddddddddddddd"};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].entry.Name = titles[i];
        rows[i].entry.RealName = stems[i];
    }
    struct Case {
        const char* name;
        int row;              // -1: refused
        const char* message;  // part of the refusal
    } cases[] = {
        {"Photos", 0, ""},
        {"ccccccccccccc", 2, ""},
        {"aaaaaaaaaaaab", 3, ""},  // a title that looks like a stem
        {"photos", -1, "no database titled or named 'photos'"},
        {"Music", -1, "bbbbbbbbbbbbb ccccccccccccc"},
        {"", -1, "no database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseLookup found = findDatabase(rows, c.name);
        EXPECT_EQ(found.row, c.row);
        EXPECT_NE(found.error.find(c.message), std::string::npos) << found.error;
    }
    // Music stands in rows 1 and 2, and with 1 as the last argument just row 2 comes back. Photos
    // stands in row 0 alone, so with 0 nothing is left.
    EXPECT_EQ(rowsTitled(rows, "Music", 1), std::vector<size_t>{2});
    EXPECT_TRUE(rowsTitled(rows, "Photos", 0).empty());
}

TEST(DatabaseLookup, SearchSelectionDefaultsAndNamedDatabases) {
    test::TempDir dir;
    TolvikState state(dir.path(), false);
    const char* titles[] = {"Work", "Play", "Play"};
    const char* stems[] = {"aaaaaaaaaaaaa", "bbbbbbbbbbbbb", "ccccccccccccc"};
    for (int i = 0; i < 3; ++i) {
        SearchRow r;
        r.entry.Name = titles[i];
        r.entry.NameRealHide = stems[i];
        state.searchList.push_back(r);
    }
    // One letter per row in list order: "ftt" means Work unticked and both Play rows ticked.
    auto ticks = [&] {
        std::string t;
        for (const auto& r : state.searchList) t += r.ticked ? 't' : 'f';
        return t;
    };
    applyDefaultSearchSelection(state, true);  // stored ticks stay as read
    EXPECT_EQ(ticks(), "fff");
    EXPECT_FALSE(anySearchDatabaseTicked(state));
    applyDefaultSearchSelection(state, false);
    EXPECT_EQ(ticks(), "ttt");

    ASSERT_TRUE(selectSearchDatabases(state, {"Play"}));  // a title ticks every database it names
    EXPECT_EQ(ticks(), "ftt");
    // A stem ticks its own row and no namesake. The first Play loses the tick its title gave it,
    // so a new selection replaces the old one.
    ASSERT_TRUE(selectSearchDatabases(state, {"ccccccccccccc", "Work"}));
    EXPECT_EQ(ticks(), "tft");
    // Work is a known name and comes first, yet nothing moves. Had it been applied before Nothing
    // failed, the ticks would read "tff".
    Status refused = selectSearchDatabases(state, {"Work", "Nothing"});
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message.find("'Nothing'"), std::string::npos);
    EXPECT_EQ(ticks(), "tft");  // unchanged
}

}  // namespace
}  // namespace tolvik
