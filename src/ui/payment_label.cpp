/*
 * Builds the Vietnamese name of a payment method and appends the trimmed detail in parentheses
 * when there is one.
 */
#include "ui/payment_label.h"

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
    // The switch has no default, so a stored value outside the listed cases ends here and reads as
    // empty, like no method.
    return {};
}

} // namespace

QString paymentLabel(std::optional<PaymentMethod> method, const QString &detail)
{
    const QString text = methodText(method);
    const QString trimmed = detail.trimmed();
    if (trimmed.isEmpty())
        return text;
    return text + QStringLiteral(" (") + trimmed + QStringLiteral(")");
}
