/*
 * Exercises a preview made of a folder tree and an item list, filled from index databases that the
 * fixture writes over small temporary trees. A test builds the databases first, then calls the
 * preview's handlers directly or changes the tree's current index, and reads the outcome from the
 * two models and views. The preview and the tests share the state object: its index list gives the
 * row numbers passed in, and its flags say whether an index run is on and what the next title
 * click does. The last test needs no database and checks the file type icons for both icon
 * sources.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTreeView>

#include "index/walk_database.h"
#include "search/file_icon_index.h"
#include "store/state.h"
#include "support/test_support.h"
#include "views/file_icons.h"
#include "views/folder_list_model.h"
#include "views/tree_preview.h"
#include "views/tree_preview_model.h"

namespace tolvik {
namespace {

// The statics keep argc and argv alive after the call, because QApplication holds on to both for
// its whole life.
QApplication& app() {
    static int argc = 1;
    static char name[] = "gui_tree_preview_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals go first, and a static application object torn down
    // after them would touch them.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

class TreePreviewTest : public ::testing::Test {
  protected:
    // The comma expression creates the application before the tree views among the later members,
    // since a QWidget cannot be constructed without one.
    TreePreviewTest() : state((app(), home.path()), true), preview(state) {
        preview.attach(&folders, &items);
    }

    void put(const std::string& rel, const std::string& content = "x") {
        // Cutting at the last slash leaves the parent folder: "one/sub/deep/x.txt" creates
        // src/one/sub/deep before the file is written.
        test::makeDirs((src / rel).substr(0, (src / rel).rfind('/')));
        test::writeFile(src / rel, content);
    }
    void index(const std::vector<std::string>& includes, const std::string& realName) {
        state.vHiloIndexStart = true;
        ASSERT_TRUE(writeDatabaseFiles(state, state, state.vPathDB, realName, includes).ok);
        // The flag has to be off again before a test focuses a database, because the preview shows
        // nothing for the database an index run is working on.
        state.vHiloIndexStart = false;
        state.vNameIndexDBNow.clear();
        IndexRow row;
        row.entry.Name = "Disk " + realName;
        row.entry.RealName = realName;
        // The order of the calls decides the row number: the first database becomes 0 and the
        // second 1, as the tests pass them to the preview.
        state.indexList.push_back(row);
    }
    // A database of two top folders, and a second one.
    void twoDatabases() {
        // The files are chosen for the checks on sorting and icons: sizes of 5, 0 and 1 bytes, an
        // upper-case extension, a name without an extension, and one extension that has no icon.
        put("one/b.txt", "12345");
        put("one/a.JPG");
        put("one/empty.bin", "");
        put("one/notes");
        put("one/german.lng");
        put("one/sub/deep/x.txt");
        put("two/c.pdf");
        index({src / "one", src / "two"}, "aaaaaaaaaaaaa");
        index({src / "two"}, "bbbbbbbbbbbbb");
    }
    // Reads the rows in their present order, so one comparison checks both content and sorting. It
    // asks the model, so columns hidden in the view can be read too.
    QStringList column(int c) const {
        QStringList out;
        for (int r = 0; r < itemModel()->rowCount(); ++r) out << itemModel()->cellText(r, c);
        return out;
    }
    TreePreviewModel* folderModel() const { return preview.folderModel(); }
    FolderListModel* itemModel() const { return preview.itemModel(); }
    QString text(const QModelIndex& i) const { return i.data().toString(); }

    // The order of declaration matters: state is initialised from home and preview from state, and
    // destruction in reverse ends the preview before the views and the state it works on.
    test::TempDir home, src;
    TolvikState state;
    QTreeView folders, items;
    TreePreview preview;
};

TEST_F(TreePreviewTest, FocusBuildsTheTreeAndListsTheFirstFolder) {
    twoDatabases();
    preview.focusChanged(0, true);
    ASSERT_EQ(folderModel()->rowCount(), 2);
    const QModelIndex one = folderModel()->index(0, 0), two = folderModel()->index(1, 0);
    EXPECT_EQ(text(one), QString::fromStdString(src / "one/"));
    EXPECT_EQ(text(two), QString::fromStdString(src / "two/"));
    EXPECT_FALSE(one.data(Qt::DecorationRole).value<QIcon>().isNull());
    ASSERT_EQ(folderModel()->rowCount(one), 1);
    // Top nodes show their full path, deeper ones only their own name, with the full path in the
    // tool tip.
    const QModelIndex sub = folderModel()->index(0, 0, one);
    EXPECT_EQ(text(sub), "sub");
    EXPECT_EQ(folderModel()->parent(sub), one);
    EXPECT_EQ(sub.data(Qt::ToolTipRole).toString(), QString::fromStdString(src / "one/sub/"));
    // This folder holds just c.pdf, and files get no node in the tree.
    EXPECT_EQ(folderModel()->rowCount(two), 0);
    EXPECT_TRUE(folders.isExpanded(one));
    EXPECT_EQ(folders.currentIndex(), one);

    // The first folder is listed: sub-folders first, then by extension, names without one last.
    EXPECT_EQ(column(1), (QStringList{"sub", "empty.bin", "a.JPG", "german.lng", "b.txt", "notes"}));
    // Six rows are five files and "sub". The sub-folder's row gives the folder it lies in, not its
    // own path.
    EXPECT_EQ(column(2), QStringList(6, QString::fromStdString(src / "one/")));
    EXPECT_EQ(column(3), (QStringList{" Folder", ".bin", ".JPG", ".lng", ".txt", ""}));
    // Row 1 is empty.bin and row 4 is b.txt. Column 4 holds the size as readable text, column 7
    // the bare number.
    EXPECT_EQ(column(4)[1], "0 Bytes");
    EXPECT_EQ(column(4)[4], "5 Bytes");
    EXPECT_EQ(column(6), QStringList(6, "Disk aaaaaaaaaaaaa"));
    EXPECT_EQ(column(7)[4], "5");
    // These values, with case ignored, are in the order of the rows: the space in " Folder" comes
    // before any dot, and the tildes put names without an extension after ".txt".
    EXPECT_EQ(column(8), (QStringList{" Folder", ".bin", ".JPG", ".lng", ".txt", ".~~~"}));
    EXPECT_EQ(column(9), (QStringList{"f", "a", "a", "a", "a", "a"}));
    EXPECT_FALSE(column(10)[0].isEmpty());
    EXPECT_FALSE(column(5)[0].isEmpty());
    EXPECT_EQ(itemModel()->headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(itemModel()->headerData(8, Qt::Horizontal).toString(), "Extension (Hide)");
    EXPECT_TRUE(items.isColumnHidden(7));
    EXPECT_FALSE(items.isColumnHidden(6));

    // Icons by kind and extension from the preview's table: ".lng" has none.
    const QStringList names = column(1);
    EXPECT_EQ(itemModel()->iconIndex(static_cast<int>(names.indexOf("sub"))), kIconFolder);
    EXPECT_EQ(itemModel()->iconIndex(static_cast<int>(names.indexOf("a.JPG"))), kIconImage);
    EXPECT_EQ(itemModel()->iconIndex(static_cast<int>(names.indexOf("notes"))), kIconFile);
    const int lng = static_cast<int>(names.indexOf("german.lng"));
    // A row without an icon returns an invalid variant, not an empty QIcon.
    EXPECT_FALSE(itemModel()->index(lng, 0).data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(itemModel()->index(0, 0).data(Qt::DecorationRole).isValid());

    // Choosing another folder lists it.
    folders.setCurrentIndex(two);
    EXPECT_EQ(column(1), QStringList{"c.pdf"});
}

TEST_F(TreePreviewTest, HeaderClicksSortAndTheSelectionFollowsItsRow) {
    twoDatabases();
    preview.focusChanged(0, true);
    items.setCurrentIndex(itemModel()->index(4, 1));  // "b.txt"
    ASSERT_EQ(items.currentIndex().data().toString(), "b.txt");

    preview.headerClicked(1);
    // Sorting by name gives folders no special place, so "sub" comes last here.
    EXPECT_EQ(column(1), (QStringList{"a.JPG", "b.txt", "empty.bin", "german.lng", "notes", "sub"}));
    EXPECT_EQ(items.header()->sortIndicatorSection(), 1);
    EXPECT_EQ(items.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // "b.txt" has moved from row 4 to row 1, so a selection kept by row number would now be on
    // "german.lng".
    EXPECT_EQ(items.currentIndex().data().toString(), "b.txt");
    preview.headerClicked(1);
    EXPECT_EQ(column(1), (QStringList{"sub", "notes", "german.lng", "empty.bin", "b.txt", "a.JPG"}));
    EXPECT_EQ(items.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A click on another column starts ascending, although the last sort was descending.
    preview.headerClicked(4);  // by stored size, as numbers
    EXPECT_EQ(items.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // The last value is compared with itself, which leaves the size of the folder "sub" open and
    // fixes only the five file sizes.
    EXPECT_EQ(column(7), (QStringList{"0", "1", "1", "1", "5", column(7).last()}));

    // A fresh listing is in extension order again, the header's mark untouched.
    folders.setCurrentIndex(folderModel()->index(1, 0));
    // Going to the other folder and back is needed, because setting the index that is already
    // current signals no change and would list nothing anew.
    folders.setCurrentIndex(folderModel()->index(0, 0));
    EXPECT_EQ(column(1).first(), "sub");
    EXPECT_EQ(items.header()->sortIndicatorSection(), 4);
}

TEST_F(TreePreviewTest, TitleClicksExpandThenCollapseEveryNode) {
    twoDatabases();
    // Set to true beforehand so that the next check proves that building the tree resets it.
    state.TreeExpandCollapse = true;
    preview.focusChanged(0, true);
    EXPECT_FALSE(state.TreeExpandCollapse);
    const QModelIndex one = folderModel()->index(0, 0);
    const QModelIndex sub = folderModel()->index(0, 0, one);
    // Building opens the top node but not the one below, so the title click has something left to
    // expand.
    EXPECT_FALSE(folders.isExpanded(sub));
    preview.titleClicked();
    EXPECT_TRUE(folders.isExpanded(one));
    EXPECT_TRUE(folders.isExpanded(sub));
    EXPECT_TRUE(state.TreeExpandCollapse);
    preview.titleClicked();
    EXPECT_FALSE(folders.isExpanded(one));
    EXPECT_FALSE(folders.isExpanded(sub));
    EXPECT_FALSE(state.TreeExpandCollapse);

    // The flag flips even with an empty tree.
    preview.clear();
    preview.titleClicked();
    EXPECT_TRUE(state.TreeExpandCollapse);
}

TEST_F(TreePreviewTest, SwitchSelectionAndIndexRunEmptyTheViews) {
    twoDatabases();
    preview.focusChanged(0, true);
    ASSERT_EQ(folderModel()->rowCount(), 2);

    preview.switchChanged(false, 0, true);
    EXPECT_EQ(folderModel()->rowCount(), 0);
    EXPECT_EQ(itemModel()->rowCount(), 0);
    EXPECT_EQ(preview.switchCaption(), "Off");
    preview.focusChanged(1, true);  // switched off: nothing is built
    EXPECT_EQ(folderModel()->rowCount(), 0);

    preview.switchChanged(true, 1, false);  // on, but no row selected
    EXPECT_EQ(folderModel()->rowCount(), 0);
    EXPECT_EQ(preview.switchCaption(), "On");
    // The second database was made from the folder "two" alone, hence one top node.
    preview.switchChanged(true, 1, true);
    EXPECT_EQ(folderModel()->rowCount(), 1);

    // The index run starts on the database shown: a folder click empties both views.
    state.vHiloIndexStart = true;
    state.nNumberIndexNow = 1;
    // Clearing the current index first makes the next line a real change even if the first node
    // was already current.
    folders.setCurrentIndex(QModelIndex());
    folders.setCurrentIndex(folderModel()->index(0, 0));
    EXPECT_EQ(folderModel()->rowCount(), 0);
    EXPECT_EQ(itemModel()->rowCount(), 0);
    // Focusing it empties them too; another database still shows.
    preview.focusChanged(0, true);
    EXPECT_EQ(folderModel()->rowCount(), 2);
    // Row 1 matches nNumberIndexNow. The two nodes of database 0 are on show at this point, so the
    // empty tree is the work of this call.
    preview.focusChanged(1, true);
    EXPECT_EQ(folderModel()->rowCount(), 0);
}

TEST_F(TreePreviewTest, WorkIndicatorLightsWhileFilesAreRead) {
    twoDatabases();
    std::vector<bool> seen;
    // The lambda is called directly by the signal, so the list is complete when focusChanged
    // returns, without running an event loop.
    QObject::connect(&preview, &TreePreview::busyChanged, [&](bool b) { seen.push_back(b); });
    preview.focusChanged(0, true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));  // the tree, then the first folder
    EXPECT_FALSE(preview.busy());
}

TEST(FileTypeIcons, EveryImageHasAPictureWithOrWithoutATheme) {
    // There is no fixture here to create the application, which pixmaps need.
    app();
    for (FileIconSource source : {FileIconSource::Shipped, FileIconSource::Theme}) {
        setFileIconSource(source);
        for (int i = 0; i < kFileIconCount; ++i) {
            SCOPED_TRACE(i);
            QIcon icon = fileTypeIcon(i);
            ASSERT_FALSE(icon.isNull());
            EXPECT_FALSE(icon.pixmap(16, 16).isNull());
            EXPECT_FALSE(themeIconNames(i).isEmpty());
        }
        // An index that stands for no image gives a null icon, not a default picture.
        EXPECT_TRUE(fileTypeIcon(kNoFileIcon).isNull());
        EXPECT_TRUE(fileTypeIcon(-1).isNull());
    }
    // The source is set for the whole process, so it is put to Theme whatever order the loop used.
    setFileIconSource(FileIconSource::Theme);
    // The shipped pictures come in 16 and 32 pixels.
    QIcon image = shippedFileTypeIcon(kIconImage);
    EXPECT_EQ(image.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    EXPECT_EQ(image.pixmap(16, 16).toImage().size(), QSize(16, 16));
    // Different images have different pictures.
    EXPECT_NE(shippedFileTypeIcon(kIconImage).pixmap(16, 16).toImage(),
              shippedFileTypeIcon(kIconAudio).pixmap(16, 16).toImage());
}

}  // namespace
}  // namespace tolvik
