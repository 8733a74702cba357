#include "lan/held_answers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

LanValue rows(qint64 n)
{
    return LanValue::List {qint64(11), qint64(1), u"n"_s, qint64(1), n};
}

// This machine's own change forgets what it held of the tables it wrote, by the whole name as
// the select's text names it, quoted or not; a table whose name only contains another's keeps
// its answer.
TEST(HeldAnswers, AChangeForgetsTheAnswersOfEverySelectNamingATableItWrote)
{
    struct Case
    {
        const char *sql;
        bool forgottenByOrders;
    };
    const Case cases[] = {
        {"SELECT * FROM \"orders\" WHERE \"id\" = ?1", true},
        {"SELECT * FROM orders", true},
        {"SELECT o.id FROM order_items i JOIN orders o ON o.id = i.order_id", true},
        {"SELECT * FROM \"order_items\" WHERE \"order_id\" = ?1", false},
        {"SELECT * FROM \"orders_archive\"", false},
        {"SELECT value FROM app_settings WHERE key = ?1", false},
        {"SELECT * FROM ORDERS", true},
    };
    HeldAnswers held;
    for (const Case &c : cases)
        held.keep({QString::fromUtf8(c.sql), {qint64(1)}}, rows(1));
    held.forgetReadsOf({TableUpdate {u"orders"_s, UpdateKind::update}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(!held.find(QString::fromUtf8(c.sql), {qint64(1)}).has_value(), c.forgottenByOrders);
    }
}

// The same select with other arguments is another answer; a newer answer replaces the older; a
// long list and the oldest beyond the bound are not kept.
TEST(HeldAnswers, KeepsTheLatestAnswerOfEachSelectWithinItsBounds)
{
    HeldAnswers held;
    const QString sql = u"SELECT * FROM orders WHERE id = ?1"_s;
    held.keep({sql, {qint64(1)}}, rows(1));
    held.keep({sql, {qint64(2)}}, rows(2));
    held.keep({sql, {qint64(1)}}, rows(3));
    EXPECT_EQ(held.find(sql, {qint64(1)}), rows(3));
    EXPECT_EQ(held.find(sql, {qint64(2)}), rows(2));

    LanValue::List longList(HeldAnswers::maxValues + 1, LanValue(qint64(0)));
    held.keep({sql, {qint64(1)}}, LanValue(longList));
    EXPECT_FALSE(held.find(sql, {qint64(1)})) << "a long answer is not kept, nor the older one it replaces";

    for (qint64 n = 10; n < 10 + HeldAnswers::maxSelects; ++n)
        held.keep({sql, {n}}, rows(n));
    EXPECT_FALSE(held.find(sql, {qint64(2)})) << "the oldest goes first";
    EXPECT_TRUE(held.find(sql, {qint64(10)}));
}

} // namespace
