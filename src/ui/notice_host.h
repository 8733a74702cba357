#pragma once

#include <QFrame>
#include <QList>
#include <QRect>
#include <QTimer>

class QLabel;
class QLayout;
class QToolButton;

// What a notice tells: news goes by itself, a failure waits until the person closes it.
enum class NoticeKind { news, error };

// The floating notice of one window: a dark bar 420 pixels wide (less on a narrower window),
// that shows one message for 4 seconds (an error until its "Đóng" button is pressed), at the
// bottom centre unless a control shows there, then where it covers none (a bottom corner, the
// top edge over the screen's title, the top of the body), laid wider on fewer lines where its
// usual width finds no such place, or else the place that covers least. Controls are
// what a person presses: buttons, fields, and lists and grids, whose rows, cards and the
// "−"/"+" painted in them take presses as well. In a dialog it covers nothing of it: the dialog grows by a
// strip below its content, where the notice shows, as wide as the content, and gives the strip
// back as the notice goes. A new message replaces the one
// shown instead of queueing behind it. Long words (a file's name or path) wrap inside, after
// "_", "/", "." or "-", so the whole message stays on screen.
class NoticeHost : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kWidth = 420;
    static constexpr int kDisplayMs = 4000;

    // The host of `widget`'s window, made on first use.
    static NoticeHost *forWindow(QWidget *widget);
    // The host of `widget`'s window if one was made, else none.
    static NoticeHost *findForWindow(const QWidget *widget);

    // Hides the message shown, if any, and shows `text`: news for the full display time, an
    // error until the person closes it (or another message replaces it).
    void showNotice(const QString &text, NoticeKind kind);
    void showNotice(const QString &text);
    void hideNotice();

    // The message on screen, or the empty text when none is shown.
    QString currentText() const;
    // The button that closes an error; hidden for news.
    QToolButton *closeButton() const { return close_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit NoticeHost(QWidget *window);
    void place();
    void placeAtBottom();
    // Places the notice in a strip added below the content of `dialog`, laid out by `layout`.
    void placeBelowContent(QWidget *dialog, QLayout *layout);
    void giveRoomBack();
    // Where `window` shows a control, in its coordinates.
    QList<QRect> controlsOf(const QWidget &window) const;

    QLabel *label_;
    QToolButton *close_;
    QString text_;
    QTimer hideTimer_;
    // The height added below a dialog's content for the notice, none when it shows none.
    int roomBelowContent_ = 0;
};

// Shows `text` in the floating notice of `from`'s window. Does nothing when `from` is null.
void showNotice(QWidget *from, const QString &text, NoticeKind kind);
void showNotice(QWidget *from, const QString &text);
// The same for a failure: it stays until the person closes it.
void showErrorNotice(QWidget *from, const QString &text);
