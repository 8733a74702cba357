#pragma once

#include "domain/stored_enums.h"

#include <QHash>
#include <QString>

#include <optional>

// "Đang mở", "Đã thanh toán" or "Đã hủy": an order's status as the history, the order detail
// and the exported order sheets name it.
QString orderStatusText(OrderStatus status);

// The name of a payment method as screens, receipts and report files show it ("Tiền mặt",
// "Thẻ (POS)", …), the empty text for none. A `detail` that is not blank after trimming
// follows in parentheses: "Thẻ (POS) (Visa)".
QString paymentLabel(std::optional<PaymentMethod> method, const QString &detail = {});

// Where an order is served, from its channel, table and delivery app. Orders from before
// channels existed count as dine-in with a table and take-away without. Delivery reads
// "Giao: " and the trimmed app name ("Giao hàng" when blank), take-away "Mang đi", dine-in
// the table's name from `tableNames` ("Bàn" when the table is not there).
QString placeLabel(std::optional<SalesChannel> channel, std::optional<qint64> tableId,
    const std::optional<QString> &deliveryApp, const QHash<qint64, QString> &tableNames);
