#include "search/result_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace tolvik {
namespace {

// Sorting moves compact rows by a permutation; it must equal a stable sort of the whole records.
TEST(ResultTable, SortsAgreeWithStableSortOfRecords) {
    Captions captions;
    ResultTable table(captions);
    std::mt19937 rng(5);
    const char* exts[] = {".txt", ".TXT", "", ".jpg", ".a", ". ", ".Jpg"};
    const char* folders[] = {"/a/", "/b/", "/c/"};
    for (int i = 0; i < 2000; ++i) {
        std::string name = "n" + std::to_string(rng() % 50) + exts[rng() % 7];
        std::string size = std::to_string(rng() % 10), time = std::to_string(rng() % 1000);
        FoundItem f;
        f.name = name;
        f.folder = folders[rng() % 3];
        f.kind = "afAF"[rng() % 4];
        f.rawSize = size;
        f.rawTime = time;
        f.size = std::stoll(size);
        f.time = std::stoll(time);
        f.row = rng() % 2;
        f.database = f.row ? "One" : "Two";
        table.add(f);
    }
    std::vector<ResultEntry> want = table.entries();
    std::stable_sort(want.begin(), want.end(), [](const ResultEntry& a, const ResultEntry& b) {
        return compareFoldedText(a.ExtensionKey, b.ExtensionKey) < 0;
    });
    table.sortByExtensionKey();
    std::vector<ResultEntry> got = table.entries();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i].Name, want[i].Name);
        ASSERT_EQ(got[i].Folder, want[i].Folder);
        ASSERT_EQ(got[i].RawModified, want[i].RawModified);
        ASSERT_EQ(got[i].Database, want[i].Database);
    }
    EXPECT_EQ(got.front().ExtensionKey, " Folder");
    EXPECT_EQ(got.back().ExtensionKey, ".~~~");

    std::stable_sort(want.begin(), want.end(), [](const ResultEntry& a, const ResultEntry& b) {
        return std::stoll(a.RawSize) > std::stoll(b.RawSize);
    });
    table.sortRows([&](size_t a, size_t b) { return table.sizeBytes(a) > table.sizeBytes(b); });
    got = table.entries();
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i].Name, want[i].Name);
        ASSERT_EQ(got[i].RawModified, want[i].RawModified);
    }
}

// Every column, both directions: the same order as a stable sort of the whole records with the
// list's comparisons (texts A-Z folded, sizes and times as numbers); columns that do not sort keep it.
TEST(ResultTable, ColumnSortsAgreeWithStableSortOfRecords) {
    Captions captions;
    ResultTable table(captions);
    std::mt19937 rng(9);
    const char* names[] = {
        "a", "A",        "ab", "Ab.txt", "b.TXT", "b.txt", "IMG_0001.jpg", "img_0001.JPG", "IMG_00011.jpg",
        "z", "\xE9t\xE9"};
    const char* folders[] = {"/a/", "/A/", "/b/", "/a/b/"};
    const char* titles[] = {"One", "one", "Two"};
    for (size_t db = 0; db < 3; ++db) {
        for (int i = 0; i < 700; ++i) {
            std::string size = std::to_string(rng() % 5),
                        time = std::to_string(static_cast<int>(rng() % 7) - 3);
            FoundItem f;
            f.name = names[rng() % 11];
            f.folder = folders[i / 200];  // stretches, as a run reports them
            f.kind = "afAF"[rng() % 4];
            f.rawSize = size;
            f.rawTime = time;
            f.size = std::stoll(size);
            f.time = std::stoll(time);
            f.row = db;
            f.database = titles[db];
            table.add(f);
        }
    }
    auto cmpText = [](const std::string& a, const std::string& b) { return compareFoldedText(a, b); };
    auto cmpNumber = [](const std::string& a, const std::string& b) {
        int64_t x = std::stoll(a), y = std::stoll(b);
        return x < y ? -1 : x > y ? 1 : 0;
    };
    struct Case {
        Column column;
        std::function<int(const ResultEntry&, const ResultEntry&)> cmp;  // null: no order
    } cases[] = {
        {Column::Name, [&](auto& a, auto& b) { return cmpText(a.Name, b.Name); }},
        {Column::Folder, [&](auto& a, auto& b) { return cmpText(a.Folder, b.Folder); }},
        {Column::Extension, [&](auto& a, auto& b) { return cmpText(a.ExtensionKey, b.ExtensionKey); }},
        {Column::Size, [&](auto& a, auto& b) { return cmpNumber(a.RawSize, b.RawSize); }},
        {Column::Modified, [&](auto& a, auto& b) { return cmpNumber(a.RawModified, b.RawModified); }},
        {Column::Database, [&](auto& a, auto& b) { return cmpText(a.Database, b.Database); }},
        {Column::Number, nullptr},
        {Column::TypeFile, nullptr},
        {Column::RawModified, nullptr},
    };
    for (const auto& c : cases) {
        for (bool desc : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.column)) + (desc ? " descending" : " ascending"));
            std::vector<ResultEntry> want = table.entries();
            if (c.cmp)
                std::stable_sort(want.begin(), want.end(), [&](const ResultEntry& a, const ResultEntry& b) {
                    return desc ? c.cmp(a, b) > 0 : c.cmp(a, b) < 0;
                });
            table.sort(c.column, desc);
            std::vector<ResultEntry> got = table.entries();
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].Name, want[i].Name) << i;
                ASSERT_EQ(got[i].Folder, want[i].Folder) << i;
                ASSERT_EQ(got[i].Database, want[i].Database) << i;
                ASSERT_EQ(got[i].RawSize + got[i].RawModified + got[i].TypeFile,
                          want[i].RawSize + want[i].RawModified + want[i].TypeFile)
                    << i;
            }
        }
    }
}

