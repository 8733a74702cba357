/*
 * Turns stored order values into the Vietnamese texts shown for them: the status, the payment
 * method with its optional detail, and the place of service. The functions keep no state and
 * answer missing values with an empty text or a general word rather than an error.
 */
#include "domain/order_labels.h"

namespace {

QString methodText(std::optional<PaymentMethod> method)
{
    if (!method)
        return {};
    switch (*method) {
    case PaymentMethod::cash:
        return QStringLiteral("Tiền mặt");
    case PaymentMethod::transfer:
        return QStringLiteral("Chuyển khoản");
    case PaymentMethod::other:
        return QStringLiteral("Khác");
    case PaymentMethod::card:
        return QStringLiteral("Thẻ (POS)");
    case PaymentMethod::ewallet:
        return QStringLiteral("Ví điện tử");
    }
    return {};
}

} // namespace

QString orderStatusText(OrderStatus status)
{
    switch (status) {
    case OrderStatus::open:
        return QStringLiteral("Đang mở");
    case OrderStatus::paid:
        return QStringLiteral("Đã thanh toán");
    case OrderStatus::voided:
        return QStringLiteral("Đã hủy");
    }
    return {};
}

QString paymentLabel(std::optional<PaymentMethod> method, const QString &detail)
{
    const QString text = methodText(method);
    const QString trimmed = detail.trimmed();
    // Trimming first means a detail of blanks alone adds no empty parentheses.
    if (trimmed.isEmpty())
        return text;
    return text + QStringLiteral(" (") + trimmed + QStringLiteral(")");
}

QString placeLabel(std::optional<SalesChannel> channel, std::optional<qint64> tableId,
    const std::optional<QString> &deliveryApp, const QHash<qint64, QString> &tableNames)
{
    // A stored channel wins over the table: a takeaway order that has a table id still reads "Mang
    // đi". The table decides only when no channel is stored.
    const SalesChannel served
        = channel.value_or(tableId ? SalesChannel::dineIn : SalesChannel::takeaway);
    switch (served) {
    case SalesChannel::delivery: {
        const QString app = deliveryApp.value_or(QString()).trimmed();
        return app.isEmpty() ? QStringLiteral("Giao hàng") : QStringLiteral("Giao: ") + app;
    }
    case SalesChannel::takeaway:
        return QStringLiteral("Mang đi");
    case SalesChannel::dineIn:
        break;
    }
    // A missing table id is turned into the end iterator, so it and an id absent from the hash
    // share the one fallback below.
    const auto name = tableId ? tableNames.constFind(*tableId) : tableNames.constEnd();
    return name != tableNames.constEnd() ? *name : QStringLiteral("Bàn");
}
