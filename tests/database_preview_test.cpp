/*
 * Checks the folder outline and the entry listing made from an indexed database's files, and the
 * lookup that turns a folder path into its number. The fixture writes small source files into one
 * temporary directory, indexes them into another, builds the outline and then lists single nodes
 * of it. Building has to come before listing, since a listing takes node ids from the outline last
 * built. Several cases change the files or the index-run marks in the shared state between those
 * two steps, to pin down what a listing reads afresh and when a database is left unread.
 */
#include "search/database_preview.h"

#include <gtest/gtest.h>

#include "core/text.h"
#include "index/walk_database.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using Outcome = DatabasePreview::Outcome;

// Each TEST_F gets a new instance, so directories, index list and run marks do not carry over from
// one case to the next.
class DatabasePreviewTest : public ::testing::Test {
  protected:
    DatabasePreviewTest() : state(home.path(), true) {}

    // Indexes `includes` as database `realName` and adds its row to the index list.
    void index(const std::vector<std::string>& includes, const std::string& realName = "abcdefghijklm") {
        // The files are written with the run flag up, as in an index run. Flag and name are both
        // cleared afterwards: a name left in vNameIndexDBNow is enough by itself to make a later
        // build of that database answer BeingIndexed.
        state.vHiloIndexStart = true;
        Status s = writeDatabaseFiles(state, state, state.vPathDB, realName, includes);
        ASSERT_TRUE(s.ok) << s.message;
        state.vHiloIndexStart = false;
        state.vNameIndexDBNow.clear();
        IndexRow row;
        row.entry.Name = "Title of " + realName;
        row.entry.RealName = realName;
        state.indexList.push_back(row);
    }
    // A file of one byte at `rel` under the source tree, its folders made.
    void put(const std::string& rel) {
        // The folder is what stands before the last slash: for "one/sub/b.jpg" the directory made
        // ends in "one/sub".
        test::makeDirs((src / rel).substr(0, (src / rel).rfind('/')));
        test::writeFile(src / rel, "x");
    }
    // A database that is missing or being indexed still gives an ok Status. The difference shows
    // only in the Outcome, so callers have to compare the returned value.
    Outcome build(size_t row = 0) {
        Outcome o;
        Status s = preview.build(state, state.indexList[row].entry, o);
        EXPECT_TRUE(s.ok) << s.message;
        return o;
    }
    // The children of a node as "text" in the order shown.
    std::vector<std::string> children(uint32_t node) const {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < preview.tree().childCount(node); ++i)
            out.emplace_back(preview.tree().text(preview.tree().child(node, i)));
        return out;
    }
    // Compares the shown text, which can differ from the folder's name on disk. A miss is recorded
    // as a failure and returns 0, so the calling test runs on.
    uint32_t childNamed(uint32_t node, std::string_view text) const {
        for (uint32_t i = 0; i < preview.tree().childCount(node); ++i)
            if (preview.tree().text(preview.tree().child(node, i)) == text)
                return preview.tree().child(node, i);
        ADD_FAILURE() << "no child " << text;
        return 0;
    }
    // Refills the one shared listing, so a check of listing.folder() or listing.database() speaks
    // of the node listed last. The names keep the listing's order, which several tests compare
    // exactly.
    std::vector<std::string> list(uint32_t node, Outcome expected = Outcome::Done) {
        Outcome o;
        Status s = preview.list(state, node, listing, o);
        EXPECT_TRUE(s.ok) << s.message;
        EXPECT_EQ(o, expected);
        std::vector<std::string> names;
        for (size_t i = 0; i < listing.size(); ++i) names.emplace_back(listing[i].name);
        return names;
    }

    // These two stay ahead of state: members are built in the order of declaration, and the
    // constructor hands home.path() to state. They are also destroyed after the objects that work
    // in their directories.
    test::TempDir home, src;
    TolvikState state;
    DatabasePreview preview;
    FolderListing listing;
};

