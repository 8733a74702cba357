#pragma once

#include "data/db/tables/table_classes.h"

#include <QHash>
#include <QString>

#include <optional>

// Where an order is served, as receipts and tickets name it: "Giao: <app>" or "Giao hàng" for
// a delivery, "Mang đi" for take-away, the table's label for a dine-in order ("Bàn" when the
// table is unknown). An order from before channels existed is take-away without a table and
// dine-in with one.
QString placeLabel(const CafeOrder &order, const QHash<qint64, QString> &tableLabels);

// The payment method's word on a printout ("Tiền mặt", "Thẻ (POS)", …), with a detail that is
// not blank after trimming in parentheses behind it; the empty text without a method,
// whatever the detail.
QString printedPaymentLabel(std::optional<PaymentMethod> method, const QString &detail = {});
