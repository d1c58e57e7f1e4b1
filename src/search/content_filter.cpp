#include "search/content_filter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "search/query.h"
#include "search/text_encoding.h"

namespace tolvik {

ContentQuery compileContentQuery(std::string_view text) {
    ContentQuery q;
    for (const auto& alt : splitAlternatives(text)) {
        auto words = splitWords(alt);
        if (words.empty()) continue;
        q.words.insert(q.words.end(), words.begin(), words.end());
        q.words.emplace_back(kAlternativeMarker);
    }
    return q;
}

namespace {

constexpr size_t kGuessBytes = 1024;

inline void lowerAscii(char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        p[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
}

std::string lowered(std::string s) {
    lowerAscii(s.data(), s.size());
    return s;
}

class FileCloser {
  public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() {
        if (fd_ >= 0) ::close(fd_);
    }

  private:
    int fd_;
};

}  // namespace

ContentFilter::ContentFilter(const ContentQuery& query, bool caseSensitive, bool wholeWords, size_t pieceSize)
    : caseSensitive_(caseSensitive), pieceSize_(std::max<size_t>(pieceSize, 16)) {
    Group g;
    for (const auto& w : query.words) {
        if (w == kAlternativeMarker) {
            if (!g.words.empty()) groups_.push_back(std::move(g));
            g = Group();
            continue;
        }
        std::string word(trimQueryText(w));
        if (g.words.empty()) g.encoding = guessEncoding(word);
        Word entry;
        entry.first = caseSensitive ? word : lowered(word);
        if (wholeWords) entry.first = " " + entry.first + " ";
        // Lowering and removing "-" before the conversion gives the same bytes as after it for every
        // single-byte or UTF-8 file, and keeps UTF-16 code units whole.
        entry.second = lowered(entry.first);
        entry.second.erase(std::remove(entry.second.begin(), entry.second.end(), '-'), entry.second.end());
        g.words.push_back(std::move(entry));
    }
    if (!g.words.empty()) groups_.push_back(std::move(g));  // a list without its last marker
}

const ContentFilter::Needles& ContentFilter::needlesFor(const std::string& fileEncoding) {
    for (const auto& n : cache_)
        if (n.fileEncoding == fileEncoding) return n;
    Needles n;
    n.fileEncoding = fileEncoding;
    // Without case sensitivity the file's A-Z count as a-z: the finder folds them as it compares,
    // which is the same as looking in a lowered copy.
    const bool fold = !caseSensitive_;
    for (const auto& g : groups_) {
        for (const auto& w : g.words) {
            n.longest = std::max(n.longest, w.first.size());
            n.finders.emplace_back(w.first, fold);
            std::string converted;
            // A word that cannot be written in the file's encoding is looked for unconverted.
            if (!convertEncoding(w.second, g.encoding, fileEncoding, converted)) converted = w.second;
            lowerAscii(converted.data(), converted.size());  // A-Z bytes of the converted text too
            n.longest = std::max(n.longest, converted.size());
            if (converted == w.first) converted.clear();
            n.finders.emplace_back(std::move(converted), fold);
        }
    }
    cache_.push_back(std::move(n));
    return cache_.back();
}

bool ContentFilter::test(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Non-blocking so that a file replaced by a pipe meanwhile cannot hang the run.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    FileCloser closer(fd);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (groups_.empty()) return false;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    size_t pieces = 0;
    return scan(fd, pieces);
}

bool ContentFilter::scan(int fd, size_t& pieceCount) {
    const Needles* needles = nullptr;
    size_t longest = 0;
    size_t keep = 0;  // bytes carried over from the previous piece
    bool firstPiece = true;
    for (;;) {
        // The first piece holds at least the bytes the encoding is guessed from.
        const size_t want = firstPiece ? std::max(pieceSize_, kGuessBytes) : pieceSize_;
        if (buf_.size() < keep + want) buf_.resize(keep + want);
        size_t got = 0;
        while (got < want) {
            ssize_t r = ::read(fd, buf_.data() + keep + got, want - got);
            if (r < 0) {
                if (errno == EINTR) continue;
                ++readErrors_;
                return false;
            }
            if (r == 0) break;
            got += static_cast<size_t>(r);
        }
        if (firstPiece) {
            // The encoding is guessed from the first bytes, at most 1024.
            std::string_view head(buf_.data(), std::min(got, kGuessBytes));
            needles = &needlesFor(guessEncoding(head, got > kGuessBytes));
            longest = needles->longest;
            found_.assign(needles->finders.size(), 0);
            firstPiece = false;
        }
        if (got == 0) break;
        ++pieceCount;
        const size_t len = keep + got;
        size_t k = 0;
        for (const auto& g : groups_) {
            bool all = true;
            for (size_t w = 0; w < g.words.size(); ++w, k += 2) {
                for (size_t t = k; t < k + 2; ++t) {
                    if (found_[t]) continue;
                    const LiteralFinder& f = needles->finders[t];
                    if (!f.empty() && f.find(buf_.data(), len)) found_[t] = 1;
                }
                all = all && (found_[k] || found_[k + 1]);
            }
            if (all) return true;
        }
        // Keep the tail that a word spanning into the next piece could start in.
        size_t tail = std::min(len, longest > 0 ? longest - 1 : 0);
        std::memmove(buf_.data(), buf_.data() + len - tail, tail);
        keep = tail;
        if (got < want) break;  // end of file
    }
    return false;
}

}  // namespace tolvik
