/*
 * Redraws one status line on stderr, kept within the terminal's width because a carriage return
 * goes back only to the start of the current row. show() restarts the interval that due()
 * measures. Lengths are counted in bytes.
 */
#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "core/local_time.h"
#include "core/terminal_text.h"

namespace tolvik::cli {

namespace {

size_t terminalWidth() {
    struct winsize ws {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20) return ws.ws_col;
    return 80;
}

}  // namespace

std::string elideMiddle(const std::string& text, size_t width) {
    if (text.size() <= width) return text;
    if (width < 5) return text.substr(0, width);
    // With width 10 and a text of 20 bytes, head is 3 and from is 16: 3 + 3 dots + 4 bytes make
    // 10. The loops below move both cuts outward, so the result can only get shorter.
    size_t head = (width - 3) / 2, from = text.size() - (width - 3 - head);
    // Cut between characters, not inside one.
    auto inside = [&](size_t i) {
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    while (head > 0 && inside(head)) --head;
    while (inside(from)) ++from;
    return text.substr(0, head) + "..." + text.substr(from);
}

ProgressLine::ProgressLine() : live_(::isatty(STDERR_FILENO) == 1) {}

bool ProgressLine::due(int64_t ms) const { return live_ && nowMillis() - last_ >= ms; }

void ProgressLine::show(const std::string& head, const std::string& tail) {
    if (!live_) return;
    last_ = nowMillis();
    // One column stays free, so the cursor does not reach the next row.
    size_t width = terminalWidth() - 1;
    // Names come from the disk and from catalogues: their control characters are shown, not obeyed.
    std::string line = escapeControlCharacters(head);
    if (line.size() < width)
        line += elideMiddle(escapeControlCharacters(tail), width - line.size());
    else
        line = elideMiddle(line, width);
    std::cerr << "\r\033[K" << line << std::flush;
    shown_ = true;
}

void ProgressLine::clear() {
    if (shown_) std::cerr << "\r\033[K" << std::flush;
    shown_ = false;
}

}  // namespace tolvik::cli
