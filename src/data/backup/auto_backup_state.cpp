/*
 * Judges from the stored times and failure count whether automatic backup is late or needs
 * attention, builds the results a run can answer with, and converts times to and from their stored
 * text.
 */
#include "data/backup/auto_backup_state.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

constexpr qint64 kOverdueSeconds = 48 * 3600;
constexpr int kAttentionFailures = 2;

} // namespace

// With no limit to compare against, the answer is not overdue.
bool AutoBackupState::isOverdue(const QDateTime &now) const
{
    const std::optional<QDateTime> from = overdueFrom();
    return from && now >= *from;
}

std::optional<QDateTime> AutoBackupState::overdueFrom() const
{
    if (!enabled)
        return std::nullopt;
    // Before the first success the count starts when it was switched on. From 10:00:00 on the 1st,
    // the limit is 10:00:01 on the 3rd.
    const std::optional<QDateTime> &since = lastOk ? lastOk : enabledAt;
    if (!since)
        return std::nullopt;
    // More than 48 hours counted in whole seconds: from 48 hours and one second on.
    return since->addSecs(kOverdueSeconds + 1);
}

// Two failures in a row are tolerated; the third asks for attention even before the time limit.
bool AutoBackupState::needsAttention(const QDateTime &now) const
{
    return enabled && (isOverdue(now) || failures > kAttentionFailures);
}

AutoBackupResult AutoBackupResult::alreadyRunning()
{
    AutoBackupResult result = failed(QStringLiteral("Đang có một lần sao lưu chạy."));
    result.skipped = true;
    return result;
}

AutoBackupResult AutoBackupResult::switchedOff()
{
    AutoBackupResult result = failed(QStringLiteral("Chưa bật."));
    result.skipped = true;
    return result;
}

AutoBackupResult AutoBackupResult::failed(const QString &message)
{
    AutoBackupResult result;
    result.message = message;
    return result;
}

AutoBackupResult AutoBackupResult::written(const QString &fileName, const QString &warning)
{
    AutoBackupResult result;
    result.ok = true;
    result.fileName = fileName;
    result.warning = warning;
    return result;
}

// The text carries no zone, so it reads back as local time.
QString autoBackupTimeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseAutoBackupTime(const QString &text)
{
    // Qt reads at most milliseconds: drop further fraction digits, keep any zone.
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    // For example, "10:20:30.123456+07:00" becomes "10:20:30.123+07:00".
    QString trimmed = text.trimmed();
    trimmed.replace(longFraction, QStringLiteral("\\1"));
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toLocalTime();
}
