// The costing rules as the database runs them on an ingredient's stored balance give what the
// rules give in memory, case for case, and refuse to write where the rules overflow.
#include "data/db/app_database.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/stock_costing_sql.h"
#include "domain/stock_costing.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// One movement, run both in memory and in SQL. Without `taken` both changes are used as they
// stand; with it qtyChange is positive, the test turns its sign, and valueChange is not read,
// since the value is worked out from `before`.
struct CostingCase
{
    const char *name;
    StockBalance before;
    qint64 qtyChange; // a movement of this quantity and value, or with `taken` a quantity out
    qint64 valueChange;
    bool taken = false;
};

// A quarter of the range, so big * 3 and big * 2 are still valid constants while their sum, about
// five quarters, does not fit; big times big is far past 64 bits.
constexpr qint64 big = std::numeric_limits<qint64>::max() / 4;

// A balance is quantity, value and average in thousandths: 10 over 3 is 3.333, kept as 3'333. The
// average need not follow from the other two: the rows with no stock or no value still carry one.
const CostingCase costingCases[] = {
    {"receipt onto stock", {1000, 30'000, 30'000}, 500, 20'000},
    {"receipt onto no stock", {0, 0, 30'000}, 3, 10'000},
    {"receipt of no value", {10, 300, 30'000}, 5, 0},
    {"receipt bringing a shortfall to nothing", {-5, -150, 30'000}, 5, 200},
    {"receipt leaving a shortfall", {-50, -1'500, 30'000}, 20, 700},
    {"return of a third, halves rounded", {3, 10, 3'333}, -1, -3},
    {"negative value on positive stock", {10, 100, 10'000}, 1, -500},
    {"take all", {1000, 30'000, 30'000}, 1000, 0, true},
    {"take a part, rounded half away", {3, 10, 3'333}, 1, 0, true},
    {"take past the stock", {100, 3'000, 30'000}, 150, 0, true},
    {"take from no stock", {0, 0, 45'500}, 7, 0, true},
    {"take from a shortfall", {-20, -600, 30'000}, 3, 0, true},
    {"take from stock without value", {50, 0, 12'345}, 20, 0, true},
    {"product past 64 bits", {0, 0, big}, big, 0, true},
    {"sum past 64 bits", {big * 3, 10, 1}, big * 2, 5},
};

class StockCostingSql : public ::testing::TestWithParam<CostingCase>
{
protected:
    // Writes the balance straight into the row, so a case can start from a shortfall without
    // movements that lead there.
    qint64 ingredientWith(const StockBalance &balance)
    {
        return db->ingredients().insert(IngredientsCompanion::insert({.name = u"Sữa"_s,
            .unit = u"ml"_s,
            .stockQty = balance.qty,
            .stockValueVnd = balance.valueVnd,
            .avgCostMilli = balance.avgCostMilli,
            .createdAt = clock.now()}));
    }

    StockBalance stored(qint64 id)
    {
        const auto &ingredients = db->ingredients();
        const Ingredient row = ingredients.select().where(ingredients.id.equals(id)).getSingle();
        return {row.stockQty, row.stockValueVnd, row.avgCostMilli};
    }

    TempDatabase db;
    FakeClock clock;
};

} // namespace

TEST_P(StockCostingSql, GivesWhatTheRulesGiveAndWritesNothingWhereTheyOverflow)
{
    const CostingCase &c = GetParam();
    const qint64 id = ingredientWith(c.before);
    // What the rules give in memory: the value taken out, and the balance after the movement.
    std::optional<qint64> valueOut;
    std::optional<StockBalance> after;
    // valueOut is assigned inside the expression, before the later steps run, so it keeps its
    // value if one of those throws; an empty `after` means that some step overflowed.
    try {
        const qint64 valueChange = c.taken
            ? checkedNegate(*(valueOut = outValue(c.before, c.qtyChange)))
            : c.valueChange;
        after = balanceAfter(
            c.before, c.taken ? checkedNegate(c.qtyChange) : c.qtyChange, valueChange);
    } catch (const std::overflow_error &) { }

    if (c.taken) {
        const SqlResult read = db->select(u"SELECT "_s + stock_costing_sql::outValue(u"?2"_s)
                + u" FROM ingredients WHERE id = ?1"_s,
            {id, c.qtyChange});
        const SqlValue &value = read.rows.at(0).at(0);
        if (valueOut)
            EXPECT_EQ(value, SqlValue(*valueOut));
        else
            EXPECT_TRUE(std::holds_alternative<std::monostate>(value)) << "an overflow is NULL";
    }
    // For stock taken out, the minus goes in front of the SQL text, so what outValue returns has
    // to hold together as one operand.
    const QString qtyChange = c.taken ? u"-?2"_s : u"?2"_s;
    const QString valueChange = c.taken ? u"-"_s + stock_costing_sql::outValue(u"?2"_s) : u"?3"_s;
    const auto move = [&] {
        // ?3 is in the statement only when the case brings its own value, so only then is a third
        // argument bound.
        SqlArgs args {id, c.qtyChange};
        if (!c.taken)
            args.append(c.valueChange);
        db->customUpdate(stock_costing_sql::balanceAfterUpdate(qtyChange, valueChange), args,
            {u"ingredients"_s});
    };
    if (after) {
        move();
        EXPECT_EQ(stored(id), *after);
    } else {
        EXPECT_ANY_THROW(move());
        EXPECT_EQ(stored(id), c.before) << "nothing corrupt is written";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StockCostingSql, ::testing::ValuesIn(costingCases),
    [](const ::testing::TestParamInfo<CostingCase> &info) {
        // GoogleTest takes only letters, digits and underscores in these names: "take a part,
        // rounded half away" becomes take_a_part_rounded_half_away.
        QString name = QString::fromLatin1(info.param.name);
        name.replace(u' ', u'_').remove(u',');
        return name.toStdString();
    });
