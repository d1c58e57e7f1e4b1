#include "dialogs/main_window_dialogs.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

#include "dialogs/dialog_texts.h"
#include "dialogs/setup_dialog.h"
#include "views/notices.h"
#include "views/tolvik_main.h"
#include "views/tree_preview.h"

namespace tolvik {

namespace {

constexpr int kResultsFolderColumn = 2;  // "Folder" of the results list

}  // namespace

MainWindowDialogs::MainWindowDialogs(TTolvikMain& window)
    : QObject(&window), host_(window.state(), &window), dialogs_(host_) {
    TTolvikMain* w = &window;
    host_.focusedIndexRow = [w] {
        QItemSelectionModel* sel = w->VSTIndexDB->selectionModel();
        const QModelIndex current = w->VSTIndexDB->currentIndex();
        return sel && sel->hasSelection() && current.isValid() ? current.row() : -1;
    };
    host_.setScheduleTimer = [w](bool on) {
        if (on)
            w->TimerScheduled->start();
        else
            w->TimerScheduled->stop();
    };
    // The lists follow the core's row notices; nothing more to do for them here.
    host_.clearTreePreview = [w] {
        if (w->treePreview()) w->treePreview()->clear();
    };
    host_.clearResults = [w] {
        QAbstractItemModel* m = w->VSTSelectFilesINFO->model();
        if (m && m->rowCount() > 0) m->removeRows(0, m->rowCount());
    };
    host_.resultRowCount = [w] {
        return w->VSTSelectFilesINFO->model() ? w->VSTSelectFilesINFO->model()->rowCount() : 0;
    };
    host_.selectedResultCount = [w] {
        QItemSelectionModel* sel = w->VSTSelectFilesINFO->selectionModel();
        return sel ? static_cast<int>(sel->selectedRows().size()) : 0;
    };
    host_.rewriteSelectedResultFolders = [w](const FolderRewrite& rewrite) {
        QAbstractItemModel* m = w->VSTSelectFilesINFO->model();
        QItemSelectionModel* sel = w->VSTSelectFilesINFO->selectionModel();
        if (!m || !sel) return;
        QModelIndexList rows = sel->selectedRows();
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        for (const QModelIndex& r : rows) {
            const QModelIndex cell = m->index(r.row(), kResultsFolderColumn);
            m->setData(cell, qtext(rewrite(utf8(cell.data().toString()))));
        }
    };
    host_.writeSettings = [w] {
        if (Status st = w->WriteIni(); !st)
            showNotice(w, Notice{NoticeKind::Warning, w->windowTitle(), qtext(st.message)});
    };
    host_.applyFont = [w](const QString& family, int size) {
        QFont f = w->font();
        if (!family.isEmpty()) f.setFamily(family);
        if (size > 0) f.setPointSize(size);
        w->setFont(f);
    };
    host_.setGridLines = [w](bool on) { w->settings().gridLines = on; };
    host_.setShowIcons = [w](bool on) {
        w->settings().showIcons = on;
        w->VSTSelectFilesINFO->viewport()->update();
    };
    host_.repaintResults = [w] {
        w->settings().originalIcons = w->state().CreateIconOK;
        w->VSTSelectFilesINFO->viewport()->update();
    };
    host_.languageChanged = [w] { w->pushCaptions(); };

    connect(w->BitBtnNewDB, &QPushButton::clicked, this, [this] { dialogs_.BitBtnNewDBClick(); });
    connect(w->BitBtnEditDB, &QPushButton::clicked, this, [this] { dialogs_.BitBtnEditDBClick(); });
    connect(w->BitBtnDeleteDB, &QPushButton::clicked, this, [this] { dialogs_.BitBtnDeleteDBClick(); });
    connect(w->BitBtnImportDB, &QPushButton::clicked, this, [this] { dialogs_.BitBtnImportDBClick(); });
    connect(w->BitBtnExportDB, &QPushButton::clicked, this, [this] { dialogs_.BitBtnExportDBClick(); });
    connect(w->StaticTextSetup, &QToolButton::clicked, this, [this, w] {
        dialogs_.setupDialog().applySettings(w->settings());
        dialogs_.StaticTextSetupClick();
    });
    connect(w->StaticTextAbout, &QToolButton::clicked, this,
            [this, w] { dialogs_.StaticTextAboutClick(w->windowTitle()); });
}

}  // namespace tolvik
