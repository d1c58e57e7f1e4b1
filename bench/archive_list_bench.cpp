// Lists N small zip archives (20 members each, warm) on one thread and prints archives per second, beside
// a plain read of the same files (open, read whole, close) as the reference of the same run.
// Usage: archive_list_bench [--dir DIR] [--archives N] [--reps R]
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "core/local_time.h"
#include "members/archive_lister.h"

namespace {

// Member i is named IMG_(1000 + i) and holds 200 + i bytes of one repeated letter, so with n = 20
// the sizes run from 200 to 219 bytes and each archive gets the same members.
void writeZip(const std::string& path, int n) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, path.c_str());
    for (int i = 0; i < n; ++i) {
        archive_entry* e = archive_entry_new();
        const std::string name = "DCIM/100CANON/IMG_" + std::to_string(1000 + i) + ".JPG";
        const std::string data(200 + i, static_cast<char>('a' + i % 26));
        archive_entry_copy_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The member's header is made from the entry, so the size is set before
        // archive_write_header and must match the bytes passed to archive_write_data.
        archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
        archive_entry_set_mtime(e, 1500000000 + i, 0);
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    }
    // Closing writes the zip's central directory after the last member.
    archive_write_close(a);
    archive_write_free(a);
}

}  // namespace

int main(int argc, char** argv) {
    tolvik::nameZoneFileOnce();  // as the programs do
    std::string dir = "bench/out/zips";
    int archives = 2000, reps = 5;
    // Options come in pairs of name and value; a last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
        if (!std::strcmp(argv[i], "--archives")) archives = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[i + 1]);
    }
    ::mkdir(dir.c_str(), 0755);
    std::vector<std::string> paths;
    for (int i = 0; i < archives; ++i) {
        paths.push_back(dir + "/a" + std::to_string(i) + ".zip");
        struct stat st;
        // A file already there is kept whatever it holds, so after a change to writeZip or to the
        // 20 the folder must be emptied by hand.
        if (::stat(paths.back().c_str(), &st) != 0) writeZip(paths.back(), 20);
    }
    std::vector<double> list, read, ratio;
    std::string buf(1 << 20, '\0');
    size_t members = 0;
    for (int r = 0; r < reps + 1; ++r) {  // the first round warms the cache
        double t0 = bench::nowSeconds();
        // Reset in each round, so that after the loop it holds the count of one round and not a
        // sum.
        members = 0;
        for (const auto& p : paths) members += tolvik::listArchive(p).members.size();
        const double tl = bench::nowSeconds() - t0;
        // The same files are read right after their listing, so each ratio compares two
        // neighbouring times.
        t0 = bench::nowSeconds();
        for (const auto& p : paths) {
            const int fd = ::open(p.c_str(), O_RDONLY);
            while (::read(fd, buf.data(), buf.size()) > 0) {
            }
            ::close(fd);
        }
        const double tr = bench::nowSeconds() - t0;
        if (r == 0) continue;
        list.push_back(tl);
        read.push_back(tr);
        ratio.push_back(tl / tr);
    }
    const double ml = bench::median(list), mr = bench::median(read);
    std::printf(
        "small zips: %d archives, %zu members; listing %.1f ms (%.0f archives/s on one thread, goal "
        ">= 1000); reading the files whole %.1f ms; ratio listing/reading %.2f\n",
        archives, members, ml * 1000, archives / ml, mr * 1000, bench::median(ratio));
    // With 2000 archives the last round must have listed 40000 members; another count makes the
    // exit status 1.
    return members == size_t(archives) * 20 ? 0 : 1;
}
