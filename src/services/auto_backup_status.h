#pragma once

#include <QString>

#include <optional>

// How the automatic backups stand, as the home screen needs it.
struct AutoBackupStatus
{
    bool enabled = false;
    // Enabled, and overdue or failing again and again.
    bool needsAttention = false;
    std::optional<QString> lastError;

    bool healthy() const { return enabled && !needsAttention; }
};
