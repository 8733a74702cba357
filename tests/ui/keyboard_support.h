#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>

class QWidget;

// Presses `key` on the keyboard as a person does: the window system hands it to the active
// window, which gives it to the widget with the focus (or acts on it itself).
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Holds `key` down past the keyboard's repeat delay (a heavy finger, a sticky key), as the
// window system sends it: the press, then `repeats` repeated presses (each after a repeated
// release, as X11 sends them, about 25 a second), then the release. Each goes to the window
// active at that moment: a dialog the press opened takes the repeats. `then` runs right after
// the release, in the event loop turning then (that of a dialog the key left open, which it may
// look at and close). Returns once the key is up and the press's own work is done.
void holdKey(Qt::Key key, int repeats = 5, std::function<void()> then = {});

// Types `text` (plain ASCII: digits, letters) on the keyboard, one key at a time, wherever the
// focus is.
void typeOnKeyboard(const QString &text);

// What taking the keyboard focus changes in the picture of a widget: the pixels that turn
// visibly different and the area they spread over.
struct FocusChange
{
    int pixels = 0;
    QRect spread;
    QSize size;

    // A ring: the change runs round the widget (it spans nearly its whole width and height) and
    // is as long as at least half its outline, not a shade or a text moved somewhere in it.
    bool isRing() const;
    std::string describe() const;
};

// The pixels that differ visibly between `before` and `after` (pictures of the same size).
FocusChange changeBetween(const QImage &before, const QImage &after);

// Grabs `widget` where it stands in its shown, active window, first with the focus elsewhere,
// then with the focus on it as Tab gives it, and returns what changed.
FocusChange focusChangeOf(QWidget *widget);

// The picture of `widget` as it is drawn now, on white where it draws nothing.
QImage pictureOf(QWidget *widget);

// Keeps a picture of `window` as it stands, named `name`, in KORVANE_SCREENSHOT_DIR when that is
// set (for a person to look at where the focus shows); does nothing otherwise.
void keepPicture(QWidget *window, const QString &name);

// Closes, once asked to, every dialog or menu that is open or opens later while it lives (a
// payment a stray key confirmed may open another), and names them: a test on a program whose
// key went astray ends, and says what the key left open or opened.
class LeftOpen
{
public:
    LeftOpen();

    // Closes every one from now on.
    void closeFromNowOn() { closeAllBut({}); }
    // Closes every one but those `keep` names (the dialog a key is to open and leave open).
    void closeAllBut(std::function<bool(const QWidget *)> keep);
    QString names() const { return names_.join(QStringLiteral(", ")); }

private:
    void closeNow();

    std::function<bool(const QWidget *)> keep_;
    QTimer timer_;
    QStringList names_;
};
