/*
 * Draws folder trees as nested rectangles and lets mouse and keyboard walk through them. relayout
 * runs layoutNode from current_ and fills drawn_, each folder before those nested in it, an order
 * that both painting and hit tests rely on. topCells_ lists the depth 0 entries; selected_ indexes
 * topCells_, while hover_ indexes drawn_ directly. A change of data, folder or size clears
 * laidOut_, and whoever next needs the rectangles, a paint or an input event, has to lay out
 * first. goInto and goUp move current_; select and announce pass the keyboard's choice on to
 * listeners and screen readers.
 */
#include "views/treemap_widget.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "stats/treemap_layout.h"

namespace tolvik {

namespace {

constexpr int kMaxDepth = 8;      // nesting drawn below the folder shown
constexpr double kNestFrom = 28;  // a rectangle shows its sub-folders when both sides are at least this
constexpr double kPad = 2;        // between a folder's edge and its sub-folders

QString treemapSize(int64_t bytes) { return QString::fromStdString(FormatSize(bytes)).trimmed(); }

}  // namespace

TreemapWidget::TreemapWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and hovering would do
    // nothing.
    setMouseTracking(true);
    setMinimumSize(200, 120);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor TreemapWidget::kindColor(FileKind kind) {
    // Mid tones that take dark text and stand out on light and dark windows alike.
    static const QColor colors[kFileKindCount] = {
        QColor(0x6a, 0x9f, 0xd8),  // pictures
        QColor(0xe8, 0x7a, 0x7c),  // video
        QColor(0x7c, 0xc7, 0xbf),  // audio
        QColor(0xf2, 0xa9, 0x5c),  // documents
        QColor(0xbf, 0x98, 0xc4),  // archives
        QColor(0x8c, 0xc0, 0x7a),  // code
        QColor(0xee, 0xd2, 0x6a),  // programs
        QColor(0xb4, 0xb4, 0xb4),  // other
    };
    // The table is indexed by the enum's value, so its order must follow FileKind; a value outside
    // it gets the last colour.
    const auto k = static_cast<size_t>(kind);
    return k < kFileKindCount ? colors[k] : colors[kFileKindCount - 1];
}

void TreemapWidget::setData(std::shared_ptr<const StatsResult> result, QStringList titles) {
    result_ = std::move(result);
    titles_ = std::move(titles);
    // A default Node is the top of all databases, the start whenever there is not exactly one
    // root.
    current_ = Node{};
    // One database with one include folder: start in that folder.
    if (result_ && result_->trees.size() == 1 && result_->trees[0].roots.size() == 1)
        current_ = Node{0, result_->trees[0].roots[0]};
    // Both are positions in the old layout and must not outlive it. drawn_ itself keeps the old
    // rectangles until the next relayout.
    selected_ = -1;
    hover_ = -1;
    laidOut_ = false;
    update();
    Q_EMIT currentChanged();
}

void TreemapWidget::setTexts(QStringList kindNames, QString filesHere, QString allDatabases) {
    kindNames_ = std::move(kindNames);
    filesHere_ = std::move(filesHere);
    allDatabases_ = std::move(allDatabases);
    // No new layout is needed: the texts change labels only, never the rectangles.
    update();
}

const SizeTree* TreemapWidget::tree(const Node& n) const {
    // The pointer leads into result_ and is good only until setData replaces it. The database
    // number is checked here, the folder number is not.
    if (!result_ || n.database < 0 || static_cast<size_t>(n.database) >= result_->trees.size())
        return nullptr;
    return &result_->trees[static_cast<size_t>(n.database)];
}

std::vector<TreemapWidget::Node> TreemapWidget::childrenOf(const Node& n) const {
    std::vector<Node> out;
    if (!result_) return out;
    if (n.database < 0) {
        for (size_t d = 0; d < result_->trees.size(); ++d)
            for (uint32_t r : result_->trees[d].roots) out.push_back({static_cast<int>(d), r});
        // Roots come grouped by database, so they are sorted here to give layoutNode the
        // most-bytes-first order it needs. The stable sort keeps equal roots in database order.
        std::stable_sort(out.begin(), out.end(),
                         [&](const Node& a, const Node& b) { return bytesOf(a) > bytesOf(b); });
        return out;
    }
    const SizeTree* t = tree(n);
    if (!t) return out;
    for (size_t i = 0; i < t->childCount(n.folder); ++i)
        out.push_back({n.database, t->childrenOf(n.folder)[i]});
    return out;
}

bool TreemapWidget::hasChildren(const Node& n) const {
    if (n.database < 0) return result_ && !result_->trees.empty();
    const SizeTree* t = tree(n);
    return t && t->childCount(n.folder) > 0;
}

int64_t TreemapWidget::bytesOf(const Node& n) const {
    // The top has no entry in any tree, so its size is the sum of all roots of all databases.
    if (n.database < 0) {
        int64_t sum = 0;
        if (result_)
            for (const SizeTree& t : result_->trees)
                for (uint32_t r : t.roots) sum += t.total[r].bytes;
        return sum;
    }
    const SizeTree* t = tree(n);
    return t ? t->total[n.folder].bytes : 0;
}

int64_t TreemapWidget::ownBytes(const Node& n) const {
    // The top of all databases has no tree, so it gets 0 and layoutNode makes no files rectangle
    // for it.
    const SizeTree* t = tree(n);
    return t ? t->ownBytes[n.folder] : 0;
}

FileKind TreemapWidget::kindOf(const Node& n, bool files) const {
    const SizeTree* t = tree(n);
    if (!t) return FileKind::Other;
    if (!files) return t->mainKind(n.folder);
    // The folder's own files: its bytes by kind less those of its sub-folders.
    std::array<int64_t, kFileKindCount> own = t->kindBytes[n.folder];
    for (size_t i = 0; i < t->childCount(n.folder); ++i)
        for (size_t k = 0; k < kFileKindCount; ++k) own[k] -= t->kindBytes[t->childrenOf(n.folder)[i]][k];
    // Only a count above zero can win, so a folder with no bytes of its own stays Other, and a tie
    // goes to the earlier kind. Example: with 100 picture and 80 video bytes in all, and 90 and 10
    // of them in sub-folders, 10 and 70 remain, so the files show as video.
    size_t best = static_cast<size_t>(FileKind::Other);
    int64_t most = 0;
    for (size_t k = 0; k < kFileKindCount; ++k)
        if (own[k] > most) {
            most = own[k];
            best = k;
        }
    return static_cast<FileKind>(best);
}

QString TreemapWidget::nameOf(const Node& n) const {
    if (n.database < 0) return allDatabases_;
    const SizeTree* t = tree(n);
    if (!t) return {};
    const std::string& p = t->paths[n.folder];
    if (t->parent[n.folder] == SizeTree::kNone) {
        const QString path = QString::fromStdString(p);
        return result_->trees.size() > 1 ? titles_.value(n.database) + QStringLiteral(": ") + path : path;
    }
    // The last character is taken to be the closing slash and left out. For "/a/b/" end is 4, the
    // search from 3 finds the slash at 2, and one character from 3 gives "b". With no earlier
    // slash, npos + 1 wraps to 0, so the count is simply end.
    const size_t end = p.size() > 1 ? p.size() - 1 : p.size();
    const size_t slash = p.rfind('/', end - 1);
    return QString::fromStdString(p.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash + 1)));
}

