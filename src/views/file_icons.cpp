/*
 * Finds the picture for a file-type image or a list title, trying the desktop theme first unless
 * the source is set to Shipped. File-type pictures are built on first request and kept in one
 * cache, which also holds the source setting that title icons obey. Changing the source or tearing
 * down the application empties the cache, and later requests fill it again. File types fall back
 * to pictures in the program's resource, title icons to those of the widget style.
 */
#include "views/file_icons.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>
#include <array>

#include "search/file_icon_index.h"

// The shipped pictures live in a resource of this static library; linking them in needs one call.
static void initFileIconResources() { Q_INIT_RESOURCE(file_icons); }

namespace tolvik {

namespace {

// Per image: freedesktop names, most specific first (standard names last, so every theme has one).
const std::array<QStringList, kFileIconCount>& themeNames() {
    // The position in this array is the image number, so entries must not be reordered or left
    // out. An entry missing at the end would still compile and leave an empty list, which leads to
    // the shipped picture.
    static const std::array<QStringList, kFileIconCount> names = {
        QStringList{"folder"},
        QStringList{"application-x-generic", "text-x-generic"},
        QStringList{"inode-symlink"},
        QStringList{"application-x-ms-dos-executable", "application-x-executable"},
        QStringList{"text-x-ini", "application-x-desktop", "preferences-other"},
        QStringList{"font-x-generic"},
        QStringList{"application-x-sharedlib"},
        QStringList{"application-x-java-archive", "application-x-java"},
        QStringList{"text-html"},
        QStringList{"help-contents", "help-browser"},
        QStringList{"application-pkix-cert", "application-certificate", "application-x-x509-ca-cert"},
        QStringList{"text-plain", "text-x-generic"},
        QStringList{"video-x-generic"},
        QStringList{"image-x-generic"},
        QStringList{"audio-x-generic"},
        QStringList{"application-x-archive", "package-x-generic"},
        QStringList{"application-x-cd-image", "media-optical"},
        QStringList{"text-x-pascal", "text-x-script"},
        QStringList{"message-rfc822", "internet-mail"},
        QStringList{"application-x-generic", "text-x-generic"},
        QStringList{"x-office-spreadsheet"},
        QStringList{"x-office-document"},
        QStringList{"x-office-presentation"},
        QStringList{"application-pdf"},
        QStringList{"application-x-generic", "text-x-generic"},
        QStringList{"application-x-shockwave-flash"},
        QStringList{"application-x-msi", "application-x-msdownload"},
        QStringList{"application-x-shellscript", "text-x-script"},
        QStringList{"application-x-ms-shortcut"},
        QStringList{"text-xml", "application-xml"},
    };
    return names;
}

// `made` is kept apart from the icon so that a lookup that ended in a null icon also counts as
// done and is not repeated.
struct Cache {
    FileIconSource source = FileIconSource::Theme;
    std::array<QIcon, kFileIconCount> icons;
    std::array<bool, kFileIconCount> made{};
};
// Icons must not outlive the application object: the cache is emptied while it is torn down.
void releaseCachedIcons();
Cache& cache() {
    static Cache c;
    // The static initialiser runs once, so the clean-up is registered a single time, on first use
    // of the cache. Qt calls it while the application object is being destroyed.
    static const bool registered = [] {
        qAddPostRoutine(releaseCachedIcons);
        return true;
    }();
    (void)registered;
    return c;
}
// Flags and icons are cleared together: a flag left set would make fileTypeIcon hand out the
// emptied icon. The chosen source is kept.
void releaseCachedIcons() {
    Cache& c = cache();
    c.made.fill(false);
    c.icons.fill(QIcon());
}

// Images 19 and 24 are unused by the table: they show the file picture.
int shippedImageOf(int index) { return index == kIconUnused19 || index == kIconUnused24 ? kIconFile : index; }

}  // namespace

QStringList themeIconNames(int index) {
    if (index < 0 || index >= kFileIconCount) return {};
    return themeNames()[static_cast<size_t>(index)];
}

// Builds a new icon on each call; the caching is done by fileTypeIcon.
QIcon shippedFileTypeIcon(int index) {
    if (index < 0 || index >= kFileIconCount) return {};
    static bool initialised = false;
    // The resource must be registered before the first ":/icons/" path is opened, or the files
    // would not be found.
    if (!initialised) {
        initFileIconResources();
        initialised = true;
    }
    const std::string_view name = fileIconName(shippedImageOf(index));
    const QString base =
        QStringLiteral(":/icons/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    QIcon icon;
    icon.addFile(base + QStringLiteral(".png"), QSize(16, 16));
    icon.addFile(base + QStringLiteral("@2x.png"), QSize(32, 32));
    return icon;
}

// Returns the cached picture or makes it first. The range test must precede the cache access, as
// the index goes straight into the arrays.
QIcon fileTypeIcon(int index) {
    if (index < 0 || index >= kFileIconCount) return {};
    Cache& c = cache();
    const auto i = static_cast<size_t>(index);
    if (!c.made[i]) {
        QIcon icon;
        if (c.source == FileIconSource::Theme) {
            // The first name the theme has wins, so the order decides: image 1 tries
            // "application-x-generic", then "text-x-generic". Without the break a later, more
            // general name would replace a better match.
            for (const QString& name : themeNames()[i]) {
                if (QIcon::hasThemeIcon(name)) {
                    icon = QIcon::fromTheme(name);
                    break;
                }
            }
        }
        // The icon is null here in two cases, when the source is Shipped and when the theme had
        // none of the names; both take the shipped picture.
        c.icons[i] = icon.isNull() ? shippedFileTypeIcon(index) : icon;
        c.made[i] = true;
    }
    return c.icons[i];
}

// Cached pictures were chosen under the old source and so must go. Icons already handed out are
// separate values and stay as they are, so a view has to ask again to show the new ones.
void setFileIconSource(FileIconSource source) {
    Cache& c = cache();
    c.source = source;
    c.made.fill(false);
    c.icons.fill(QIcon());
}

FileIconSource fileIconSource() { return cache().source; }

QIcon columnTitleIcon(int image) {
    struct Picture {
        int image;
        const char* theme;
        QStyle::StandardPixmap fallback;
    };
    // Image numbers have gaps, so entries are found by their `image` field and not by position; 6
    // to 10, for example, match nothing and give a null icon.
    static const Picture pictures[] = {
        {0, "drive-harddisk", QStyle::SP_DriveHDIcon},
        {1, "x-office-calendar", QStyle::SP_FileDialogDetailedView},
        {2, "folder", QStyle::SP_DirIcon},
        {3, "text-x-generic", QStyle::SP_FileIcon},
        {4, "document-properties", QStyle::SP_FileDialogInfoView},
        {5, "preferences-other", QStyle::SP_FileDialogContentsView},
        {11, "view-list-details", QStyle::SP_FileDialogListView},
    };
    for (const Picture& p : pictures) {
        if (p.image != image) continue;
        const QString name = QString::fromLatin1(p.theme);
        // The source is read on each call and nothing is cached here, so a changed setting holds
        // from the next request.
        if (fileIconSource() == FileIconSource::Theme && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
        // Takes the style from the running QApplication, which must therefore exist by now.
        return QApplication::style()->standardIcon(p.fallback);
    }
    return {};
}

}  // namespace tolvik
