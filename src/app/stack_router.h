#pragma once

#include "app/redirect.h"
#include "services/router.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStackedWidget>

#include <functional>

// Maps the program's paths to their screens and keeps the stack of open screens. Every
// navigation passes the one redirect (redirect.h) first, and so does every change of what
// the redirect reads (refresh()): when it sends the person elsewhere, the whole stack is
// replaced by that one screen.
//
// go() replaces the stack, push() puts a screen on top of it (its back action returns to the
// one below), back() pops. A path outside the route table leads to "/". A screen that leaves
// the stack is deleted, and the dialogs and menus it opened are closed with it, so nobody
// finds them above the next screen.
class StackRouter : public QStackedWidget, public Router
{
    Q_OBJECT

public:
    explicit StackRouter(std::function<RedirectState()> stateOf, QWidget *parent = nullptr);
    ~StackRouter() override;

    // The screen of `path`; a later registration replaces an earlier one.
    void registerScreen(const QString &path, ScreenFactory factory) override;
    bool hasScreen(const QString &path) const { return factories_.contains(path); }

    void go(const QString &path) override;
    void push(const QString &path) override;
    // Puts a screen that has no path of its own (a page opened from another screen) on top; it
    // stands at the location of the screen below it, and back() returns there.
    void pushScreen(QWidget *screen) override;
    // Closes the top screen; does nothing on the last one. A screen holding input not saved
    // asks first (LeaveGuard).
    void back() override;
    // Whether every open screen may be left now, the top one first: each holding input not
    // saved asks, and the first that is kept answers no. Asked before the window closes.
    bool mayLeaveEveryScreen();
    bool canGoBack() const override { return entries_.size() > 1; }

    // The location shown (the path of the top screen); empty before the first navigation.
    QString location() const;
    // The paths of the stack, bottom first.
    QStringList stackPaths() const;
    QWidget *currentScreen() const;

public slots:
    // Runs the redirect again for the location shown and moves when it says so.
    void refresh();

signals:
    // The screen on top changed.
    void screenChanged(const QString &location);

private:
    struct Entry
    {
        QString path;
        QPointer<QWidget> screen;
    };

    // The location a request for `path` ends on.
    QString destinationOf(const QString &path) const;
    void replaceStack(const QString &path);
    void pushEntry(const QString &path, QWidget *screen);
    QWidget *build(const QString &path);
    void discard(const Entry &entry);
    void announce();

    std::function<RedirectState()> stateOf_;
    QHash<QString, ScreenFactory> factories_;
    QList<Entry> entries_;
    bool navigating_ = false;
};
