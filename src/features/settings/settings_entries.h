#pragma once

#include "domain/permission.h"
#include "domain/staff_role.h"
#include "ui/app_icons.h"

#include <QList>
#include <QString>

#include <optional>

// What an entry of the settings hub opens.
enum class SettingsTarget {
    route, // the screen at `path`, pushed on top of the hub
    disclaimerDialog, // the legal notice, to read again
    openSourceNotices, // the notices of the packages the program ships
};

// One entry of the settings hub.
struct SettingsEntry
{
    QString title;
    QString subtitle; // empty for the last three
    AppIcon icon;
    std::optional<Permission> permission; // none = everyone
    SettingsTarget target = SettingsTarget::route;
    QString path; // for SettingsTarget::route
};

// Every entry of the hub, in its fixed order.
const QList<SettingsEntry> &allSettingsEntries();

// The entries `role` may open, in order: the screens its permissions allow, then the three
// that everyone reads.
QList<SettingsEntry> settingsEntriesFor(std::optional<StaffRole> role);
