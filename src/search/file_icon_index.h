// The file-type picture of a list row: one of 30 images chosen by the entry's kind letter and its
// extension key alone, from the table of the results list or that of the tree preview; and the kind of
// file (pictures, video ...) an extension belongs to, from the same one table of extensions.
#pragma once
#include <cstddef>
#include <string_view>

namespace tolvik {

// Image numbers 0..29; kNoFileIcon (one past the last image) means the row shows no picture.
enum FileIcon : int {
    kIconFolder = 0,
    kIconFile = 1,
    kIconLink = 2,
    kIconProgram = 3,
    kIconSettings = 4,
    kIconFont = 5,
    kIconLibrary = 6,
    kIconJavaArchive = 7,
    kIconWebPage = 8,
    kIconHelp = 9,
    kIconCertificate = 10,
    kIconText = 11,
    kIconVideo = 12,
    kIconImage = 13,
    kIconAudio = 14,
    kIconArchive = 15,
    kIconDiscImage = 16,
    kIconSourceCode = 17,
    kIconMail = 18,
    kIconUnused19 = 19,
    kIconSpreadsheet = 20,
    kIconDocument = 21,
    kIconPresentation = 22,
    kIconPdf = 23,
    kIconUnused24 = 24,
    kIconFlash = 25,
    kIconInstaller = 26,
    kIconCommandScript = 27,
    kIconShortcut = 28,
    kIconXml = 29,
    kNoFileIcon = 30,
};
inline constexpr int kFileIconCount = 30;

// The two copies of the table: the tree preview's lacks ".doc", ".docx", ".pps" and ".ppsx" and maps
// ".lng" to kNoFileIcon.
enum class FileIconTable { ResultsList, TreePreview };

// Base picture by kind ("f" folder, "a" file, "F"/"A" link; file for anything else), replaced by the
// table's picture for the extension key, A-Z lower-cased first. A folder's key (" Folder") is in no row.
int fileIconIndex(char kind, std::string_view extensionKey, FileIconTable table);

// The kinds a file's extension falls into, for sums and charts; every extension not in the table is
// Other. Folders and links to folders have no kind of their own.
enum class FileKind : int { Pictures, Video, Audio, Documents, Archives, Code, Programs, Other };
inline constexpr size_t kFileKindCount = 8;

// The kind of an extension (dot included, any case: A-Z are lower-cased). "" and unknown ones: Other.
FileKind fileKindOf(std::string_view extension);

// A short English name of a kind ("pictures", "video" ...), the word the command line prints.
std::string_view fileKindName(FileKind kind);

// A short English name of a picture ("folder", "image" ...), for tests and accessible descriptions.
std::string_view fileIconName(int index);

}  // namespace tolvik
