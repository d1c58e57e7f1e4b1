// The readers of item lines (the search run, the loaded form of search as you type, the copies readers)
// keep and skip the same lines.
#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "search/duplicates.h"
#include "search/loaded_database.h"
#include "search/result_table.h"
#include "search/search_run.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

TEST(ItemLineReaders, KeepAndSkipTheSameLines) {
    struct Case {
        const char* folder;
        const char* size;
        const char* time;
        bool kept;
    } cases[] = {
        {"0", "5", "7", true},   {"0", "0", "7", true},
        {"0", "05", "7", true},   // leading zeros: the raw text is kept beside the number
        {"0", "5", "-7", true},   // a time before 1970
        {"0", "-5", "7", false},  // a negative size is a damaged line
        {"0", "-0", "7", false}, {"0", "-9223372036854775808", "7", false},
        {"0", "+5", "7", false}, {"0", "5x", "7", false},
        {"0", "", "7", false},   {"0", "9223372036854775808", "7", false},
        {"0", "5", "7\r", true},  // a CR before the LF is not part of the time
        {"00", "5", "7", true},   // the folder number read as the number it is
        {"-0", "5", "7", false},  // a folder number holds no sign
        {"+0", "5", "7", false}, {"", "5", "7", false},
        {"0x", "5", "7", false}, {"1", "5", "7", false},  // a folder without a path line
    };
    TempDir dir;
    const std::string folder = dir.path();
    writeFile(folder + "rrrrrrrrrrrrr.prt", "0[///]/d/\n");
    std::string dbt = ";Databases - NOT EDIT - v.2020\n";
    std::set<std::string> wanted;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const std::string name = "n" + std::to_string(k) + ".txt";
        dbt += std::string(cases[k].folder) + "[///]" + name + "[///]a[///]" + cases[k].size + "[///]" +
               cases[k].time + "\n";
        if (cases[k].kept) wanted.insert(name);
    }
    writeFile(folder + "rrrrrrrrrrrrr.dbt", dbt);
    const int64_t damaged = static_cast<int64_t>(std::size(cases) - wanted.size());

    {
        SCOPED_TRACE("search run");
        TolvikState state(dir.path(), true);
        state.vPathDB = folder;
        SearchRow row;
        row.ticked = true;
        row.entry.Name = "D";
        row.entry.NameRealHide = "rrrrrrrrrrrrr";
        state.searchList.push_back(row);
        SearchOptions o;
        o.query = "*";
        o.mode = SearchMode::Classic;
        ResultTable table(state.captions);
        const SearchSummary s = runSearch(state, o, table);
        std::set<std::string> got;
        for (const auto& e : table.entries()) got.insert(e.Name);
        EXPECT_EQ(got, wanted);
        EXPECT_EQ(s.skippedLines, damaged);
    }
    {
        SCOPED_TRACE("loaded form");
        std::shared_ptr<const LoadedDatabase> db;
        ASSERT_TRUE(LoadedDatabase::load(folder, "rrrrrrrrrrrrr", db));
        std::set<std::string> got;
        for (const auto& b : db->blocks())
            for (size_t i = 0; i < b.count(); ++i) got.insert(std::string(b.name(i)));
        EXPECT_EQ(got, wanted);
        EXPECT_EQ(db->skippedLines(), damaged);
    }
    {
        SCOPED_TRACE("copies");
        const MissingReport r = findMissing(folder, {"D", "rrrrrrrrrrrrr", 0}, {}, CopyRule{}, 1);
        std::set<std::string> got;
        for (size_t i = 0; i < r.size(); ++i) got.insert(std::string(r.entry(i).name));
        EXPECT_EQ(got, wanted);
        EXPECT_EQ(r.read.skippedLines, damaged);
    }
}

}  // namespace
}  // namespace tolvik
