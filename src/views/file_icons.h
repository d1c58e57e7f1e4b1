// Pictures of the 30 file-type images: the desktop icon theme's picture (freedesktop names) when the
// theme has one, else a picture shipped with the program, so every image shows on any machine.
#pragma once
#include <QIcon>
#include <QStringList>

namespace tolvik {

enum class FileIconSource {
    Theme,    // the desktop theme's picture where it has one, the shipped one otherwise
    Shipped,  // always the shipped pictures
};

// The picture of image `index` (0..29, see search/file_icon_index.h); a null icon for kNoFileIcon and
// any other number. Pictures are made once and cached.
QIcon fileTypeIcon(int index);

// The shipped picture of an image (16 and 32 pixels); null outside 0..29.
QIcon shippedFileTypeIcon(int index);

// The freedesktop icon names tried for an image, in order.
QStringList themeIconNames(int index);

// The picture of image `image` of the column image list, shown in list titles (0 database, 1 modified,
// 2 folder, 3 name, 4 size, 5 extension, 11 the row number): the theme's picture where it has one, else
// one of the style's standard pictures. A null icon for other numbers.
QIcon columnTitleIcon(int image);

// Where pictures come from; Theme by default. Changing it drops the cached pictures.
void setFileIconSource(FileIconSource source);
FileIconSource fileIconSource();

}  // namespace tolvik
