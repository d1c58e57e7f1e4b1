// The treemap of the statistics: every folder of the shown databases as a rectangle whose area is its
// bytes, nested, squarified and coloured by the kind of file that fills it most. A click or Return goes
// into a folder, Backspace goes up; Tab reaches it and the arrows move between the rectangles of the
// folder shown.
#pragma once
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "stats/catalogue_stats.h"

namespace tolvik {

class TreemapWidget : public QWidget {
    Q_OBJECT
  public:
    // A folder of one database, or the top of all of them (database -1) when several are shown.
    struct Node {
        int database = -1;
        uint32_t folder = SizeTree::kNone;
        bool operator==(const Node&) const = default;
    };

    explicit TreemapWidget(QWidget* parent = nullptr);

    // The trees to show (the result's trees, one per database, titled) and the start: the top folder.
    void setData(std::shared_ptr<const StatsResult> result, QStringList titles);
    // Texts: the kinds' names (in FileKind order), the name of the rectangle of a folder's own files, and
    // the name of the top when several databases are shown.
    void setTexts(QStringList kindNames, QString filesHere, QString allDatabases);
    static QColor kindColor(FileKind kind);

    Node current() const { return current_; }
    // From the top down to the folder shown.
    std::vector<Node> trail() const;
    QString nameOf(const Node& n) const;  // a folder's last name, a root's whole path
    QString pathOf(const Node& n) const;  // the full path (with the database's title when several)
    int64_t bytesOf(const Node& n) const;
    void goInto(const Node& n);
    void goUp();

    // The rectangles of the folder shown (not those nested in them), in layout order, and the one
    // chosen from the keyboard.
    int cellCount() const { return static_cast<int>(topCells_.size()); }
    QRectF cellRect(int i) const;
    Node cellNode(int i) const;
    bool cellIsFiles(int i) const;
    int selectedCell() const { return selected_; }
    // Lays out again now (the paint does it when needed); for measuring.
    void relayout();
    size_t drawnCount() const { return drawn_.size(); }

  Q_SIGNALS:
    void currentChanged();
    // The text of the rectangle under the pointer or chosen from the keyboard: path and size.
    void hovered(const QString& text);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

  private:
    struct Drawn {
        QRectF rect;
        Node node;
        bool files;  // the rectangle of the folder's own files
        int depth;
        FileKind kind;
        QRectF inner;  // where its sub-folders are drawn; empty when they are not
    };
    const SizeTree* tree(const Node& n) const;
    std::vector<Node> childrenOf(const Node& n) const;
    bool hasChildren(const Node& n) const;
    int64_t ownBytes(const Node& n) const;
    FileKind kindOf(const Node& n, bool files) const;
    void layoutNode(const Node& n, const QRectF& r, int depth);
    int drawnAt(const QPointF& p) const;
    QString describe(const Drawn& d) const;
    void select(int cell);
    void moveSelection(int dx, int dy);
    void announce();

    std::shared_ptr<const StatsResult> result_;
    QStringList titles_;
    QStringList kindNames_;
    QString filesHere_, allDatabases_;
    Node current_;
    std::vector<Drawn> drawn_;
    std::vector<int> topCells_;  // indexes into drawn_ of the rectangles of the folder shown
    bool laidOut_ = false;
    int selected_ = -1;
    int hover_ = -1;
    std::array<int, 256> advance_{};  // widths of the font's Latin-1 letters, for fitting labels
    QFont advanceFont_;
    bool advanceSet_ = false;
};

}  // namespace tolvik
