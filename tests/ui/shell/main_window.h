#pragma once

#include "app/korvane_app.h"
#include "domain/staff_role.h"

#include <QSize>

#include <memory>

class ShellFixture;

// The program's real main window as a person meets it: it comes up before the data, at its
// own size, and is then fitted to `size` as a window manager maximises it; then the data starts
// and `role` is signed in. Null (with a test failure) when the home screen never shows.
std::unique_ptr<KorvaneApp> showMainWindow(ShellFixture &shell, QSize size, StaffRole role);
