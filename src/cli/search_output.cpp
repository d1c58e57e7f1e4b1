#include "cli/search_output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "cli/common.h"
#include "core/format.h"

namespace tolvik::cli {

namespace {

constexpr size_t kFlushAt = 1 << 17;

// One buffer in front of a file descriptor; a failed write stops all later ones.
class Output {
  public:
    explicit Output(int fd) : fd_(fd) { buf_.reserve(kFlushAt + 4096); }
    std::string& buf() { return buf_; }
    void maybeFlush() {
        if (buf_.size() >= kFlushAt) flush();
    }
    bool flush() {
        const char* p = buf_.data();
        size_t left = buf_.size();
        while (ok_ && left > 0) {
            ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok_ = false;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        buf_.clear();
        return ok_;
    }
    bool ok() const { return ok_; }

  private:
    int fd_;
    bool ok_ = true;
    std::string buf_;
};

// Bytes that a tsv cell writes escaped.
struct TsvSpecial {
    bool table[256] = {};
    constexpr TsvSpecial() {
        table[static_cast<unsigned char>('\\')] = table[static_cast<unsigned char>('\t')] = true;
        table[static_cast<unsigned char>('\r')] = table[static_cast<unsigned char>('\n')] = true;
    }
};
constexpr TsvSpecial kTsvSpecial{};

void putTsvCell(std::string& out, std::string_view s) {
    size_t from = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (!kTsvSpecial.table[static_cast<unsigned char>(c)]) continue;
        out.append(s.data() + from, i - from);
        out += '\\';
        out += c == '\\' ? '\\' : c == '\t' ? 't' : c == '\r' ? 'r' : 'n';
        from = i + 1;
    }
    out.append(s.data() + from, s.size() - from);
}

void putNumber(std::string& out, int64_t v) {
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(p - buf));
}

// The Size cell: "0 Bytes" for a stored "0", else the FormatSize text.
void putSize(std::string& out, const ResultTable& t, size_t i, std::string_view decimal) {
    NumberText buf;
    if (t.rawSize(i, buf) == "0")
        out += "0 Bytes";
    else
        appendSizeText(out, t.sizeBytes(i), decimal);
}

}  // namespace

bool parseOutputFormat(std::string_view name, OutputFormat& format) {
    if (name == "tsv")
        format = OutputFormat::Tsv;
    else if (name == "paths")
        format = OutputFormat::Paths;
    else if (name == "json")
        format = OutputFormat::Json;
    else
        return false;
    return true;
}

bool writeResults(const ResultTable& table, OutputFormat format, bool header, int fd) {
    Output out(fd);
    std::string& b = out.buf();
    const size_t n = table.size();
    if (format == OutputFormat::Paths) {
        for (size_t i = 0; i < n && out.ok(); ++i) {
            b += table.folder(i);
            b += table.name(i);
            b += '\n';
            out.maybeFlush();
        }
        return out.flush();
    }

    const std::string& decimal = NumberSeparators::system().decimal;
    ModifiedFormatter modified;
    NumberText numberBuf;
    if (format == OutputFormat::Tsv) {
        if (header)
            b += "Name\tFolder\tExtension\tSize\tModified\tDatabase\tRawSize\tRawModified\tTypeFile\n";
        for (size_t i = 0; i < n && out.ok(); ++i) {
            putTsvCell(b, table.name(i));
            b += '\t';
            putTsvCell(b, table.folder(i));
            b += '\t';
            putTsvCell(b, table.extension(i));
            b += '\t';
            putSize(b, table, i, decimal);  // digits, separator, unit: nothing to escape
            b += '\t';
            const size_t at = b.size();
            modified.append(b, table.modifiedSeconds(i));
            if (b.find_first_of("\\\t\r\n", at) != std::string::npos) {  // a locale's odd text
                std::string text = b.substr(at);
                b.resize(at);
                putTsvCell(b, text);
            }
            b += '\t';
            putTsvCell(b, table.database(i));
            b += '\t';
            putTsvCell(b, table.rawSize(i, numberBuf));
            b += '\t';
            putTsvCell(b, table.rawModified(i, numberBuf));
            b += '\t';
            const char kind = table.kind(i);
            putTsvCell(b, std::string_view(&kind, 1));
            b += '\n';
            out.maybeFlush();
        }
        return out.flush();
    }

    b += '[';
    std::string text;
    for (size_t i = 0; i < n && out.ok(); ++i) {
        b += i ? ",\n{\"Name\": " : "\n{\"Name\": ";
        appendJsonString(b, table.name(i));
        b += ", \"Folder\": ";
        appendJsonString(b, table.folder(i));
        b += ", \"Extension\": ";
        appendJsonString(b, table.extension(i));
        b += ", \"Size\": ";
        text.clear();
        putSize(text, table, i, decimal);
        appendJsonString(b, text);
        b += ", \"Modified\": ";
        text.clear();
        modified.append(text, table.modifiedSeconds(i));
        appendJsonString(b, text);
        b += ", \"Database\": ";
        appendJsonString(b, table.database(i));
        b += ", \"RawSize\": ";
        putNumber(b, table.sizeBytes(i));
        b += ", \"RawModified\": ";
        putNumber(b, table.modifiedSeconds(i));
        b += ", \"TypeFile\": ";
        const char k = table.kind(i);
        appendJsonString(b, std::string_view(&k, 1));
        b += '}';
        out.maybeFlush();
    }
    b += n ? "\n]\n" : "]\n";
    return out.flush();
}

}  // namespace tolvik::cli
