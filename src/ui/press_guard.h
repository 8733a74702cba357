#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

class QApplication;
class QWidget;

// Keeps a press aimed at what was on the screen from landing on what replaced it. A dialog,
// picker or menu that opens or closes under a finger changes what lies under it between two
// quick taps: the second tap of a double tap would then choose a row of the picker that just
// opened, or act on the screen behind a dialog that just closed. So a press that comes within
// the double-click interval of the previous one, after a dialog, picker or menu opened or
// closed in between, acts on nothing (nor do its double click, drag and release), and neither
// does the release of a press that began before such a window opened, when it lands in another
// window. A quick second tap with nothing opened or closed in between is a second tap.
//
// The times compared are the events' own, so taps queued while the program was busy are judged
// by when the person made them.
class PressGuard : public QObject
{
public:
    // Installs the one guard on the application; later calls do nothing.
    static void install(QApplication &app);

    // A window that opens over the screens and takes the pointer's (and the keyboard's) place:
    // a dialog, a picker or a menu (a drop-down list is one too). Tooltips come and go on their
    // own and are none. The program's key policy judges held keys by the same windows.
    static bool opensOverScreens(const QWidget *widget);

    // How many dialogs, pickers and menus have opened or closed so far: what a press or a held
    // key began on changed when the count did. One count for the guard and the key policy.
    static quint64 windowChanges();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PressGuard(QObject *parent);

    // True when the mouse event to the window `window` is to act on nothing.
    bool swallows(QWindow *window, QEvent *event);
    bool swallowsPress(QWindow *window, ulong timestamp);

    // The last press taken (or the one before the presses dropped after it) and the time of the
    // last press of all: a quick run of taps is judged from its first one.
    bool pressedBefore_ = false;
    quint64 changesAtPress_ = 0;
    ulong lastPressTime_ = 0;
    QPointer<QWindow> pressWindow_;
    // The press held now acts on nothing, until every button is up.
    bool dropping_ = false;
};
