#include "search/result_export.h"

#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "core/format.h"
#include "core/json_text.h"
#include "core/line_file.h"
#include "core/processors.h"
#include "search/output_buffer.h"
#include "search/page_block.h"

namespace tolvik {

namespace {

void putNumber(std::string& out, int64_t v) {
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(p - buf));
}

// The Size cell: "0 Bytes" for a stored "0", else the FormatSize text.
void putSize(std::string& out, const ResultTable& t, size_t i, std::string_view decimal) {
    NumberText buf;
    if (t.rawSizePlain(i) ? t.sizeBytes(i) == 0 : t.rawSize(i, buf) == "0")
        out += "0 Bytes";
    else
        appendSizeText(out, t.sizeBytes(i), decimal);
}

// The rows of each format, one at a time, each writer with its own scratch texts and date cache.
class PathsRows {
  public:
    explicit PathsRows(const ResultTable& table) : table_(table) {}
    void operator()(Output& out, size_t i) {
        table_.prefetch(i + 16, 0);
        table_.prefetch(i + 8, 1);
        const std::string_view folder = table_.folder(i), name = table_.name(i);
        char* p = out.room(folder.size() + name.size() + 1);
        if (!folder.empty()) std::memcpy(p, folder.data(), folder.size());
        p += folder.size();
        if (!name.empty()) std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '\n';
        out.commit(p);
    }

  private:
    const ResultTable& table_;
};

// The Size and Modified texts of a row, made into one scratch string with a date cache of its own.
class RowTexts {
  public:
    explicit RowTexts(const ResultTable& table)
        : table_(table), decimal_(NumberSeparators::system().decimal) {}

  protected:
    std::string_view sizeText(size_t i) {
        text_.clear();
        putSize(text_, table_, i, decimal_);
        return text_;
    }
    std::string_view modifiedText(size_t i) {
        text_.clear();
        modified_.append(text_, table_.modifiedSeconds(i));
        return text_;
    }
    const ResultTable& table_;

  private:
    const std::string& decimal_;
    ModifiedFormatter modified_;
    std::string text_;
};

class TsvRows : RowTexts {
  public:
    using RowTexts::RowTexts;
    void operator()(Output& out, size_t i) {
        const ResultTable& table = table_;
        table.prefetch(i + 16, 0);
        table.prefetch(i + 8, 1);
        putTsvCell(out, table.name(i));
        out.put('\t');
        putTsvCell(out, table.folder(i));
        out.put('\t');
        putTsvCell(out, table.extension(i));
        out.put('\t');
        out.put(sizeText(i));  // digits, separator, unit: nothing to escape
        out.put('\t');
        putTsvCell(out, modifiedText(i));  // a locale's odd text
        out.put('\t');
        const std::string_view title = table.database(i);  // the same for long runs of rows
        if (title.data() != lastTitle_.data() || title.size() != lastTitle_.size()) {
            lastTitle_ = title;
            titleCell_ = tsvEscaped(title);
        }
        out.put(titleCell_);
        out.put('\t');
        if (table.rawSizePlain(i))
            putDecimal(out, table.sizeBytes(i));
        else
            putTsvCell(out, table.rawSize(i, numberBuf_));
        out.put('\t');
        if (table.rawModifiedPlain(i))
            putDecimal(out, table.modifiedSeconds(i));
        else
            putTsvCell(out, table.rawModified(i, numberBuf_));
        out.put('\t');
        const char kind = table.kind(i);
        if (kind == '\\' || kind == '\t' || kind == '\r' || kind == '\n')
            putTsvCell(out, std::string_view(&kind, 1));
        else
            out.put(kind);
        if (archiveColumn_) {
            out.put('\t');
            out.put(table.inArchive(i) ? '1' : '0');
        }
        out.put('\n');
    }

  protected:
    bool archiveColumn_ = false;

