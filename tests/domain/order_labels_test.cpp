/*
 * Checks the short texts that tell how an order was paid and where it is served. Each test runs a
 * table of optional inputs through one label function, with the fallbacks for absent, blank or
 * unknown values beside the ordinary cases.
 */
#include "domain/order_labels.h"

#include <gtest/gtest.h>

TEST(PaymentLabel, NamesTheMethodWithAnOptionalDetail)
{
    // The detail is trimmed before it goes in brackets, so one made of blanks adds no empty pair.
    // Without a method the label is empty.
    const struct
    {
        std::optional<PaymentMethod> method;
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

TEST(PlaceLabel, NamesWhereTheOrderIsServed)
{
    const QHash<qint64, QString> tables {{1, QStringLiteral("Bàn 1")}, {2, QStringLiteral("Sân")}};
    // With no channel the table id decides: table 1 gives its name, and no table reads as
    // takeaway. A dine-in order whose id is not in the map, such as 9, falls back to the bare word
    // for a table.
    const struct
    {
        std::optional<SalesChannel> channel;
        std::optional<qint64> tableId;
        std::optional<QString> app;
        const char *expected;
    } cases[] = {
        {SalesChannel::dineIn, 2, std::nullopt, "Sân"},
        {SalesChannel::dineIn, 9, std::nullopt, "Bàn"}, // table no longer in the map
        {SalesChannel::takeaway, std::nullopt, std::nullopt, "Mang đi"},
        {SalesChannel::delivery, std::nullopt, QStringLiteral("  GrabFood "), "Giao: GrabFood"},
        {SalesChannel::delivery, std::nullopt, QStringLiteral("   "), "Giao hàng"},
        {SalesChannel::delivery, std::nullopt, std::nullopt, "Giao hàng"},
        {std::nullopt, std::nullopt, std::nullopt, "Mang đi"}, // before channels existed
        {std::nullopt, 1, std::nullopt, "Bàn 1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(placeLabel(c.channel, c.tableId, c.app, tables), QString::fromUtf8(c.expected))
            << c.expected;
}
