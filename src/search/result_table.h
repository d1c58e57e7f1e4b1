// The rows of one search run, kept compact: names and raw numbers in one growing arena, folders and
// database titles stored once, about 64 bytes per row besides the name. Cell texts (ResultEntry) are
// made on demand, so a million rows cost little memory and sort quickly.
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/result_entry.h"
#include "search/search_run.h"

namespace tolvik {

class ResultTable : public ResultSink {
  public:
    explicit ResultTable(const Captions& captions);

    void add(const FoundItem& item) override;
    // The run's final order: stable by extension key.
    void finished(const SearchSummary& summary) override { sortByExtensionKey(); }

    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    void clear();

    std::string_view name(size_t i) const { return {rows_[i].text, rows_[i].nameLen}; }
    std::string_view folder(size_t i) const { return folders_[rows_[i].folder]; }
    std::string_view extension(size_t i) const;
    std::string_view extensionKey(size_t i) const;
    std::string_view database(size_t i) const { return databases_[rows_[i].database]; }
    std::string_view rawSize(size_t i) const { return {rows_[i].text + rows_[i].nameLen, rows_[i].sizeLen}; }
    std::string_view rawModified(size_t i) const {
        return {rows_[i].text + rows_[i].nameLen + rows_[i].sizeLen, rows_[i].timeLen};
    }
    char kind(size_t i) const { return rows_[i].kind; }
    int64_t sizeBytes(size_t i) const { return rows_[i].size; }
    int64_t modifiedSeconds(size_t i) const { return rows_[i].time; }
    std::string sizeText(size_t i) const;      // "0 Bytes" for a raw "0", else FormatSize
    std::string modifiedText(size_t i) const;  // short date and long time, the date alone at midnight

    // The whole record of row i, every field as text.
    ResultEntry entry(size_t i) const;
    std::vector<ResultEntry> entries() const;

    // Stable sorts. `less(a, b)` compares row numbers.
    void sortByExtensionKey();
    template <typename Less>
    void sortRows(Less&& less);

  private:
    struct Row {
        const char* text;  // name, raw size, raw time, one after the other, in the arena
        uint32_t nameLen, extStart, sizeLen, timeLen;
        uint32_t folder, database;
        int64_t size, time;
        uint64_t keyPrefix;  // first bytes of the folded extension key, for quick ordering
        char kind;
        uint8_t keyKind;  // kExtensionKey, kFolderKey or kNoExtension
    };
    const char* store(std::string_view a, std::string_view b, std::string_view c);
    std::string_view keyOf(const Row& r) const;

    // Reorders rows_ by `order` (order[k] = old row of new row k) in place, following its cycles.
    void permute(std::vector<uint32_t>& order);

    std::deque<Row> rows_;  // grows without moving what it holds
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunkUsed_ = 0, chunkSize_ = 0;
    std::vector<std::string_view> folders_;  // texts in the arena
    std::vector<std::string> databases_;
    size_t lastSearchRow_ = SIZE_MAX;
    std::string folderExtension_;
    mutable ModifiedFormatter modified_;
};

// Sorts row numbers (4 bytes each), then moves the rows once: no second copy of the table.
template <typename Less>
void ResultTable::sortRows(Less&& less) {
    std::vector<uint32_t> order(rows_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return less(size_t(a), size_t(b)); });
    permute(order);
}

}  // namespace tolvik
