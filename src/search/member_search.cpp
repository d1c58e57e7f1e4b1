/*
 * Searches the members listed in a database's side file and hands each match to the sink as a
 * found item. Each member passes the name, day, size and path tests in turn, and the first that
 * fails drops it. Counts are added to what the caller passed in, and a false return means only
 * that the search was stopped.
 */
#include "search/member_search.h"

#include <algorithm>
#include <charconv>

#include "members/member_file.h"

namespace tolvik::detail {

bool searchMembers(const MemberSearchSource& source, const SearchQuery& query, const SearchOptions& options,
                   ResultSink& sink, MemberSearchCounts& counts, StopAsk& stopped) {
    if (options.contentFilter || !options.archives) return true;  // a member's contents are never read
    MemberFile file;
    if (!file.open(source.sideFile)) return true;  // the database lists no archives
    counts.damaged += file.damagedBlocks();
    // The limits may come in either order: from 20 to 10 becomes 10 to 20, both ends included.
    int64_t fromDay = std::min(options.fromDay, options.toDay),
            toDay = std::max(options.fromDay, options.toDay);
    int64_t minSize = std::min(options.minSize, options.maxSize),
            maxSize = std::max(options.minSize, options.maxSize);
    std::string folder;
    // A 64-bit number takes at most 20 characters with its sign, so to_chars below always has room
    // and its error code is not looked at.
    char sizeText[24], timeText[24];
    for (const ArchiveView& a : file.archives()) {
        // Asked once per archive, so an archive already begun is gone through to its end; items
        // already added stay in the sink.
        if (stopped()) return false;
        a.forEachMember([&](const MemberView& m) {
            std::string_view memberFolder, name;
            splitMemberPath(m.path, memberFolder, name);
            // A return in here leaves only this member; the walk goes on with the next.
            if (name.empty()) return;
            const int alt = query.acceptName(name);
            if (alt == 0) return;
            if (options.dateFilter) {
                const int64_t day = dayOfLocalSeconds(m.time);
                if (day < fromDay || day > toDay) return;
            }
            if (options.sizeFilter && (m.size < minSize || m.size > maxSize)) return;
            // The archive's path serves as a folder: a.zip and docs give a.zip/docs, so path words
            // can match the archive's own path too.
            folder.assign(a.path).append("/").append(memberFolder);
            if (query.hasPathWords && !query.pathWordsMatch(alt, folder)) return;
            const auto sizeEnd = std::to_chars(sizeText, sizeText + sizeof sizeText, m.size).ptr;
            const auto timeEnd = std::to_chars(timeText, timeText + sizeof timeText, m.time).ptr;
            // The folder, size and time texts lie in buffers that the next member overwrites.
            FoundItem f;
            f.name = name;
            f.folder = folder;
            f.kind = m.kind;
            f.rawSize = std::string_view(sizeText, static_cast<size_t>(sizeEnd - sizeText));
            f.rawTime = std::string_view(timeText, static_cast<size_t>(timeEnd - timeText));
            f.plainSize = 1;
            f.plainTime = 1;
            f.size = m.size;
            f.time = m.time;
            f.row = source.row;
            f.database = source.title;
            f.realName = source.realName;
            f.inArchive = true;
            sink.add(f);
            ++counts.found;
        });
    }
    return true;
}

}  // namespace tolvik::detail
