/*
 * Checks that the rows of one folder, read from an item file by way of a table of offsets, are the
 * same as a plain read from the start of the file would give, and that they are put in the right
 * order. The tests build item files as text, have the table built or leave that to the read, and
 * compare the listing with readFromStart or with fixed lists. A listing is ordered for display as
 * soon as it is read, so namesInFileOrder first undoes that order. The last test covers the
 * parsing of the folder number on which all of this rests.
 */
#include "search/folder_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "core/text.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

constexpr const char* kHeader = ";Databases - NOT EDIT - v.2020\n";

// One line of an item file: folder number, name, kind, size and time, with [///] between them. The
// folder is passed as text so that a test can write "007" or "x".
std::string item(const std::string& folder, const std::string& name, char kind = 'a', int64_t size = 1,
                 int64_t time = 1700000000) {
    return folder + "[///]" + name + "[///]" + kind + "[///]" + std::to_string(size) + "[///]" +
           std::to_string(time) + "\n";
}

// Reading from the item file's start as the preview always did: keep the lines of the folder, stop at
// the first line with a greater number. Names only, in file order.
std::vector<std::string> readFromStart(const std::vector<std::string_view>& lines, uint64_t folder) {
    std::vector<std::string> names;
    for (size_t i = 1; i < lines.size(); ++i) {
        uint64_t n;
        // A line without a readable number is passed over and does not end the search, unlike a
        // greater number.
        if (!folderNumberOf(lines[i], "[///]", n)) continue;
        if (n > folder) break;
        if (n == folder) {
            // The 5 is the length of the separator: the name runs from behind the first one to the
            // start of the second.
            size_t a = lines[i].find("[///]") + 5;
            names.emplace_back(lines[i].substr(a, lines[i].find("[///]", a) - a));
        }
    }
    return names;
}

std::vector<std::string> namesInFileOrder(const FolderListing& l) {
    std::vector<std::string> names(l.size());
    // `number` is the row's place in file order, counted from 0 within the folder, so writing each
    // name to that index reverses the sorting.
    for (size_t i = 0; i < l.size(); ++i) names[l[i].number] = std::string(l[i].name);
    return names;
}

TEST(FolderListing, StartsAtTheTableOffsetWithTheResultOfAReadFromTheStart) {
    // Ordinary folders, an empty folder number, numbers out of order and damaged lines: the table gives
    // exactly what a read from the start gives, for every folder number.
    std::string text = kHeader;
    // Numbers out of order make items unreachable: for folder 2 the read stops at a3, so late2 is
    // not found, and late4 is cut off by a5 in the same way. Folder 3 does get b3, because late2
    // before it has a smaller number. 007 and 7 are one folder.
    text += item("0", "a0") + item("0", "b0") + item("1", "a1") + "garbage\n" + item("3", "a3") +
            item("2", "late2") + item("3", "b3") + item("x", "bad") + item("5", "a5") + item("4", "late4") +
            item("5", "b5") + item("007", "a7") + item("7", "b7");
    test::TempDir dir;
    test::writeFile(dir / "db.dbt", text);
    ItemOffsetTable table;
    ASSERT_TRUE(table.build(dir / "db.dbt", "[///]").ok);
    // Goes past the greatest number in the file, so folders without a line (6, 8 and 9) have to
    // give an empty list and not an error.
    for (uint64_t folder = 0; folder <= 9; ++folder) {
        SCOPED_TRACE(folder);
        FolderListing l;
        ASSERT_TRUE(l.read(dir / "db.dbt", table, folder, "/x/", "DB", "[///]").ok);
        EXPECT_EQ(namesInFileOrder(l), readFromStart(splitTextLines(text), folder));
    }
}

