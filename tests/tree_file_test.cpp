/*
 * Checks the way from path lines to a folder tree in its two stages: makeTreeOutline turns
 * numbered path lines into TAB-indented text, and FolderTree::build turns that outline into sorted
 * nodes. The first tests compare the outline's text, its line spans and its links back to the path
 * lines, and write it to disk. The later ones build trees from outlines made the same way and
 * check order, levels and parents, including irregular indentation and an empty outline.
 */
#include "search/tree_file.h"

#include <gtest/gtest.h>

#include "core/text.h"
#include "search/folder_tree.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

// Path-file lines from folders: "k[///]folder".
std::string pathFile(const std::vector<std::string>& folders) {
    // Folders "/a/" and "/b/" give "0[///]/a/\n1[///]/b/\n": numbers count from 0 and every line
    // ends in LF. Tests that need damaged lines or CR LF write their text by hand.
    std::string out;
    for (size_t i = 0; i < folders.size(); ++i) out += std::to_string(i) + "[///]" + folders[i] + "\n";
    return out;
}

// The list of split lines ends with this call, so callers work only with what the outline itself
// holds.
TreeOutline outlineOf(const std::string& text) { return makeTreeOutline(splitTextLines(text), "[///]"); }

// Each case pairs path-file text with the exact outline expected, TABs and blanks included, so a
// change to any indentation rule shows up as a changed string.
TEST(TreeFile, ExactTextForEachPathFile) {
    struct Case {
        const char* what;
        std::string pathFile;
        std::string treeFile;
    };
    const Case cases[] = {
        {"one line", pathFile({"/a/"}), "/a/\n"},
        {"nested, depth first", pathFile({"/a/", "/a/b/", "/a/b/c/", "/a/d/"}), "/a/\n\tb\n\t\tc\n\td\n"},
        {"two top folders", pathFile({"/a/", "/a/x/", "/b/", "/b/y/", "/b/y/z/"}),
         "/a/\n\tx\n/b/\n\ty\n\t\tz\n"},
        {"deep top path", pathFile({"/home/u/Fotos/", "/home/u/Fotos/2023/"}), "/home/u/Fotos/\n\t2023\n"},
        {"a blank after the TAB is dropped", pathFile({"/a/", "/a/ b/", "/a/ b/ c/"}), "/a/\n\tb\n\t\tc\n"},
        {"only the first blank, only after a TAB",
         pathFile({"/a/", "/a/  two/", "/a/my docs/", "/a/ a b/", "/a/x y\t z/"}),
         "/a/\n\t two\n\tmy docs\n\ta b\n\tx y\t z\n"},
        {"blank inside a top path stays", pathFile({"/my disk/", "/my disk/ sub/"}), "/my disk/\n\tsub\n"},
        // The substring tests take a path that holds the top path anywhere, not only at its start.
        {"top path inside a later path", pathFile({"/data/", "/mnt/data/", "/mnt/data/x/"}),
         "/data/\ndata\n\tx\n"},
        {"a path inside the top path becomes the top", pathFile({"/a/b/", "/a/b/c/", "/a/", "/a/e/"}),
         "/a/b/\n\tc\n/a/\n\te\n"},
        {"an empty last component: 2n TABs and the path", pathFile({"/a/", "/a//"}), "/a/\n\t\t/a//\n"},
        {"paths differing in case are unrelated", pathFile({"/A/", "/a/b/"}), "/A/\n/a/b/\n"},
        {"damaged lines are left out", "0[///]/a/\nno separator\n2[///]\n3[///]/a/b/\n", "/a/\n\tb\n"},
        {"CR LF line ends", "0[///]/a/\r\n1[///]/a/b/\r\n", "/a/\n\tb\n"},
        {"line 0 damaged: nothing", "/a/\n1[///]/a/b/\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeOutline o = outlineOf(c.pathFile);
        EXPECT_EQ(o.text, c.treeFile);
        // Rebuilds the text from the single lines, adding the LF that line(i) must not include. A
        // span that is off by one character fails here even when the whole text is right.
        std::string joined;
        for (size_t i = 0; i < o.lines.size(); ++i) joined += std::string(o.line(i)) + "\n";
        EXPECT_EQ(joined, c.treeFile) << "line spans";
    }
}

TEST(TreeFile, LinesRememberTheirPathLine) {
    TreeOutline o = outlineOf("0[///]/a/\nbad\n2[///]/a/b/\n3[///]/c/\n");
    ASSERT_EQ(o.lines.size(), 3u);
    EXPECT_EQ(o.lines[0].pathLine, 0u);
    EXPECT_EQ(o.lines[1].pathLine, 2u);
    EXPECT_EQ(o.lines[2].pathLine, 3u);
    EXPECT_EQ(o.separator, '/');
}

// The old content is 44 bytes and the new text 7, so any old bytes left behind would show after
// the new ones.
TEST(TreeFile, WrittenWholeAndReplaced) {
    test::TempDir dir;
    test::writeFile(dir / "tree.txt", "old content that is longer than the new one\n");
    ASSERT_TRUE(writeTreeFile(dir / "tree.txt", outlineOf(pathFile({"/a/", "/a/ b/"}))).ok);
    EXPECT_EQ(test::readFile(dir / "tree.txt"), "/a/\n\tb\n");
}

// "text@level" of every child of `node`, in the order shown.
std::vector<std::string> childrenOf(const FolderTree& t, uint32_t node) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < t.childCount(node); ++i) {
        uint32_t c = t.child(node, i);
        // Confirms that row and parent are the inverse of child for each node listed. A mismatch
        // is reported without cutting the list short.
        EXPECT_EQ(t.row(c), i);
        EXPECT_EQ(t.parent(c), node);
        out.push_back(std::string(t.text(c)) + "@" + std::to_string(t.level(c)));
    }
    return out;
}

