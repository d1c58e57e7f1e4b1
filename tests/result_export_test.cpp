// The result export: csv read back by a strict RFC 4180 reader gives every field as it was (quotes,
// commas, line breaks and other bytes inside names), and a write that fails reports why and leaves
// neither the target nor a temporary file behind.
#include "search/result_export.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include "store/state.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;

// One result as a test states it. Size and time are plain numbers here; fill derives the raw texts
// from them, so the two forms of a value cannot disagree.
struct Row {
    std::string folder, name;
    char kind;
    int64_t size, time;
    std::string database;
};

// Adds the rows in the order given, so that the table's row k is rows[k] and a test can match
// exported records by position.
void fill(ResultTable& table, const std::vector<Row>& rows) {
    table.rowStatusChanged(0);
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        // Named strings, not temporaries: they live until add has returned, so rawSize and rawTime
        // stay good even if they only refer to the text.
        const std::string rs = std::to_string(r.size), rt = std::to_string(r.time);
        FoundItem f;
        f.folder = r.folder;
        f.name = r.name;
        f.kind = r.kind;
        f.rawSize = rs;
        f.rawTime = rt;
        f.size = r.size;
        f.time = r.time;
        f.database = r.database;
        // The database number follows its name: 0 for "Disk", 1 for the one other name that a test
        // uses beside it.
        f.row = r.database == "Disk" ? 0 : 1;
        table.add(f);
    }
}

// RFC 4180, strictly: records end in CR LF; a field is either free of quotes, commas, CR and LF, or
// enclosed in quotes with inner quotes doubled. Anything else fails the test.
std::vector<std::vector<std::string>> readCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    size_t i = 0;
    for (;;) {
        // A quote opens a quoted field only as its first byte. The name consisting of one quote
        // stands in the file as four quotes: the first opens, the middle two give one quote, the
        // last closes.
        if (i < text.size() && text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "unterminated quoted field";
                    return records;
                }
                if (text[i] == '"') {
                    // The doubled quote is looked for before a quote is taken as the end;
                    // otherwise "say ""hi"".txt" would end after the blank that follows say.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            // Stops at a CR as well as at a comma. Whether an LF follows the CR is checked below,
            // so a lone CR fails there.
            while (i < text.size() && text[i] != ',' && text[i] != '\r') {
                if (text[i] == '"' || text[i] == '\n') {
                    ADD_FAILURE() << "bare quote or LF in an unquoted field at byte " << i;
                    return records;
                }
                field += text[i++];
            }
        }
        // An empty field is pushed like any other, so two commas in a row keep the later columns
        // in their places. The clear gives the moved-from string a known value again.
        record.push_back(std::move(field));
        field.clear();
        // After a comma another field is read in any case: "a," and CR LF make two fields, the
        // second empty.
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        // Also catches text right after a closing quote, and an empty file, which gets here with
        // one empty field and no line end.
        if (i + 1 >= text.size() || text[i] != '\r' || text[i + 1] != '\n') {
            ADD_FAILURE() << "a record does not end in CR LF at byte " << i;
            return records;
        }
        i += 2;
        records.push_back(std::move(record));
        record.clear();
        // The only successful way out: the last CR LF must be the last two bytes of the text.
        if (i == text.size()) return records;
    }
}

// Names in a folder, hidden ones included, so a leftover temporary file shows up whatever it is
// called. A folder that cannot be opened gives an empty list as well.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    // readdir promises no order; sorting lets a test compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The order of the members matters: state needs dir's path and table needs state's captions, and
// members are built in the order of their declaration. Exports go to out, apart from the state's
// folder, so filesIn(out.path()) sees only what a test or the export put there.
class ResultExport : public ::testing::Test {
  protected:
    ResultExport() : state(dir.path(), true), table(state.captions) {}
    TempDir dir, out;
    TolvikState state;
    ResultTable table;
};

