/*
 * Checks that the caption keys and status codes the program uses lead to real English text. One
 * test reads the program's own sources as plain text, picks out quoted keys by pattern and asks
 * Captions::isKey about each, so the source tree has to be there when the test runs. The other
 * goes through a table of status codes, checks the caption key each one maps to and then that this
 * key has a text.
 */
#include "texts/caption_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "texts/captions.h"

namespace tolvik {
namespace {

// A caption key typed wrong would silently show an empty text: every key named anywhere in the
// program's sources (named constants included) must be in the built-in English set.
TEST(CaptionKeys, EverySourceUsesOnlyKeysOfTheEnglishSet) {
    const std::filesystem::path src = std::filesystem::path(TOLVIK_SOURCE_DIR) / "src";
    // The quotes are matched but stay outside the group, so m[1] is the bare key. A key put
    // together at run time is not seen.
    const std::regex key("\"(v(?:Cap|Hlp)[0-9]+)\"");
    size_t seen = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(src)) {
        const auto ext = f.path().extension();
        if (!f.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        if (f.path().filename() == "english_set.cpp") continue;  // the set itself
        std::ifstream in(f.path());
        std::stringstream text;
        text << in.rdbuf();
        for (std::string line; std::getline(text, line);) {
            const size_t code = line.find_first_not_of(" \t");
            // The npos test has to come first, as compare would throw on a blank line. A key in a
            // comment behind code is still checked.
            if (code != std::string::npos && line.compare(code, 2, "//") == 0) continue;  // a comment
            for (std::sregex_iterator m(line.begin(), line.end(), key), end; m != end; ++m) {
                ++seen;
                EXPECT_TRUE(Captions::isKey((*m)[1].str()))
                    << f.path().string() << " uses " << (*m)[1] << ", which the English set lacks";
            }
        }
    }
    EXPECT_GT(seen, 40u);  // the scan found the sources
}

TEST(CaptionKeys, EveryStatusCodeHasItsText) {
    struct Case {
        std::string_view code, key;
    } cases[] = {
        {status::kQueued, caption::kQueued},
        {status::kSearching, caption::kSearching},
        {status::kStopped, caption::kStopped},
        {status::kFinished, caption::kFinished},
        {status::kDifferentDisk, caption::kDifferentDisk},
        {status::kPathNotFound, caption::kPathNotFound},
        {status::kScheduledCompleted, caption::kScheduledCompleted},
        {status::kCompleted, caption::kCompleted},
        {status::kWorking, caption::kWorking},
        {status::kScheduledWorking, caption::kScheduledWorking},
        {status::kWriteError, caption::kWriteError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code));
        EXPECT_EQ(statusCaptionKey(c.code), c.key);
        // A code can map to the expected key while that key has no text.
        EXPECT_FALSE(englishText(c.key).empty());
    }
    // A code without a caption gives an empty key, not a substitute.
    EXPECT_TRUE(statusCaptionKey("11").empty());
    EXPECT_TRUE(statusCaptionKey("").empty());
}

}  // namespace
}  // namespace tolvik
