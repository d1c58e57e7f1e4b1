// The Import dialog: asks for an archive, runs the core's import with its log kept scrolled to the end
// and its progress bar 0 to 7, and refuses to close while an import runs.
#pragma once
#include <QDialog>
#include <functional>

#include "store/state.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tolvik {

class WorkerJob;

class TImporDBMain : public QDialog {
    Q_OBJECT
  public:
    explicit TImporDBMain(TolvikState& state, QWidget* parent = nullptr);
    void retranslate();

    // OpenDialogImport: the archive to import, or empty when the user cancels.
    std::function<QString(QWidget* parent)> chooseImportFile;

    // Idle, log cleared, greeting written.
    void FormShow();
    // Starts the import on a worker; nothing while busy. imported() tells, once it has ended, that rows
    // may have been added (the caller refreshes).
    void BitBtnSelectDBClick();
    // Returns when the import in progress has ended (at once when none runs), running the events.
    void waitForImport();
    void BitBtnCloseClick();
    bool idle() const { return idle_; }
    bool imported() const { return imported_; }

  Q_SIGNALS:
    // An import has ended and the window's lists hold the catalogue as it left it.
    void importFinished();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    void appendLog(const QString& line);

    TolvikState& s_;
    bool idle_ = true;
    bool imported_ = false;
    QPlainTextEdit* MemoLog;
    QProgressBar* ProgressBarImport;
    QPushButton* BitBtnSelectDB;
    QPushButton* BitBtnClose;
    WorkerJob* worker_;
};

}  // namespace tolvik