  private:
    NumberText numberBuf_;
    std::string_view lastTitle_;
    std::string titleCell_;
};

class TsvArchiveRows : public TsvRows {
  public:
    explicit TsvArchiveRows(const ResultTable& table) : TsvRows(table) { archiveColumn_ = true; }
};

class JsonRows : RowTexts {
  public:
    using RowTexts::RowTexts;
    void operator()(Output& out, size_t i) {
        const ResultTable& table = table_;
        row_.clear();
        row_ += i ? ",\n{\"Name\": " : "\n{\"Name\": ";
        appendJsonString(row_, table.name(i));
        row_ += ", \"Folder\": ";
        appendJsonString(row_, table.folder(i));
        row_ += ", \"Extension\": ";
        appendJsonString(row_, table.extension(i));
        row_ += ", \"Size\": ";
        appendJsonString(row_, sizeText(i));
        row_ += ", \"Modified\": ";
        appendJsonString(row_, modifiedText(i));
        row_ += ", \"Database\": ";
        appendJsonString(row_, table.database(i));
        row_ += ", \"RawSize\": ";
        putNumber(row_, table.sizeBytes(i));
        row_ += ", \"RawModified\": ";
        putNumber(row_, table.modifiedSeconds(i));
        row_ += ", \"TypeFile\": ";
        const char k = table.kind(i);
        appendJsonString(row_, std::string_view(&k, 1));
        if (table.inArchive(i)) row_ += ", \"InArchive\": true";
        row_ += '}';
        out.put(row_);
    }

  private:
    std::string row_;
};

// True when a csv cell must be quoted: it holds a quote, a comma, CR or LF (sixteen bytes at a time).
bool csvNeedsQuotes(std::string_view s) {
    const __m128i quote = _mm_set1_epi8('"'), comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'),
                  lf = _mm_set1_epi8('\n');
    size_t i = 0;
    for (; i + 16 <= s.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, comma)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (_mm_movemask_epi8(hit) != 0) return true;
    }
    for (; i < s.size(); ++i)
        if (s[i] == '"' || s[i] == ',' || s[i] == '\r' || s[i] == '\n') return true;
    return false;
}

// A csv cell: as it is, or between quotes with each quote doubled; bytes are written unchanged.
void putCsvCell(Output& out, std::string_view s) {
    if (!csvNeedsQuotes(s)) {
        out.put(s);
        return;
    }
    char* p = out.room(2 * s.size() + 2);
    *p++ = '"';
    for (char c : s) {
        if (c == '"') *p++ = '"';
        *p++ = c;
    }
    *p++ = '"';
    out.commit(p);
}

// csv: Name, Folder, Extension, Size (bytes), Modified (local seconds), Database; lines end in CR LF.
class CsvRows {
  public:
    explicit CsvRows(const ResultTable& table) : table_(table) {}
    void operator()(Output& out, size_t i) {
        table_.prefetch(i + 16, 0);
        table_.prefetch(i + 8, 1);
        putCsvCell(out, table_.name(i));
        out.put(',');
        putCsvCell(out, table_.folder(i));
        out.put(',');
        putCsvCell(out, table_.extension(i));
        out.put(',');
        putDecimal(out, table_.sizeBytes(i));
        out.put(',');
        putDecimal(out, table_.modifiedSeconds(i));
        out.put(',');
        const std::string_view title = table_.database(i);  // the same for long runs of rows
        if (title.data() != lastTitle_.data() || title.size() != lastTitle_.size()) {
            lastTitle_ = title;
            titleCell_.clear();
            Output cell(-1, 64);
            putCsvCell(cell, title);
            titleCell_.assign(cell.written());
        }
        out.put(titleCell_);
        out.put("\r\n");
    }

  private:
    const ResultTable& table_;
    std::string_view lastTitle_;
    std::string titleCell_;
};

constexpr size_t kBlockRows = 1024;
// A block the second thread makes stops growing at about this size: this thread makes the rest of it,
// so memory stays bounded whatever the rows hold.
constexpr size_t kBlockCap = size_t(2) << 20;

