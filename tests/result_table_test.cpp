#include "search/result_table.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace tolvik
