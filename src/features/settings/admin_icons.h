#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The pictograms of the settings, staff and audit screens, drawn as outlines on a 24-unit grid
// in the colour asked for, like the program's other icons, so they need no image files.
enum class AdminIcon {
    historyDocument,
    badge,
    storefront,
    longReceipt,
    categories,
    printer,
    backupCloud,
    network,
    label,
    info,
    gavel,
    document,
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
};

// The icon drawn `size` pixels square.
QPixmap adminIconPixmap(AdminIcon icon, int size, const QColor &colour, qreal pixelRatio = 2.0);
QIcon adminIcon(AdminIcon icon, const QColor &colour, int size = 24);
