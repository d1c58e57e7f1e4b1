// The one seam through which every modal notice of the window program passes (stop notices, errors,
// questions). Tests install a responder and answer notices without showing a window.
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace tolvik {

class Captions;

enum class NoticeKind {
    Information,        // a message with OK
    Warning,            // an error the user can act on, with OK
    Question,           // Yes / No; true means Yes
    StopIndex,          // "Please, Stop Index" (TStopIndexMain)
    StopSearch,         // "Please, Stop Search" (TStopSearchMain)
    DatabasePathError,  // the databases folder is gone (TDBPathErrorMain)
    OpenMany,           // "Open more than 10 Items ?" (TOpen10Main); true means open them
};

struct Notice {
    NoticeKind kind = NoticeKind::Information;
    QString title;
    QString text;
    // The buttons of a Question in the current language; empty: the toolkit's own words.
    QString yes{};
    QString no{};
};

using NoticeResponder = std::function<bool(const Notice&)>;
using NoticePresenter = std::function<bool(QWidget* parent, const Notice&)>;

// The notices that ask to stop the index run or the search first, worded in the current language: the
// one place their captions are named, for the callers and the notices' own windows.
Notice stopIndexNotice(const Captions& captions);
Notice stopSearchNotice(const Captions& captions);

// Installs a responder that answers every notice instead of a window (tests); an empty one restores the
// windows. Returns the previous responder.
NoticeResponder setNoticeResponder(NoticeResponder responder);

// Registers the window that presents one kind of notice (the stop notices and the path-error notice have
// windows of their own); kinds without one are shown as a standard message box.
void setNoticePresenter(NoticeKind kind, NoticePresenter presenter);

// Gives a notice window the font of the window it belongs to (a window does not inherit its parent's font),
// so a font chosen in the settings reaches every notice.
void adoptWindowFont(QWidget* notice, const QWidget* parent);

// Shows the notice modally, or hands it to the installed responder. True when the user accepted (OK/Yes).
bool showNotice(QWidget* parent, const Notice& notice);

}  // namespace tolvik
