// The folder tree of the preview, read from a tree-file outline the way an indented-text tree loader
// reads it (each leading TAB or blank one level deeper), children sorted by name at every level.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/tree_file.h"

namespace tolvik {

class FolderTree {
  public:
    static constexpr uint32_t kRoot = 0;  // the invisible root; the top folders are its children

    FolderTree() { clear(); }

    // Reads the outline's lines in order: a line's level is the count of its leading TABs and blanks,
    // its text the rest. A line at level v hangs below the last line read at level v - 1; a line more
    // than one level deeper than the one before it hangs below that one. Children are then sorted by
    // text (A-Z folded, ties in file order). `outline` must outlive the tree: texts are views into it.
    void build(const TreeOutline& outline);
    void clear();

    // Nodes are numbered 1.. in outline-line order (node k stands for outline line k - 1).
    size_t nodeCount() const { return nodes_.size() - 1; }
    bool empty() const { return nodes_.size() <= 1; }

    std::string_view text(uint32_t node) const { return nodes_[node].text; }
    uint32_t parent(uint32_t node) const { return nodes_[node].parent; }
    uint32_t level(uint32_t node) const { return nodes_[node].level; }
    // Position among its parent's sorted children.
    uint32_t row(uint32_t node) const { return nodes_[node].row; }
    uint32_t childCount(uint32_t node) const { return nodes_[node].childCount; }
    uint32_t child(uint32_t node, uint32_t i) const { return children_[nodes_[node].firstChild + i]; }
    // The path-file line the node's outline line was made from.
    uint32_t pathLine(uint32_t node) const { return nodes_[node].pathLine; }
    // The node of the outline's first line (the first top folder), 0 when the tree is empty.
    uint32_t firstNode() const { return empty() ? 0 : 1; }

    // The folder path the node's texts spell: the top ancestor's text followed by every lower text, top
    // to bottom, each followed by `separator` (the last character of the top ancestor's text).
    std::string spelledPath(uint32_t node) const;

  private:
    struct Node {
        std::string_view text;
        uint32_t parent = 0;
        uint32_t level = 0;
        uint32_t row = 0;
        uint32_t firstChild = 0;
        uint32_t childCount = 0;
        uint32_t pathLine = 0;
    };
    std::vector<Node> nodes_;
    std::vector<uint32_t> children_;  // every node's children, grouped by parent, sorted
};

}  // namespace tolvik