// Sizes and times are kept as numbers; a stored text that is not their plain decimal form ("007",
// "-0") is kept too, so the raw cells still show what the item file holds.
TEST(ResultTable, RawTextsAsStored) {
    Captions captions;
    ResultTable table(captions);
    struct Case {
        const char* size;
        const char* time;
        int64_t sizeValue, timeValue;
        const char* sizeText;
    } cases[] = {{"0", "0", 0, 0, "0 Bytes"},
                 {"007", "-0", 7, 0, "7 Bytes"},
                 {"00", "0086400", 0, 86400, " Bytes"},
                 {"1536", "-86401", 1536, -86401, "1.5 KB"},
                 {"9223372036854775807", "1", INT64_MAX, 1, "8388608 TB"}};
    for (const auto& c : cases) {
        FoundItem f;
        f.name = "n";
        f.folder = "/";
        f.rawSize = c.size;
        f.rawTime = c.time;
        f.size = c.sizeValue;
        f.time = c.timeValue;
        table.add(f);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].size);
        ResultEntry e = table.entry(i);
        EXPECT_EQ(e.RawSize, cases[i].size);
        EXPECT_EQ(e.RawModified, cases[i].time);
        EXPECT_EQ(e.Size, cases[i].sizeText);
        EXPECT_EQ(table.sizeBytes(i), cases[i].sizeValue);
        EXPECT_EQ(table.modifiedSeconds(i), cases[i].timeValue);
    }
}

// What a search keeps: within 48 bytes per row besides its name, whether every row has a folder of its
// own or many share one, plus the path file and a few MB of blocks.
TEST(ResultTable, MemoryPerRow) {
    for (size_t perFolder : {1, 10}) {
        SCOPED_TRACE(perFolder);
        Captions captions;
        ResultTable table(captions);
        auto paths = std::make_shared<const PathTable>();
        const size_t rows = 300000;
        size_t nameBytes = 0;
        std::string name;
        for (size_t i = 0; i < rows; ++i) {
            name = "IMG_" + std::to_string(i) + ".jpg";
            nameBytes += name.size();
            FoundItem f;
            f.name = name;
            f.folderNumber = i / perFolder;
            f.paths = &paths;
            f.rawSize = "1234567";
            f.rawTime = "1680000000";
            f.size = 1234567;
            f.time = 1680000000;
            table.add(f);
        }
        table.sortByExtensionKey();
        EXPECT_LE(table.bytes(), 48 * rows + nameBytes + (4 << 20));
    }
}

// A folder's extension is a blank and the folder caption; a caption set empty by a language file
// leaves a blank extension, whose key is that of names without one.
TEST(ResultTable, FolderExtensionFollowsTheCaption) {
    struct Case {
        const char* caption;
        const char* extension;
        const char* key;
    } cases[] = {{"Folder", " Folder", " Folder"}, {"Ordner", " Ordner", " Ordner"}, {"", " ", ".~~~"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("caption '") + c.caption + "'");
        Captions captions;
        captions.set("vCap4070", c.caption);
        ResultTable table(captions);
        for (char kind : {'f', 'F'}) {
            FoundItem f;
            f.name = "photos.2023";
            f.folder = "/a/";
            f.kind = kind;
            f.rawSize = "0";
            f.rawTime = "0";
            table.add(f);
        }
        for (size_t i = 0; i < table.size(); ++i) {
            ResultEntry e = table.entry(i);
            EXPECT_EQ(e.Extension, c.extension);
            EXPECT_EQ(e.ExtensionKey, c.key);
            EXPECT_EQ(e.Size, "0 Bytes");
        }
    }
}

// The blocks of a list are kept for the next lists when it ends: one asked to be cleared must come
// zero-filled, even when the block held values before.
TEST(BlockListTest, BlocksGivenBackComeAgainZeroFilledWhenAskedFor) {
    constexpr size_t kValues = 3 * (size_t(2) << 20) / sizeof(uint64_t);  // three blocks
    {
        BlockList<uint64_t> used;
        for (size_t i = 0; i < kValues; ++i) used.push_back(~uint64_t(i));
    }  // its blocks go back to the pool here
    BlockList<uint64_t> fresh;
    fresh.grow(kValues);
    size_t nonZero = 0;
    for (size_t i = 0; i < kValues; ++i) nonZero += fresh[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    BlockList<uint64_t> pushed;
    for (size_t i = 0; i < 10; ++i) pushed.push_back(i + 1);
    EXPECT_EQ(pushed[9], 10u);
    EXPECT_EQ(pushed.size(), 10u);
}

}  // namespace
}  // namespace tolvik
