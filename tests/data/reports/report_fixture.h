#pragma once

#include "data/reports/report_input.h"
#include "data/reports/report_table.h"

#include <QDateTime>

#include <gtest/gtest.h>

// Small builders of report inputs for the pure report tables, and readers of their cells.
namespace reportfx {

inline QDateTime at(const QString &ymdHm)
{
    return QDateTime::fromString(ymdHm, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A paid order of `date`, created at 10:00 and paid at 10:30 of that day unless changed.
inline CafeOrder paidOrder(qint64 id, const QString &date, qint64 total)
{
    CafeOrder o;
    o.id = id;
    o.code = id;
    o.businessDate = date;
    o.status = OrderStatus::paid;
    o.subtotalVnd = total;
    o.totalVnd = total;
    o.createdAt = at(date + QStringLiteral(" 10:00:00"));
    o.paidAt = at(date + QStringLiteral(" 10:30:00"));
    o.paymentMethod = PaymentMethod::cash;
    return o;
}

inline ReportInput inputFor(const QString &from, const QString &to)
{
    ReportInput input;
    input.from = from;
    input.to = to;
    return input;
}

// The text of every cell of a row, by the table's column kinds.
inline QStringList texts(const ReportTable &t, const ReportRow &row)
{
    QStringList out;
    for (qsizetype i = 0; i < t.columns.size(); ++i)
        out.append(formatCell(ReportTable::cellAt(row, i), t.columns.at(i).kind));
    return out;
}

inline QStringList rowTexts(const ReportTable &t, qsizetype row)
{
    return texts(t, t.rows.at(row));
}

inline QStringList totalTexts(const ReportTable &t)
{
    return t.total ? texts(t, *t.total) : QStringList {};
}

inline QStringList column(const ReportTable &t, qsizetype col)
{
    QStringList out;
    for (const ReportRow &row : t.rows)
        out.append(formatCell(ReportTable::cellAt(row, col), t.columns.at(col).kind));
    return out;
}

inline QString money(qint64 v)
{
    return formatCell(v, ColKind::money);
}

} // namespace reportfx
