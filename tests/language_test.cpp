/*
 * Exercises the caption texts and the language files that replace them, from a single file line up
 * to a full language change. Tests of parsing apply text straight to a Captions object, which
 * starts with the built-in English texts, so an expected English text means that a line was
 * ignored. Tests on the fixture write files into a temporary language folder, call ChangeLanguage
 * and then look at the captions, the language name and the row texts held in one shared state.
 * Others compare the shipped files with the built-in key table, and the last two cover the list of
 * language choices and the start font.
 */
#include "texts/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/format.h"
#include "store/settings.h"
#include "support/test_support.h"
#include "texts/language_file.h"

namespace tolvik {
namespace {

using test::TempDir;
using test::writeFile;

TEST(EnglishSet, HasEveryKeyOnceWithPaddedAndStatusTexts) {
    const auto& keys = Captions::keys();
    // The built-in set and the shipped English file hold the same keys, one line each: a caption added
    // to one and not the other is caught here (the other language files are checked below).
    std::set<std::string> inFile;
    for (const auto& line :
         test::readLines((std::filesystem::path(TOLVIK_SOURCE_DIR) / "lang" / "English.txt").string())) {
        std::string_view l = trimView(line);
        // The length test must come first, since substr alone would accept a shorter line and
        // store a truncated key. The set folds repeated keys, so its size is the number of
        // distinct keys in the file.
        if (l.size() >= 8 && (l.substr(0, 4) == "vCap" || l.substr(0, 4) == "vHlp"))
            inFile.insert(std::string(l.substr(0, 8)));
    }
    // Only the counts are compared here. A built-in key that the file lacks is named by
    // EnglishFileEqualsTheBuiltInSet, where its text would stay "unset".
    EXPECT_EQ(keys.size(), inFile.size());
    // A floor on the table size: removing captions on purpose means lowering this number as well.
    EXPECT_GE(keys.size(), 298u);
    std::set<std::string_view> unique(keys.begin(), keys.end());
    EXPECT_EQ(unique.size(), keys.size());
    Captions c;
    for (auto key : keys) {
        SCOPED_TRACE(std::string(key));
        ASSERT_EQ(key.size(), 8u);
        EXPECT_TRUE(key.substr(0, 4) == "vCap" || key.substr(0, 4) == "vHlp");
        if (Captions::isPadded(key)) {
            const std::string& t = c.get(key);
            // Three characters are the least that leave some text between the two blanks. It is an
            // ASSERT because front() and back() below need a text that is not empty.
            ASSERT_GE(t.size(), 3u);
            EXPECT_EQ(t.front(), ' ');
            EXPECT_EQ(t.back(), ' ');
        }
    }
    struct Case {
        const char* code;
        const char* text;
    } cases[] = {{"01", "Queued"},
                 {"02", "Searching"},
                 {"03", "Stopped"},
                 {"04", "Finish"},
                 {"05", "Error: Different Disk"},
                 {"06", "Error: Path not Found"},
                 {"07", "Scheduled Completed"},
                 {"08", "Completed"},
                 {"09", "Working ..."},
                 {"10", "Scheduled ..."},
                 {"21", "Error: Cannot Write Database"}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.code);
        EXPECT_EQ(c.get(statusCaptionKey(cs.code)), cs.text);
    }
    // A code without a caption gives an empty key, not some default one. The row texts depend on
    // this: a row with such a code keeps the status it has.
    EXPECT_TRUE(statusCaptionKey("11").empty());
    EXPECT_TRUE(statusCaptionKey("").empty());
    // Texts whose blanks and marks are part of the caption.
    EXPECT_EQ(c.get("vCap6035"), "Show Icons ( Do not display =  0 delay with scroll )");
    EXPECT_EQ(c.get("vHlp2130"), "Anything in any PATH that contains the Word: d:\\test");
    EXPECT_EQ(c.get("vCap6100"), "Clasic");
    EXPECT_EQ(c.get("vHlp0460"), "Deselect All Databases to Searc");
    EXPECT_EQ(c.get("vCap0640"), " Progress: ");
}

// A line is trimmed, then cut by position: eight characters of key, two of separator, the text,
// and one closing character. "vCap0010->Suche]" has 16 characters, so 8 + 2 + 1 are taken off and
// the five of "Suche" remain. The text is trimmed in turn, and a padded key then gets its own
// blanks back.
TEST(LanguageFile, LineRules) {
    struct Case {
        const char* what;
        std::string file;
        const char* key;
        std::string want;
    } cases[] = {
        {"plain line", "vCap0010= Suche;\n", "vCap0010", "Suche"},
        {"eleven characters give the empty text", "vCap0010= ;\n", "vCap0010", ""},
        {"key alone gives the empty text", "vCap0010\n", "vCap0010", ""},
        {"blanks around the line and the text", "  \tvCap0010=    Suche   ;  \r\n", "vCap0010", "Suche"},
        {"padded key gets one blank each side", "vCap0600= Found:;\n", "vCap0600", " Found: "},
        {"padded key with surplus blanks", "vCap0600=    Found:   ;\n", "vCap0600", " Found: "},
        {"empty padded key gives two blanks", "vCap0600= ;\n", "vCap0600", "  "},
        {"other letter case is not the key", "VCAP0010= Suche;\nvcap0010= Suche;\n", "vCap0010", "Search"},
        {"later line wins", "vCap0020= One;\nvCap0020= Two;\n", "vCap0020", "Two"},
        {"byte-order mark at the start", "\xEF\xBB\xBFvCap0010= Suche;\n", "vCap0010", "Suche"},
        {"no final line end", "vCap0010= Suche;", "vCap0010", "Suche"},
        {"any separators and closing character", "vCap0010->Suche]\n", "vCap0010", "Suche"},
        {"UTF-8 text kept byte for byte", "vCap0010= Búsqueda «ñ»;\n", "vCap0010", "Búsqueda «ñ»"},
        {"comment and unknown keys skipped", "; comment\nvCap9999= x;\nvHlp0550= y;\n\n", "vCap0010",
         "Search"},
        {"seven characters are no key", "vCap001\n", "vCap0010", "Search"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh set for each case, so that "Search" can only be the built-in text and not
        // something left by an earlier case.
        Captions caps;
        applyLanguageText(caps, c.file);
        EXPECT_EQ(caps.get(c.key), c.want);
    }
    Captions caps;
    // The result counts what was set: the comment and the unknown vCap9999 add nothing, which
    // leaves vCap0010 and vCap0020.
    EXPECT_EQ(applyLanguageText(caps, "; x\nvCap9999= x;\nvCap0010= A;\nvCap0020= B;\n"), 2);
}

struct LanguageFixture : ::testing::Test {
    // home must stay declared before state: members are initialised in the order of declaration,
    // and state is built from home.path().
    TempDir home;
    TolvikState state{home.path()};
    LanguageFixture() { test::makeDirs(state.vPathLng); }
};

TEST_F(LanguageFixture, MissingOrUnsafeNameChangesNothing) {
    // This file lies in home and not in the language folder. If "../Outside.txt" were followed to
    // it, vCap0010 would read "Outside" and the last check below would fail.
    writeFile(home / "Outside.txt", "vCap0010= Outside;\n");
    test::makeDirs(state.vPathLng + "Folder.txt");
    for (std::string name : {"", "Default", "Missing.txt", "../Outside.txt", ".", "..", "Folder.txt"}) {
        SCOPED_TRACE(name);
        // Starts as true so that the false expected below must have been written by the call. The
        // call itself still reports success: a name that cannot be loaded is not an error, it just
        // leaves the language as it was.
        bool loaded = true;
        EXPECT_TRUE(ChangeLanguage(state, state, state.captions, state, name, &loaded));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(state.vLangTolvik, "Default");
        EXPECT_EQ(state.captions.get("vCap0010"), "Search");
    }
}

TEST_F(LanguageFixture, SecondLanguageKeepsTheFirstOnesTextsForKeysItLacks) {
    writeFile(state.vPathLng + "A.txt", "vCap1000= NewA;\nvCap0010= SearchA;\n");
    writeFile(state.vPathLng + "B.txt", "vCap0010= SearchB;\n");
    writeFile(state.vPathLng + "Comments.txt", "; nothing but a comment\n");
    ASSERT_TRUE(ChangeLanguage(state, state, state.captions, state, "A.txt"));
    ASSERT_TRUE(ChangeLanguage(state, state, state.captions, state, "B.txt"));
    EXPECT_EQ(state.vLangTolvik, "B.txt");
    // Loading B does not reset the captions first, so texts pile up: vCap1000 is still A's,
    // vCap0010 was replaced by B, and vCap1010, set by neither, is the built-in one.
    EXPECT_EQ(state.captions.get("vCap1000"), "NewA");
    EXPECT_EQ(state.captions.get("vCap0010"), "SearchB");
    EXPECT_EQ(state.captions.get("vCap1010"), "Edit");
    // A file that sets no key still counts as loaded: its name becomes the current language while
    // the texts stay those of A and B.
    ASSERT_TRUE(ChangeLanguage(state, state, state.captions, state, "Comments.txt"));
    EXPECT_EQ(state.vLangTolvik, "Comments.txt");
    EXPECT_EQ(state.captions.get("vCap0010"), "SearchB");
}

// A file that sets no key still re-derives every status and schedule text from its code.
TEST_F(LanguageFixture, FileOfCommentsOnlyStillReDerivesTheRowTexts) {
    // The second line begins with ";", so its first eight characters are ";vCap401" and match no
    // key. Code 05 therefore still gives the built-in text below.
    writeFile(state.vPathLng + "Comments.txt", "; nothing but comments\n;vCap4010= x;\n");
    IndexRow ir;
    ir.entry.Status = "Stale text";
    ir.entry.StatusCode = "05";
    ir.entry.ScheduledCode = "1";
    ir.entry.ScheduledShown = "Stale";
    state.indexList.push_back(ir);
    SearchRow sr;
    sr.entry.Status = "Stale text";
    // Search rows hold their status code in TypeStatus, index rows in StatusCode; both go through
    // the same translation.
    sr.entry.TypeStatus = "04";
    state.searchList.push_back(sr);
    ASSERT_TRUE(ChangeLanguage(state, state, state.captions, state, "Comments.txt"));
    EXPECT_EQ(state.vLangTolvik, "Comments.txt");
    EXPECT_EQ(state.indexList[0].entry.Status, "Error: Different Disk");
    EXPECT_EQ(state.indexList[0].entry.ScheduledShown, "Yes");
    EXPECT_EQ(state.searchList[0].entry.Status, "Finish");
}

TEST_F(LanguageFixture, ReTranslatesStatusAndScheduleTextsFromTheirCodes) {
    writeFile(
        state.vPathLng + "X.txt",
        "vCap4010= Otro disco;\nvCap4000= En cola;\nvCap4120= Sí;\nvCap4110= No (es);\nvCap4090= Fin;\n");
    // The status is replaced only when it is not empty and its code has a caption: "Custom" with
    // code 11 and "Old text" without a code both stay. The schedule text has no such exception:
    // "1" gives the Yes caption, while "0" and an empty code give the No caption.
    struct Row {
        const char* status;
        const char* code;
        const char* sched;
        const char* wantStatus;
        const char* wantSched;
    } rows[] = {
        {"Error: Different Disk", "05", "1", "Otro disco", "Sí"},
        {"", "05", "0", "", "No (es)"},  // an empty status stays empty
        {"Custom", "11", "", "Custom", "No (es)"},
        {"Queued", "01", "1", "En cola", "Sí"},
        {"Old text", "", "0", "Old text", "No (es)"},
    };
    for (const auto& r : rows) {
        IndexRow ir;
        ir.entry.Status = r.status;
        ir.entry.StatusCode = r.code;
        ir.entry.ScheduledCode = r.sched;
        // The same old text for each row, so that "No (es)" can only come from the code and not
        // from what was shown before.
        ir.entry.ScheduledShown = "Yes";
        state.indexList.push_back(ir);
        SearchRow sr;
        sr.entry.Status = r.status;
        sr.entry.TypeStatus = r.code;
        state.searchList.push_back(sr);
    }
    ASSERT_TRUE(ChangeLanguage(state, state, state.captions, state, "X.txt"));
    // Both lists were filled in one loop, so index i means the same case in rows, indexList and
    // searchList.
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(state.indexList[i].entry.Status, rows[i].wantStatus);
        EXPECT_EQ(state.indexList[i].entry.ScheduledShown, rows[i].wantSched);
        EXPECT_EQ(state.searchList[i].entry.Status, rows[i].wantStatus);
    }
}

// The shipped English file and the built-in set are two copies of one table: they must agree.
TEST(ShippedLanguages, EnglishFileEqualsTheBuiltInSet) {
    std::filesystem::path file = std::filesystem::path(TOLVIK_SOURCE_DIR) / "lang" / "English.txt";
    Captions caps;
    // Overwrites the built-in texts first. Without this a key missing from the file would keep its
    // English text and compare equal.
    for (auto key : Captions::keys()) caps.set(key, "unset");
    applyLanguageText(caps, test::readFile(file.string()));
    for (auto key : Captions::keys()) EXPECT_EQ(caps.get(key), englishText(key)) << key;
}

// Every language file shipped with the program sets every key and keeps "Yes" and "No" apart.
TEST(ShippedLanguages, SetEveryKey) {
    std::filesystem::path dir = std::filesystem::path(TOLVIK_SOURCE_DIR) / "lang";
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        if (f.path().extension() != ".txt") continue;
        ++files;
        SCOPED_TRACE(f.path().filename().string());
        std::string text = test::readFile(f.path().string());
        std::set<std::string> named;
        for (const auto& line : test::readLines(f.path().string())) {
            // isKey lets in known keys only, so a misspelt key is not counted as named and the
            // right one is reported as missing.
            std::string_view l = trimView(line);
            if (l.size() >= 8 && Captions::isKey(l.substr(0, 8))) named.insert(std::string(l.substr(0, 8)));
        }
        for (auto key : Captions::keys()) EXPECT_TRUE(named.count(std::string(key))) << "missing " << key;
        Captions caps;
        EXPECT_EQ(applyLanguageText(caps, text), static_cast<int>(named.size()));  // one line per key
        EXPECT_NE(caps.get("vCap4120"), caps.get("vCap4110"));
        for (auto key : Captions::keys()) {
            // An empty padded caption reads as two blanks and never as an empty string, so this
            // check could not tell anything about it.
            if (Captions::isPadded(key)) continue;
            EXPECT_FALSE(caps.get(key).empty()) << "empty " << key;
        }
    }
    // Keeps the test from passing without having checked anything, should the folder hold no .txt
    // files.
    EXPECT_GE(files, 4);
}

