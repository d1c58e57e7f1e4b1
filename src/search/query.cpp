/*
 * Turns query text into a SearchQuery and tests names and folders against it. compileQuery cuts
 * the text into alternatives, lifts the "<...>" path words out of each and builds matchers from
 * the words that remain. acceptName then gives the number of the first alternative that takes a
 * name, which is the number pathWordsMatch expects for testing the folder. Path words and folders
 * both go through upperCaseText, so that test is a plain substring search.
 */
#include "search/query.h"

#include <QString>
#include <algorithm>

#include "search/text_encoding.h"

namespace tolvik {

// The result is a view into the caller's storage. Bytes are compared as unsigned, otherwise UTF-8
// bytes from 0x80 up could count as negative and be trimmed.
std::string_view trimQueryText(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::vector<std::string> splitAlternatives(std::string_view text) {
    std::vector<std::string> alts;
    std::string_view s = trimQueryText(text);
    // A leading "//" gives an empty alternative but a trailing one does not: "//a" yields "" and
    // "a", while "a//" yields only "a". Blank text yields none.
    while (!s.empty()) {
        size_t at = s.find("//");
        if (at == std::string_view::npos) {
            alts.emplace_back(trimQueryText(s));
            break;
        }
        alts.emplace_back(trimQueryText(s.substr(0, at)));
        s = trimQueryText(s.substr(at + 2));
    }
    return alts;
}

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string_view rest = trimQueryText(text);
    while (!rest.empty()) {
        // Only a space separates words; a tab between two letters stays inside the word.
        size_t blank = rest.find(' ');
        std::string_view word = blank == std::string_view::npos ? rest : rest.substr(0, blank);
        word = trimQueryText(word);
        if (!word.empty()) words.emplace_back(word);
        if (blank == std::string_view::npos) break;
        rest = trimQueryText(rest.substr(blank + 1));
    }
    return words;
}

namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Removes every occurrence of `needle` from `text`, comparing without regard to case: through Qt's
// case folding when both are valid UTF-8, A-Z only otherwise (the bytes could not round-trip).
void removeIgnoringCase(std::string& text, std::string_view needle) {
    if (needle.empty()) return;
    if (!(isAscii(text) && isAscii(needle)) && isValidUtf8(text) && isValidUtf8(needle)) {
        QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        t.remove(QString::fromUtf8(needle.data(), static_cast<qsizetype>(needle.size())),
                 Qt::CaseInsensitive);
        text = t.toStdString();
        return;
    }
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        bool hit = i + needle.size() <= text.size();
        for (size_t k = 0; hit && k < needle.size(); ++k)
            hit = kFoldAscii[static_cast<unsigned char>(text[i + k])] ==
                  kFoldAscii[static_cast<unsigned char>(needle[k])];
        if (hit) {
            // Matches are taken left to right without overlap: removing "aa" from "aaa" leaves
            // "a".
            i += needle.size();
        } else {
            out += text[i++];
        }
    }
    text = std::move(out);
}

}  // namespace

std::string upperCaseText(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        for (auto& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return out;
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

SearchQuery compileQuery(std::string_view text, SearchMode mode) {
    SearchQuery q;
    q.mode = mode;
    const bool sensitive = mode == SearchMode::Sensitive;
    for (std::string a : splitAlternatives(text)) {
        SearchQuery::Alternative alt;
        // Path words: "<" inner ">" while the first "<" stands before the first ">".
        for (;;) {
            size_t lt = a.find('<'), gt = a.find('>');
            if (lt == std::string::npos || gt == std::string::npos || lt > gt) break;
            // For "foo <Bar> baz", lt is 4, gt is 8 and inner is "Bar". The untrimmed inner is
            // kept for the removal below, which must find the text as typed; it also drops repeats
            // such as "<BAR>", so they add no second path word.
            std::string inner = a.substr(lt + 1, gt - lt - 1);
            std::string word(trimQueryText(inner));
            q.pathWords.push_back(word);
            q.hasPathWords = true;
            if (word.empty())
                alt.emptyWord = true;
            else
                alt.upperWords.push_back(upperCaseText(word));
            const size_t before = a.size();
            removeIgnoringCase(a, "<" + inner + ">");
            if (a.size() == before) a.erase(lt, gt - lt + 1);  // never loop on the same "<...>"
            a = std::string(trimQueryText(a));
        }
        // Added even when the alternative has no path words, so both flat lists hold one marker
        // per alternative.
        q.pathWords.emplace_back(kAlternativeMarker);

        // An alternative that is empty or held only path words still needs a name term.
        if (a.empty()) a = "*";
        std::vector<std::string> words = splitWords(a);
        std::vector<std::string> terms;
        if (mode == SearchMode::Fuzzy) {
            std::string joined;
            // Rejoining with single blanks evens out the spacing, including gaps left by removed
            // path words.
            for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
            terms.push_back(joined);
            alt.fuzzy = FuzzyMatcher(joined);
        } else {
            for (const auto& w : words) terms.push_back(mode == SearchMode::Full ? "*" + w + "*" : w);
            for (const auto& t : terms) alt.terms.emplace_back(t, sensitive);
        }
        q.nameTerms.insert(q.nameTerms.end(), terms.begin(), terms.end());
        q.nameTerms.emplace_back(kAlternativeMarker);
        q.alts_.push_back(std::move(alt));
    }
    // With several alternatives a name may pass through one and lack the other's literal, so none
    // could be required. Among the terms of a single one the longest literal wins, the first on a
    // tie.
    if (q.alts_.size() == 1 && mode != SearchMode::Fuzzy) {
        for (const auto& t : q.alts_[0].terms)
            if (t.requiredLiteral().size() > q.required_.size()) q.required_ = t.requiredLiteral();
        if (q.required_.find('\n') != std::string::npos) q.required_.clear();
        q.requiredFolded_ = !sensitive;
    }
    return q;
}

int SearchQuery::acceptName(std::string_view name) const {
    for (size_t i = 0; i < alts_.size(); ++i) {
        const Alternative& a = alts_[i];
        bool ok;
        if (mode == SearchMode::Fuzzy) {
            ok = a.fuzzy.accepts(name);
        } else {
            ok = std::all_of(a.terms.begin(), a.terms.end(),
                             [&](const WildcardPattern& t) { return t.matches(name); });
        }
        // Counted from 1 so that 0 can mean no match.
        if (ok) return static_cast<int>(i + 1);
    }
    return 0;
}

// The reference stays valid only until a call with a different folder overwrites the cache. This
// const method writes members, so threads must not call it on one object at the same time.
const std::string& SearchQuery::upperFolder(std::string_view folder) const {
    // Entries of one folder stand together in the item file: keep the last folder's upper case.
    if (!haveLast_ || folder != lastFolder_) {
        lastFolder_.assign(folder);
        lastUpper_ = upperCaseText(folder);
        haveLast_ = true;
    }
    return lastUpper_;
}

bool SearchQuery::pathWordsMatch(int alternative, std::string_view folder) const {
    // A number out of range, including the 0 of acceptName, passes here, so a rejected name must
    // be handled before this call.
    if (!hasPathWords || alternative < 1 || static_cast<size_t>(alternative) > alts_.size()) return true;
    const Alternative& a = alts_[static_cast<size_t>(alternative - 1)];
    if (a.emptyWord) return false;
    if (a.upperWords.empty()) return true;
    const std::string& up = upperFolder(folder);
    for (const auto& w : a.upperWords)
        if (up.find(w) == std::string::npos) return false;
    return true;
}

}  // namespace tolvik