QString TreemapWidget::pathOf(const Node& n) const {
    if (n.database < 0) return allDatabases_;
    const SizeTree* t = tree(n);
    if (!t) return {};
    const QString path = QString::fromStdString(t->paths[n.folder]);
    return result_->trees.size() > 1 ? titles_.value(n.database) + QStringLiteral(": ") + path : path;
}

std::vector<TreemapWidget::Node> TreemapWidget::trail() const {
    std::vector<Node> out;
    // Climbs from the folder shown to its root, so the list is built bottom up and reversed at the
    // end. At the top of all databases the loop does not run.
    for (Node n = current_; n.database >= 0;) {
        out.push_back(n);
        const SizeTree* t = tree(n);
        const uint32_t up = t ? t->parent[n.folder] : SizeTree::kNone;
        if (up == SizeTree::kNone) break;
        n.folder = up;
    }
    // With a single root the top would hold just that one folder, so the trail starts at the root,
    // as setData does. This also stops goUp there.
    const bool oneRoot = result_ && result_->trees.size() == 1 && result_->trees[0].roots.size() == 1;
    if (!oneRoot) out.push_back(Node{});
    std::reverse(out.begin(), out.end());
    return out;
}

void TreemapWidget::goInto(const Node& n) {
    // hasChildren also turns away a database number that is out of range. A folder without
    // sub-folders is never entered.
    if (n == current_ || !hasChildren(n)) return;
    current_ = n;
    selected_ = -1;
    hover_ = -1;
    laidOut_ = false;
    update();
    // The cells still describe the previous folder at this point; a slot that reads them has to
    // call relayout first.
    Q_EMIT currentChanged();
}

