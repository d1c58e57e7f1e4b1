// The notice that the databases folder in use is gone and the default one is used instead: its text,
// its window TDBPathErrorMain, and the call that shows it through the notice seam.
#pragma once
#include <QDialog>
#include <QString>
#include <string>

#include "core/program_paths.h"

class QLabel;
class QPushButton;

namespace tolvik {

// "Warning: Database Path is Wrong .. " and, on the next line, "Changing Database Path to: " + folder.
QString databasePathErrorText(const std::string& pathDB);

class TDBPathErrorMain : public QDialog {
    Q_OBJECT
  public:
    explicit TDBPathErrorMain(QWidget* parent = nullptr);
    void setMessage(const QString& text);

  private:
    QLabel* PanelDBError;
    QPushButton* BitBtnOk;
};

// Shows the notice for the state's (already reset) vPathDB, modally, through showNotice. The notice's
// text is the folder now in use; the window builds its message from it.
void showDatabasePathError(QWidget* parent, const ProgramPaths& state);

// Makes TDBPathErrorMain the window of the database-path notice kind (text: the folder now in use).
void registerDatabasePathErrorPresenter();

}  // namespace tolvik
