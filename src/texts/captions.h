// Every user-visible text a language may change, held by its key ("vCap0010", "vHlp0550").
// A Captions object starts with the built-in English set; only known keys can be set.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

class Captions {
  public:
    Captions();

    // Assigns the built-in English text to every key.
    void ResetLang();

    // Text of a key; the empty text for a key this program does not have.
    const std::string& get(std::string_view key) const;
    const std::string& operator[](std::string_view key) const { return get(key); }

    // Sets a known key; returns false (and changes nothing) for an unknown one.
    bool set(std::string_view key, std::string value);

    static bool isKey(std::string_view key);
    // The keys whose texts stand directly before a number or name and begin and end with one blank.
    static bool isPadded(std::string_view key);
    // Every key, in table order.
    static const std::vector<std::string_view>& keys();

  private:
    std::vector<std::string> values_;  // parallel to keys()
};

// English text of a key, or the empty text.
std::string_view englishText(std::string_view key);

// Caption key behind a status code "01".."10"; empty for any other code.
std::string_view statusCaptionKey(std::string_view code);

}  // namespace tolvik