void TreemapWidget::goUp() {
    const std::vector<Node> t = trail();
    // The last entry is the folder shown and the one before it is its parent; a trail of one is
    // already at the top.
    if (t.size() < 2) return;
    const Node from = current_;
    current_ = t[t.size() - 2];
    laidOut_ = false;
    // Laid out at once, unlike in goInto, because the loop below searches the new cells for the
    // folder just left.
    relayout();
    // The folder just left stays chosen, so Return goes back into it.
    selected_ = -1;
    for (int i = 0; i < cellCount(); ++i)
        if (cellNode(i) == from && !cellIsFiles(i)) selected_ = i;
    hover_ = -1;
    update();
    Q_EMIT currentChanged();
    if (hasFocus()) announce();
}

QRectF TreemapWidget::cellRect(int i) const {
    // Two steps: the cell number picks an entry of topCells_, which holds the position in drawn_.
    // The number is not checked, so callers keep it from 0 to cellCount() - 1 and lay out
    // beforehand.
    return drawn_[static_cast<size_t>(topCells_[static_cast<size_t>(i)])].rect;
}
TreemapWidget::Node TreemapWidget::cellNode(int i) const {
    return drawn_[static_cast<size_t>(topCells_[static_cast<size_t>(i)])].node;
}
bool TreemapWidget::cellIsFiles(int i) const {
    return drawn_[static_cast<size_t>(topCells_[static_cast<size_t>(i)])].files;
}

void TreemapWidget::relayout() {
    drawn_.clear();
    topCells_.clear();
    if (result_) layoutNode(current_, QRectF(rect()), 0);
    // The folder shown gets no rectangle itself; its children and its own files are the entries at
    // depth 0.
    for (size_t i = 0; i < drawn_.size(); ++i)
        if (drawn_[i].depth == 0) topCells_.push_back(static_cast<int>(i));
    // A new layout may have fewer cells, and paintEvent uses selected_ as an index without an
    // upper check.
    if (selected_ >= cellCount()) selected_ = -1;
    laidOut_ = true;
}

void TreemapWidget::layoutNode(const Node& n, const QRectF& r, int depth) {
    const std::vector<Node> children = childrenOf(n);
    std::vector<int64_t> sizes;
    sizes.reserve(children.size() + 1);
    for (const Node& c : children) sizes.push_back(bytesOf(c));
    const int64_t own = ownBytes(n);
    // Children come most bytes first; the folder's own files take their place among them.
    size_t filesAt = sizes.size();
    if (own > 0) {
        // With greater as the order, this finds the first size not above own. Sizes 50, 30, 10 and
        // own 30 give place 1 and the list 50, 30, 30, 10.
        filesAt = static_cast<size_t>(std::lower_bound(sizes.begin(), sizes.end(), own, std::greater<>()) -
                                      sizes.begin());
        sizes.insert(sizes.begin() + static_cast<ptrdiff_t>(filesAt), own);
    }
    const std::vector<TreemapCell> cells =
        squarify(sizes, {r.left(), r.top(), r.right() + 0.0, r.bottom() + 0.0});
    const int fontHeight = fontMetrics().height();
    for (const TreemapCell& c : cells) {
        const bool files = own > 0 && c.item == filesAt;
        // Items after the inserted files are one place further than in children. In the example
        // above, item 2 is children[1], while item 0 stays children[0].
        const Node node = files ? n : children[c.item > filesAt && own > 0 ? c.item - 1 : c.item];
        const QRectF cr(QPointF(c.rect.x0, c.rect.y0), QPointF(c.rect.x1, c.rect.y1));
        drawn_.push_back({cr, node, files, depth, kindOf(node, files), {}});
        // The recursion ends here: files hold no folders, and small or deep rectangles stay plain.
        // Depths therefore run from 0 to kMaxDepth.
        if (files || depth >= kMaxDepth || cr.width() < kNestFrom || cr.height() < kNestFrom ||
            !hasChildren(node))
            continue;
        // Room for the folder's name at the top when it is tall enough.
        const double head = cr.height() >= 3.0 * fontHeight && cr.width() >= 60 ? fontHeight + 2 : kPad;
        // With a font height of 16, a rectangle of 100 by 48 gets a head of 18, which leaves 96 by
        // 28 for the sub-folders.
        const QRectF inner = cr.adjusted(kPad, head, -kPad, -kPad);
        if (inner.width() > 4 && inner.height() > 4) {
            // Must be set before the recursion, which appends to drawn_ and so changes what back()
            // refers to. A non-empty inner tells paintEvent to fill only the frame.
            drawn_.back().inner = inner;
            layoutNode(node, inner, depth + 1);
        }
    }
}