TEST(FolderListing, GeneratedFileEveryFolderIncludingTheLast) {
    // A fixed seed makes the same file in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string text = kHeader;
    const int folders = 3000;
    for (int f = 0; f < folders; ++f) {
        int entries = static_cast<int>(rng() % 5);  // some folders hold nothing
        for (int e = 0; e < entries; ++e)
            text += item(std::to_string(f), "n" + std::to_string(f) + "_" + std::to_string(e));
    }
    text.pop_back();  // the last line without its LF
    test::TempDir dir;
    test::writeFile(dir / "db.dbt", text);
    ItemOffsetTable table;
    ASSERT_TRUE(table.build(dir / "db.dbt", "[///]").ok);
    FolderListing l;
    // The lines are views into `text`, which must not change from here on.
    const auto lines = splitTextLines(text);
    for (int f = 0; f < folders; ++f) {
        ASSERT_TRUE(l.read(dir / "db.dbt", table, f, "/x/", "DB", "[///]").ok);
        // Stops at the first folder that differs instead of reporting up to 3000 of them. The one
        // listing is used for all folders, so each read must also drop the rows of the read
        // before.
        ASSERT_EQ(namesInFileOrder(l), readFromStart(lines, f)) << "folder " << f;
    }
}

TEST(FolderListing, ATableOfAnOlderFileIsMadeAgain) {
    test::TempDir dir;
    test::writeFile(dir / "db.dbt", std::string(kHeader) + item("0", "old") + item("1", "one"));
    ItemOffsetTable table;
    ASSERT_TRUE(table.build(dir / "db.dbt", "[///]").ok);
    // Re-indexed: the file is replaced by a rename, folder 1 now stands elsewhere.
    test::writeFile(dir / "new.dbt",
                    std::string(kHeader) + item("0", "first") + item("0", "second") + item("1", "moved"));
    ASSERT_EQ(::rename((dir / "new.dbt").c_str(), (dir / "db.dbt").c_str()), 0);
    FolderListing l;
    ASSERT_TRUE(l.read(dir / "db.dbt", table, 1, "/x/", "DB", "[///]").ok);
    EXPECT_EQ(namesInFileOrder(l), std::vector<std::string>{"moved"});
}

TEST(FolderListing, RowFieldsAndTheFreshOrder) {
    test::TempDir dir;
    test::writeFile(dir / "db.dbt", std::string(kHeader) + item("0", "zz.TXT", 'a', 10, 100) +
                                        item("0", "notes", 'a', 0, 200) + item("0", "photos.jpg", 'f', 4096) +
                                        item("0", ".profile", 'a', 5) + item("0", "b.txt", 'A', 7) +
                                        item("0", "sub", 'F', 9) + item("0", "a.PDF", 'a', 3));
    ItemOffsetTable table;
    // The text given here stands as the extension of every folder row and serves as its sort key.
    // The table is handed over without being built, so the read has to do that.
    FolderListing l(" Carpeta");
    ASSERT_TRUE(l.read(dir / "db.dbt", table, 0, "/x/", "Photos", "[///]").ok);
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l.folder(), "/x/");
    EXPECT_EQ(l.database(), "Photos");
    // Folders first (their key starts with a blank), then by extension folded, names without one last;
    // ties keep file order.
    std::vector<std::string> order, keys;
    for (size_t i = 0; i < l.size(); ++i) {
        order.emplace_back(l[i].name);
        keys.emplace_back(l[i].extensionKey);
    }
    // zz.TXT and b.txt tie once the case is folded, so zz.TXT stays ahead as the earlier line.
    // Both 'f' and 'F' count as folders, and the .jpg of photos.jpg plays no part.
    EXPECT_EQ(order, (std::vector<std::string>{"photos.jpg", "sub", "a.PDF", "zz.TXT", "b.txt", "notes",
                                               ".profile"}));
    // The key .~~~ puts names without an extension last, since ~ comes after the letters in byte
    // order. A name whose one dot is its first character, such as .profile, belongs to them.
    EXPECT_EQ(keys,
              (std::vector<std::string>{" Carpeta", " Carpeta", ".PDF", ".TXT", ".txt", ".~~~", ".~~~"}));
    EXPECT_EQ(l[0].extension, " Carpeta");
    EXPECT_EQ(l[5].extension, "");
    EXPECT_EQ(l[5].size, "0");
    EXPECT_EQ(l[5].time, "200");
    EXPECT_EQ(l[5].timeSeconds, 200);
    EXPECT_EQ(l[4].kind, 'A');
    // photos.jpg is the third line of the folder, and sorting leaves its number alone.
    EXPECT_EQ(l[0].number, 2u);
}

