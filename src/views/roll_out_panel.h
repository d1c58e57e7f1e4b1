// A collapsible panel with a title button (the search side's "Date - Size Select" and "Text Select"):
// collapsed at start, the title button expands or collapses the body, keyboard and screen readers included.
#pragma once
#include <QWidget>

class QToolButton;

namespace tolvik {

class RollOutPanel : public QWidget {
    Q_OBJECT
  public:
    explicit RollOutPanel(QWidget* parent = nullptr);

    QWidget* body() const { return body_; }
    QToolButton* titleButton() const { return title_; }
    void setTitle(const QString& text);
    bool expanded() const;
    void setExpanded(bool on);

  Q_SIGNALS:
    void expandedChanged(bool on);

  private:
    QToolButton* title_;
    QWidget* body_;
};

// The round run indicator of the status row: the highlight colour while lit, the light 3-D face otherwise.
class IndicatorShape : public QWidget {
    Q_OBJECT
  public:
    explicit IndicatorShape(QWidget* parent = nullptr);
    void setLit(bool on);
    bool lit() const { return lit_; }
    QSize sizeHint() const override { return {40, 18}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool lit_ = false;
};

}  // namespace tolvik
