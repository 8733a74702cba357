#pragma once

#include "ui/app_icons.h"
#include "domain/label_set.h"
#include "domain/staff_role.h"

#include <QList>
#include <QString>

#include <optional>

// One work area on the home screen.
struct HomeTile
{
    QString caption;
    AppIcon icon;
    QString path;

    friend bool operator==(const HomeTile &, const HomeTile &) = default;
};

// The tiles `role` may open, in their fixed order; the menu tile carries the shop's own word.
QList<HomeTile> homeTilesFor(std::optional<StaffRole> role, const LabelSet &labels);
