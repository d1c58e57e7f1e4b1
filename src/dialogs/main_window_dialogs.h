// Connects the main window's New, Edit, Delete, Import and Export buttons, its Setup and About links
// to the dialogs, which live as long as the window.
#pragma once
#include <QObject>

#include "dialogs/dialog_host.h"
#include "dialogs/tolvik_dialogs.h"

namespace tolvik {

class TTolvikMain;

class MainWindowDialogs : public QObject {
    Q_OBJECT
  public:
    // A child of `window`; connects its controls.
    explicit MainWindowDialogs(TTolvikMain& window);
    TolvikDialogs& dialogs() { return dialogs_; }

  private:
    DialogHost host_;
    TolvikDialogs dialogs_;
};

}  // namespace tolvik
