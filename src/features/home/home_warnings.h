#pragma once

#include "services/auto_backup_status.h"
#include "domain/label_set.h"
#include "domain/staff_role.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A card above the tiles that asks a person to act.
struct HomeWarning
{
    enum class Kind { backupTrouble, backupReminder, lowStock };

    Kind kind;
    QString title;
    QString subtitle;
    // The action; none when the role may see the warning but not act on it.
    std::optional<QString> buttonText;
    QString path;
    // Shown in the error container colour rather than as a plain card.
    bool urgent = false;

    friend bool operator==(const HomeWarning &, const HomeWarning &) = default;
};

// Whether the home screen of `role` needs the backup reminder at all: only a role that may
// back up, and only while automatic backups are not healthy.
bool showsBackupReminder(std::optional<StaffRole> role, const AutoBackupStatus &autoBackup);
// Whether the home screen of `role` needs the low-stock list.
bool showsLowStock(std::optional<StaffRole> role);

struct HomeWarningInputs
{
    std::optional<StaffRole> role;
    AutoBackupStatus autoBackup;
    // The reminder is due (false while it loads or when it failed).
    bool reminderDue = false;
    // Names of the ingredients running out, emptiest first.
    QStringList lowStock;
    LabelSet labels;
};

// The warnings to show, each only to the roles that can act on it, in their fixed order.
QList<HomeWarning> homeWarningsFor(const HomeWarningInputs &inputs);
