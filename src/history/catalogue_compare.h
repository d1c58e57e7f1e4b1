// Compares two catalogues of one database (an old item and path file pair and a new one) by full path:
// every entry of either side is reported once, as matched with its twin, added or removed.
#pragma once
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tolvik {

// The item file and the path file of one catalogue.
struct CatalogueFiles {
    std::string items;
    std::string paths;
};

// One entry as a visitor sees it: its folder (as the path file holds it, ending with "/") and its name
// are views valid until compareCatalogues returns for an old entry, during the call only for a new one.
struct EntryView {
    std::string_view folder;
    std::string_view name;
    char kind = 0;
    int64_t size = 0;
    int64_t time = 0;
    int64_t line = -1;  // its line among the item file's lines after the header, from 0 (damaged ones count)
};

// Receives the pairing. Two entries match when their full paths and their kind letters are equal, so a
// link replaced by a file is one removed and one added entry. Each old entry is matched at most once
// (an item file may hold a name twice: a name that differed only by a line break).
class CatalogueVisitor {
  public:
    virtual ~CatalogueVisitor() = default;
    virtual void matched(const EntryView& old, const EntryView& now) = 0;
    virtual void added(const EntryView& now) = 0;
    // Called after every new entry was seen, in the old file's order.
    virtual void removed(const EntryView& old) = 0;
    // Called last, while the old entries' views are still valid.
    virtual void finished() {}
};

struct CompareCounts {
    int64_t oldEntries = 0, newEntries = 0;
    int64_t skippedLines = 0;  // damaged lines of either item file, left out
};

// Streams the new item file against the old one held in memory: the old names in one block and 21 bytes
// per old entry, the two path files, and one table of the size of the largest folder. Fails when a file
// cannot be read, the old names pass 4 GB, or the stop was requested (the visitor may then have seen a
// part).
Status compareCatalogues(const CatalogueFiles& old, const CatalogueFiles& now, CatalogueVisitor& visitor,
                         CompareCounts* counts = nullptr, std::stop_token stop = {});

// Calls fn(folder, name, kind, size, time) for every entry of one catalogue, in file order.
template <typename Fn>
Status forEachCatalogueEntry(const CatalogueFiles& files, Fn&& fn, int64_t* skipped = nullptr);

namespace detail {
class EntryFn {
  public:
    virtual ~EntryFn() = default;
    virtual void operator()(const EntryView& e) = 0;
};
Status forEachEntry(const CatalogueFiles& files, EntryFn& fn, int64_t* skipped);
}  // namespace detail

template <typename Fn>
Status forEachCatalogueEntry(const CatalogueFiles& files, Fn&& fn, int64_t* skipped) {
    struct Adapter : detail::EntryFn {
        Fn& f;
        explicit Adapter(Fn& fn) : f(fn) {}
        void operator()(const EntryView& e) override { f(e); }
    } adapter(fn);
    return detail::forEachEntry(files, adapter, skipped);
}

}  // namespace tolvik
