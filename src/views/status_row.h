// The window's bottom row (the help line and the search and index run indicators) and the sunken status
// labels under the lists, placed on the spans of views/panel_layout.h and widened for longer captions.
#pragma once
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>

#include "views/panel_layout.h"

namespace tolvik {

class HoverHelp;
class IndicatorShape;

// A sunken, plain-text status label named `name`.
QLabel* statusLabel(QWidget* parent, const char* name);

// Places labels on their spans; a label whose text needs more room than its span (a longer language)
// is widened and the following labels move right, the last one giving up the width.
template <size_t N>
void placeLabels(QLabel* const (&labels)[N], std::array<Span, N> spans, int height, int totalWidth) {
    int shift = 0;
    for (size_t i = 0; i < N; ++i) {
        spans[i].left += shift;
        const int need = labels[i]->fontMetrics().horizontalAdvance(labels[i]->text()) + 12;
        if (i + 1 < N && spans[i].width < need) {
            shift += need - spans[i].width;
            spans[i].width = need;
        }
    }
    spans[N - 1].width = std::min(spans[N - 1].width, totalWidth - spans[N - 1].left);
    for (size_t i = 0; i < N; ++i)
        labels[i]->setGeometry(spans[i].left, 0, std::max(0, spans[i].width), height);
}

// PanelStatusHelp: the help line PanelHelpInfo, then the search (Panel38) and index (Panel37) indicators.
class StatusRow : public QWidget {
    Q_OBJECT
  public:
    explicit StatusRow(QWidget* parent = nullptr);

    QLabel* helpLine() const { return help_; }
    // Shows `text` in the help line for a moment; then the line gets back what it showed before, unless
    // something else was written there meanwhile.
    void say(const QString& text);
    static constexpr int kSayMs = 5000;
    void setSearchLit(bool on);
    void setIndexLit(bool on);
    void registerHoverHelp(HoverHelp& h);

  private:
    QLabel* help_ = nullptr;
    QTimer* sayTimer_ = nullptr;
    QString said_, before_;
    QWidget* searchFrame_ = nullptr;
    QWidget* indexFrame_ = nullptr;
    IndicatorShape* search_ = nullptr;
    IndicatorShape* index_ = nullptr;
};

}  // namespace tolvik
