/*
 * Checks how an entry's kind letter and extension key select a picture, and how an extension
 * selects a file kind. The same lookup serves two tables, the results list and the tree preview,
 * which agree on many extensions but not on all of them. File kinds are checked next to the
 * pictures because an extension may have a kind of its own and still show the plain file picture.
 * The last test ties each picture number to a name. All the functions are called directly with
 * constants, so the tests need no window, files or fixture.
 */
#include "search/file_icon_index.h"

#include <gtest/gtest.h>

namespace tolvik {
namespace {

// Each row gives the expected picture in the results list first and in the tree preview second. An
// unknown key falls back by kind letter: 'a' gives the file picture and 'A' the link picture.
TEST(FileIconIndex, ExamplesOfBothTables) {
    struct Case {
        char kind;
        const char* key;
        int results;
        int preview;
    };
    // The columns differ for the office extensions and for ".lng": ".docx" is a document in the
    // results but a plain file in the preview, and ".lng" is a plain file in the results but has
    // no picture at all in the preview.
    const Case cases[] = {
        {'a', ".JPG", kIconImage, kIconImage},  // A-Z lower-cased before the lookup
        {'a', ".~~~", kIconFile, kIconFile},    // "notes": no extension
        {'A', ".~~~", kIconLink, kIconLink},
        {'F', " Folder", kIconLink, kIconLink},
        {'f', " Folder", kIconFolder, kIconFolder},  // a folder named like "photos.jpg" keeps its picture
        {'a', ".docx", kIconDocument, kIconFile},
        {'a', ".doc", kIconDocument, kIconFile},
        {'a', ".PPSX", kIconPresentation, kIconFile},
        {'a', ".lng", kIconFile, kNoFileIcon},
        {'A', ".mp3", kIconAudio, kIconAudio},  // a link with a known extension shows the type
        {'a', ".exe", kIconProgram, kIconProgram},
        {'a', ".ini", kIconSettings, kIconSettings},
        {'a', ".TTF", kIconFont, kIconFont},
        {'a', ".dll", kIconLibrary, kIconLibrary},
        {'a', ".jar", kIconJavaArchive, kIconJavaArchive},
        {'a', ".mhtml", kIconWebPage, kIconWebPage},
        {'a', ".hlp", kIconHelp, kIconHelp},
        {'a', ".pem", kIconCertificate, kIconCertificate},
        {'a', ".txt", kIconText, kIconText},
        {'a', ".webm", kIconVideo, kIconVideo},
        {'a', ".tiff", kIconImage, kIconImage},
        {'a', ".s3m", kIconAudio, kIconAudio},
        {'a', ".zipx", kIconArchive, kIconArchive},
        {'a', ".z", kIconArchive, kIconArchive},
        {'a', ".iso", kIconDiscImage, kIconDiscImage},
        {'a', ".pas", kIconSourceCode, kIconSourceCode},
        {'a', ".eml", kIconMail, kIconMail},
        {'a', ".xlsx", kIconSpreadsheet, kIconSpreadsheet},
        {'a', ".pdf", kIconPdf, kIconPdf},
        {'a', ".swf", kIconFlash, kIconFlash},
        {'a', ".msi", kIconInstaller, kIconInstaller},
        {'a', ".cmd", kIconCommandScript, kIconCommandScript},
        {'a', ".lnk", kIconShortcut, kIconShortcut},
        {'a', ".xml", kIconXml, kIconXml},
        {'a', ".jpgx", kIconFile, kIconFile},  // no prefix matches
        {'a', ".jp", kIconFile, kIconFile},
        {'a', "jpg", kIconFile, kIconFile},      // the dot belongs to the key
        {'a', ".tar.gz", kIconFile, kIconFile},  // longer than any extension of the table
        {'a', "", kIconFile, kIconFile},
        {'a', ".ÉXE", kIconFile, kIconFile},  // only A-Z are folded
    };
    for (const Case& c : cases) {
        // The kind letter is part of the trace because the same key occurs with different letters,
        // as ".~~~" does with 'a' and 'A'.
        SCOPED_TRACE(std::string(1, c.kind) + " " + c.key);
        EXPECT_EQ(fileIconIndex(c.kind, c.key, FileIconTable::ResultsList), c.results);
        EXPECT_EQ(fileIconIndex(c.kind, c.key, FileIconTable::TreePreview), c.preview);
    }
}

// Kind and picture are separate answers, and neither can be worked out from the other: ".heic"
// counts as a picture but shows the plain file icon, while ".ttf" has a font icon but belongs to
// the kind "other".
TEST(FileIconIndex, KindsComeFromTheSameTable) {
    struct Case {
        const char* extension;
        FileKind kind;
        int icon;  // the results list's picture of a file with it: rows that only name a kind keep "file"
    };
    const Case cases[] = {
        {".JPG", FileKind::Pictures, kIconImage},      {".heic", FileKind::Pictures, kIconFile},
        {".mkv", FileKind::Video, kIconVideo},         {".swf", FileKind::Video, kIconFlash},
        {".FLAC", FileKind::Audio, kIconFile},         {".mp3", FileKind::Audio, kIconAudio},
        {".docx", FileKind::Documents, kIconDocument}, {".xml", FileKind::Documents, kIconXml},
        {".odt", FileKind::Documents, kIconFile},      {".iso", FileKind::Archives, kIconDiscImage},
        {".tgz", FileKind::Archives, kIconFile},       {".jar", FileKind::Archives, kIconJavaArchive},
        {".cpp", FileKind::Code, kIconFile},           {".pas", FileKind::Code, kIconSourceCode},
        {".exe", FileKind::Programs, kIconProgram},    {".AppImage", FileKind::Programs, kIconFile},
        {".ttf", FileKind::Other, kIconFont},          {".ini", FileKind::Other, kIconSettings},
        {".lng", FileKind::Other, kIconFile},          {"", FileKind::Other, kIconFile},
        {".tar.gz", FileKind::Other, kIconFile},       {"jpg", FileKind::Other, kIconFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // The kind lookup takes only the extension and follows the same key rules as the icons:
        // case is ignored, the dot is required, and ".tar.gz" is not cut down to its last part.
        EXPECT_EQ(fileKindOf(c.extension), c.kind);
        EXPECT_EQ(fileIconIndex('a', c.extension, FileIconTable::ResultsList), c.icon);
    }
    // An extension that has a kind but no picture is treated like an unknown one, so a link to
    // such a file keeps the link picture.
    EXPECT_EQ(fileIconIndex('A', ".cpp", FileIconTable::TreePreview), kIconLink);
    EXPECT_EQ(fileKindName(FileKind::Pictures), "pictures");
    EXPECT_EQ(fileKindName(FileKind::Other), "other");
}

// Fails when a picture number is added without a name. As no number from 0 up to the count may be
// called "none", kNoFileIcon has to lie outside that range.
TEST(FileIconIndex, NamesOfEveryPicture) {
    for (int i = 0; i < kFileIconCount; ++i) EXPECT_NE(fileIconName(i), "none") << i;
    EXPECT_EQ(fileIconName(kNoFileIcon), "none");
    EXPECT_EQ(fileIconName(kIconImage), "image");
}

}  // namespace
}  // namespace tolvik
