// The content filter: whether a file's text holds the words of one alternative of the content query.
// Files are read in pieces of fixed size (a word spanning two pieces is still found), so memory does
// not grow with the file; a missing, special or unreadable file fails the test.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/literal_finder.h"

namespace tolvik {

// The content words, each alternative's words followed by kAlternativeMarker; an alternative
// without words leaves nothing, not even the marker.
struct ContentQuery {
    std::vector<std::string> words;
};
ContentQuery compileContentQuery(std::string_view text);

class ContentFilter {
  public:
    ContentFilter(const ContentQuery& query, bool caseSensitive, bool wholeWords,
                  size_t pieceSize = 256 * 1024);

    // True when the regular file at `path` (links followed) contains every word of some alternative.
    // Each word is looked for as typed (A-Z lowered unless case-sensitive, blanks around it for whole
    // words), then converted to the file's guessed encoding with A-Z lowered and hyphens removed.
    bool test(const std::string& path);

    // Files whose reading failed after they were opened (counted, never fatal).
    size_t readErrors() const { return readErrors_; }

  private:
    struct Word {
        std::string first;   // first try, in the typed encoding
        std::string second;  // second try before conversion: lowered, hyphens removed
    };
    struct Group {
        std::string encoding;  // guessed from the group's first word
        std::vector<Word> words;
    };
    struct Needles {
        std::string fileEncoding;
        // Two per word, groups in order; an empty finder is never found (a second try equal to the
        // first is left empty: it could not find more).
        std::vector<LiteralFinder> finders;
        size_t longest = 0;
    };
    const Needles& needlesFor(const std::string& fileEncoding);
    bool scan(int fd, size_t& pieceCount);

    std::vector<Group> groups_;
    bool caseSensitive_;
    size_t pieceSize_;
    std::vector<Needles> cache_;  // per file encoding met
    std::string buf_;
    std::vector<char> found_;
    size_t readErrors_ = 0;
};

}  // namespace tolvik
