#pragma once

#include "ui/back_navigation.h"

#include <QString>

#include <functional>

class QWidget;

// What a screen asks of the program's router. Screens name their destination by its path
// (services/paths.h); which screen a path shows, and where the redirect sends a person
// instead, belong to the application's route table.
//
// go() replaces the stack of open screens, push() puts a screen on top of it (its back action
// returns to the one below), back() pops. A screen that leaves the stack is deleted.
class Router : public BackNavigation
{
public:
    using ScreenFactory = std::function<QWidget *()>;

    // The screen of `path`; a later registration replaces an earlier one.
    virtual void registerScreen(const QString &path, ScreenFactory factory) = 0;

    virtual void go(const QString &path) = 0;
    virtual void push(const QString &path) = 0;
    // Puts a screen that has no path of its own (a page opened from another screen) on top; it
    // stands at the location of the screen below it, and back() returns there.
    virtual void pushScreen(QWidget *screen) = 0;

protected:
    ~Router() = default;
};