void TreemapWidget::paintEvent(QPaintEvent*) {
    if (!laidOut_) relayout();
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QFontMetrics fm = fontMetrics();
    // Widths from one table of the font's Latin-1 letters: measuring every label whole would shape its
    // text twice per frame.
    if (!advanceSet_ || advanceFont_ != font()) {
        // The table belongs to one font and is rebuilt when the widget's font differs from the one
        // remembered.
        for (int c = 0; c < 256; ++c) advance_[static_cast<size_t>(c)] = fm.horizontalAdvance(QChar(c));
        advanceFont_ = font();
        advanceSet_ = true;
    }
    auto width = [&](const QString& text) {
        int w = 0;
        for (QChar c : text) w += c.unicode() < 256 ? advance_[c.unicode()] : fm.horizontalAdvance(c);
        return w;
    };
    // In the order of drawn_ sub-folders are painted after, and so on top of, the folder that
    // holds them.
    for (size_t i = 0; i < drawn_.size(); ++i) {
        const Drawn& d = drawn_[i];
        // Whole pixels from the exact edges: neighbours share an edge, so nothing is left unpainted.
        const QRect r(QPoint(int(std::lround(d.rect.left())), int(std::lround(d.rect.top()))),
                      QPoint(int(std::lround(d.rect.right())) - 1, int(std::lround(d.rect.bottom())) - 1));
        // A thin rectangle can round to nothing: edges at 10.6 and 11.4 both become 11, giving
        // width 0.
        if (r.width() <= 0 || r.height() <= 0) continue;
        // Deeper folders get lighter, from 100 at depth 0 to 124 at depth 4, and stay there below
        // that.
        const QColor fill = kindColor(d.kind).lighter(100 + 6 * std::min(d.depth, 4));
        if (d.inner.isEmpty()) {
            p.fillRect(r, fill);
        } else {  // only the frame: the sub-folders cover the inside
            const QRect in(
                QPoint(int(std::lround(d.inner.left())), int(std::lround(d.inner.top()))),
                QPoint(int(std::lround(d.inner.right())) - 1, int(std::lround(d.inner.bottom())) - 1));
            // Four strips: top and bottom over the full width, then left and right only as high as
            // the inside, so none overlap.
            p.fillRect(QRect(r.left(), r.top(), r.width(), in.top() - r.top()), fill);
            p.fillRect(QRect(r.left(), in.bottom() + 1, r.width(), r.bottom() - in.bottom()), fill);
            p.fillRect(QRect(r.left(), in.top(), in.left() - r.left(), in.height()), fill);
            p.fillRect(QRect(in.right() + 1, in.top(), r.right() - in.right(), in.height()), fill);
        }
        if (d.files) p.fillRect(r, QBrush(fill.darker(115), Qt::BDiagPattern));  // a folder's own files
        p.setPen(fill.darker(150));
        // One less each way, since drawRect with a one-pixel pen reaches a pixel past the
        // rectangle's width and height.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (r.width() > 40 && r.height() > fm.height() + 2) {
            p.setPen(Qt::black);  // the fills are light: dark text on every palette
            // The size stays whole; the name gives way first.
            const QString size = treemapSize(d.files ? ownBytes(d.node) : bytesOf(d.node));
            const QString name = d.files ? filesHere_ : nameOf(d.node);
            // Three pixels are kept free on each side. Example: with room 100, size 40, gap 6 and
            // name 80, the sum of 126 is too wide, so the name is cut to 54. When not even three
            // letters would fit beside the size, the size is dropped.
            const int room = r.width() - 6;
            const int sizeWidth = width(size);
            const int nameWidth = width(name);
            const int gap = width(QStringLiteral("  "));
            QString label;
            if (nameWidth + gap + sizeWidth <= room)
                label = name + QStringLiteral("  ") + size;
            else if (room >= sizeWidth + gap + 3 * width(QStringLiteral("a")))
                label =
                    fm.elidedText(name, Qt::ElideRight, room - sizeWidth - gap) + QStringLiteral("  ") + size;
            else
                label = nameWidth <= room ? name : fm.elidedText(name, Qt::ElideRight, room);
            // One line at a point: the plain text path, far cheaper than laying text out in a box.
            p.setClipRect(r);
            p.drawText(QPoint(r.left() + 3, r.top() + 1 + fm.ascent()), label);
            // The clip must go, or the next rectangles would be cut to this one.
            p.setClipping(false);
        }
    }
    auto outline = [&](int drawn, const QColor& color, int width) {
        if (drawn < 0 || static_cast<size_t>(drawn) >= drawn_.size()) return;
        const QRectF& f = drawn_[static_cast<size_t>(drawn)].rect;
        QPen pen(color, width);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Moved inwards by half the pen's width, so that the line stays inside its rectangle.
        p.drawRect(QRectF(f).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    };
    outline(hover_, palette().color(QPalette::Highlight).lighter(130), 1);
    if (selected_ >= 0 && hasFocus()) {
        // Both lines start at the edge, so the thin white one covers the outer part of the black
        // one; the pair shows on dark and light fills.
        outline(topCells_[static_cast<size_t>(selected_)], Qt::black, 3);
        outline(topCells_[static_cast<size_t>(selected_)], Qt::white, 1);
    }
}

