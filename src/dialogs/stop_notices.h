// The two stop notices, "Please, Stop Index" (TStopIndexMain) and "Please, Stop Search" (TStopSearchMain):
// small fixed-size modal dialogs centred on their parent, presented through the notice seam.
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace tolvik {

class Captions;

class TStopNoticeBase : public QDialog {
    Q_OBJECT
  public:
    TStopNoticeBase(QWidget* parent, const QString& title, const QString& text, const QString& ok);
    QLabel* PanelStop;
    QPushButton* BitBtnOk;
};

class TStopIndexMain : public TStopNoticeBase {
    Q_OBJECT
  public:
    TStopIndexMain(QWidget* parent, const Captions& captions);
};

class TStopSearchMain : public TStopNoticeBase {
    Q_OBJECT
  public:
    TStopSearchMain(QWidget* parent, const Captions& captions);
};

// Registers both windows as the presenters of the StopIndex / StopSearch notices; their texts are read
// from `captions` each time one is shown.
void registerStopNotices(const Captions& captions);

}  // namespace tolvik
