/*
 * Runs a table of payment methods and free-text details through paymentLabel, which names the
 * method and puts a detail in brackets after it.
 */
#include "ui/payment_label.h"

#include <gtest/gtest.h>

TEST(PaymentLabel, NamesTheMethodWithAnOptionalDetail)
{
    const struct
    {
        std::optional<PaymentMethod> method;
        // Surrounding spaces go: "  Visa " ends as "(Visa)", while three spaces alone count as no
        // detail.
        QString detail;
        const char *expected;
    } cases[] = {
        {std::nullopt, {}, ""},
        {PaymentMethod::cash, {}, "Tiền mặt"},
        {PaymentMethod::transfer, {}, "Chuyển khoản"},
        {PaymentMethod::other, {}, "Khác"},
        {PaymentMethod::card, {}, "Thẻ (POS)"},
        {PaymentMethod::ewallet, {}, "Ví điện tử"},
        {PaymentMethod::card, QStringLiteral("  Visa "), "Thẻ (POS) (Visa)"},
        {PaymentMethod::card, QStringLiteral("   "), "Thẻ (POS)"},
        {PaymentMethod::ewallet, QStringLiteral("MoMo"), "Ví điện tử (MoMo)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(paymentLabel(c.method, c.detail), QString::fromUtf8(c.expected));
}
