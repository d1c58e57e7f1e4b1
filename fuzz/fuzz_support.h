// Shared by the fuzz targets: a scratch folder per process and whole-file writes and reads.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik::fuzz {

// A folder made once per process under the temp folder and removed at exit; ends with "/".
inline const std::string& scratchRoot() {
    static const std::string root = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tolvik-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string remove = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(remove, ec);
        });
        return tmpl + "/";
    }();
    return root;
}

// An empty folder `name` inside the scratch root (emptied when it held something); ends with "/".
inline std::string freshFolder(const std::string& name) {
    std::string dir = scratchRoot() + name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir + "/";
}

inline void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

// The input cut at its first LF: the text before and the rest (empty when there is no LF).
inline std::pair<std::string_view, std::string_view> cutFirstLine(std::string_view in) {
    size_t at = in.find('\n');
    if (at == std::string_view::npos) return {in, {}};
    return {in.substr(0, at), in.substr(at + 1)};
}

// Lines at LF, the last one kept even when empty.
inline std::vector<std::string_view> lines(std::string_view s) {
    std::vector<std::string_view> out;
    size_t from = 0;
    for (;;) {
        size_t at = s.find('\n', from);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(from));
            return out;
        }
        out.push_back(s.substr(from, at - from));
        from = at + 1;
    }
}

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace tolvik::fuzz
