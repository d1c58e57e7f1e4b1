// One live progress line on stderr, redrawn in place, for the commands that can take long. Shown only
// when stderr is a terminal; a pipe or a file never receives it.
#pragma once
#include <cstdint>
#include <string>

namespace tolvik::cli {

// Keeps the start and end of a text that is too long, with "..." between.
std::string elideMiddle(const std::string& text, size_t width);

class ProgressLine {
  public:
    ProgressLine();
    ~ProgressLine() { clear(); }
    bool live() const { return live_; }
    // True when at least `ms` milliseconds passed since the last line shown (so the caller builds a text).
    bool due(int64_t ms = 100) const;
    // Shows `head` followed by `tail` shortened in the middle to fit the terminal's width.
    void show(const std::string& head, const std::string& tail = "");
    // Removes the line, leaving the cursor at the start of an empty line.
    void clear();

  private:
    bool live_;
    bool shown_ = false;
    int64_t last_ = 0;
};

}  // namespace tolvik::cli
