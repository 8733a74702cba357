#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;

// Every pictogram of the program in one set, drawn as outlines on a 24-unit grid in the colour
// asked for, so icons follow the theme and stay sharp at any size without image files.
enum class AppIcon {
    back,
    pointOfSale,
    menuBook,
    schedule,
    inventory,
    wallet,
    receipt,
    barChart,
    settings,
    warning,
    error,
    info,
    document,
    historyDocument,
    badge,
    storefront,
    longReceipt,
    categories,
    printer,
    backupCloud,
    network,
    label,
    gavel,
    person,
    personOff,
    personAdd,
    timer,
    percent,
    key,
    checkCircle,
    errorCircle,
    restore,
    moreVertical,
    lock,
    devices,
    addBox,
    sweep,
    plus,
    box,
    search,
    checklist,
    undo,
    calendar,
    trash,
    download,
    tableRows,
    qrCode,
    hourglass,
    cancelCircle,
    edit,
    upload,
    tune,
    sync,
    cloudOff,
    link,
    wifi,
    wifiOff,
};

// Draws `icon` with `painter` on the 24-unit grid of lineIconPixmap (ui/line_icon.h).
void drawAppIcon(QPainter &painter, AppIcon icon);

// The icon drawn `size` pixels square (at the screen's pixel ratio).
QPixmap appIconPixmap(AppIcon icon, int size, const QColor &colour, qreal pixelRatio = 2.0);
QIcon appIcon(AppIcon icon, const QColor &colour, int size = 24);
