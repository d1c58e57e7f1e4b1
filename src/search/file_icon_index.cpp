/*
 * Maps a file extension to a picture number and to a kind of file through one set of rows. A key
 * is length-checked and lower-cased, then looked up by binary search in one of two sorted tables,
 * which share most rows and differ in a few of their own. The picture lookup starts from the
 * entry's kind letter and lets a row override it; the kind lookup uses the results list's table
 * and derives the kind from the picture unless the row names one. The tables are built at first
 * use and not changed afterwards. The name functions turn the numbers into words by position, so
 * their arrays must follow the order of the enums.
 */
#include "search/file_icon_index.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace tolvik {

namespace {

// A row that only names a kind keeps the base picture of the kind letter.
constexpr int kNoIconChange = -1;
// A row whose kind follows from its picture (kindOfIcon).
constexpr int kKindOfIcon = -1;

// One extension with its picture and, where the picture does not tell it, its kind. The extension
// is lower case with its dot, since keys are lower-cased before they are compared. The two fields
// each use -1 as a marker with a different meaning: in icon it keeps the base picture, in kind it
// asks for kindOfIcon(). Zero could not serve for either, as it is the folder picture and
// FileKind::Pictures.
struct ExtensionRow {
    std::string_view extension;
    int icon;
    int kind = kKindOfIcon;
};

// Groups pictures into kinds for the rows that name no kind of their own. A picture without a case
// here, such as settings, font, certificate or shortcut, gives Other, so a new picture needs a
// case if its files are to be counted elsewhere.
FileKind kindOfIcon(int icon) {
    switch (icon) {
        case kIconImage:
            return FileKind::Pictures;
        case kIconVideo:
        // Flash has its own picture but is summed with the videos, so ".swf" and ".flv" give
        // Video.
        case kIconFlash:
            return FileKind::Video;
        case kIconAudio:
            return FileKind::Audio;
        case kIconText:
        case kIconWebPage:
        case kIconHelp:
        case kIconSpreadsheet:
        case kIconDocument:
        case kIconPresentation:
        case kIconPdf:
        case kIconMail:
        case kIconXml:
            return FileKind::Documents;
        case kIconArchive:
        case kIconDiscImage:
        case kIconJavaArchive:
            return FileKind::Archives;
        case kIconSourceCode:
        case kIconCommandScript:
            return FileKind::Code;
        case kIconProgram:
        case kIconLibrary:
        case kIconInstaller:
            return FileKind::Programs;
        default:
            return FileKind::Other;
    }
}

// An explicit kind wins over the picture. For ".mp3" the kind is -1, so picture 14 decides and
// gives Audio; for ".heic" the kind is 0 and is used as it stands, giving Pictures, while its
// picture of -1 is not looked at.
FileKind kindOfRow(const ExtensionRow& r) {
    return r.kind == kKindOfIcon ? kindOfIcon(r.icon) : static_cast<FileKind>(r.kind);
}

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

// Extensions that only name a kind (their rows keep the kind letter's picture).
constexpr ExtensionRow kKindOnlyRows[] = {
    {".heic", kNoIconChange, int(FileKind::Pictures)},
    {".heif", kNoIconChange, int(FileKind::Pictures)},
    {".webp", kNoIconChange, int(FileKind::Pictures)},
    {".svg", kNoIconChange, int(FileKind::Pictures)},
    {".avif", kNoIconChange, int(FileKind::Pictures)},
    {".jxl", kNoIconChange, int(FileKind::Pictures)},
    {".xcf", kNoIconChange, int(FileKind::Pictures)},
    {".cr3", kNoIconChange, int(FileKind::Pictures)},
    {".nrw", kNoIconChange, int(FileKind::Pictures)},
    {".jp2", kNoIconChange, int(FileKind::Pictures)},
    {".tga", kNoIconChange, int(FileKind::Pictures)},
    {".exr", kNoIconChange, int(FileKind::Pictures)},
    {".ppm", kNoIconChange, int(FileKind::Pictures)},
    {".pgm", kNoIconChange, int(FileKind::Pictures)},
    {".pbm", kNoIconChange, int(FileKind::Pictures)},
    {".m4v", kNoIconChange, int(FileKind::Video)},
    {".3gp", kNoIconChange, int(FileKind::Video)},
    {".ogv", kNoIconChange, int(FileKind::Video)},
    {".mts", kNoIconChange, int(FileKind::Video)},
    {".m2ts", kNoIconChange, int(FileKind::Video)},
    {".mpeg", kNoIconChange, int(FileKind::Video)},
    {".divx", kNoIconChange, int(FileKind::Video)},
    {".flac", kNoIconChange, int(FileKind::Audio)},
    {".aac", kNoIconChange, int(FileKind::Audio)},
    {".opus", kNoIconChange, int(FileKind::Audio)},
    {".wma", kNoIconChange, int(FileKind::Audio)},
    {".aiff", kNoIconChange, int(FileKind::Audio)},
    {".aif", kNoIconChange, int(FileKind::Audio)},
    {".ape", kNoIconChange, int(FileKind::Audio)},
    {".mka", kNoIconChange, int(FileKind::Audio)},
    {".oga", kNoIconChange, int(FileKind::Audio)},
    {".wv", kNoIconChange, int(FileKind::Audio)},
    {".midi", kNoIconChange, int(FileKind::Audio)},
    {".odt", kNoIconChange, int(FileKind::Documents)},
    {".ods", kNoIconChange, int(FileKind::Documents)},
    {".odp", kNoIconChange, int(FileKind::Documents)},
    {".odg", kNoIconChange, int(FileKind::Documents)},
    {".rtf", kNoIconChange, int(FileKind::Documents)},
    {".md", kNoIconChange, int(FileKind::Documents)},
    {".tex", kNoIconChange, int(FileKind::Documents)},
    {".epub", kNoIconChange, int(FileKind::Documents)},
    {".ppt", kNoIconChange, int(FileKind::Documents)},
    {".pptx", kNoIconChange, int(FileKind::Documents)},
    {".djvu", kNoIconChange, int(FileKind::Documents)},
    {".ps", kNoIconChange, int(FileKind::Documents)},
    {".mobi", kNoIconChange, int(FileKind::Documents)},
    {".tgz", kNoIconChange, int(FileKind::Archives)},
    {".tbz2", kNoIconChange, int(FileKind::Archives)},
    {".txz", kNoIconChange, int(FileKind::Archives)},
    {".zst", kNoIconChange, int(FileKind::Archives)},
    {".cpio", kNoIconChange, int(FileKind::Archives)},
    {".lz4", kNoIconChange, int(FileKind::Archives)},
    {".war", kNoIconChange, int(FileKind::Archives)},
    {".c", kNoIconChange, int(FileKind::Code)},
    {".h", kNoIconChange, int(FileKind::Code)},
    {".cpp", kNoIconChange, int(FileKind::Code)},
    {".hpp", kNoIconChange, int(FileKind::Code)},
    {".cc", kNoIconChange, int(FileKind::Code)},
    {".cxx", kNoIconChange, int(FileKind::Code)},
    {".hh", kNoIconChange, int(FileKind::Code)},
    {".py", kNoIconChange, int(FileKind::Code)},
    {".js", kNoIconChange, int(FileKind::Code)},
    {".java", kNoIconChange, int(FileKind::Code)},
    {".go", kNoIconChange, int(FileKind::Code)},
    {".rs", kNoIconChange, int(FileKind::Code)},
    {".rb", kNoIconChange, int(FileKind::Code)},
    {".pl", kNoIconChange, int(FileKind::Code)},
    {".php", kNoIconChange, int(FileKind::Code)},
    {".sh", kNoIconChange, int(FileKind::Code)},
    {".bash", kNoIconChange, int(FileKind::Code)},
    {".cs", kNoIconChange, int(FileKind::Code)},
    {".swift", kNoIconChange, int(FileKind::Code)},
    {".kt", kNoIconChange, int(FileKind::Code)},
    {".lua", kNoIconChange, int(FileKind::Code)},
    {".sql", kNoIconChange, int(FileKind::Code)},
    {".json", kNoIconChange, int(FileKind::Code)},
    {".yaml", kNoIconChange, int(FileKind::Code)},
    {".yml", kNoIconChange, int(FileKind::Code)},
    {".toml", kNoIconChange, int(FileKind::Code)},
    {".css", kNoIconChange, int(FileKind::Code)},
    {".cmake", kNoIconChange, int(FileKind::Code)},
    {".asm", kNoIconChange, int(FileKind::Code)},
    {".jsx", kNoIconChange, int(FileKind::Code)},
    {".tsx", kNoIconChange, int(FileKind::Code)},
    {".bat", kNoIconChange, int(FileKind::Code)},
    {".ps1", kNoIconChange, int(FileKind::Code)},
    {".ipynb", kNoIconChange, int(FileKind::Code)},
    {".patch", kNoIconChange, int(FileKind::Code)},
    {".diff", kNoIconChange, int(FileKind::Code)},
    {".so", kNoIconChange, int(FileKind::Programs)},
    {".appimage", kNoIconChange, int(FileKind::Programs)},
    {".run", kNoIconChange, int(FileKind::Programs)},
    {".com", kNoIconChange, int(FileKind::Programs)},
    {".dylib", kNoIconChange, int(FileKind::Programs)},
    {".elf", kNoIconChange, int(FileKind::Programs)},
    {".deb", kNoIconChange, int(FileKind::Programs)},
    {".rpm", kNoIconChange, int(FileKind::Programs)},
    {".apk", kNoIconChange, int(FileKind::Programs)},
    {".snap", kNoIconChange, int(FileKind::Programs)},
};

// These rows also decide the kind of their extensions, because fileKindOf() reads the results
// list's table: picture 21 or 22 leads to Documents.
constexpr ExtensionRow kResultsOnlyRows[] = {{".doc", kIconDocument},
                                             {".docx", kIconDocument},
                                             {".pps", kIconPresentation},
                                             {".ppsx", kIconPresentation}};
// kNoFileIcon is 30, not the -1 of kNoIconChange, so this row replaces the base picture with none
// instead of keeping it.
constexpr ExtensionRow kTreePreviewOnlyRows[] = {{".lng", kNoFileIcon}};

// Longest extension of the tables: a longer key cannot match.
constexpr size_t kLongestExtension = 9;

// The shared rows, the kind-only rows and one list's own rows, joined and sorted by extension. An
// extension may stand only once in the joined rows: the sort does not keep equal rows in their
// written order, so with a duplicate it would be left open which row find() returns.
struct SortedTable {
    std::vector<ExtensionRow> rows;
    // The array's length is deduced, so lists of different lengths, here four rows and one, fit
    // the same constructor.
    template <size_t N>
    explicit SortedTable(const ExtensionRow (&extra)[N]) {
        rows.assign(std::begin(kSharedRows), std::end(kSharedRows));
        rows.insert(rows.end(), std::begin(kKindOnlyRows), std::end(kKindOnlyRows));
        rows.insert(rows.end(), std::begin(extra), std::end(extra));
        // The comparison must order the rows in the same way as the one in find(), or the binary
        // search would miss rows that are present.
        std::sort(rows.begin(), rows.end(),
                  [](const ExtensionRow& a, const ExtensionRow& b) { return a.extension < b.extension; });
    }
    // Gives the row whose extension equals the key exactly, or null. The pointer leads into rows,
    // so it holds only as long as the table lives and rows is not changed.
    const ExtensionRow* find(std::string_view key) const {
        // This finds the first row not less than the key, which need not be a match. The key ".ca"
        // lands on ".cab", and ".zz" lands on the end, so both the end and equality have to be
        // tested before the row is used.
        auto it = std::lower_bound(rows.begin(), rows.end(), key,
                                   [](const ExtensionRow& r, std::string_view k) { return r.extension < k; });
        return it != rows.end() && it->extension == key ? &*it : nullptr;
    }
};

// Hands out one of two tables that live until the program ends, which keeps the row pointers from
// find() valid for callers. A value other than ResultsList gets the preview's table.
const SortedTable& tableOf(FileIconTable table) {
    // Function-local statics are built when control first passes here, and the language makes
    // other threads wait for that, so no lock is needed. The first call builds both tables,
    // whichever one is asked for.
    static const SortedTable results(kResultsOnlyRows);
    static const SortedTable preview(kTreePreviewOnlyRows);
    return table == FileIconTable::ResultsList ? results : preview;
}

// The row of an extension key, A-Z lower-cased first; null when none.
const ExtensionRow* findRow(std::string_view key, FileIconTable table) {
    // The upper limit also protects the buffer below, which has room for exactly nine characters.
    // ".appimage" has nine and just fits; a longer extension added to the rows needs a larger
    // kLongestExtension, or it would be turned away here.
    if (key.empty() || key.size() > kLongestExtension) return nullptr;
    char lower[kLongestExtension];
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        // Only ASCII letters are changed, without regard to the locale, so ".JPG" becomes ".jpg"
        // and other bytes are compared as they are.
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // The view has no terminating NUL and points into the local buffer. That is enough, because
    // the search uses it only during the call and the returned row refers to the table's own text.
    return tableOf(table).find(std::string_view(lower, key.size()));
}

}  // namespace

