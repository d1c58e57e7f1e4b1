// tolvik-cli search output, byte for byte: a table of queries x formats x sorts over a fixture catalogue
// whose names hold the awkward bytes (TAB, CR, backslash, quotes, control and non-UTF-8 bytes), compared
// with expected files under tests/data/search_output/. TOLVIK_WRITE_EXPECTED=1 rewrites those files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_support.h"

namespace tolvik {
namespace {

using test::runCli;
using test::TempDir;
using test::writeFile;

const std::string kExpectedDir = std::string(TOLVIK_SOURCE_DIR) + "/tests/data/search_output/";

std::string block(const std::string& title, const std::string& include, int items,
                  const std::string& realName) {
    auto line = [](const std::string& key, const std::string& value) {
        return std::string(16 - key.size() - 1, ' ') + key + ":" + value + "\n";
    };
    return line("Active", "True") + line("NameDatabase", title) + line("Include", include + "[///]") +
           line("Exclude", "") + line("TotalItems", std::to_string(items)) + line("SizeDatabase", "100") +
           line("TimeIndex", "01s ") + line("LastUpdate", "1683676800") + line("ScheduledDB", "False") +
           line("Every", "1") + line("TimeEvery", "2") + line("StartDate", "0") + line("StartTime", "0") +
           line("RealName", realName) + line("ID", "") + "\n";
}

struct Item {
    int folder;
    std::string name;
    char kind;
    std::string size, time;  // as stored
};

std::string itemFile(const std::vector<Item>& items) {
    std::string out = ";Databases - NOT EDIT - v.2020\n";
    for (const auto& i : items)
        out += std::to_string(i.folder) + "[///]" + i.name + "[///]" + i.kind + "[///]" + i.size + "[///]" +
               i.time + "\n";
    return out;
}

std::string pathFile(const std::vector<std::string>& folders) {
    std::string out;
    for (size_t k = 0; k < folders.size(); ++k) out += std::to_string(k) + "[///]" + folders[k] + "\n";
    return out;
}

// Two databases. Sizes sit on every unit threshold; times cover midnight, before 1970 and many days;
// equal keys are frequent so that the stability of every sort shows. The second database starts with
// the folder the first one ends with.
void writeFixture(const TempDir& home) {
    const std::vector<std::string> foldersA = {"/data/A/", "/data/A/Photos 2023/", "/data/A/Tab\tFolder/",
                                               "/data/A/\xFF\xFE"
                                               "bad/"};
    const std::vector<Item> itemsA = {
        {0, "report.pdf", 'a', "1025", "1690000000"},
        {0, "Report.PDF", 'a', "1024", "1690000001"},
        {0, "Photos 2023", 'f', "4096", "1689984000"},
        {0, "Tab\tFolder", 'f', "4096", "1689984000"},
        {0, "README", 'a', "0", "0"},
        {0, ".profile", 'a', "1", "-1"},
        {0, "notes.txt", 'a', "007", "86399"},
        {0, "link-to-photos", 'F', "11", "1700000000"},
        {0, "link.txt", 'A', "9", "1700000000"},
        {0, "back\\slash.txt", 'a', "1536", "1600000000"},
        {0, "back\\.hidden", 'a', "2047", "1600000000"},
        {0, "dot.", 'a', "100", "1600000060"},
        {0, "blank. ", 'a', "100", "1600003600"},
        {0, "weird[///line", 'a', "5", "1600000000"},
        {0, "damaged line without fields", 'a', "", ""},
        {1, "IMG_0001.jpg", 'a', "2500000", "1680000000"},
        {1, "IMG_0002.JPG", 'a', "1048576", "1680000000"},
        {1, "IMG_0003.jpeg", 'a', "1048577", "1680043210"},
        {1, "holiday \"quoted\" report.jpg", 'a', "1099511627776", "1680050000"},
        {1, "big.iso", 'a', "1099511627777", "1680060000"},
        {1, "huge", 'a', "9223372036854775807", "4102444799"},
        {1,
         "ma\xC3\xB1"
         "ana report.txt",
         'a', "123456789", "1262304000"},
        {1,
         "control\x01"
         "char report.txt",
         'a', "12", "1262304001"},
        {2, "tabbed\tname.txt", 'a', "3", "1500000000"},
        {2, "cr\rname report.log", 'a', "4", "1500000000"},
        {2, "apple.txt", 'a', "10", "1500000000"},
        {2, "Apple.txt", 'a', "10", "1500000000"},
        {2, "APPLE.TXT", 'a', "10", "1400000000"},
        {3, "\xE9t\xE9 report.doc", 'a', "999", "1400000000"},
        {3, "overlong \xC0\xAF.txt", 'a', "1", "1400000000"},
        {3, "surrogate \xED\xA0\x80.txt", 'a', "1", "1400000000"},
        {3, "emoji \xF0\x9F\x98\x80.jpg", 'a', "1", "1400000000"},
        {3, "report.tar.gz", 'a', "1073741824", "1400000000"},
        {3, "report.tar.GZ", 'a', "1073741825", "1400000000"},
    };
    const std::vector<std::string> foldersB = {
        "/data/A/\xFF\xFE"
        "bad/",
        "/data/B/", "/data/B/x/"};
    const std::vector<Item> itemsB = {
        {0, "report.pdf", 'a', "1025", "1690000000"},
        {0, "zeta", 'f', "0", "1690000000"},
        {1, "Report Q1.xlsx", 'a', "52428800", "1650000000"},
        {1, "report q1.xlsx", 'a', "52428800", "1650000000"},
        {1, "back\\slash.txt", 'a', "1536", "1600000000"},
        {1, "picture.jpg", 'a', "1023", "1650086400"},
        {1, "Picture.jpg", 'a', "1023", "1650086399"},
        {2, "deep report.md", 'a', "1", "1650000000"},
        {2, "x.jpg", 'a', "65536", "1650000000"},
    };
    test::makeDirs(home / "databases");
    writeFile(home / "databases/aaaaaaaaaaaaa.dbt", itemFile(itemsA));
    writeFile(home / "databases/aaaaaaaaaaaaa.prt", pathFile(foldersA));
    writeFile(home / "databases/bbbbbbbbbbbbb.dbt", itemFile(itemsB));
    writeFile(home / "databases/bbbbbbbbbbbbb.prt", pathFile(foldersB));
    writeFile(home / "databases/Databases.ini",
              ";Databases - NOT EDIT - v.2020\nNumberDatabases:2\n\n" +
                  block("Archive A", "/data/A/", static_cast<int>(itemsA.size()), "aaaaaaaaaaaaa") +
                  block("Ph\"o\\to B", "/data/B/", static_cast<int>(itemsB.size()), "bbbbbbbbbbbbb"));
}

struct Query {
    const char* id;  // names the expected file
    std::vector<std::string> args;
    bool everySort;  // every sort and direction, or the default order and one sort
};

const Query kQueries[] = {
    {"all", {"--mode", "classic", "*"}, true},
    {"report", {"report"}, true},
    {"alternatives", {"--mode", "classic", "*.jpg // *.txt <data/a/> // *.pdf <B>"}, false},
    {"sensitive", {"--mode", "sensitive", "*.JPG // A*"}, false},
    {"nothing", {"no such name"}, false},
};

const char* kFormats[] = {"tsv", "paths", "json"};

std::vector<std::vector<std::string>> sortArgs(bool everySort) {
    std::vector<std::vector<std::string>> out = {{}, {"--desc"}};
    for (const char* key : {"name", "folder", "extension", "size", "modified", "database"}) {
        if (!everySort && std::string(key) != "name") continue;
        out.push_back({"--sort", key});
        if (everySort) out.push_back({"--sort", key, "--desc"});
    }
    return out;
}

// Every query's sections, one per format and sort: "### ARGS" then the status and the output.
std::string runTable(const TempDir& home, const Query& q, const std::vector<const char*>& formats,
                     bool everySort) {
    std::string out;
    for (const char* format : formats) {
        for (const auto& sort : sortArgs(everySort)) {
            std::vector<std::string> args = {"--home", home.path(), "search", "--format", format};
            args.insert(args.end(), sort.begin(), sort.end());
            args.insert(args.end(), q.args.begin(), q.args.end());
            std::string label = "### --format " + std::string(format);
            for (const auto& a : sort) label += " " + a;
            auto r = runCli(args);
            out += label + " (exit " + std::to_string(r.status) + ")\n" + r.out;
        }
    }
    return out;
}

// Splits a table into its sections, so that a difference names the case it is in.
std::vector<std::pair<std::string, std::string>> sections(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string title = text.substr(pos, nl - pos);
        size_t next = text.find("\n### --format ", nl);
        size_t end = next == std::string::npos ? text.size() : next + 1;
        out.emplace_back(title, text.substr(nl + 1, end - nl - 1));
        pos = end;
    }
    return out;
}

void compareWithExpected(const std::string& file, const std::string& got) {
    const std::string path = kExpectedDir + file;
    if (const char* w = std::getenv("TOLVIK_WRITE_EXPECTED"); w && std::string(w) == "1") {
        std::filesystem::create_directories(kExpectedDir);
        writeFile(path, got);
        return;
    }
    ASSERT_TRUE(test::exists(path)) << path;
    const std::string want = test::readFile(path);
    auto g = sections(got), w = sections(want);
    ASSERT_EQ(g.size(), w.size()) << file;
    for (size_t i = 0; i < g.size(); ++i) {
        SCOPED_TRACE(file + ": " + w[i].first);
        EXPECT_EQ(g[i].first, w[i].first);
        EXPECT_EQ(g[i].second, w[i].second);
    }
    EXPECT_TRUE(got == want) << file;
}

// The C locale: every query, every format, every sort.
TEST(CliSearchOutput, MatchesExpectedFilesInTheCLocale) {
    ::setenv("LC_ALL", "C", 1);
    TempDir home;
    writeFixture(home);
    for (const auto& q : kQueries) {
        SCOPED_TRACE(q.id);
        compareWithExpected(std::string("C_") + q.id + ".txt",
                            runTable(home, q, {std::begin(kFormats), std::end(kFormats)}, q.everySort));
    }
}

// Other locales change the Modified texts (12-hour clock, other date orders) and the decimal separator
// of sizes: the formats that print them, in the default order.
TEST(CliSearchOutput, MatchesExpectedFilesInOtherLocales) {
    for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(locale);
        ::setenv("LC_ALL", locale, 1);
        TempDir home;
        writeFixture(home);
        std::string name(locale);
        name = name.substr(0, name.find('.'));
        compareWithExpected(name + "_all.txt", runTable(home, kQueries[0], {"tsv", "json"}, false));
    }
}

}  // namespace
}  // namespace tolvik
