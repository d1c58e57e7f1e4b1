// Content filter: peak memory on a 2 GB file (sparse, read whole since the word is absent) and the
// time over a folder of text files against `LC_ALL=C grep -l -F -i -r` in the same run.
// Usage: content_filter_bench [--dir DIR] [--reps N]
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <random>

#include "bench_util.h"
#include "search/content_filter.h"

using namespace tolvik;

namespace {

// Holds neither marrakesh nor zanzibar, the words main searches for, so hits come only from the
// word makeFolder inserts.
const char* kWords[] = {"the",      "of",      "and",      "database", "report", "travel",  "London",
                        "cars",     "country", "meeting",  "budget",   "Spain",  "holiday", "project",
                        "notes",    "summary", "a",        "in",       "for",    "with",    "invoice",
                        "customer", "order",   "delivery", "weather",  "train",  "station", "museum"};

// The fixed seed gives the same texts whenever the folder is made again with the same arguments.
void makeFolder(const std::string& dir, int files, size_t bytesPerFile) {
    ::mkdir(dir.c_str(), 0755);
    std::mt19937 rng(3);
    for (int f = 0; f < files; ++f) {
        std::string text;
        // The 64 spare bytes cover the overshoot of the last word with its separator (at most 9
        // bytes) and the 11 bytes of the inserted word, so the string need not grow again.
        text.reserve(bytesPerFile + 64);
        while (text.size() < bytesPerFile) {
            text += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
            text += rng() % 12 == 0 ? '\n' : ' ';
        }
        // Half the files hold the rare word, somewhere.
        if (f % 2 == 0) text.insert(rng() % text.size(), " Marrakesh ");
        std::string path = dir + "/file" + std::to_string(f) + ".txt";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }
}

// Names starting with a dot are left out, "." and ".." among them. A folder that cannot be opened
// gives an empty list, which makes main generate the texts.
std::vector<std::string> listFiles(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
        ::closedir(d);
    }
    return out;
}

long runOurs(const std::vector<std::string>& files, const std::string& word) {
    // Built anew in each call, so the times main takes include compiling the query, as grep's
    // include its start.
    ContentFilter filter(compileContentQuery(word), false, false);
    long pass = 0;
    for (const auto& f : files) pass += filter.test(f);
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/tmp/tolvik-bench/", peakFile;
    int reps = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--dir"))
            dir = std::string(argv[i + 1]) + "/";
        else if (!std::strcmp(argv[i], "--reps"))
            reps = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--peak-run"))
            peakFile = argv[i + 1];
    }
    // Child mode, started by the timeCommand call below. The peak counts for a whole process, so
    // the big file gets one that does nothing else. The fscanf below relies on the order of the
    // three numbers printed here.
    if (!peakFile.empty()) {
        double t0 = bench::nowSeconds();
        bool pass = ContentFilter(compileContentQuery("Country // e-mail"), false, true).test(peakFile);
        double t = bench::nowSeconds() - t0;
        std::printf("%ld %d %.3f\n", bench::peakKiBSelf(), pass ? 1 : 0, t);
        return 0;
    }
    ::mkdir(dir.c_str(), 0755);

    // 2 GB without the word: the whole file is read, in pieces.
    const std::string big = dir + "big-sparse.txt";
    // ftruncate extends the file with a hole that reads as zeros and takes almost no disk space.
    // 2LL << 30 is 2147483648, one more than a 32-bit int holds.
    int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0 || ::ftruncate(fd, 2LL << 30) != 0) return 1;
    ::close(fd);
    const std::string out = dir + "content.out";
    // The path is resolved in the child before its image is replaced, so it names this same
    // program.
    bench::timeCommand({"/proc/self/exe", "--peak-run", big}, out);
    long peak = 0;
    int pass = 0;
    double t = 0;
    if (FILE* fp = std::fopen(out.c_str(), "r")) {
        if (std::fscanf(fp, "%ld %d %lf", &peak, &pass, &t) != 3) peak = 0;
        std::fclose(fp);
    }
    // The peak is in KiB, hence the 1024. 2 GiB are 2.147 billion bytes, so a time of 1 s prints
    // as 2.1 GB/s.
    std::printf("2 GB file: peak memory %.1f MB, %.2f s (%.1f GB/s), passed %d\n", peak / 1024.0, t,
                2.0 * 1.073741824 / t, pass);

    // A folder of text files.
    const std::string folder = dir + "texts";
    const int files = 1000;
    if (listFiles(folder).size() != static_cast<size_t>(files)) makeFolder(folder, files, 100000);
    auto list = listFiles(folder);
    // The first word is in every second file, 500 of 1000, in another case; the second is in none,
    // so grep has to read each file to its end.
    for (const char* word : {"marrakesh", "zanzibar"}) {
        std::vector<std::string> grep = {"env", "LC_ALL=C", "grep", "-l", "-F", "-i", "-r", word, folder};
        for (const auto& f : list) bench::warm(f);
        long found = runOurs(list, word);
        bench::timeCommand(grep, out);
        std::vector<double> ratios, ours, theirs;
        for (int i = 0; i < reps; ++i) {
            // Both sides run back to back and the ratio is taken per round, so a slow spell of the
            // machine weighs on both.
            double tg = bench::timeCommand(grep, out);
            double t0 = bench::nowSeconds();
            runOurs(list, word);
            double to = bench::nowSeconds() - t0;
            ours.push_back(to);
            theirs.push_back(tg);
            ratios.push_back(to / tg);
        }
        std::printf(
            "%d files of 100 KB, word '%s' in %ld: ours %.3f s  grep -l -F -i -r %.3f s  ratio (median of "
            "%d) %.2f\n",
            files, word, found, bench::median(ours), bench::median(theirs), reps, bench::median(ratios));
    }
    return 0;
}