TEST_F(ResultExport, CsvReadsBackFieldForField) {
    // Besides quotes and line breaks: bytes that are not UTF-8, a time before 1970, a size of
    // 2^40, a folder, a name that is a single quote and an empty name.
    const std::vector<Row> rows = {
        {"/data/", "plain.txt", 'a', 10, 1700000000, "Disk"},
        {"/data/with, comma/", "say \"hi\".txt", 'a', 0, -1, "Disk"},
        {"/data/", "two\nlines\r\nname.txt", 'a', 1099511627776, 0, "Other, \"quoted\""},
        {"/data/", "caf\xE9 \xFF.txt", 'a', 5, 86399, "Other, \"quoted\""},
        {"/data/", "Folder", 'f', 4096, 1600000000, "Disk"},
        {"/data/", "\"", 'a', 1, 1, "Disk"},
        {"/data/", "", 'a', 1, 1, "Disk"},
    };
    fill(table, rows);
    {
        const std::string path = out / "r.csv";
        ASSERT_TRUE(exportResults(table, ExportFormat::Csv, path).ok);
        const auto records = readCsv(test::readFile(path));
        ASSERT_EQ(records.size(), rows.size() + 1);
        EXPECT_EQ(records[0],
                  (std::vector<std::string>{"Name", "Folder", "Extension", "Size", "Modified", "Database"}));
        // The expected values come from the table, not from rows, because the extension is worked
        // out there. Record 0 is the header, so row k is record k + 1; sizes and times must be
        // plain decimal numbers, not the texts meant for display.
        for (size_t k = 0; k < table.size(); ++k) {
            SCOPED_TRACE(table.name(k));
            EXPECT_EQ(records[k + 1],
                      (std::vector<std::string>{
                          std::string(table.name(k)), std::string(table.folder(k)),
                          std::string(table.extension(k)), std::to_string(table.sizeBytes(k)),
                          std::to_string(table.modifiedSeconds(k)), std::string(table.database(k))}));
        }
    }
}

// Each name has a comma and every seventh also quotes, so field lengths vary and each needs
// quoting; row 14 is n,14"q". The folder changes every 100 rows and the database at row 5000.
TEST_F(ResultExport, ManyRowsByTwoThreadsMatchOneThread) {
    std::vector<Row> rows;
    for (int i = 0; i < 9000; ++i)
        rows.push_back({"/f" + std::to_string(i / 100) + "/",
                        "n," + std::to_string(i) + (i % 7 ? ".a" : "\"q\""), 'a', i, i,
                        i < 5000 ? "Disk" : "Other"});
    fill(table, rows);
    for (ExportFormat f : {ExportFormat::Csv, ExportFormat::Tsv, ExportFormat::Json}) {
        SCOPED_TRACE(static_cast<int>(f));
        ASSERT_TRUE(exportResults(table, f, out / "one", 1).ok);
        ASSERT_TRUE(exportResults(table, f, out / "two", 2).ok);
        EXPECT_EQ(test::readFile(out / "one"), test::readFile(out / "two"));
        // Two files can be equal and both wrong, so the csv is also read back and its records
        // counted.
        if (f == ExportFormat::Csv) {
            EXPECT_EQ(readCsv(test::readFile(out / "two")).size(), rows.size() + 1);
        }
    }
}

TEST_F(ResultExport, AFailedWriteReportsAndLeavesNothing) {
    fill(table, {{"/data/", "a.txt", 'a', 1, 1, "Disk"}});
    {
        SCOPED_TRACE("a folder that is not there");
        const Status s = exportResults(table, ExportFormat::Tsv, out / "missing/results.tsv");
        EXPECT_FALSE(s.ok);
        EXPECT_NE(s.message.find("missing/results.tsv"), std::string::npos) << s.message;
        EXPECT_TRUE(filesIn(out.path()).empty());
    }
    {
        SCOPED_TRACE("a target that cannot be replaced");
        const std::string target = out / "results.tsv";
        test::writeFile(target, "kept");
        test::ImmutableFile lock(target);
        // Checked before the export, which would replace the file if the lock had not taken hold.
        // The missing folder case above has run by then, so a skip loses this block only.
        if (!lock.active()) GTEST_SKIP() << "this file system or user cannot make a file immutable";
        const Status s = exportResults(table, ExportFormat::Csv, target);
        EXPECT_FALSE(s.ok);
        EXPECT_FALSE(s.message.empty());
        EXPECT_EQ(filesIn(out.path()), std::vector<std::string>{"results.tsv"});  // no temporary file
        EXPECT_EQ(test::readFile(target), "kept");
    }
}

}  // namespace
}  // namespace tolvik
