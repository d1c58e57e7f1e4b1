/*
 * Imports an archive into the catalogue from a modal dialog. A click picks the file, a worker
 * imports it into a copy of the state, and the callback at the end of the job takes the result
 * back into the state the window shows. idle_ ties the parts together: it turns false just before
 * the job starts and true again in that callback, and in between the two buttons do nothing and
 * the dialog refuses to close. FormShow() puts the flags, bar and log back to their starting
 * state, so a reused dialog needs it before it is shown again.
 */
#include "dialogs/import_dialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "archive/import_databases.h"
#include "dialogs/archive_worker.h"
#include "dialogs/dialog_texts.h"
#include "store/catalogue_update.h"
#include "views/worker_job.h"

namespace tolvik {

TImporDBMain::TImporDBMain(TolvikState& state, QWidget* parent) : QDialog(parent), s_(state) {
    setObjectName(QStringLiteral("TImporDBMain"));
    setModal(true);
    worker_ = new WorkerJob(this);
    // A replaceable function, so a caller can supply a path without the modal file prompt.
    chooseImportFile = [](QWidget* parent) {
        QFileDialog dialog(parent, QStringLiteral("Import File Tolvik ( *.exp )"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Import File (*.exp)"));
        dialog.setDefaultSuffix(QStringLiteral("exp"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().front();
    };

    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Past 10000 lines the oldest ones are dropped from the top, so a long import cannot grow the
    // log without bound.
    MemoLog->setMaximumBlockCount(10000);
    ProgressBarImport = new QProgressBar(this);
    ProgressBarImport->setObjectName(QStringLiteral("ProgressBarImport"));
    ProgressBarImport->setRange(0, 7);
    ProgressBarImport->setValue(0);
    ProgressBarImport->setTextVisible(false);
    BitBtnSelectDB = new QPushButton(this);
    BitBtnSelectDB->setObjectName(QStringLiteral("BitBtnSelectDB"));
    BitBtnSelectDB->setDefault(true);
    BitBtnClose = new QPushButton(this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    // Push buttons in a dialog are auto-default: left so, Close would answer Enter while it has
    // the focus, in place of the default button.
    BitBtnClose->setAutoDefault(false);

    ProgressBarImport->setMaximumHeight(12);  // a thin bar of its own: never mistaken for a text box
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnSelectDB);
    buttons->addWidget(BitBtnClose);
    auto* top = new QVBoxLayout(this);
    top->addWidget(MemoLog, 1);
    top->addWidget(ProgressBarImport);
    top->addLayout(buttons);
    setTabOrder(BitBtnSelectDB, BitBtnClose);
    setTabOrder(BitBtnClose, MemoLog);

    connect(BitBtnSelectDB, &QPushButton::clicked, this, [this] { BitBtnSelectDBClick(); });
    connect(BitBtnClose, &QPushButton::clicked, this, [this] { BitBtnCloseClick(); });
    retranslate();
    setMinimumSize(480, 260);  // the log keeps room for its lines
    resize(620, 360);
}

void TImporDBMain::retranslate() {
    setWindowTitle(captionText(s_, "vHlp1030"));
    BitBtnSelectDB->setText(captionText(s_, "vCap4470"));
    BitBtnClose->setText(captionText(s_, "vCap4480"));
    MemoLog->setAccessibleName(captionText(s_, "vCap4485"));
    ProgressBarImport->setAccessibleName(captionText(s_, "vHlp1030"));
}

// Sets idle_ without asking the worker, so it must not be called while an import runs: the dialog
// would then accept a second job.
void TImporDBMain::FormShow() {
    idle_ = true;
    imported_ = false;
    ProgressBarImport->setValue(0);
    MemoLog->clear();
    appendLog(qtext(importGreeting(s_)));
    BitBtnSelectDB->setFocus();
}

void TImporDBMain::appendLog(const QString& line) {
    MemoLog->appendPlainText(line);
    // Follows the newest line even when the user has scrolled up; going back to the left keeps the
    // start of long, unwrapped lines in view.
    QScrollBar* bar = MemoLog->verticalScrollBar();
    bar->setValue(bar->maximum());
    MemoLog->horizontalScrollBar()->setValue(0);
}

void TImporDBMain::BitBtnSelectDBClick() {
    if (!idle_) return;
    // An unset chooser counts as a cancel. A cancel leaves the log and imported_ as they were.
    const QString file = chooseImportFile ? chooseImportFile(this) : QString();
    if (file.isEmpty()) {
        ProgressBarImport->setValue(0);
        return;
    }
    idle_ = false;
    // The import runs on a worker over a copy of the state; its log lines come back as posts, and at
    // its end the window's lists take the catalogue as the import left it (saved or not).
    std::shared_ptr<TolvikState> copy = s_.workerCopy();
    ArchiveJobView view;
    view.clearLog = [this] { MemoLog->clear(); };
    view.logLine = [this](const QString& line) { appendLog(line); };
    view.progress = [this](int position) { ProgressBarImport->setValue(position); };
    // Both lambdas hold the shared copy, so it lives until the second one has adopted it.
    startArchiveJob(
        *worker_, std::move(view),
        [copy, path = utf8(file)](const ArchiveSink& sink, std::stop_token) {
            importArchive(*copy, path, sink);  // faults are lines of the log; rows read before them stay
        },
        [this, copy] {
            // The order matters: the catalogue is taken over first and idle_ is true before the
            // signal, so a slot of importFinished can read the new lists and close the dialog.
            // imported_ is set whatever the import achieved, even when it added no row.
            adoptCatalogue(s_, *copy);
            imported_ = true;
            ProgressBarImport->setValue(0);
            idle_ = true;
            Q_EMIT importFinished();
        });
}

void TImporDBMain::waitForImport() {
    if (idle_) return;
    // Waiting without an event loop would hold up the posts by which the worker reports back.
    QEventLoop loop;
    connect(this, &TImporDBMain::importFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

void TImporDBMain::BitBtnCloseClick() {
    if (idle_) QDialog::reject();
}

// Escape arrives here through QDialog's own key handling, so this test is what keeps it from
// closing the dialog during an import.
void TImporDBMain::reject() {
    if (idle_) QDialog::reject();
}

void TImporDBMain::closeEvent(QCloseEvent* event) {
    if (idle_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TImporDBMain::keyPressEvent(QKeyEvent* event) {
    // Swallowed whenever it arrives as a key press, idle or not. Where the window system turns
    // Alt+F4 into a close request instead, closeEvent() decides.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tolvik
