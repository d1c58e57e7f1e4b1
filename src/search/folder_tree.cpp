/*
 * Turns an indented outline into a tree held in two flat arrays: the nodes in line order, and the
 * child numbers grouped by parent. Building first settles each node's parent from its indentation,
 * then lays out and sorts the groups, so child lookup is plain indexing. Paths are spelled by
 * climbing the parent links.
 */
#include "search/folder_tree.h"

#include <algorithm>

#include "search/result_entry.h"

namespace tolvik {

void FolderTree::clear() {
    // Node 0, the root, exists even in an empty tree.
    nodes_.assign(1, Node{});
    children_.clear();
}

void FolderTree::build(const TreeOutline& outline) {
    clear();
    const size_t count = outline.lines.size();
    nodes_.reserve(count + 1);
    // last[v]: the node most recently read at level v (last[0] is the root, at level "-1").
    std::vector<uint32_t> last{kRoot};
    for (size_t i = 0; i < count; ++i) {
        std::string_view line = outline.line(i);
        size_t depth = 0;
        while (depth < line.size() && (line[depth] == '\t' || line[depth] == ' ')) ++depth;
        // Caps the level at one below the previous line. For depths 0, 1, 3, 0 the levels become
        // 0, 1, 2, 0.
        size_t level = std::min(depth, last.size() - 1);
        Node n;
        n.text = line.substr(depth);
        n.parent = last[level];
        n.level = static_cast<uint32_t>(level);
        n.pathLine = outline.lines[i].pathLine;
        const auto id = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back(n);
        // Forgets the deeper nodes of the branch just left, so no later line can hang below them.
        last.resize(level + 1);
        last.push_back(id);
    }

    // Group children by parent (counting sort keeps file order), then sort each group by text.
    for (size_t id = 1; id < nodes_.size(); ++id) ++nodes_[nodes_[id].parent].childCount;
    uint32_t offset = 0;
    for (Node& n : nodes_) {
        n.firstChild = offset;
        offset += n.childCount;
        // Reused as the fill position of the group; the next loop counts it back up. Counts 2, 1,
        // 0 give starts 0, 2, 3.
        n.childCount = 0;
    }
    children_.resize(offset);
    for (size_t id = 1; id < nodes_.size(); ++id) {
        Node& p = nodes_[nodes_[id].parent];
        children_[p.firstChild + p.childCount++] = static_cast<uint32_t>(id);
    }
    for (Node& p : nodes_) {
        auto b = children_.begin() + p.firstChild, e = b + p.childCount;
        std::stable_sort(b, e, [this](uint32_t x, uint32_t y) {
            return compareFoldedText(nodes_[x].text, nodes_[y].text) < 0;
        });
        for (uint32_t r = 0; r < p.childCount; ++r) nodes_[*(b + r)].row = r;
    }
}

std::string FolderTree::spelledPath(uint32_t node) const {
    std::vector<uint32_t> chain;
    for (uint32_t n = node; n != kRoot; n = nodes_[n].parent) chain.push_back(n);
    if (chain.empty()) return {};
    std::string_view top = nodes_[chain.back()].text;
    std::string path(top);
    // An empty text has no last character to serve as separator.
    if (top.empty()) return path;
    const char d = top.back();
    // Starts just below the top: "/", "home", "user" give "/home/user/".
    for (size_t i = chain.size() - 1; i-- > 0;) {
        path += nodes_[chain[i]].text;
        path += d;
    }
    return path;
}

}  // namespace tolvik
