#pragma once

#include <QList>
#include <QString>

// One business date's paid orders, as the daily revenue read hands them over.
struct DailyRecord
{
    QString date; // yyyy-MM-dd
    qint64 orderCount = 0;
    qint64 revenueVnd = 0;
};

// One line of the revenue book: a date and its takings in whole đồng.
struct LedgerDay
{
    QString date; // yyyy-MM-dd
    qint64 amountVnd = 0;

    friend bool operator==(const LedgerDay &, const LedgerDay &) = default;
};

// The revenue book of a period: its first and last day and one line per date with takings,
// dates ascending, each date once. Immutable once built.
class RevenueLedgerS1a
{
public:
    // Sums the records of each date within [from, to] (dates compared as text) and drops
    // the others. Throws std::invalid_argument with "Ngày bắt đầu phải trước hoặc bằng ngày
    // kết thúc." when `from` sorts after `to`: a caller's mistake, not a person's.
    static RevenueLedgerS1a fromDaily(
        const QString &from, const QString &to, const QList<DailyRecord> &days);

    const QString &from() const { return from_; }
    const QString &to() const { return to_; }
    const QList<LedgerDay> &days() const { return days_; }
    // The sum of the days' amounts; 0 for no days.
    qint64 totalVnd() const;

private:
    RevenueLedgerS1a(QString from, QString to, QList<LedgerDay> days);

    QString from_;
    QString to_;
    QList<LedgerDay> days_;
};

// "yyyy-MM-dd" reordered as "dd/MM/yyyy" by its three "-" parts, without re-padding; any
// other text is returned unchanged.
QString isoToDmy(const QString &text);
