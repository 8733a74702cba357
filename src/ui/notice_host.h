#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;

// The floating notice of one window: a dark bar 420 pixels wide (less on a narrower window),
// that shows one message for 4 seconds, at the bottom centre unless a button shows there, then
// where it covers no button (a bottom corner, the top), or the least of them. A new message replaces the one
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

    // Hides the message shown, if any, and shows `text` for the full display time.
    void showNotice(const QString &text);
    void hideNotice();

    // The message on screen, or the empty text when none is shown.
    QString currentText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit NoticeHost(QWidget *window);
    void placeAtBottom();

    QLabel *label_;
    QString text_;
    QTimer hideTimer_;
};

// Shows `text` in the floating notice of `from`'s window. Does nothing when `from` is null.
void showNotice(QWidget *from, const QString &text);
