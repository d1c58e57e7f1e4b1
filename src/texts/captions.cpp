/*
 * Keeps the current caption texts in a vector whose positions match the English table, and turns a
 * key into a position through one hash map shared by all Captions objects. The map and the key
 * list are built from the table on first use and never refreshed, so the table must keep its order
 * and size while the program runs. Status codes reach a text in two steps: code to caption key
 * here, then key to text through get().
 */
#include "texts/captions.h"

#include <algorithm>
#include <unordered_map>

#include "texts/caption_keys.h"
#include "texts/english_set.h"

namespace tolvik {

namespace {

const std::unordered_map<std::string_view, size_t>& keyIndex() {
    static const std::unordered_map<std::string_view, size_t> index = [] {
        std::unordered_map<std::string_view, size_t> m;
        const auto& set = englishSet();
        // emplace keeps the first position when a key occurs twice, so a later duplicate row would
        // never be read or set.
        for (size_t i = 0; i < set.size(); ++i) m.emplace(set[i].key, i);
        return m;
    }();
    return index;
}

}  // namespace

Captions::Captions() { ResetLang(); }

void Captions::ResetLang() {
    const auto& set = englishSet();
    // Sizes the vector on the constructor's call; on later calls the size already fits and every
    // loaded text is overwritten.
    values_.resize(set.size());
    for (size_t i = 0; i < set.size(); ++i) values_[i].assign(set[i].text);
}

const std::string& Captions::get(std::string_view key) const {
    // Static because the function returns a reference, which must outlive the call for an unknown
    // key.
    static const std::string empty;
    auto it = keyIndex().find(key);
    return it == keyIndex().end() ? empty : values_[it->second];
}

bool Captions::set(std::string_view key, std::string value) {
    auto it = keyIndex().find(key);
    if (it == keyIndex().end()) return false;
    values_[it->second] = std::move(value);
    return true;
}

bool Captions::isKey(std::string_view key) { return keyIndex().count(key) != 0; }

bool Captions::isPadded(std::string_view key) {
    static constexpr std::string_view padded[] = {"vCap0600", "vCap0610", "vCap0620", "vCap0630", "vCap0640",
                                                  "vCap1200", "vCap1210", "vCap1220", "vCap1230"};
    return std::find(std::begin(padded), std::end(padded), key) != std::end(padded);
}

const std::vector<std::string_view>& Captions::keys() {
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> v;
        for (const auto& d : englishSet()) v.push_back(d.key);
        return v;
    }();
    return all;
}

std::string_view englishText(std::string_view key) {
    auto it = keyIndex().find(key);
    return it == keyIndex().end() ? std::string_view() : englishSet()[it->second].text;
}

std::string_view statusCaptionKey(std::string_view code) {
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {status::kQueued, caption::kQueued},
        {status::kSearching, caption::kSearching},
        {status::kStopped, caption::kStopped},
        {status::kFinished, caption::kFinished},
        {status::kDifferentDisk, caption::kDifferentDisk},
        {status::kPathNotFound, caption::kPathNotFound},
        {status::kScheduledCompleted, caption::kScheduledCompleted},
        {status::kCompleted, caption::kCompleted},
        {status::kWorking, caption::kWorking},
        {status::kScheduledWorking, caption::kScheduledWorking},
        {status::kWriteError, caption::kWriteError}};
    // Code "04", for example, gives "vCap4090", whose English text is "Finish".
    for (const auto& [c, k] : table)
        if (c == code) return k;
    return {};
}

}  // namespace tolvik
