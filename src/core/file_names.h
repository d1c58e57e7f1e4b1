// The names of the files the databases folder holds beside the databases, and the one test that a name
// read from a file (a RealName, a language name, an archive's catalogue) may become a path component.
#pragma once
#include <array>
#include <string_view>

namespace tolvik {

// The catalogue, the lock taken around its writes, the index run's semaphore and the tree preview's file.
inline constexpr const char* kCatalogueFileName = "Databases.ini";
inline constexpr const char* kCatalogueLockName = "Databases.lock";
inline constexpr const char* kSemaphoreFileName = "semaphore";
inline constexpr std::string_view kTreeFileName = "tree.txt";

// Side files of a database: what it keeps beyond its item and path files, each named by its RealName and an
// extension of its own in the databases folder. Delete removes them, export carries them as extra entries,
// import takes them when an archive has them, the folder check knows them. Losing one never costs the pair.
inline constexpr std::string_view kVolumeFileExtension = ".dbv";       // the volume under each include folder
inline constexpr std::string_view kHistoryFileExtension = ".dbh";      // what each index run changed
inline constexpr std::string_view kFingerprintFileExtension = ".dbf";  // fingerprints of file contents
inline constexpr std::string_view kMemberFileExtension = ".dbm";       // members of the listed archives
inline constexpr std::array<std::string_view, 4> kSideFileExtensions = {
    kVolumeFileExtension, kHistoryFileExtension, kFingerprintFileExtension, kMemberFileExtension};

inline bool isSideFileExtension(std::string_view ext) {
    for (std::string_view e : kSideFileExtensions)
        if (e == ext) return true;
    return false;
}

// Not empty, not "." or "..", no "/" and no NUL byte.
inline bool isPlainFileStem(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace tolvik
