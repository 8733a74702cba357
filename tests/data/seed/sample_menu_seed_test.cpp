/*
 * Exercises seedSampleMenuIfNeeded against a temporary database and reads the tables back through
 * typed selects. A new database receives the sample rows plus a "menu_seeded" setting. That
 * setting, or rows already in the menu, keeps later calls from adding samples. A failed run must
 * leave neither rows nor marker, so that the next call can start over.
 */
#include "../db/tables/table_test_support.h"
#include "data/db/database_error.h"
#include "data/seed/sample_menu_seed.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class SampleMenuSeed : public ::testing::Test
{
protected:
    // Rows come back in id order because SQL promises no order by itself, and the tests compare
    // whole lists.
    QList<Category> categories()
    {
        const auto &c = db->categories();
        return c.select().orderBy({c.id.asc()}).get();
    }
    QList<Product> products()
    {
        const auto &p = db->products();
        return p.select().orderBy({p.id.asc()}).get();
    }
    QList<DiningTable> tables()
    {
        const auto &t = db->diningTables();
        return t.select().orderBy({t.id.asc()}).get();
    }
    // Gives nullopt when the marker row is absent, which is how a test tells "never seeded" from a
    // stored value.
    std::optional<AppSetting> marker()
    {
        const auto &s = db->appSettings();
        return s.select().where(s.key.equals(u"menu_seeded"_s)).getSingleOrNull();
    }

    // GoogleTest builds a new fixture for each test, so no rows or triggers carry over between
    // them.
    TempDatabase db;
};

TEST_F(SampleMenuSeed, FillsANewDatabaseOnce)
{
    seedSampleMenuIfNeeded(db.db());

    EXPECT_EQ(categories(),
        QList<Category>(
            {{1, u"Cà phê"_s, 1, true}, {2, u"Trà"_s, 2, true}, {3, u"Khác"_s, 3, true}}));
    // The second value is the category id and the fifth restarts within each category: 1, 2, 3
    // under category 1, then 1, 2 under category 2 and 1 under category 3.
    EXPECT_EQ(products(),
        QList<Product>(
            {{1, 1, u"Cà phê đen"_s, 20000, 1, true}, {2, 1, u"Cà phê sữa"_s, 25000, 2, true},
                {3, 1, u"Bạc xỉu"_s, 27000, 3, true}, {4, 2, u"Trà đá"_s, 5000, 1, true},
                {5, 2, u"Trà chanh"_s, 18000, 2, true}, {6, 3, u"Nước suối"_s, 10000, 1, true}}));
    EXPECT_EQ(tables(),
        QList<DiningTable>({{1, u"Bàn 1"_s, 1, true}, {2, u"Bàn 2"_s, 2, true},
            {3, u"Bàn 3"_s, 3, true}, {4, u"Bàn 4"_s, 4, true}, {5, u"Bàn 5"_s, 5, true}}));
    EXPECT_TRUE(db->productOptions().select().get().isEmpty());
    EXPECT_EQ(marker(), (AppSetting {u"menu_seeded"_s, u"1"_s}));

    seedSampleMenuIfNeeded(db.db());
    EXPECT_EQ(categories().size(), 3);
    EXPECT_EQ(products().size(), 6);
    EXPECT_EQ(tables().size(), 5);
}

TEST_F(SampleMenuSeed, AnyMarkerValueStopsIt)
{
    // The stored "0" differs from the "1" that seeding writes, so the marker's presence decides
    // and not its value.
    db->appSettings().insert(
        AppSettingsCompanion::insert({.key = u"menu_seeded"_s, .value = u"0"_s}));
    seedSampleMenuIfNeeded(db.db());
    EXPECT_TRUE(categories().isEmpty());
    EXPECT_TRUE(tables().isEmpty());
}

// A file without the marker whose menu already holds rows (here a "Bàn 1" that the sample would
// clash with) gets only the marker, so it opens instead of failing at every start.
TEST_F(SampleMenuSeed, AMenuWithoutMarkerGetsOnlyTheMarker)
{
    db->diningTables().insert(DiningTablesCompanion::insert({.label = u"Bàn 1"_s}));
    seedSampleMenuIfNeeded(db.db());
    EXPECT_EQ(tables().size(), 1);
    EXPECT_TRUE(categories().isEmpty());
    EXPECT_TRUE(products().isEmpty());
    EXPECT_EQ(marker()->value, u"1"_s);
}

TEST_F(SampleMenuSeed, AFailureLeavesNothing)
{
    // ABORT backs out just the failing statement. Rows from earlier statements disappear only if
    // the whole seeding runs in one transaction that is rolled back.
    db.hostSql(u"CREATE TRIGGER refuse_fourth BEFORE INSERT ON dining_tables "
                "WHEN NEW.label = 'Bàn 4' BEGIN SELECT RAISE(ABORT, 'injected'); END"_s);
    EXPECT_THROW(seedSampleMenuIfNeeded(db.db()), SqlError);
    EXPECT_TRUE(categories().isEmpty());
    EXPECT_TRUE(products().isEmpty());
    EXPECT_TRUE(tables().isEmpty());
    // A marker left behind here would block the retry below.
    EXPECT_EQ(marker(), std::nullopt);

    // The next start tries again.
    db.hostSql(u"DROP TRIGGER refuse_fourth"_s);
    seedSampleMenuIfNeeded(db.db());
    EXPECT_EQ(tables().size(), 5);
}

} // namespace