// Rows [0, n) written in order through `out`. With two processors and enough rows, a second thread
// makes every odd block of rows (with writers of its own) into one of two buffers while this one makes
// the even blocks; this thread writes everything, in order.
template <typename Rows>
bool writeRows(Output& out, const ResultTable& table, size_t n, int threads) {
    Rows mine(table);
    auto alone = [&] {
        for (size_t i = 0; i < n && out.ok(); ++i) {
            mine(out, i);
            out.maybeFlush();
        }
        return out.ok();
    };
    if (threads == 1 || n < 4 * kBlockRows || (threads == 0 && !severalProcessors())) return alone();
    struct Slot {
        Output buf{-1, size_t(256) << 10};  // a block of rows is about 100 KB
        size_t block = 0, done = 0;         // the block made, and the first of its rows left to this thread
        bool ready = false;
    };
    Slot slots[2];
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    const size_t blocks = (n + kBlockRows - 1) / kBlockRows;
    Rows theirs(table);
    std::thread worker;
    try {
        worker = std::thread([&] {
            for (size_t b = 1; b < blocks; b += 2) {
                Slot& slot = slots[(b / 2) % 2];
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stopping || !slot.ready; });
                    if (stopping) return;
                }
                slot.buf.clear();
                size_t i = b * kBlockRows;
                const size_t end = std::min(n, i + kBlockRows);
                while (i < end && slot.buf.written().size() < kBlockCap) theirs(slot.buf, i++);
                {
                    std::lock_guard lock(mutex);
                    slot.block = b;
                    slot.done = i;
                    slot.ready = true;
                }
                changed.notify_all();
            }
        });
    } catch (const std::system_error&) {
        return alone();  // no thread to be had (a limit on processes)
    }
    for (size_t b = 0; b < blocks && out.ok(); ++b) {
        size_t i = b * kBlockRows;
        const size_t end = std::min(n, i + kBlockRows);
        if (b % 2 == 1) {
            Slot& slot = slots[(b / 2) % 2];
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return slot.ready && slot.block == b; });
            }
            out.put(slot.buf.written());
            out.maybeFlush();
            i = slot.done;
            {
                std::lock_guard lock(mutex);
                slot.ready = false;
            }
            changed.notify_all();
        }
        for (; i < end && out.ok(); ++i) {
            mine(out, i);
            out.maybeFlush();
        }
    }
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
    return out.ok();
}

// The whole text of a format through `out`; false when a write failed.
bool writeFormat(Output& out, const ResultTable& table, ExportFormat format, bool header, int threads) {
    const size_t n = table.size();
    switch (format) {
        case ExportFormat::Paths:
            writeRows<PathsRows>(out, table, n, threads);
            break;
        case ExportFormat::Tsv:
            if (header)
                out.put(
                    "Name\tFolder\tExtension\tSize\tModified\tDatabase\tRawSize\tRawModified\tTypeFile\n");
            writeRows<TsvRows>(out, table, n, threads);
            break;
        case ExportFormat::TsvArchives:
            if (header)
                out.put(
                    "Name\tFolder\tExtension\tSize\tModified\tDatabase\tRawSize\tRawModified\tTypeFile\t"
                    "InArchive\n");
            writeRows<TsvArchiveRows>(out, table, n, threads);
            break;
        case ExportFormat::Json:
            out.put('[');
            writeRows<JsonRows>(out, table, n, threads);
            out.put(n ? "\n]\n" : "]\n");
            break;
        case ExportFormat::Csv:
            if (header) out.put("Name,Folder,Extension,Size,Modified,Database\r\n");
            writeRows<CsvRows>(out, table, n, threads);
            break;
    }
    return out.flush();
}

}  // namespace

bool writeResultRows(const ResultTable& table, ExportFormat format, bool header, int fd, int threads) {
    Output out(fd);
    return writeFormat(out, table, format, header, threads);
}

Status exportResults(const ResultTable& table, ExportFormat format, const std::string& path, int threads) {
    LineFileWriter file;
    if (Status s = file.open(path); !s) return s;
    Output out(file);
    writeFormat(out, table, format, true, threads);
    return file.commit();  // an error drops the temporary file: nothing is left under either name
}

}  // namespace tolvik
