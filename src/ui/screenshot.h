#pragma once

#include <QString>

class QWidget;

// Renders `widget` as it would look on screen, laid out at its current size (its size hint
// when it was never shown), and saves it as a PNG. For looking at screens during development
// and in tests; returns false when the file could not be written.
bool saveScreenshot(QWidget *widget, const QString &path);
