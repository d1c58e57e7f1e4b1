#include "search/result_table.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "core/format.h"
#include "search/wildcard.h"
#include "texts/caption_keys.h"

namespace tolvik {

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr std::string_view kNoExtensionKey = ".~~~";

bool blank(std::string_view s) { return trimView(s).empty(); }

enum : uint8_t { kExtensionKey, kFolderKey, kNoExtension };

uint64_t foldedPrefix(std::string_view key) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) {
        v <<= 8;
        if (i < key.size()) v |= kFoldAscii[static_cast<unsigned char>(key[i])];
    }
    return v;
}

}  // namespace

ResultTable::ResultTable(const Captions& captions) {
    // A language file may set the caption empty: the extension is then blank and sorts as none.
    folderExtension_ = " " + captions.get(caption::kFolder);
}

void ResultTable::clear() {
    rows_.clear();
    chunks_.clear();
    chunkUsed_ = chunkSize_ = 0;
    folders_.clear();
    databases_.clear();
    lastSearchRow_ = SIZE_MAX;
}

const char* ResultTable::store(std::string_view a, std::string_view b, std::string_view c) {
    const size_t need = a.size() + b.size() + c.size();
    if (chunks_.empty() || chunkSize_ - chunkUsed_ < need) {
        chunkSize_ = std::max(kChunk, need);
        chunks_.push_back(std::unique_ptr<char[]>(new char[chunkSize_]));  // not zero-filled
        chunkUsed_ = 0;
    }
    char* p = chunks_.back().get() + chunkUsed_;
    // An empty view may have no data pointer at all, which memcpy must never see.
    if (!a.empty()) std::memcpy(p, a.data(), a.size());
    if (!b.empty()) std::memcpy(p + a.size(), b.data(), b.size());
    if (!c.empty()) std::memcpy(p + a.size() + b.size(), c.data(), c.size());
    chunkUsed_ += need;
    return p;
}

void ResultTable::add(const FoundItem& item) {
    Row r;
    r.text = store(item.name, item.rawSize, item.rawTime);
    r.nameLen = static_cast<uint32_t>(item.name.size());
    r.sizeLen = static_cast<uint32_t>(item.rawSize.size());
    r.timeLen = static_cast<uint32_t>(item.rawTime.size());
    std::string_view ext = fileExtension(item.name);
    r.extStart = static_cast<uint32_t>(item.name.size() - ext.size());
    // Entries of one folder come together: a folder text is stored once per stretch.
    if (folders_.empty() || folders_.back() != item.folder)
        folders_.emplace_back(store(item.folder, {}, {}), item.folder.size());
    r.folder = static_cast<uint32_t>(folders_.size() - 1);
    if (item.row != lastSearchRow_) {
        databases_.emplace_back(item.database);
        lastSearchRow_ = item.row;
    }
    r.database = static_cast<uint32_t>(databases_.size() - 1);
    r.size = item.size;
    r.time = item.time;
    r.kind = item.kind;
    const bool folder = r.kind == 'f' || r.kind == 'F';
    r.keyKind = blank(folder ? std::string_view(folderExtension_) : ext) ? kNoExtension
                : folder                                                 ? kFolderKey
                                                                         : kExtensionKey;
    r.keyPrefix = foldedPrefix(keyOf(r));
    rows_.push_back(r);
}

std::string_view ResultTable::keyOf(const Row& r) const {
    if (r.keyKind == kFolderKey) return folderExtension_;
    if (r.keyKind == kNoExtension) return kNoExtensionKey;
    return {r.text + r.extStart, r.nameLen - r.extStart};
}

std::string_view ResultTable::extension(size_t i) const {
    const Row& r = rows_[i];
    if (r.kind == 'f' || r.kind == 'F') return folderExtension_;
    return {r.text + r.extStart, r.nameLen - r.extStart};
}

std::string_view ResultTable::extensionKey(size_t i) const { return keyOf(rows_[i]); }

std::string ResultTable::sizeText(size_t i) const {
    return rawSize(i) == "0" ? std::string("0 Bytes") : FormatSize(rows_[i].size);
}

std::string ResultTable::modifiedText(size_t i) const { return modified_.format(rows_[i].time); }

ResultEntry ResultTable::entry(size_t i) const {
    ResultEntry e;
    e.Name.assign(name(i));
    e.Folder.assign(folder(i));
    e.Extension.assign(extension(i));
    e.Size = sizeText(i);
    e.Modified = modifiedText(i);
    e.Database.assign(database(i));
    e.RawSize.assign(rawSize(i));
    e.ExtensionKey.assign(extensionKey(i));
    e.TypeFile.assign(1, kind(i));
    e.RawModified.assign(rawModified(i));
    return e;
}

std::vector<ResultEntry> ResultTable::entries() const {
    std::vector<ResultEntry> out;
    out.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) out.push_back(entry(i));
    return out;
}

void ResultTable::sortByExtensionKey() {
    // A result holds few distinct extension keys: rank the distinct keys, then place the rows by rank
    // in one stable counting pass, instead of comparing row against row.
    std::vector<std::string_view> keys;  // distinct keys, equal under ASCII folding counted once
    std::unordered_multimap<uint64_t, uint32_t> byPrefix;
    std::vector<uint32_t> keyOfRow(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        std::string_view k = keyOf(r);
        uint32_t id = UINT32_MAX;
        auto [lo, hi] = byPrefix.equal_range(r.keyPrefix);
        for (auto it = lo; it != hi; ++it) {
            // Keys no longer than the prefix are equal when their prefixes are (names hold no NUL byte).
            const std::string_view other = keys[it->second];
            if ((k.size() <= sizeof r.keyPrefix && other.size() <= sizeof r.keyPrefix) ||
                compareFoldedText(k, other) == 0) {
                id = it->second;
                break;
            }
        }
        if (id == UINT32_MAX) {
            id = static_cast<uint32_t>(keys.size());
            keys.push_back(k);
            byPrefix.emplace(r.keyPrefix, id);
        }
        keyOfRow[i] = id;
    }
    std::vector<uint32_t> byKey(keys.size());
    for (uint32_t i = 0; i < byKey.size(); ++i) byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(),
              [&](uint32_t a, uint32_t b) { return compareFoldedText(keys[a], keys[b]) < 0; });
    std::vector<uint32_t> rankOf(keys.size());
    for (uint32_t rank = 0; rank < byKey.size(); ++rank) rankOf[byKey[rank]] = rank;
    std::vector<uint32_t> count(keys.size() + 1, 0);
    for (uint32_t id : keyOfRow) ++count[rankOf[id] + 1];
    for (size_t r = 1; r < count.size(); ++r) count[r] += count[r - 1];
    std::vector<uint32_t> order(rows_.size());
    for (uint32_t i = 0; i < keyOfRow.size(); ++i) order[count[rankOf[keyOfRow[i]]]++] = i;
    permute(order);
}

void ResultTable::permute(std::vector<uint32_t>& order) {
    constexpr uint32_t kDone = UINT32_MAX;
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == kDone || order[start] == start) {
            order[start] = kDone;
            continue;
        }
        Row held = rows_[start];
        size_t k = start;
        for (;;) {
            size_t from = order[k];
            order[k] = kDone;
            if (from == start) {
                rows_[k] = held;
                break;
            }
            rows_[k] = rows_[from];
            k = from;
        }
    }
}

}  // namespace tolvik
