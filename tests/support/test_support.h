// Helpers for tests: temporary folders, small file trees, running tolvik-cli.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tolvik::test {

// A fresh folder under the system's temp folder, removed (with everything in it) on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Absolute path with a trailing "/".
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + rel; }

  private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);  // split at LF, no trailing empty line
// The LF-ended lines of a text (a last line without LF is left out) and the TAB-separated fields of a line.
std::vector<std::string> splitLines(const std::string& s);
std::vector<std::string> splitTabs(const std::string& s);
void makeDirs(const std::string& path);
bool exists(const std::string& path);

// Makes an existing file immutable (no write, rename or removal, even by root) while it lives, so a test can
// make a save fail for real. `active()` is false where the file system or the rights do not allow it.
class ImmutableFile {
  public:
    explicit ImmutableFile(std::string path);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool active() const { return active_; }

  private:
    std::string path_;
    bool active_ = false;
};

// Whether this build runs under AddressSanitizer or ThreadSanitizer, which reserve terabytes of address
// space for their shadow memory: a limit of address space means nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
#else
inline constexpr bool kUnderSanitizer = false;
#endif

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};
// Runs tolvik-cli with the arguments (no shell), capturing its output; `addressLimit` > 0: under that
// limit of address space (RLIMIT_AS, as `prlimit --as` sets it).
CliResult runCli(const std::vector<std::string>& args, const std::string& stdinText = "",
                 int64_t addressLimit = 0);

}  // namespace tolvik::test