// "Yes" and "No" decide the stored schedule flag: a language that makes them equal or empty is
// reported and both keep their built-in texts (issue: the next save switched every schedule on).
TEST_F(LanguageFixture, EqualOrEmptyYesAndNoKeepTheirBuiltInTexts) {
    const struct {
        const char* what;
        const char* file;
    } cases[] = {
        {"equal", "vCap4120= Si;\nvCap4110= Si;\nvCap0010= Buscar;\n"},
        {"empty no", "vCap4120= Si;\nvCap4110= ;\nvCap0010= Buscar;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is shared by the cases. Without the reset, "Buscar" from the first case would
        // satisfy the second even if its file had not been applied.
        state.captions.ResetLang();
        writeFile(state.vPathLng + "L.txt", c.file);
        bool loaded = false;
        Status s = ChangeLanguage(state, state, state.captions, state, "L.txt", &loaded);
        // The call fails and yet loaded is true: the other captions of the file are in use, and
        // the message names the key concerned.
        EXPECT_FALSE(s);
        EXPECT_NE(s.message.find("vCap4120"), std::string::npos) << s.message;
        EXPECT_TRUE(loaded);
        EXPECT_EQ(state.captions.get("vCap0010"), "Buscar");
        // Both texts go back together. In the "empty no" case "Si" is usable by itself, but it is
        // dropped too, so the pair is again "Yes" and "No".
        EXPECT_EQ(state.captions.get("vCap4120"), "Yes");
        EXPECT_EQ(state.captions.get("vCap4110"), "No");
    }
}

TEST(LanguageChoices, TxtFilesSortedOrDefault) {
    struct Case {
        const char* what;
        std::vector<std::string> files;  // created in lang/ (a name ending in "/" is a folder)
        std::vector<std::string> want;
    } cases[] = {
        {"no language folder", {}, {"Default"}},
        {"no .txt file", {"README", "notes.md"}, {"Default"}},
        {"sorted, extension kept",
         {"Deutsch.txt", "Català.txt", "English.txt", "README"},
         {"Català.txt", "Deutsch.txt", "English.txt"}},
        {"only the name \".txt\" is no language", {".txt", "a.TXT", "Suomi.txt"}, {"Suomi.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TolvikState state(home.path());
        // The folder is made only when there are files to put in it, so the first case runs
        // without any language folder.
        if (!c.files.empty()) test::makeDirs(state.vPathLng);
        for (const auto& f : c.files) writeFile(state.vPathLng + f, "");
        // The extension must be exactly ".txt" in lower case, which leaves out "a.TXT". When
        // nothing qualifies the list holds "Default", so it is not empty in that case either.
        EXPECT_EQ(languageFileChoices(state), c.want);
    }
}

// The steps build on one state and their order matters: each check starts from the font the
// previous step left.
TEST(LanguageChoices, StartFontIsTheWindowsOwnUntilTheSettingsNameAnother) {
    TempDir home;
    TolvikState state(home.path());
    setStartFont(state, "");
    EXPECT_EQ(state.vFontName, "Sans Serif");
    setStartFont(state, "Noto Sans");
    EXPECT_EQ(state.vFontName, "Noto Sans");
    readINI(state);  // no settings file: the window's font stays
    EXPECT_EQ(state.vFontName, "Noto Sans");
    // Written only now, because the readINI call above has to find no file. The font name is what
    // follows the colon.
    writeFile(home / "tolvik.ini", "00000000:DejaVu Serif\n");
    readINI(state);
    EXPECT_EQ(state.vFontName, "DejaVu Serif");
}

}  // namespace
}  // namespace tolvik
