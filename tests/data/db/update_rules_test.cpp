#include "data/db/update_rules.h"

#include <gtest/gtest.h>

namespace {

TableUpdate upd(const char *table, std::optional<UpdateKind> kind)
{
    return TableUpdate {QString::fromLatin1(table), kind};
}

constexpr auto ins = UpdateKind::insert;
constexpr auto up = UpdateKind::update;
constexpr auto del = UpdateKind::remove;

struct WideningCase
{
    const char *name;
    TableUpdates reported;
    TableUpdates widened;
};

class WidenUpdatesTest : public ::testing::TestWithParam<WideningCase>
{
};

TEST_P(WidenUpdatesTest, AddsTheCascadedDeletesOnly)
{
    EXPECT_EQ(widenUpdates(GetParam().reported), GetParam().widened);
}

INSTANTIATE_TEST_SUITE_P(ShopRules, WidenUpdatesTest,
    ::testing::Values(
        WideningCase {"orderDelete", {upd("orders", del)},
            {upd("orders", del), upd("order_items", del), upd("kitchen_cancels", del)}},
        WideningCase {"orderWithoutKind", {upd("orders", std::nullopt)},
            {upd("orders", std::nullopt), upd("order_items", del), upd("kitchen_cancels", del)}},
        WideningCase {"orderInsertAndUpdate", {upd("orders", ins), upd("orders", up)},
            {upd("orders", ins), upd("orders", up)}},
        WideningCase {"stockCountDelete", {upd("stock_counts", del)},
            {upd("stock_counts", del), upd("stock_count_lines", del)}},
        WideningCase {"childDeleteDoesNotWidenUpwards", {upd("stock_count_lines", del)},
            {upd("stock_count_lines", del)}},
        WideningCase {"voucherAndIngredient",
            {upd("money_entries", del), upd("ingredients", std::nullopt)},
            {upd("money_entries", del), upd("money_attachments", del),
                upd("ingredients", std::nullopt), upd("ingredient_packs", del)}},
        WideningCase {"alreadyReportedChildIsKeptOnce",
            {upd("orders", del), upd("order_items", del), upd("order_items", ins)},
            {upd("orders", del), upd("order_items", del), upd("order_items", ins),
                upd("kitchen_cancels", del)}},
        WideningCase {"nothing", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WidenUpdates, FollowsRulesTransitively)
{
    const QList<UpdateRule> chain = {{QStringLiteral("b"), QStringLiteral("c")},
        {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("a")}};
    EXPECT_EQ(widenUpdates({upd("a", ins)}, chain), (TableUpdates {upd("a", ins)}));
    EXPECT_EQ(widenUpdates({upd("a", std::nullopt)}, chain),
        (TableUpdates {upd("a", std::nullopt), upd("b", del), upd("c", del), upd("a", del)}));
}

} // namespace
