#pragma once

#include <QWidget>

class QHBoxLayout;
class QLayout;
class QScrollArea;
class QScrollBar;
class QTimer;
class QToolButton;

// One row of chips that never wraps onto a second line, however many there are. When they do
// not all fit, the row scrolls sideways: by the mouse wheel over it, by dragging it, by the
// arrow buttons at its two ends (shown only then, each enabled while more chips lie on its side)
// and by the keyboard (a chip that takes the focus, by Tab or the arrow keys, comes into view;
// Home and End go to the first and the last chip).
// A drag never clicks the chip it started on. As high as its tallest chip. The chosen chip (a
// checkable one that is checked) is brought into view when it is chosen and whenever the row
// is laid out again (chips made anew, the row resized); when the person scrolled it out of view
// and left the row alone for a few seconds without choosing another, the row scrolls back to
// it, so the row always comes back to saying which chip is chosen.
class ChipRow : public QWidget
{
    Q_OBJECT

public:
    explicit ChipRow(QWidget *parent = nullptr);

    // The layout the chips stand in, left to right: add chips there (the row watches every
    // widget put into it).
    QLayout *chipLayout() const;

    // Scrolls the row so that `chip`, one of its chips, lies whole in view.
    void bringIntoView(QWidget *chip);
    // The same for the chosen chip, when there is one.
    void bringChosenIntoView();

    // Whether chips lie hidden beyond the left or the right end.
    bool hasMoreBefore() const;
    bool hasMoreAfter() const;

    QToolButton *backArrow() const { return back_; }
    QToolButton *forwardArrow() const { return forward_; }
    // The part of the row the chips show through.
    QWidget *viewport() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QScrollBar *bar() const;
    void watchChip(QObject *child);
    void chipToggled(bool checked);
    // Fits the row's height to the chips and shows the arrows where more chips lie.
    void showArrows();
    void scrollByPage(int direction);
    bool dragFilter(QObject *watched, QEvent *event);
    // Home and End on a chip go to the first and the last chip.
    bool goToEnd(QWidget *from, int key);

    // Scrolled by the person: brings the chosen chip back once the row was left alone.
    void scrolledByHand();
    void returnToChosen();

    QToolButton *back_;
    QToolButton *forward_;
    QScrollArea *area_;
    QWidget *content_;
    QHBoxLayout *chips_;
    // A drag in progress: where it started (global x) and the scroll position then.
    QTimer *returnTimer_;
    bool pressed_ = false;
    bool dragging_ = false;
    qreal pressX_ = 0;
    int pressValue_ = 0;
};
