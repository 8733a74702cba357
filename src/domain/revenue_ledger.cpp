/*
 * Condenses daily revenue records into a book with one line per date. fromDaily checks the period,
 * filters and sums the records, then passes the sorted lines to the private constructor. totalVnd
 * adds those lines afresh on each call.
 */
#include "domain/revenue_ledger.h"

#include "domain/money.h"

#include <QMap>
#include <QStringList>

#include <stdexcept>

using namespace Qt::StringLiterals;

RevenueLedgerS1a::RevenueLedgerS1a(QString from, QString to, QList<LedgerDay> days)
    : from_(std::move(from))
    , to_(std::move(to))
    , days_(std::move(days))
{ }

RevenueLedgerS1a RevenueLedgerS1a::fromDaily(
    const QString &from, const QString &to, const QList<DailyRecord> &days)
{
    if (from > to)
        throw std::invalid_argument(
            u"Ngày bắt đầu phải trước hoặc bằng ngày kết thúc."_s.toUtf8().toStdString());
    // Text order matches date order only for zero-padded dates: "2024-9-1" would sort after
    // "2024-10-01".
    QMap<QString, qint64> byDate; // ordered by date text
    for (const DailyRecord &day : days) {
        if (day.date < from || day.date > to)
            continue;
        // A date seen first starts at 0, so records of 100 and 50 make 150.
        qint64 &sum = byDate[day.date];
        sum = checkedAdd(sum, day.revenueVnd);
    }
    QList<LedgerDay> lines;
    lines.reserve(byDate.size());
    for (auto it = byDate.cbegin(); it != byDate.cend(); ++it)
        lines.append({it.key(), it.value()});
    return RevenueLedgerS1a(from, to, std::move(lines));
}

qint64 RevenueLedgerS1a::totalVnd() const
{
    qint64 total = 0;
    for (const LedgerDay &day : days_)
        total = checkedAdd(total, day.amountVnd);
    return total;
}

QString isoToDmy(const QString &text)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 3)
        return text;
    return parts.at(2) + u'/' + parts.at(1) + u'/' + parts.at(0);
}