TEST_F(DatabasePreviewTest, TwoTopFoldersEachWithItsFolders) {
    put("one/a.txt");
    put("one/sub/b.jpg");
    put("two/c.pdf");
    put("two/deep/er/d");
    index({src / "one", src / "two"});
    // Raised by hand so that the check after build shows that building puts it down.
    state.TreeExpandCollapse = true;
    ASSERT_EQ(build(), Outcome::Done);
    EXPECT_FALSE(state.TreeExpandCollapse);
    EXPECT_EQ(children(FolderTree::kRoot), (std::vector<std::string>{src / "one/", src / "two/"}));
    const uint32_t two = childNamed(FolderTree::kRoot, src / "two/");
    EXPECT_EQ(children(two), std::vector<std::string>{"deep"});
    // The outline is also written to tree.txt, with one tab for each level below a top folder: er
    // lies two levels below two/ and gets two tabs.
    EXPECT_EQ(test::readFile(state.vPathDB + "tree.txt"),
              src / "one/\n\tsub\n" + src / "two/\n\tdeep\n\t\ter\n");

    EXPECT_EQ(preview.tree().text(preview.tree().firstNode()), src / "one/");
    // The folder sub comes before a.txt although a.txt is first by name, so the subfolder leads
    // the files.
    EXPECT_EQ(list(preview.tree().firstNode()), (std::vector<std::string>{"sub", "a.txt"}));
    EXPECT_EQ(listing.folder(), src / "one/");
    EXPECT_EQ(listing.database(), "Title of abcdefghijklm");
    const uint32_t er = childNamed(childNamed(two, "deep"), "er");
    EXPECT_EQ(list(er), std::vector<std::string>{"d"});
    EXPECT_EQ(listing.folder(), src / "two/deep/er/");
}

// No line of the path file holds this folder without its blank, so finding a node's line by its
// shown text would miss here.
TEST_F(DatabasePreviewTest, BlankLedFolderNameIsShownWithoutItsBlank) {
    put(" lead/inside.txt");
    put("plain/x.txt");
    index({src.path()});
    ASSERT_EQ(build(), Outcome::Done);
    const uint32_t top = preview.tree().firstNode();
    EXPECT_EQ(children(top), (std::vector<std::string>{"lead", "plain"}));
    // The node still stands for the folder with its blank.
    const uint32_t lead = childNamed(top, "lead");
    EXPECT_EQ(preview.folderPath(lead), src / " lead/");
    EXPECT_EQ(list(lead), std::vector<std::string>{"inside.txt"});
}

TEST_F(DatabasePreviewTest, SingleLinePathFileGivesOneNodeWithItsEntries) {
    put("b.txt");
    put("a");
    // The include has files but no subfolder, which gives a path file of one line and an outline
    // of one node.
    index({src.path()});
    ASSERT_EQ(test::readLines(state.vPathDB + "abcdefghijklm.prt").size(), 1u);
    ASSERT_EQ(build(), Outcome::Done);
    EXPECT_EQ(preview.tree().nodeCount(), 1u);
    EXPECT_EQ(list(preview.tree().firstNode()), (std::vector<std::string>{"b.txt", "a"}));
}

TEST_F(DatabasePreviewTest, FolderWhoseLineIsGoneListsNothing) {
    put("keep/k.txt");
    put("gone/g.txt");
    index({src.path()});
    ASSERT_EQ(build(), Outcome::Done);
    const uint32_t top = preview.tree().firstNode();
    // Both nodes are fetched while the outline still matches the file. The change below does not
    // touch the outline, so their ids stay usable.
    const uint32_t gone = childNamed(top, "gone"), keep = childNamed(top, "keep");
    // The path file loses the folder's line after the tree was built.
    std::string prt;
    for (const std::string& l : test::readLines(state.vPathDB + "abcdefghijklm.prt"))
        if (l.find("/gone/") == std::string::npos) prt += l + "\n";
    test::writeFile(state.vPathDB + "abcdefghijklm.prt", prt);
    // A path no longer found gives an empty listing with Done, the outcome expected by default,
    // and not the entries of some other folder. The folder keep is still found, although the line
    // of another folder has gone from the file.
    EXPECT_TRUE(list(gone).empty());
    EXPECT_EQ(list(keep), std::vector<std::string>{"k.txt"});
}

