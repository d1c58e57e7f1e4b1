/*
 * Turns the lines of a path file into an indented outline and writes it out. makeTreeOutline walks
 * the lines in order and measures each path against a current top path, which changes along the
 * way, so a line's indentation depends on those before it. appendLine adds the text and its record
 * together, keeping the two in step.
 */
#include "search/tree_file.h"

#include <algorithm>

#include "core/line_file.h"

namespace tolvik {

std::string_view pathPartOf(std::string_view pathLine, std::string_view fieldSeparator) {
    size_t sep = pathLine.find(fieldSeparator);
    if (sep == std::string_view::npos) return {};
    return pathLine.substr(sep + fieldSeparator.size());
}

namespace {

// Appends one outline line; the first blank of the line is dropped when a TAB stands right before it.
void appendLine(TreeOutline& out, size_t tabs, std::string_view body, uint32_t pathLine) {
    const size_t begin = out.text.size();
    out.text.append(tabs, '\t');
    out.text.append(body);
    std::string_view written(out.text.data() + begin, out.text.size() - begin);
    size_t blank = written.find(' ');
    // "\t\t name" loses its blank, while "\ta b" keeps it because the first blank follows a
    // letter. The length is taken after this cut.
    if (blank != std::string_view::npos && blank > 0 && written[blank - 1] == '\t')
        out.text.erase(begin + blank, 1);
    TreeOutline::Line line;
    // Offsets are stored, not pointers, so they stay valid if the text is reallocated.
    line.begin = static_cast<uint32_t>(begin);
    line.length = static_cast<uint32_t>(out.text.size() - begin);
    line.pathLine = pathLine;
    out.lines.push_back(line);
    out.text.push_back('\n');
}

}  // namespace

TreeOutline makeTreeOutline(const std::vector<std::string_view>& pathLines, std::string_view fieldSeparator) {
    TreeOutline out;
    if (pathLines.empty()) return out;
    std::string_view top = pathPartOf(pathLines[0], fieldSeparator);
    if (top.empty()) return out;
    const char d = pathLines[0].back();
    out.separator = d;
    out.lines.reserve(pathLines.size());
    size_t bytes = 0;
    for (std::string_view l : pathLines) bytes += l.size();
    out.text.reserve(bytes);
    appendLine(out, 0, top, 0);

    for (size_t k = 1; k < pathLines.size(); ++k) {
        std::string_view p = pathPartOf(pathLines[k], fieldSeparator);
        if (p.empty()) continue;
        const auto line = static_cast<uint32_t>(k);
        if (top.find(p) == std::string_view::npos && p.find(top) == std::string_view::npos) {
            top = p;
            appendLine(out, 0, p, line);
            continue;
        }
        // rel: from the top path's last character (its closing separator) to p's last character but one.
        const size_t L = top.size();
        // With top "C:/a/" and p "C:/a/b/c/", rel is "/b/c": two separators, so "c" goes after two
        // TABs. A p no longer than top gives an empty rel and becomes the new, unindented top.
        std::string_view rel = p.size() > L ? p.substr(L - 1, p.size() - L) : std::string_view();
        const size_t n = static_cast<size_t>(std::count(rel.begin(), rel.end(), d));
        std::string_view name = n == 0 ? rel : rel.substr(rel.rfind(d) + 1);
        if (!name.empty()) {
            appendLine(out, n, name, line);
        } else {
            top = p;
            appendLine(out, 2 * n, p, line);
        }
    }
    return out;
}

Status writeTreeFile(const std::string& path, const TreeOutline& outline) {
    return writeFileAtomic(path, outline.text);
}

}  // namespace tolvik
