#pragma once

#include <QPointer>
#include <QWidget>

class FocusOwner;
class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class BackNavigation;

// The frame of a routed screen: an app bar (a back arrow while there is a screen to return
// to, the title, actions at the end) above the screen's body. The screen's keyboard focus has
// one owner (FocusOwner): each time the screen is shown, and when its body is made anew, the
// focus goes to its first control (the one named with setFirstFocus, else the first of the body
// that Tab reaches; never one of the app bar); when the control holding it goes away, it moves
// on to the body's next control; while that control is disabled by its own job, it is held.
class PageScaffold : public QWidget
{
    Q_OBJECT

public:
    // With a way back, the back arrow shows whenever it can go back and takes that step;
    // `navigation` must outlive the scaffold (the router does: it owns the screens it shows).
    explicit PageScaffold(
        const QString &title, BackNavigation *navigation = nullptr, QWidget *parent = nullptr);
    // A scaffold that is the whole of `page`, edge to edge: the page's one layout holds it.
    static PageScaffold *filling(
        QWidget *page, const QString &title, BackNavigation *navigation);

    void setTitle(const QString &title);
    QString title() const;
    // Adds a widget at the end of the app bar, after the ones added before.
    void addAction(QWidget *action);
    // Hides the back arrow for good (a screen a person may not leave that way).
    void disableBack();
    // The body below the app bar; the scaffold takes it over. A body made anew may hold
    // `remade`, a control made in the place of focusedControl(): the focus stays on it.
    void setBody(QWidget *body, QWidget *remade = nullptr);
    QWidget *body() const { return body_; }
    // The control of the body that has the keyboard focus, or that takes it back when the
    // screen shows again (a screen opened from this one closes); none when that is elsewhere.
    QWidget *focusedControl() const;
    // The control that takes the keyboard focus when the screen opens (none: the body's first);
    // it may be outside the scaffold, and may come later, once the screen's data is read.
    void setFirstFocus(QWidget *control);

    QToolButton *backButton() const { return back_; }

protected:
    void showEvent(QShowEvent *event) override;
    // Shift+Tab from the body never lands on the app bar: its actions (the padlock among them)
    // are reached only by Tab past the body's last control, never as the stop before its first.
    bool focusNextPrevChild(bool next) override;

private:
    BackNavigation *navigation_;
    QToolButton *back_;
    QWidget *bar_;
    QLabel *title_;
    QHBoxLayout *actions_;
    QVBoxLayout *layout_;
    QWidget *body_ = nullptr;
    FocusOwner *focusOwner_;
    bool backDisabled_ = false;
};

// A scrolling column of at most `maxWidth`, centred at the top with `margin` around it: the
// common body of forms and texts. Returns the scroll area; put content into `column`.
QWidget *centredColumn(int maxWidth, int margin, QVBoxLayout **column);

// A thin horizontal line in the scheme's outline-variant colour, between the parts of a page.
QFrame *dividerLine();
