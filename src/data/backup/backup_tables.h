#pragma once

#include <QString>
#include <QStringList>

// The tables a backup carries, in the order they are written, restored and cleared (in
// reverse): parents before the tables that refer to them. Staff accounts and the machine's
// security store never travel.
const QStringList &backupTableNames();
// The same list without "audit_log": the tables a restore clears and refills.
const QStringList &restoredTableNames();
inline constexpr int kBackupTableCount = 21;

// App settings that belong to this machine: the disclaimer acceptances ("disclaimer_" and
// anything after it) and "last_backup_at". A restore and a wipe keep them and never take
// them from a file.
bool isDeviceSetting(const QString &key);
// The same as an SQL condition on the "key" column of "app_settings".
QString deviceSettingCondition();
