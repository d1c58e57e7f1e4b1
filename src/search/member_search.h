// The members of a database's listed archives tested as the search run tests its entries (name, date, size
// and path words; never their contents), each that passes handed to a sink as a row whose folder is the
// archive's path, "/", and the member's folder. The search run and type-ahead both use it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "search/query.h"
#include "search/search_run.h"

namespace tolvik {

struct MemberSearchSource {
    std::string sideFile;  // the database's member file (missing: it lists no archives)
    size_t row = 0;        // what FoundItem::row gets
    std::string_view title, realName;
};

struct MemberSearchCounts {
    int64_t found = 0;
    int64_t damaged = 0;  // damaged blocks of the side file, left out
};

// `options` gives the date and size filters (a content filter leaves every member out). `stopped` is asked
// once per archive; true ends the search (the function then returns false).
template <typename Stopped>
bool searchMembers(const MemberSearchSource& source, const SearchQuery& query, const SearchOptions& options,
                   ResultSink& sink, MemberSearchCounts& counts, Stopped&& stopped);

namespace detail {
class StopAsk {
  public:
    virtual ~StopAsk() = default;
    virtual bool operator()() = 0;
};
bool searchMembers(const MemberSearchSource& source, const SearchQuery& query, const SearchOptions& options,
                   ResultSink& sink, MemberSearchCounts& counts, StopAsk& stopped);
}  // namespace detail

template <typename Stopped>
bool searchMembers(const MemberSearchSource& source, const SearchQuery& query, const SearchOptions& options,
                   ResultSink& sink, MemberSearchCounts& counts, Stopped&& stopped) {
    struct Adapter : detail::StopAsk {
        Stopped& f;
        explicit Adapter(Stopped& s) : f(s) {}
        bool operator()() override { return f(); }
    } adapter(stopped);
    return detail::searchMembers(source, query, options, sink, counts, adapter);
}

}  // namespace tolvik
