// Many result rows are written by two threads, in blocks: the text must be the very one a single thread
// writes, for every format, across block edges, database changes, awkward bytes and blocks too large
// for the second thread's buffer; a failing write ends the run without waiting for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "cli/search_output.h"
#include "search/search_run.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

class SearchOutputThreads : public ::testing::Test {
  protected:
    SearchOutputThreads() : state(dir.path(), true) {}

    void addDatabase(const std::string& realName, const std::string& title, const std::string& items,
                     const std::string& folders) {
        writeFile(state.vPathDB + realName + ".prt", folders);
        writeFile(state.vPathDB + realName + ".dbt", ";Databases - NOT EDIT - v.2020\n" + items);
        SearchRow row;
        row.ticked = true;
        row.entry.Name = title;
        row.entry.NameRealHide = realName;
        state.searchList.push_back(row);
    }

    std::string written(cli::OutputFormat format, int threads) {
        const std::string path = dir.path() + "/out-" + std::to_string(threads);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(cli::writeResults(*table, format, true, fd, threads));
        ::close(fd);
        return test::readFile(path);
    }

    TempDir dir;
    TolvikState state;
    std::unique_ptr<ResultTable> table;
};

TEST_F(SearchOutputThreads, SameTextAsOneThread) {
    // 3 databases, 9,000 rows: names with TAB, backslash, quotes and a byte that is not UTF-8; sizes
    // and times of every kind (zero, leading zeros, before 1970, years beyond 9999); a run of names of
    // 3 KB so that one block outgrows the second thread's buffer.
    for (int db = 0; db < 3; ++db) {
        std::string items;
        for (int i = 0; i < 3000; ++i) {
            std::string name = "n" + std::to_string(db) + "-" + std::to_string(i);
            if (i % 7 == 0) name += "\tTab";
            if (i % 11 == 0) name += "back\\slash \"q\"";
            if (i % 13 == 0) name += "\xFF";
            if (db == 1 && i >= 1100 && i < 2100) name += std::string(3000, 'L');
            name += i % 5 == 0 ? ".jpg" : ".txt";
            const std::string size = i % 17 == 0 ? "0" : i % 19 == 0 ? "0042" : std::to_string(i * 977L);
            const std::string time = i % 23 == 0   ? "-86400"
                                     : i % 29 == 0 ? "253402300800"
                                                   : std::to_string(1600000000L + i * 3607L);
            items += std::to_string(i % 2) + "[///]" + name + "[///]" + (i % 31 == 0 ? 'f' : 'a') + "[///]" +
                     size + "[///]" + time + "\n";
        }
        addDatabase("db" + std::to_string(db), "Title\t" + std::to_string(db), items,
                    "0[///]/data/" + std::to_string(db) + "/\n1[///]/data/\xFE" + std::to_string(db) + "/\n");
    }
    SearchOptions o;
    o.query = "n";
    o.mode = SearchMode::Full;
    table = std::make_unique<ResultTable>(state.captions);
    SearchSummary s = runSearch(state, o, *table);
    ASSERT_EQ(s.found, 9000);
    for (auto format : {cli::OutputFormat::Tsv, cli::OutputFormat::Paths, cli::OutputFormat::Json}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string one = written(format, 1), two = written(format, 2);
        ASSERT_GT(one.size(), size_t(3) << 20);
        EXPECT_TRUE(one == two);  // whole texts of megabytes: not printed
        EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), format == cli::OutputFormat::Paths ? 9000
                                                            : format == cli::OutputFormat::Tsv ? 9001
                                                                                               : 9002);
    }
}

TEST_F(SearchOutputThreads, FailedWriteEndsTheRun) {
    std::string items;
    for (int i = 0; i < 20000; ++i) items += "0[///]name" + std::to_string(i) + ".txt[///]a[///]1[///]1\n";
    addDatabase("db", "D", items, "0[///]/data/\n");
    SearchOptions o;
    o.query = "name";
    table = std::make_unique<ResultTable>(state.captions);
    ASSERT_EQ(runSearch(state, o, *table).found, 20000);
    int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    for (auto format : {cli::OutputFormat::Tsv, cli::OutputFormat::Paths, cli::OutputFormat::Json}) {
        errno = 0;
        EXPECT_FALSE(cli::writeResults(*table, format, false, fd, 2));
        EXPECT_EQ(errno, ENOSPC);
    }
    ::close(fd);
}

}  // namespace
}  // namespace tolvik
