#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace {

const QString kGeometryKey = QStringLiteral("mainWindow/geometry");
constexpr int kMaximizedUpToWidth = 1366;
constexpr QSize kPreferredSize(1280, 800);

} // namespace

WindowPlacement firstPlacement(const QRect &available)
{
    if (available.width() <= kMaximizedUpToWidth)
        return {available, true};
    // The till fills a large screen too; the preferred size in the middle is where it goes
    // when the person takes it out of the maximised state.
    const QSize size(std::min(kPreferredSize.width(), available.width()),
        std::min(kPreferredSize.height(), available.height()));
    QRect geometry(QPoint(), size);
    geometry.moveCenter(available.center());
    return {geometry, true};
}

void showPlacedWindow(QWidget &window, QSettings &settings)
{
    const QByteArray saved = settings.value(kGeometryKey).toByteArray();
    // restoreGeometry also brings a window left on a screen that is gone back onto one.
    if (!saved.isEmpty() && window.restoreGeometry(saved)) {
        window.show();
        return;
    }
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const WindowPlacement place
        = firstPlacement(screen ? screen->availableGeometry() : QRect(QPoint(), kPreferredSize));
    window.setGeometry(place.geometry);
    if (place.maximized)
        window.showMaximized();
    else
        window.show();
}

void rememberPlacement(const QWidget &window, QSettings &settings)
{
    settings.setValue(kGeometryKey, window.saveGeometry());
    settings.sync();
}
