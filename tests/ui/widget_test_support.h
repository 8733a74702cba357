#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QSize>
#include <QTimer>

#include <functional>

class AppDatabase;
class Jobs;

// Gives the test application the program's look and Vietnamese words, once per run.
void ensureThemed();

// Renders `screen` at each of `sizes` (an invalid size: as it stands) to "<name>-WxH.png" in
// KORVANE_SCREENSHOT_DIR when set, for a person to look at, otherwise in `fallbackDir`, and
// checks that each picture was written.
void captureScreens(QWidget &screen, const QString &name, const QList<QSize> &sizes,
    const QString &fallbackDir);

// The visible button of `parent` (or of its children) whose text, without "&" mnemonics and
// any shortcut after a tab, is `text`; null when there is none.
QAbstractButton *findButton(const QWidget *parent, const QString &text);

// `text` as a person reads it in a menu: without "&" and without the shortcut after a tab.
QString shownText(const QString &text);

// Runs `act` on the next modal dialog that opens, from inside its own event loop. Use it before
// calling a function that opens a dialog and waits for it.
void whenModalOpens(std::function<void(QDialog *)> act);

// The same for the next modal dialog named `objectName`, passing over others open meanwhile
// (the one that opens it, while it still shows).
void whenModalOpens(const QString &objectName, std::function<void(QDialog *)> act);

// The lanes of a screen under test that has no AppServices: database jobs on the worker of
// `db`, other work on the application's global thread pool.
Jobs jobsOn(AppDatabase &db);