void TreemapWidget::resizeEvent(QResizeEvent*) {
    laidOut_ = false;
    // hover_ is a position in the old drawn_. Cleared, it also makes the next mouse move describe
    // its rectangle afresh.
    hover_ = -1;
}

int TreemapWidget::drawnAt(const QPointF& pos) const {
    // Backwards, because nested rectangles come after the one around them: the first hit is the
    // innermost.
    for (size_t i = drawn_.size(); i-- > 0;)
        if (drawn_[i].rect.contains(pos)) return static_cast<int>(i);
    return -1;
}

QString TreemapWidget::describe(const Drawn& d) const {
    const QString path =
        d.files ? pathOf(d.node) + QStringLiteral(" (") + filesHere_ + QLatin1Char(')') : pathOf(d.node);
    const int64_t bytes = d.files ? ownBytes(d.node) : bytesOf(d.node);
    const QString kind = kindNames_.value(static_cast<int>(d.kind));
    return path + QStringLiteral("  —  ") + treemapSize(bytes) +
           (kind.isEmpty() ? QString() : QStringLiteral(", ") + kind);
}

void TreemapWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!laidOut_) relayout();
    const int at = drawnAt(e->position());
    // Moves within one rectangle end here, without a repaint or another signal.
    if (at == hover_) return;
    hover_ = at;
    update();
    if (at >= 0) {
        const QString text = describe(drawn_[static_cast<size_t>(at)]);
        setToolTip(text);
        Q_EMIT hovered(text);
    } else {
        setToolTip({});
    }
}

void TreemapWidget::leaveEvent(QEvent*) {
    if (hover_ < 0) return;
    hover_ = -1;
    update();
}

void TreemapWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (!laidOut_) relayout();
    const int at = drawnAt(e->position());
    if (at < 0) return;
    // Into the folder clicked; a folder's own files (or a folder without sub-folders) take you into the
    // folder that holds them.
    const Drawn d = drawn_[static_cast<size_t>(at)];
    if (!d.files && hasChildren(d.node)) {
        goInto(d.node);
        return;
    }
    const SizeTree* t = tree(d.node);
    if (d.files) {
        // For files of the folder already shown this does nothing, as goInto ignores the current
        // folder.
        goInto(d.node);
    } else if (t && t->parent[d.node.folder] != SizeTree::kNone) {
        goInto(Node{d.node.database, t->parent[d.node.folder]});
    }
}

void TreemapWidget::select(int cell) {
    if (cell < 0 || cell >= cellCount()) return;
    selected_ = cell;
    update();
    announce();
}

void TreemapWidget::announce() {
    // Nothing is chosen in an empty map or after a goUp that found no match. The caller must have
    // a current layout, since the choice is looked up in topCells_.
    if (selected_ < 0) return;
    const QString text = describe(drawn_[static_cast<size_t>(topCells_[static_cast<size_t>(selected_)])]);
    setAccessibleDescription(text);
    Q_EMIT hovered(text);
    // Sent after the new description is set, so that a screen reader asking for it gets the new
    // text.
    QAccessibleEvent ev(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&ev);
}

// The nearest rectangle whose centre lies in the direction asked, a sideways step weighing double.
void TreemapWidget::moveSelection(int dx, int dy) {
    if (cellCount() == 0) return;
    if (selected_ < 0) {
        select(0);
        return;
    }
    const QPointF from = cellRect(selected_).center();
    int best = -1;
    double bestScore = 0;
    for (int i = 0; i < cellCount(); ++i) {
        if (i == selected_) continue;
        const QRectF r = cellRect(i);
        const QPointF c = r.center();
        const double ahead = dx ? (c.x() - from.x()) * dx : (c.y() - from.y()) * dy;
        // Drops rectangles behind the chosen one or level with it; half a pixel absorbs rounding.
        if (ahead <= 0.5) continue;
        const double along = dx ? std::abs(c.x() - from.x()) : std::abs(c.y() - from.y());
        // The distance from the chosen centre to the rectangle's nearer side, or 0 when its span
        // takes in that centre. Moving right from (50, 50), a centre 100 ahead with no side
        // distance scores 100 and beats one 60 ahead whose top is at 80, which scores 60 + 2 * 30
        // = 120.
        const double side = dx ? std::max(0.0, std::max(r.top() - from.y(), from.y() - r.bottom()))
                               : std::max(0.0, std::max(r.left() - from.x(), from.x() - r.right()));
        const double score = along + 2 * side;
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    if (best >= 0) select(best);
}

void TreemapWidget::keyPressEvent(QKeyEvent* e) {
    if (!laidOut_) relayout();
    switch (e->key()) {
        case Qt::Key_Left:
            moveSelection(-1, 0);
            break;
        case Qt::Key_Right:
            moveSelection(1, 0);
            break;
        case Qt::Key_Up:
            moveSelection(0, -1);
            break;
        case Qt::Key_Down:
            moveSelection(0, 1);
            break;
        case Qt::Key_Home:
            select(0);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (selected_ >= 0 && !cellIsFiles(selected_)) {
                const Node n = cellNode(selected_);
                if (hasChildren(n)) {
                    goInto(n);
                    // goInto leaves the layout for later, but select needs the new folder's cells
                    // now.
                    relayout();
                    select(0);
                }
            }
            break;
        case Qt::Key_Backspace:
            goUp();
            break;
        default:
            // Other keys go to the base class, and the return skips accept, so a parent widget can
            // still use them.
            QWidget::keyPressEvent(e);
            return;
    }
    e->accept();
}

void TreemapWidget::focusInEvent(QFocusEvent* e) {
    if (!laidOut_) relayout();
    // Arriving by Tab needs a starting point; an earlier choice is kept.
    if (selected_ < 0 && cellCount() > 0) selected_ = 0;
    announce();
    update();
    QWidget::focusInEvent(e);
}

void TreemapWidget::focusOutEvent(QFocusEvent* e) {
    // selected_ stays, but its outline is drawn only with focus, so a repaint removes it.
    update();
    QWidget::focusOutEvent(e);
}

}  // namespace tolvik