// The folders are given out of order on purpose: siblings must come out sorted, while node numbers
// keep the order of the outline's lines.
TEST(FolderTree, ReadsTheOutlineAsAnIndentedTextLoaderDoes) {
    const std::string prt = pathFile({"/b/", "/b/zeta/", "/b/Alpha/", "/b/Alpha/in/", "/b/beta/", "/a/"});
    // Kept in a variable because the last loop looks up each node's original line in it; the views
    // need `prt` to stay alive as well.
    const std::vector<std::string_view> pathLines = splitTextLines(prt);
    TreeOutline o = makeTreeOutline(pathLines, "[///]");
    FolderTree t;
    t.build(o);
    ASSERT_EQ(t.nodeCount(), 6u);
    EXPECT_EQ(childrenOf(t, FolderTree::kRoot), (std::vector<std::string>{"/a/@0", "/b/@0"}));
    const uint32_t b = t.firstNode();  // the outline's first line, whatever its place after sorting
    EXPECT_EQ(t.text(b), "/b/");
    EXPECT_EQ(childrenOf(t, b), (std::vector<std::string>{"Alpha@1", "beta@1", "zeta@1"}));
    const uint32_t alpha = t.child(b, 0);
    EXPECT_EQ(childrenOf(t, alpha), (std::vector<std::string>{"in@2"}));
    // For an ordinary tree the texts spell each folder's path-file path.
    for (uint32_t n = 1; n <= t.nodeCount(); ++n)
        EXPECT_EQ(t.spelledPath(n), pathPartOf(pathLines[t.pathLine(n)], "[///]"));
}

TEST(FolderTree, LevelsFromLeadingBlanksAndTooDeepLines) {
    // "  two" keeps one blank after the outline's removal: it counts as one more level, and a line more
    // than one level deeper than the one before hangs below that one.
    TreeOutline o = outlineOf(pathFile({"/a/", "/a/x/", "/a/  two/", "/b/", "/b//"}));
    // The checks below use fixed node numbers, which hold only for exactly these five lines: 1 is
    // "/a/", 2 "x", 3 "two", 4 "/b/" and 5 "/b//".
    ASSERT_EQ(o.text, "/a/\n\tx\n\t two\n/b/\n\t\t/b//\n");
    FolderTree t;
    t.build(o);
    ASSERT_EQ(t.nodeCount(), 5u);
    EXPECT_EQ(childrenOf(t, 1), (std::vector<std::string>{"x@1"}));
    // One TAB and one blank make level 2, one deeper than "x" before it, so "two" hangs below "x"
    // although its path puts it directly in "/a/".
    EXPECT_EQ(childrenOf(t, 2), (std::vector<std::string>{"two@2"}));
    // Two TABs would mean level 2, but the line before is at level 0, so the node is placed at
    // level 1.
    EXPECT_EQ(childrenOf(t, 4), (std::vector<std::string>{"/b//@1"}));
}

// With no nodes firstNode gives 0, which is no folder's number as they start at 1, and the root
// can still be asked for its children.
TEST(FolderTree, EmptyOutlineGivesNoNodes) {
    FolderTree t;
    t.build(TreeOutline{});
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.firstNode(), 0u);
    EXPECT_EQ(t.childCount(FolderTree::kRoot), 0u);
}

}  // namespace
}  // namespace tolvik
