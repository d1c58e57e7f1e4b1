// The tree file of the folder-tree preview: an indented outline of a database's path file, one folder
// a line in path-file order, made by the fixed indentation rule; each line remembers its path-file line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_names.h"
#include "core/result.h"

namespace tolvik {

struct TreeOutline {
    // The whole tree file as written: every line ended by LF.
    std::string text;
    // Per line of `text`: where it starts, its length without the LF, and the 0-based path-file line
    // it stands for.
    struct Line {
        uint32_t begin = 0;
        uint32_t length = 0;
        uint32_t pathLine = 0;
    };
    std::vector<Line> lines;
    // The folder separator of the outline: the last character of path-file line 0.
    char separator = '/';

    std::string_view line(size_t i) const { return {text.data() + lines[i].begin, lines[i].length}; }
};

// The path part of a path-file line: the text after the first field separator; empty when there is
// no separator.
std::string_view pathPartOf(std::string_view pathLine, std::string_view fieldSeparator);

// Builds the outline of a path file given as its lines (line k = folder k).
//  - Line 1 is the path of path-file line 0: the first top path.
//  - A later path p that occurs inside the top path, or contains it (plain substring tests), is written
//    as n TABs and its last component, n counted over p's text after the top path (from the top path's
//    closing separator on); when that component is empty, p becomes the top path, written after 2n TABs.
//  - Any other path starts a new unindented line and becomes the top path.
//  - In a line whose first blank directly follows a TAB that blank is removed, so an indented name
//    never starts with a blank (which an indented-text reader would take for one more level).
// Lines without a separator or with an empty path are damaged and left out; when line 0 is one of
// them the outline is empty.
TreeOutline makeTreeOutline(const std::vector<std::string_view>& pathLines, std::string_view fieldSeparator);

// Writes the outline as the tree file `path`, whole (temporary file and rename).
Status writeTreeFile(const std::string& path, const TreeOutline& outline);

}  // namespace tolvik
