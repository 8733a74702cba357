#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <functional>

class AppDatabase;
class Jobs;

// Gives the test application the program's look and Vietnamese words, once per run.
void ensureThemed();

// The folder pictures go to: KORVANE_SCREENSHOT_DIR when set (made if missing), for a person to
// look at, otherwise `fallbackDir`.
QString screenshotFolder(const QString &fallbackDir);

// Renders `screen` at each of `sizes` (an invalid size: as it stands) to "<name>-WxH.png" in
// KORVANE_SCREENSHOT_DIR when set, for a person to look at, otherwise in `fallbackDir`, and
// checks that each picture was written. Each size is drawn once the screen settled in it.
void captureScreens(QWidget &screen, const QString &name, const QList<QSize> &sizes,
    const QString &fallbackDir);

// Lets `screen` finish laying itself out after a resize: the posted layout requests, the resize
// events they cause and what screens redo on them (a grid choosing its columns), until nothing
// moves any more.
void settleLayout(QWidget &screen);

// The texts `screen` shows a person: its window title and those of its visible labels, buttons,
// fields, tabs and list rows.
QStringList visibleTexts(const QWidget &screen);

// The height `dialog` takes on a screen `available` pixels high. A dialog's body scrolls within
// 70 % of the screen's height (the rest of the dialog, its headline and buttons, never scrolls);
// the test screen is taller than a small till's, so the body is measured at its full height.
int heightOnScreen(QDialog *dialog, int available);

// Checks what a person notices of `screen` on the small till screen (1024×600): a page is laid
// out at that size, a dialog is taken as it stands and must lie within it; it needs no more room
// than that, nothing in it scrolls sideways, and each of `texts` shows in it (as part of one of
// its visibleTexts). `name` labels the failures.
void expectPersonSees(QWidget &screen, const QString &name, const QStringList &texts);

// The visible button of `parent` (or of its children) whose text, without "&" mnemonics and
// any shortcut after a tab, is `text`; null when there is none.
QAbstractButton *findButton(const QWidget *parent, const QString &text);

// `count` quick taps at `at` of `surface`, as they arrive: the second tap of each pair comes as
// a double click (its press, the double click, its release), the others as plain clicks.
void quickTaps(QWidget *surface, QPoint at, int count);

// Types `text` into `widget` one key at a time, as a keyboard would (QTest's own typing only
// knows ASCII; this takes Vietnamese letters too).
void typeText(QWidget *widget, const QString &text);

// `text` as a person reads it in a menu: without "&" and without the shortcut after a tab.
QString shownText(const QString &text);

// Runs `act` on the next modal dialog that opens, from inside its own event loop. Use it before
// calling a function that opens a dialog and waits for it. The wait ends once it has acted; one
// whose dialog may never open is called off by deleting the returned timer, or it stays and acts
// on the next dialog of whatever test runs then, with what `act` captured.
QPointer<QTimer> whenModalOpens(std::function<void(QDialog *)> act);

// The same for the next modal dialog named `objectName`, passing over others open meanwhile
// (the one that opens it, while it still shows).
QPointer<QTimer> whenModalOpens(const QString &objectName, std::function<void(QDialog *)> act);

// A new file holding `bytes`, in a folder that lasts as long as the test program: what a file
// picker gives, for tests that replace the pickers.
QString fileHolding(const QByteArray &bytes);

// The lanes of a screen under test that has no AppServices: database jobs on the worker of
// `db`, other work on the application's global thread pool.
Jobs jobsOn(AppDatabase &db);
