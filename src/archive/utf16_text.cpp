/*
 * Turns UTF-16 text into UTF-8, either for bytes held in memory or for a whole file rewritten at
 * its own path. Both routes pick the byte order the same way, from a byte-order mark or from a
 * count of zero bytes at even and odd positions in the first 4096 bytes, and then run iconv. The
 * file route works in blocks: input bytes that iconv could not finish move to the front of the
 * buffer for the next read, and the converted text goes through a line-end writer that keeps state
 * between blocks. The result is committed only after reading and converting succeeded.
 */
#include "archive/utf16_text.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/line_file.h"
#include "core/regular_file.h"

namespace tolvik {

Status decodeUtf16(std::string_view bytes, std::string& utf8) {
    utf8.clear();
    const char* encoding = "UTF-16LE";
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        encoding = "UTF-16BE";
        bytes.remove_prefix(2);
    } else {
        // ASCII text in little-endian order has its zero bytes at odd positions: "Hi" is 48 00 69
        // 00, so zeroOdd is 2 and zeroEven 0. A tie keeps UTF-16LE.
        size_t zeroEven = 0, zeroOdd = 0;
        size_t probe = std::min<size_t>(bytes.size(), 4096);
        for (size_t i = 0; i < probe; ++i)
            if (bytes[i] == '\0') ++(i % 2 ? zeroOdd : zeroEven);
        if (zeroEven > zeroOdd) encoding = "UTF-16BE";
    }
    if (bytes.size() % 2 != 0) return Status::error("not UTF-16 text (odd number of bytes)");
    // Also reached by input that held just a byte-order mark, which gives empty text and no error.
    if (bytes.empty()) return Status::success();

    iconv_t cd = ::iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) return Status::error("no UTF-16 converter on this system");
    utf8.resize(bytes.size() * 2 + 16);  // every UTF-16 unit becomes at most 3 bytes, a pair 4
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* out = utf8.data();
    size_t outLeft = utf8.size();
    size_t r = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    // Saved at once, because iconv_close may change errno.
    int err = errno;
    ::iconv_close(cd);
    // The byte count is even by now, so EINVAL means the text ends after the first half of a
    // surrogate pair.
    if (r == static_cast<size_t>(-1)) {
        utf8.clear();
        return Status::error(err == EINVAL ? "not UTF-16 text (cut inside a character)"
                                           : "not UTF-16 text (broken character)");
    }
    utf8.resize(utf8.size() - outLeft);
    return Status::success();
}

namespace {

// Writes UTF-8 text with its line ends made LF, across block boundaries (a CR at the end of one block
// may be followed by the LF that starts the next).
class LineEndWriter {
  public:
    explicit LineEndWriter(LineFileWriter& out) : out_(out) {}
    void write(std::string_view text) {
        size_t start = 0;
        // With "a\r" in one block and "\nb" in the next, the CR has already written the line end,
        // so the LF is skipped here and one line end results. An empty block leaves the flag
        // standing.
        if (pendingCr_ && !text.empty()) {
            pendingCr_ = false;
            if (text[0] == '\n') start = 1;  // the LF of a CR LF split between blocks
        }
        for (size_t i = start; i < text.size(); ++i) {
            char c = text[i];
            if (c != '\r' && c != '\n') continue;
            out_.write(text.substr(start, i - start));
            start = i + 1;
            out_.put('\n');
            if (c == '\r') {
                if (i + 1 < text.size()) {
                    // Moves past the LF too: in "a\r\nb" the CR is at 1, i becomes 2 and the next
                    // line starts at 3.
                    if (text[i + 1] == '\n') start = ++i + 1;
                } else {
                    pendingCr_ = true;
                }
            }
            atLineStart_ = true;
        }
        if (start < text.size()) {
            out_.write(text.substr(start));
            atLineStart_ = false;
        }
    }
    // The last line gets its LF.
    void finish() {
        // Text that is empty or already ends with a line end gets nothing added.
        if (!atLineStart_) out_.put('\n');
    }

  private:
    LineFileWriter& out_;
    bool pendingCr_ = false;
    bool atLineStart_ = true;
};

}  // namespace

Status convertUtf16FileToUtf8(const std::string& path) {
    int fd = -1;
    if (Status opened = openRegularFile(path, fd); !opened) return opened;
    constexpr size_t kBlock = 1 << 20;
    // iconv cannot run out of output space: 2 input bytes give at most 3 output bytes, and twice
    // the block is reserved.
    std::string in(kBlock + 4, '\0'), out(kBlock * 2 + 16, '\0');
    size_t held = 0;  // bytes of `in` not converted yet (a character cut by the block's end)
    bool first = true, eof = false;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    LineFileWriter writer;
    LineEndWriter lines(writer);
    Status result = writer.open(path);
    while (result && !eof) {
        ssize_t n = ::read(fd, in.data() + held, kBlock - held);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = Status::error("Cannot read " + path + ": " + std::strerror(errno));
            break;
        }
        // A read of 0 still runs the rest of the loop once, so that a file under 4096 bytes gets
        // its byte order and held bytes are judged.
        eof = n == 0;
        size_t have = held + static_cast<size_t>(n);
        char* p = in.data();
        if (first && (have >= 4096 || eof)) {
            first = false;
            // The byte order: a byte-order mark, else where the zero bytes of ASCII text fall.
            std::string_view head(p, std::min<size_t>(have, 4096));
            const char* encoding = "UTF-16LE";
            if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
                static_cast<unsigned char>(head[1]) == 0xFE) {
                p += 2;
                have -= 2;
            } else if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFE &&
                       static_cast<unsigned char>(head[1]) == 0xFF) {
                encoding = "UTF-16BE";
                p += 2;
                have -= 2;
            } else {
                size_t zeroEven = 0, zeroOdd = 0;
                for (size_t i = 0; i < head.size(); ++i)
                    if (head[i] == '\0') ++(i % 2 ? zeroOdd : zeroEven);
                if (zeroEven > zeroOdd) encoding = "UTF-16BE";
            }
            cd = ::iconv_open("UTF-8", encoding);
            if (cd == reinterpret_cast<iconv_t>(-1)) {
                result = Status::error("no UTF-16 converter on this system");
                break;
            }
        } else if (first) {
            held = have;  // wait for enough bytes to judge the byte order
            continue;
        }
        char* src = p;
        size_t srcLeft = have;
        char* dst = out.data();
        size_t dstLeft = out.size();
        size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        int err = errno;
        lines.write(std::string_view(out.data(), out.size() - dstLeft));
        // EINVAL is no fault here: the block ended inside a character, and the next read may
        // complete it.
        if (r == static_cast<size_t>(-1) && err != EINVAL) {
            result = Status::error(path + ": not UTF-16 text (broken character)");
            break;
        }
        if (eof && srcLeft != 0) {
            result = Status::error(path + (srcLeft % 2 ? ": not UTF-16 text (odd number of bytes)"
                                                       : ": not UTF-16 text (cut inside a character)"));
            break;
        }
        // At most 3 bytes remain, for instance the first half of a surrogate pair and one byte of
        // the second. The ranges may overlap, hence memmove.
        std::memmove(in.data(), src, srcLeft);
        held = srcLeft;
    }
    ::close(fd);
    // Still -1 when the loop ended before a converter was opened, for example because the writer
    // did not open.
    if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
    if (!result) {
        writer.abort();
        return result;
    }
    lines.finish();
    return writer.commit();
}

}  // namespace tolvik
