#pragma once

#include "data/db/tables/table_classes.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// Texts the report builders share.
namespace reports {

// The payment word ("Tiền mặt", "Chuyển khoản", "Khác", "Thẻ (POS)", "Ví điện tử"; "" for
// none), followed by " (detail)" when the trimmed detail is not blank.
QString paymentLabel(std::optional<PaymentMethod> method, const QString &detail = {});

// Where an order was served: delivery "Giao: app" (or "Giao hàng"), take-away "Mang đi",
// dine-in the table's label (or "Bàn" when unknown). Without a channel an order with a
// table is dine-in, one without is take-away.
QString placeLabel(const CafeOrder &order, const QHash<qint64, QString> &tableLabels);

// The date of a business-date text (yyyy-MM-dd); invalid when it does not parse.
QDate dateOf(const QString &businessDate);

// dd/MM/yyyy of a business-date text.
QString dmyOf(const QString &businessDate);

// The instant as local wall-clock time. The offset of each quarter hour is asked of the
// system once and then reused, because a plain local conversion costs a time-zone lookup
// each time and a year of orders and movements holds millions of times.
QDateTime localTime(qint64 secondsSinceEpoch);
QDateTime localTime(const QDateTime &instant);

// dd/MM/yyyy HH:mm of a time, in local time.
QString dateTimeText(const QDateTime &at);

// The text as stored, or `fallback` when absent.
QString orDash(const std::optional<QString> &text, const QString &fallback = QStringLiteral("—"));

} // namespace reports