TEST_F(DatabasePreviewTest, TopPathInsideAnotherIncludeStillListsTheRightFolder) {
    // The first include's path occurs inside the second's (not at its start): the outline takes the
    // second include for a folder below the first and shows it by its last name only. Its node still
    // lists the entries of its own folder.
    const std::string second = "mnt" + src.path() + "data/";
    put("data/d.txt");
    put(second + "m.txt");
    put(second + "sub/s.txt");
    index({src / "data", src / second});
    ASSERT_EQ(build(), Outcome::Done);
    ASSERT_EQ(children(FolderTree::kRoot), std::vector<std::string>{src / "data/"});
    const uint32_t shown = childNamed(preview.tree().firstNode(), "data");
    EXPECT_EQ(preview.folderPath(shown), src / second);
    EXPECT_EQ(list(shown), (std::vector<std::string>{"sub", "m.txt"}));
    EXPECT_EQ(listing.folder(), src / second);
    EXPECT_EQ(list(childNamed(shown, "sub")), std::vector<std::string>{"s.txt"});
}

TEST_F(DatabasePreviewTest, ReindexedFilesAreReadAgain) {
    put("a/one.txt");
    index({src.path()});
    ASSERT_EQ(build(), Outcome::Done);
    const uint32_t a = childNamed(preview.tree().firstNode(), "a");
    put("0first/z.txt");  // a new folder numbered before "a"
    put("a/two.txt");
    state.vHiloIndexStart = true;
    ASSERT_TRUE(writeDatabaseFiles(state, state, state.vPathDB, "abcdefghijklm", {src.path()}).ok);
    state.vHiloIndexStart = false;
    state.vNameIndexDBNow.clear();
    // The outline is still the one from before the second run, when a had another number. The
    // number therefore has to be looked up by path in the present files; one kept from build would
    // now belong to a different folder.
    auto names = list(a);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));
}

TEST_F(DatabasePreviewTest, DatabaseBeingIndexedIsNeverRead) {
    put("a/one.txt");
    index({src.path()});
    index({src.path()}, "otherdatabase");
    ASSERT_EQ(build(), Outcome::Done);
    const uint32_t top = preview.tree().firstNode();

    state.vHiloIndexStart = true;
    // While the run flag is up, nNumberIndexNow gives the row being indexed. Row 0 is refused both
    // to the preview that already has its outline and to a new one, while row 1 can still be
    // built.
    state.nNumberIndexNow = 0;
    EXPECT_EQ(list(top, Outcome::BeingIndexed), std::vector<std::string>{});
    DatabasePreview other;
    Outcome o;
    ASSERT_TRUE(other.build(state, state.indexList[0].entry, o).ok);
    EXPECT_EQ(o, Outcome::BeingIndexed);
    EXPECT_TRUE(other.empty());
    ASSERT_TRUE(other.build(state, state.indexList[1].entry, o).ok);
    EXPECT_EQ(o, Outcome::Done);

    // The walker's own mark is enough, even before the run flag is set.
    state.vHiloIndexStart = false;
    // With the flag down and -1 for the row, just the name is left to refuse row 1, which was
    // built without trouble a moment ago.
    state.nNumberIndexNow = -1;
    state.vNameIndexDBNow = "otherdatabase";
    ASSERT_TRUE(other.build(state, state.indexList[1].entry, o).ok);
    EXPECT_EQ(o, Outcome::BeingIndexed);
}

