#pragma once

#include <QRect>

class QSettings;
class QWidget;

// Where the main window opens: maximised on every screen the first time. Its size out of the
// maximised state is the whole available area on small screens (up to 1366 px wide, the common
// till sizes) and 1280×800 in the middle of larger ones, never larger than the screen. Once the
// window was used, its last size, position and maximised state come back.

struct WindowPlacement
{
    // The window's place out of the maximised state.
    QRect geometry;
    bool maximized = false;
};

// The first placement on a screen whose available area is `available`.
WindowPlacement firstPlacement(const QRect &available);

// Shows `window` where it was last left (from `settings`), or at its first placement on its
// screen; a remembered place off every screen falls back to the first placement.
void showPlacedWindow(QWidget &window, QSettings &settings);

// Keeps the window's size, position and maximised state for the next start.
void rememberPlacement(const QWidget &window, QSettings &settings);
