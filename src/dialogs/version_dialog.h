// The Version dialog: says whether the reply of the version check equals this build's number, with a
// link to the home page (hidden when the build names none).
#pragma once
#include <QDialog>
#include <QString>
#include <functional>

#include "store/state.h"

class QLabel;
class QPushButton;

namespace tolvik {

// Opens a web address in the default browser (QDesktopServices unless a test replaces it).
std::function<bool(const QString& url)>& urlOpener();

// A centred, underlined link label with a hand cursor that opens `url`; hidden when `url` is empty.
void setUpHomePageLink(QLabel* label, const QString& url);

class TVersionTolvikMain : public QDialog {
    Q_OBJECT
  public:
    TVersionTolvikMain(TolvikState& state, const QString& homePage, QWidget* parent = nullptr);
    // PanelNewVersion := "latest" or "old" by comparing TolvikVersionWeb with TolvikVersion.
    void FormActivate();
    QString panelText() const;
    void retranslate();

  private:
    TolvikState& s_;
    QLabel* PanelNewVersion;
    QLabel* LabelWebTolvik;
    QPushButton* BitBtnOk;
};

}  // namespace tolvik