TEST_F(DatabasePreviewTest, WhatTheFocusChangeDoes) {
    index({src.path()});
    index({src.path()}, "otherdatabase");
    // The list has two rows, so a focus of 5 is out of range. The cases also fix which condition
    // wins: a focused database that is being indexed clears the preview even with the switch off,
    // whereas the switch alone being off keeps it as it is.
    struct Case {
        const char* what;
        int focused;
        bool selected, on, indexing;
        PreviewAction action;
    } cases[] = {
        {"no focused row", -1, true, true, false, PreviewAction::Keep},
        {"focused row out of range", 5, true, true, false, PreviewAction::Keep},
        {"ordinary", 1, true, true, false, PreviewAction::Build},
        {"nothing selected", 1, false, true, false, PreviewAction::Clear},
        {"switch off", 1, true, false, false, PreviewAction::Keep},
        {"focused database is being indexed", 0, true, true, true, PreviewAction::Clear},
        {"being indexed, switch off", 0, true, false, true, PreviewAction::Clear},
        {"another database is being indexed", 1, true, true, true, PreviewAction::Build},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.vHiloIndexStart = c.indexing;
        // An indexing case works on row 0, so focus 0 is the busy database and focus 1 is another
        // one.
        state.nNumberIndexNow = c.indexing ? 0 : -1;
        EXPECT_EQ(previewActionFor(state, c.focused, c.selected, c.on), c.action);
    }
}

TEST_F(DatabasePreviewTest, NothingToShow) {
    index({src.path()});
    // Three kinds of row end as NotIndexed: one with no files, one whose files hold no folder line
    // and no item, and one whose RealName leads out of the database directory.
    IndexRow never, tiny, unsafe;
    never.entry.RealName = "neverindexedx";
    tiny.entry.RealName = "tinytinytinyt";
    unsafe.entry.RealName = "../abcdefghijklm";
    test::writeFile(state.vPathDB + "tinytinytinyt.prt", "0\n");
    test::writeFile(state.vPathDB + "tinytinytinyt.dbt", ";Databases - NOT EDIT - v.2020\n");
    for (const IndexRow* r : {&never, &tiny, &unsafe}) {
        SCOPED_TRACE(r->entry.RealName);
        Outcome o;
        ASSERT_TRUE(preview.build(state, r->entry, o).ok);
        EXPECT_EQ(o, Outcome::NotIndexed);
        EXPECT_TRUE(preview.empty());
    }
    // The item file gone after the build: the listing stays empty.
    ASSERT_EQ(build(), Outcome::Done);
    ::unlink((state.vPathDB + "abcdefghijklm.dbt").c_str());
    EXPECT_TRUE(list(preview.tree().firstNode(), Outcome::NotIndexed).empty());
}

// A line is number, separator, path. The path /a/b/ stands under 1 and 7 and gives 1. A line
// without a separator or with x for a number is passed over, and /c/ after them still gives 5. The
// path has to match whole: /a without its closing slash is not found.
TEST(FolderNumberIndex, FirstLineOfAPathGivesItsNumber) {
    const std::string prt = "0[///]/a/\n1[///]/a/b/\n7[///]/a/b/\nx[///]/bad/\nno separator\n5[///]/c/\n";
    FolderNumberIndex index;
    index.build(splitTextLines(prt), "[///]");
    struct Case {
        const char* path;
        bool found;
        uint64_t number;
    } cases[] = {{"/a/", true, 0},    {"/a/b/", true, 1}, {"/c/", true, 5},
                 {"/bad/", false, 0}, {"/a", false, 0},   {"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // No line has the number 99, so a find that reports success without setting n fails the
        // check below.
        uint64_t n = 99;
        EXPECT_EQ(index.find(c.path, n), c.found);
        if (c.found) {
            EXPECT_EQ(n, c.number);
        }
    }
}

}  // namespace
}  // namespace tolvik
