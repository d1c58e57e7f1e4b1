// The archive import. An input starting with "PK" is the archive itself; any other input describes one:
// each line "@@ NAME" starts an entry named NAME whose bytes are the lines up to the next such line.
// The import must end, and nothing may appear outside the program folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "archive/import_databases.h"
#include "archive/zip_io.h"
#include "fuzz_support.h"
#include "store/state.h"

using namespace tolvik;
namespace fs = std::filesystem;

namespace {

// Writes the described archive to `archive`; false when the input describes none.
bool buildArchive(std::string_view in, const std::string& staging, const std::string& archive) {
    std::vector<ZipInput> files;
    std::string body;
    std::string name;
    bool open = false;
    auto flush = [&] {
        if (!open) return;
        std::string path = staging + "f" + std::to_string(files.size());
        fuzz::writeFile(path, body);
        files.push_back({name, path});
        body.clear();
    };
    for (std::string_view line : fuzz::lines(in)) {
        if (line.substr(0, 3) == "@@ ") {
            flush();
            name = std::string(line.substr(3));
            open = true;
            continue;
        }
        if (open) body.append(line).append("\n");
    }
    flush();
    if (files.empty() || files.size() > 12) return false;
    return static_cast<bool>(writeZipArchive(archive, files));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string base = fuzz::freshFolder("import");  // holds prog/, staging/ and the archive only
    const std::string home = base + "prog/";
    const std::string staging = base + "staging/";
    fs::create_directories(home);
    fs::create_directories(staging);
    const std::string archive = base + "in.zip";
    if (in.substr(0, 2) == "PK")
        fuzz::writeFile(archive, in);
    else if (!buildArchive(in, staging, archive))
        return 0;

    TolvikState state(home);
    importArchive(state, archive, ArchiveSink{});
    if (state.archiveJobActive) fuzz::fail("the import ended with its job still marked active");
    if (fs::exists(state.vPathTmp)) fuzz::fail("the import left its scratch folder behind");
    for (const auto& e : fs::directory_iterator(base)) {
        const std::string n = e.path().filename().string();
        if (n != "prog" && n != "staging" && n != "in.zip") {
            std::fprintf(stderr, "written outside the program folder: %s\n", e.path().c_str());
            fuzz::fail("the import wrote outside the program folder");
        }
    }
    for (const auto& e : fs::recursive_directory_iterator(home)) {
        if (e.is_symlink()) fuzz::fail("the import left a symbolic link");
    }
    return 0;
}
