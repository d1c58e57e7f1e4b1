#include "search/file_icon_index.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace tolvik {

namespace {

struct ExtensionRow {
    std::string_view extension;
    int icon;
};

// Shared by both lists. Sorted once at start for binary search.
constexpr ExtensionRow kSharedRows[] = {
    {".exe", kIconProgram},      {".inf", kIconSettings},     {".ini", kIconSettings},
    {".eot", kIconFont},         {".afm", kIconFont},         {".etx", kIconFont},
    {".fnt", kIconFont},         {".fot", kIconFont},         {".pfb", kIconFont},
    {".mgf", kIconFont},         {".pfa", kIconFont},         {".ttf", kIconFont},
    {".pfm", kIconFont},         {".sfd", kIconFont},         {".sfp", kIconFont},
    {".dll", kIconLibrary},      {".jar", kIconJavaArchive},  {".html", kIconWebPage},
    {".htm", kIconWebPage},      {".mht", kIconWebPage},      {".mhtml", kIconWebPage},
    {".url", kIconWebPage},      {".chm", kIconHelp},         {".hlp", kIconHelp},
    {".cer", kIconCertificate},  {".der", kIconCertificate},  {".crt", kIconCertificate},
    {".key", kIconCertificate},  {".p12", kIconCertificate},  {".p7b", kIconCertificate},
    {".p7c", kIconCertificate},  {".pem", kIconCertificate},  {".pfx", kIconCertificate},
    {".txt", kIconText},         {".avi", kIconVideo},        {".asf", kIconVideo},
    {".dvd", kIconVideo},        {".mp4", kIconVideo},        {".mkv", kIconVideo},
    {".mov", kIconVideo},        {".mpg", kIconVideo},        {".qt", kIconVideo},
    {".rm", kIconVideo},         {".webm", kIconVideo},       {".vob", kIconVideo},
    {".wmv", kIconVideo},        {".arw", kIconImage},        {".bmp", kIconImage},
    {".cr2", kIconImage},        {".crw", kIconImage},        {".dng", kIconImage},
    {".gif", kIconImage},        {".ico", kIconImage},        {".jpg", kIconImage},
    {".jpe", kIconImage},        {".jpeg", kIconImage},       {".nef", kIconImage},
    {".mrw", kIconImage},        {".orf", kIconImage},        {".pcx", kIconImage},
    {".pef", kIconImage},        {".png", kIconImage},        {".psd", kIconImage},
    {".raf", kIconImage},        {".rw2", kIconImage},        {".tif", kIconImage},
    {".srf", kIconImage},        {".tiff", kIconImage},       {".wmf", kIconImage},
    {".acc", kIconAudio},        {".fla", kIconAudio},        {".kar", kIconAudio},
    {".m4a", kIconAudio},        {".mid", kIconAudio},        {".mod", kIconAudio},
    {".mp3", kIconAudio},        {".ogg", kIconAudio},        {".s3m", kIconAudio},
    {".wav", kIconAudio},        {".7z", kIconArchive},       {".arj", kIconArchive},
    {".bz2", kIconArchive},      {".cab", kIconArchive},      {".bzip2", kIconArchive},
    {".gz", kIconArchive},       {".gzip", kIconArchive},     {".lz", kIconArchive},
    {".lzh", kIconArchive},      {".lzma", kIconArchive},     {".rar", kIconArchive},
    {".tar", kIconArchive},      {".uue", kIconArchive},      {".zip", kIconArchive},
    {".xz", kIconArchive},       {".z", kIconArchive},        {".zipx", kIconArchive},
    {".bin", kIconDiscImage},    {".cdi", kIconDiscImage},    {".cif", kIconDiscImage},
    {".cue", kIconDiscImage},    {".dmg", kIconDiscImage},    {".img", kIconDiscImage},
    {".iso", kIconDiscImage},    {".mdf", kIconDiscImage},    {".nrg", kIconDiscImage},
    {".raw", kIconDiscImage},    {".uif", kIconDiscImage},    {".vcd", kIconDiscImage},
    {".dcu", kIconSourceCode},   {".dfm", kIconSourceCode},   {".dpk", kIconSourceCode},
    {".dpr", kIconSourceCode},   {".lpi", kIconSourceCode},   {".lfm", kIconSourceCode},
    {".lpr", kIconSourceCode},   {".pas", kIconSourceCode},   {".res", kIconSourceCode},
    {".eml", kIconMail},         {".pst", kIconMail},         {".csv", kIconSpreadsheet},
    {".xlsx", kIconSpreadsheet}, {".xlsm", kIconSpreadsheet}, {".xlsb", kIconSpreadsheet},
    {".xls", kIconSpreadsheet},  {".xlam", kIconSpreadsheet}, {".xla", kIconSpreadsheet},
    {".xltx", kIconSpreadsheet}, {".xltm", kIconSpreadsheet}, {".xlt", kIconSpreadsheet},
    {".xlw", kIconSpreadsheet},  {".pdf", kIconPdf},          {".flv", kIconFlash},
    {".swf", kIconFlash},        {".msi", kIconInstaller},    {".cmd", kIconCommandScript},
    {".lnk", kIconShortcut},     {".xml", kIconXml},
};

constexpr ExtensionRow kResultsOnlyRows[] = {{".doc", kIconDocument},
                                             {".docx", kIconDocument},
                                             {".pps", kIconPresentation},
                                             {".ppsx", kIconPresentation}};
constexpr ExtensionRow kTreePreviewOnlyRows[] = {{".lng", kNoFileIcon}};

// Longest extension of the table: a longer key cannot match.
constexpr size_t kLongestExtension = 6;

struct SortedTable {
    std::vector<ExtensionRow> rows;
    template <size_t N>
    explicit SortedTable(const ExtensionRow (&extra)[N]) {
        rows.assign(std::begin(kSharedRows), std::end(kSharedRows));
        rows.insert(rows.end(), std::begin(extra), std::end(extra));
        std::sort(rows.begin(), rows.end(),
                  [](const ExtensionRow& a, const ExtensionRow& b) { return a.extension < b.extension; });
    }
    int find(std::string_view key) const {
        auto it = std::lower_bound(rows.begin(), rows.end(), key,
                                   [](const ExtensionRow& r, std::string_view k) { return r.extension < k; });
        return it != rows.end() && it->extension == key ? it->icon : -1;
    }
};

const SortedTable& tableOf(FileIconTable table) {
    static const SortedTable results(kResultsOnlyRows);
    static const SortedTable preview(kTreePreviewOnlyRows);
    return table == FileIconTable::ResultsList ? results : preview;
}

}  // namespace

int fileIconIndex(char kind, std::string_view extensionKey, FileIconTable table) {
    int icon = kIconFile;
    if (kind == 'f')
        icon = kIconFolder;
    else if (kind == 'F' || kind == 'A')
        icon = kIconLink;
    if (extensionKey.empty() || extensionKey.size() > kLongestExtension) return icon;
    char lower[kLongestExtension];
    for (size_t i = 0; i < extensionKey.size(); ++i) {
        char c = extensionKey[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    int found = tableOf(table).find(std::string_view(lower, extensionKey.size()));
    return found >= 0 ? found : icon;
}

std::string_view fileIconName(int index) {
    static constexpr std::array<std::string_view, kFileIconCount> kNames = {
        "folder",    "file",         "link",        "program",        "settings",     "font",
        "library",   "java-archive", "web-page",    "help",           "certificate",  "text",
        "video",     "image",        "audio",       "archive",        "disc-image",   "source-code",
        "mail",      "unused-19",    "spreadsheet", "document",       "presentation", "pdf",
        "unused-24", "flash",        "installer",   "command-script", "shortcut",     "xml",
    };
    return index >= 0 && index < kFileIconCount ? kNames[index] : std::string_view("none");
}

}  // namespace tolvik
