/*
 * Words where an order is served and how it was paid, for printouts. Both functions work only from
 * their arguments, so the caller reads the order and the table labels beforehand.
 */
#include "printing/order_labels.h"

QString placeLabel(const CafeOrder &order, const QHash<qint64, QString> &tableLabels)
{
    // A stored channel wins over the table: a take-away order that also has a table still reads
    // "Mang đi".
    const SalesChannel channel = order.channel.value_or(
        order.tableId ? SalesChannel::dineIn : SalesChannel::takeaway);
    switch (channel) {
    case SalesChannel::delivery: {
        const QString app = order.deliveryApp.value_or(QString()).trimmed();
        return app.isEmpty() ? QStringLiteral("Giao hàng") : QStringLiteral("Giao: ") + app;
    }
    case SalesChannel::takeaway:
        return QStringLiteral("Mang đi");
    case SalesChannel::dineIn:
        break;
    }
    // Only dine-in orders get here; a missing table id and an id without a label both end in
    // "Bàn".
    if (order.tableId) {
        const auto found = tableLabels.constFind(*order.tableId);
        if (found != tableLabels.cend())
            return *found;
    }
    return QStringLiteral("Bàn");
}

QString printedPaymentLabel(std::optional<PaymentMethod> method, const QString &detail)
{
    if (!method)
        return {};
    QString text;
    {
        switch (*method) {
        case PaymentMethod::cash:
            text = QStringLiteral("Tiền mặt");
            break;
        case PaymentMethod::transfer:
            text = QStringLiteral("Chuyển khoản");
            break;
        case PaymentMethod::other:
            text = QStringLiteral("Khác");
            break;
        case PaymentMethod::card:
            text = QStringLiteral("Thẻ (POS)");
            break;
        case PaymentMethod::ewallet:
            text = QStringLiteral("Ví điện tử");
            break;
        }
    }
    // A card payment with the detail " 1234 " reads "Thẻ (POS) (1234)".
    const QString trimmed = detail.trimmed();
    if (trimmed.isEmpty())
        return text;
    return text + QStringLiteral(" (") + trimmed + QStringLiteral(")");
}