TEST(FolderListing, SortsByEachColumnStably) {
    test::TempDir dir;
    test::writeFile(dir / "db.dbt", std::string(kHeader) + item("0", "beta.txt", 'a', 10, 300) +
                                        item("0", "Alpha.txt", 'a', 2000, 100) +
                                        item("0", "gamma", 'a', 10, 200) +
                                        item("0", "ALPHA.doc", 'a', 3, 300));
    ItemOffsetTable table;
    FolderListing l;
    ASSERT_TRUE(l.read(dir / "db.dbt", table, 0, "/x/", "DB", "[///]").ok);
    auto names = [&] {
        std::string s;
        for (size_t i = 0; i < l.size(); ++i) s += std::string(l[i].name) + " ";
        return s;
    };
    struct Case {
        FolderColumn column;
        bool descending;
        std::string expected;
    };
    // Each sort starts from the order the previous one left: ties keep it.
    const Case cases[] = {
        {FolderColumn::Name, false, "ALPHA.doc Alpha.txt beta.txt gamma "},
        {FolderColumn::Size, false, "ALPHA.doc beta.txt gamma Alpha.txt "},  // as numbers: 10 < 2000
        {FolderColumn::Modified, true, "ALPHA.doc beta.txt gamma Alpha.txt "},
        {FolderColumn::Name, true, "gamma beta.txt Alpha.txt ALPHA.doc "},
        {FolderColumn::Folder, false, "gamma beta.txt Alpha.txt ALPHA.doc "},  // one folder: no change
        {FolderColumn::Database, true, "gamma beta.txt Alpha.txt ALPHA.doc "},
        {FolderColumn::SizeHidden, false, "gamma beta.txt Alpha.txt ALPHA.doc "},
        {FolderColumn::Extension, false, "ALPHA.doc beta.txt Alpha.txt gamma "},
    };
    // The cases depend on their order. Sorting by time, descending, keeps ALPHA.doc before
    // beta.txt, both at 300, so ties are not turned round; the final sort by extension leaves
    // beta.txt before Alpha.txt because the descending sort by name put it there.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.column));
        l.sort(c.column, c.descending);
        EXPECT_EQ(names(), c.expected);
    }
}

TEST(FolderListing, MissingFileIsAnError) {
    test::TempDir dir;
    ItemOffsetTable table;
    FolderListing l;
    EXPECT_FALSE(l.read(dir / "none.dbt", table, 0, "/x/", "DB", "[///]").ok);
    // A failed read leaves no rows behind, so a caller that ignores the result shows an empty
    // folder.
    EXPECT_TRUE(l.empty());
}

TEST(FolderNumber, LeadingDigitsBeforeTheSeparator) {
    struct Case {
        const char* line;
        bool ok;
        uint64_t number;
    } cases[] = {{"0[///]a", true, 0},
                 {"12345[///]", true, 12345},
                 {"007[///]x", true, 7},
                 {"[///]x", false, 0},
                 {"12", false, 0},
                 {"1 2[///]", false, 0},
                 {"-1[///]x", false, 0},
                 {"12[//]x", false, 0},
                 {"99999999999999999999[///]", false, 0}};
    // The last number has twenty nines and is beyond the 64-bit limit of 18446744073709551615, so
    // it is refused and not wrapped round. "12" fails for want of a separator.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        uint64_t n = 99;
        EXPECT_EQ(folderNumberOf(c.line, "[///]", n), c.ok);
        // The number is looked at only on success; what a refused line leaves in it is not laid
        // down.
        if (c.ok) {
            EXPECT_EQ(n, c.number);
        }
    }
}

}  // namespace
}  // namespace tolvik
