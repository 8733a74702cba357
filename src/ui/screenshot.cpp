/*
 * Lays a widget out, off screen if it was hidden, and saves its pixels.
 */
#include "ui/screenshot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

bool saveScreenshot(QWidget *widget, const QString &path)
{
    if (!widget->isVisible()) {
        // Must precede show(), which would otherwise open a visible window.
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
    }
    QCoreApplication::processEvents();
    return widget->grab().save(path, "PNG");
}