// Works in two steps: the kind letter sets a base picture, then a matching row may replace it. The
// row is looked up whatever the letter is, so a link with the key ".zip" shows the archive picture
// and not the link.
int fileIconIndex(char kind, std::string_view extensionKey, FileIconTable table) {
    int icon = kIconFile;
    if (kind == 'f')
        icon = kIconFolder;
    else if (kind == 'F' || kind == 'A')
        icon = kIconLink;
    const ExtensionRow* row = findRow(extensionKey, table);
    // For kind 'a', ".jpg" turns the base 1 into 13, while ".heic" has a row with -1 and stays at
    // 1. In the tree preview ".lng" returns 30, no picture.
    return row && row->icon != kNoIconChange ? row->icon : icon;
}

// A row can be found and still give Other: ".ini" has the settings picture, which belongs to no
// other kind.
FileKind fileKindOf(std::string_view extension) {
    // The results list's table: it knows word-processor documents and presentations.
    const ExtensionRow* row = findRow(extension, FileIconTable::ResultsList);
    return row ? kindOfRow(*row) : FileKind::Other;
}

std::string_view fileKindName(FileKind kind) {
    // The words stand in the order of FileKind. The array's size is fixed by kFileKindCount, so a
    // word left out would still compile and leave an empty name at the end.
    static constexpr std::array<std::string_view, kFileKindCount> kNames = {
        "pictures", "video", "audio", "documents", "archives", "code", "programs", "other"};
    // The cast to an unsigned type turns a negative value into a very large one, so the single
    // test below catches values outside the enum on both sides.
    const auto k = static_cast<size_t>(kind);
    return k < kFileKindCount ? kNames[k] : std::string_view("other");
}

std::string_view fileIconName(int index) {
    // The place in the array is the picture number, so the two unused entries have to stay:
    // without "unused-19", number 20 would read "document" instead of "spreadsheet".
    static constexpr std::array<std::string_view, kFileIconCount> kNames = {
        "folder",    "file",         "link",        "program",        "settings",     "font",
        "library",   "java-archive", "web-page",    "help",           "certificate",  "text",
        "video",     "image",        "audio",       "archive",        "disc-image",   "source-code",
        "mail",      "unused-19",    "spreadsheet", "document",       "presentation", "pdf",
        "unused-24", "flash",        "installer",   "command-script", "shortcut",     "xml",
    };
    // The index stays signed here, so both ends are tested. kNoFileIcon, 30, is one past the last
    // entry and gives "none", as does -1.
    return index >= 0 && index < kFileIconCount ? kNames[index] : std::string_view("none");
}

}  // namespace tolvik
