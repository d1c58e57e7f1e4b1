// tolvik-cli search keeps its memory bound with a million hits: its peak resident memory stays within
// that of a search finding nothing in the same catalogue (program, path file, buffers) plus 48 bytes
// per result row plus its name, plus a few MB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/test_support.h"

namespace tolvik {
namespace {

using test::TempDir;

struct Measured {
    int status = -1;
    long peakKiB = 0;
};

// Runs tolvik-cli with stdout to a file; the peak resident memory of that process alone.
Measured runMeasured(const std::vector<std::string>& args, const std::string& outPath) {
    pid_t pid = test::startCli(args, outPath, "/dev/null");
    int status = 0;
    struct rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ru.ru_maxrss};
}

// Lines of a file, read in small blocks (loading it whole would grow this process).
size_t countLines(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    char buf[65536];
    size_t lines = 0;
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
    ::close(fd);
    return lines;
}

TEST(CliSearchMemory, MillionHitsStayWithinTheBound) {
    TempDir home;
    test::makeDirs(home / "databases");
    const long entries = 1000000;
    std::string dbt = ";Databases - NOT EDIT - v.2020\n", prt;
    dbt.reserve(60 * entries);
    size_t nameBytes = 0;
    long folder = -1;
    for (long i = 0; i < entries; ++i) {
        if (i % 7 == 0) {
            ++folder;
            prt += std::to_string(folder) + "[///]/photos/" + std::to_string(folder) + "/\n";
        }
        std::string name = "IMG_" + std::to_string(i) + (i % 3 ? ".jpg" : " holiday picture.jpg");
        nameBytes += name.size();
        dbt += std::to_string(folder) + "[///]" + name + "[///]a[///]" + std::to_string(i * 37) + "[///]" +
               std::to_string(1680000000 + i) + "\n";
    }
    test::writeFile(home / "databases/ppppppppppppp.dbt", dbt);
    test::writeFile(home / "databases/ppppppppppppp.prt", prt);
    // A forked child starts with the parent's resident pages: keep the parent small before measuring.
    std::string().swap(dbt);
    std::string().swap(prt);
    std::string block;
    for (auto [key, value] :
         std::initializer_list<std::pair<std::string, std::string>>{{"Active", "True"},
                                                                    {"NameDatabase", "Photos"},
                                                                    {"Include", "/photos/[///]"},
                                                                    {"Exclude", ""},
                                                                    {"TotalItems", std::to_string(entries)},
                                                                    {"SizeDatabase", "1"},
                                                                    {"TimeIndex", "01s "},
                                                                    {"LastUpdate", "1683676800"},
                                                                    {"ScheduledDB", "False"},
                                                                    {"Every", "1"},
                                                                    {"TimeEvery", "2"},
                                                                    {"StartDate", "0"},
                                                                    {"StartTime", "0"},
                                                                    {"RealName", "ppppppppppppp"},
                                                                    {"ID", ""}})
        block += std::string(15 - key.size(), ' ') + key + ":" + value + "\n";
    test::writeFile(home / "databases/Databases.ini",
                    ";Databases - NOT EDIT - v.2020\nNumberDatabases:1\n\n" + block + "\n");

    const std::string out = home / "out";
    Measured none = runMeasured({"--home", home.path(), "search", "--format", "tsv", "no such name"}, out);
    ASSERT_EQ(none.status, 0);
    for (const char* format : {"tsv", "json"}) {
        SCOPED_TRACE(format);
        Measured all = runMeasured(
            {"--home", home.path(), "search", "--mode", "classic", "--format", format, "*.jpg"}, out);
        ASSERT_EQ(all.status, 0);
        EXPECT_EQ(countLines(out), format == std::string("tsv") ? size_t(entries) : size_t(entries) + 2);
        const long boundKiB = none.peakKiB + static_cast<long>((48 * entries + nameBytes) / 1024) + 4 * 1024;
        EXPECT_LE(all.peakKiB, boundKiB)
            << "no hits: " << none.peakKiB << " KiB, names " << nameBytes / 1024 << " KiB";
        std::printf("%s: peak %ld KiB, bound %ld KiB (no hits %ld KiB)\n", format, all.peakKiB, boundKiB,
                    none.peakKiB);
    }
}

}  // namespace
}  // namespace tolvik
