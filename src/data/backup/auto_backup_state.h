#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

// How automatic backups stand on this machine, as stored in the security store's "ab_*"
// rows. The default value (off, no failure, nothing else) is what screens show while the
// first read runs.
struct AutoBackupState
{
    bool enabled = false;
    std::optional<QString> folder;
    std::optional<QDateTime> consentAt;
    std::optional<QDateTime> enabledAt;
    std::optional<QDateTime> lastOk;
    std::optional<QDateTime> lastAttempt;
    std::optional<QString> lastError;
    int failures = 0; // consecutive failed runs
    bool dirty = false; // watched data changed since the last successful run

    // Enabled, and more than 48 hours passed since the last success (else since it was
    // switched on); false with neither time.
    bool isOverdue(const QDateTime &now) const;
    // The first moment isOverdue holds; none while off or with neither time.
    std::optional<QDateTime> overdueFrom() const;
    // Enabled, and overdue or failed more than twice in a row.
    bool needsAttention(const QDateTime &now) const;

    friend bool operator==(const AutoBackupState &, const AutoBackupState &) = default;
};

// The outcome of one automatic run. A failed run carries its message; it never throws.
struct AutoBackupResult
{
    bool ok = false;
    bool skipped = false; // the run did not try at all
    std::optional<QString> message;
    std::optional<QString> fileName; // the file written, on success
    // On success, empty or the writer's warning that the device did not confirm the file's
    // name (AtomicFileWriter::unconfirmedText): it is there and read back whole, but a power
    // cut now may take it, so no older backup was deleted for it.
    QString warning;

    static AutoBackupResult alreadyRunning();
    static AutoBackupResult switchedOff();
    // A run that tried and failed for `message`.
    static AutoBackupResult failed(const QString &message);
    // A run that wrote `fileName`, with the write's warning (or none).
    static AutoBackupResult written(const QString &fileName, const QString &warning = {});
};

Q_DECLARE_METATYPE(AutoBackupResult)

// Stored times: local "yyyy-MM-ddTHH:mm:ss.SSS", microseconds never written by this machine.
QString autoBackupTimeText(const QDateTime &time);
// A stored time read leniently (with or without fraction or zone); none when it does not
// parse.
std::optional<QDateTime> parseAutoBackupTime(const QString &text);
