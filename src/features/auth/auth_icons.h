#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The pictograms of the sign-in side, drawn as outlines on a 24-unit grid in the colour asked
// for, like the program's other icons, so they need no image files.
enum class AuthIcon { person, lock, devices };

// The icon drawn `size` pixels square.
QPixmap authIconPixmap(AuthIcon icon, int size, const QColor &colour, qreal pixelRatio = 2.0);
QIcon authIcon(AuthIcon icon, const QColor &colour, int size = 24);
