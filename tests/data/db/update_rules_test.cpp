/*
 * Tests how a list of reported table updates is widened with the deletes that SQLite makes by
 * itself through cascading foreign keys. The table of cases uses the shop's own rules, and a
 * hand-made chain shows that rules are followed from one to the next. The last test compares the
 * rules with the foreign keys of a real database, so a cascade added to the schema without a rule,
 * or the reverse, fails here.
 */
#include "data/db/update_rules.h"

#include "support/temp_database.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// An empty kind stands for a report that does not say what happened to the table.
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

// Lets GoogleTest print a failing case by its name instead of its bytes.
void PrintTo(const WideningCase &c, std::ostream *out)
{
    *out << c.name;
}

class WidenUpdatesTest : public ::testing::TestWithParam<WideningCase>
{
};

TEST_P(WidenUpdatesTest, AddsTheCascadedDeletesOnly)
{
    EXPECT_EQ(widenUpdates(GetParam().reported), GetParam().widened);
}

// A report without a kind may have been a delete, so it is widened like one and itself stays as it
// was. Inserts and updates add nothing, and a delete in a child table does not reach its parent. A
// child's delete that was already reported is not added again, while its insert stays as a
// separate entry.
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
    // The rules form a ring, a to b to c to a, listed out of order, so one pass from top to bottom
    // would not be enough. From a without a kind come deletes of b, c and then a. The next step, b
    // again, is already present and ends the walk. Both entries for a stay, since their kinds
    // differ.
    const QList<UpdateRule> chain = {{QStringLiteral("b"), QStringLiteral("c")},
        {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("a")}};
    EXPECT_EQ(widenUpdates({upd("a", ins)}, chain), (TableUpdates {upd("a", ins)}));
    EXPECT_EQ(widenUpdates({upd("a", std::nullopt)}, chain),
        (TableUpdates {upd("a", std::nullopt), upd("b", del), upd("c", del), upd("a", del)}));
}

} // namespace

// The widening rules exist to mirror what SQLite deletes on its own: every foreign key with
// ON DELETE CASCADE in the real schema, read from a database file, and nothing else.
TEST(UpdateRules, MatchTheSchemasCascadingForeignKeys)
{
    TempDatabase db;
    QSet<std::pair<QString, QString>> cascades;
    // SQLite's own tables are left out, as no rule speaks of them.
    const SqlResult tables = db->select(
        QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' "
                       "AND name NOT LIKE 'sqlite_%'"));
    for (const QList<SqlValue> &row : tables.rows) {
        const QString child = std::get<QString>(row.first());
        const SqlResult keys = db.hostSql(
            QStringLiteral("SELECT \"table\", on_delete FROM pragma_foreign_key_list(?)"), {child});
        for (const QList<SqlValue> &key : keys.rows) {
            // The table that holds the key is the child, and the one it refers to is the parent. A
            // key over several columns gives one row per column, which the set folds into one
            // pair.
            if (std::get<QString>(key.at(1)) == QStringLiteral("CASCADE"))
                cascades.insert({std::get<QString>(key.at(0)), child});
        }
    }
    QSet<std::pair<QString, QString>> rules;
    for (const UpdateRule &rule : updateRules())
        rules.insert({rule.parent, rule.child});
    // Two empty sets would be equal, so a query that finds nothing must not let the comparison
    // below pass.
    EXPECT_FALSE(cascades.isEmpty());
    EXPECT_EQ(rules, cascades);
}
