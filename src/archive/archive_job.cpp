/*
 * Passes log lines and progress to an archive job's receiver, fills captions, and renews, copies
 * and moves the files the job works on. A move tries a plain rename first and falls back to the
 * copy, which commits its output only after the whole source has been read. Failures come back as
 * a Status with a message for the caller to log.
 */
#include "archive/archive_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/line_file.h"
#include "core/regular_file.h"
#include "core/scratch_folder.h"

namespace tolvik {

namespace fs = std::filesystem;

void archiveLog(const ArchiveSink& sink, const std::string& line) {
    // Calling an empty std::function throws, so a receiver that leaves this member out is skipped.
    if (sink.logLine) sink.logLine(line);
}

void archiveProgress(const ArchiveSink& sink, int position) {
    if (sink.progress) sink.progress(position);
}

std::string fillCaption(std::string text, std::initializer_list<std::string> values) {
    // One pass, so a value that itself holds "%2" stays as it is.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // "%1" gives index 0 and "%3" index 2. A character below '1' wraps to a huge unsigned
        // number, and a "%" at the very end gets values.size(); both fail the bound below, so the
        // text stays as it is.
        const size_t n = i + 1 < text.size() ? static_cast<size_t>(text[i + 1] - '1') : values.size();
        if (text[i] == '%' && n < values.size()) {
            out += values.begin()[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string archiveCaption(const Captions& captions, std::string_view key) { return captions.get(key); }

void removeScratchFolder(const std::string& folder) { clearScratchFolder(folder, ScratchClear::Everything); }

Status renewScratchFolder(const std::string& folder) {
    removeScratchFolder(folder);
    std::error_code ec;
    // create_directory also returns false, without an error, when the folder already exists; only
    // a set error code counts as failure.
    if (!fs::create_directory(folder, ec) && ec)
        return Status::error("Cannot create the scratch folder " + folder + ": " + ec.message());
    return Status::success();
}

Status copyFileReplacing(const std::string& from, const std::string& to) {
    int in = -1;
    // The source is opened first, so one that cannot be opened leaves the target untouched.
    if (Status opened = openRegularFile(from, in); !opened) return opened;
    LineFileWriter out;
    Status s = out.open(to);
    if (!s) {
        ::close(in);
        return s;
    }
    static constexpr size_t kChunk = 1 << 20;
    std::string buf(kChunk, '\0');
    for (;;) {
        ssize_t n = ::read(in, buf.data(), kChunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved at once, because close and abort may overwrite errno before the message is
            // built.
            int err = errno;
            ::close(in);
            out.abort();
            return Status::error("Cannot read " + from + ": " + std::strerror(err));
        }
        if (n == 0) break;
        out.write(std::string_view(buf.data(), static_cast<size_t>(n)));
    }
    ::close(in);
    return out.commit();
}

Status moveFileReplacing(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return Status::success();
    // EXDEV means the two paths are on different file systems, where rename cannot work; only that
    // case goes on to the copy.
    if (errno != EXDEV)
        return Status::error("Cannot move " + from + " to " + to + ": " + std::strerror(errno));
    Status s = copyFileReplacing(from, to);
    // The source goes only after the copy has succeeded, so a failed move still leaves it in
    // place.
    if (s) ::unlink(from.c_str());
    return s;
}

}  // namespace tolvik
