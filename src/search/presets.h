// The ready-made texts the query box and the content box offer in their drop-down lists, in the order
// shown. Typed queries are never added to them.
#pragma once
#include <array>
#include <string_view>

namespace tolvik {

inline constexpr std::array<std::string_view, 12> kPresetQueries = {
    "*.txt",
    "*.jpg",
    "*.pdf",
    "*.mp3",
    "*.docx // *.doc",
    "*.xlsx // *.xls",
    "*.docx // *.doc // *.xlsx // *.xls // *.pdf",
    "*.txt // *.jpg",
    "*.exe <Windows> // *.jpg <Document> // *.dll",
    "*.txt // *.ini // *.doc // *.lng",
    "*.mp3 // *.mp4 // *.avi // *.mov",
    "*.bmp // *.png // *.pnm // *.pgm // *.pbm // *.pbm // *.jpg // *.jpeg // *.gif // *.psd // *.pdd // "
    "*.pcx // "
    "*.tga",
};

inline constexpr std::array<std::string_view, 6> kContentPresets = {
    "Database",        "Country Database",      "Country // Database",
    "Spain // Malaga", "London Travel // Cars", "Бази данни // データベース // قاعدة البيانات",
};

// Rows a preset list shows at a time.
inline constexpr int kPresetRowsShown = 16;

}  // namespace tolvik
