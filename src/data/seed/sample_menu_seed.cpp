/*
 * Fills an unmarked database with a starter menu from the fixed lists below. The marker row is
 * looked up first; if it is absent, one transaction checks that categories, products and dining
 * tables are all empty, inserts the samples only then, and writes the marker either way.
 */
#include "data/seed/sample_menu_seed.h"

#include "data/db/app_database.h"
#include "data/db/tables/table_classes.h"

#include <array>

namespace {

const QString markerKey = QStringLiteral("menu_seeded");

struct SampleProduct
{
    const char16_t *name;
    int category; // index into the sample categories
    qint64 priceVnd;
    qint64 sortOrder;
};

constexpr std::array<const char16_t *, 3> sampleCategories {u"Cà phê", u"Trà", u"Khác"};

// sortOrder starts again at 1 within each category. The category number must stay below the size
// of sampleCategories, because it also indexes the inserted row ids.
constexpr std::array<SampleProduct, 6> sampleProducts {{
    {u"Cà phê đen", 0, 20000, 1},
    {u"Cà phê sữa", 0, 25000, 2},
    {u"Bạc xỉu", 0, 27000, 3},
    {u"Trà đá", 1, 5000, 1},
    {u"Trà chanh", 1, 18000, 2},
    {u"Nước suối", 2, 10000, 1},
}};

constexpr int sampleTableCount = 5;

template<class Def> bool isEmpty(const Table<Def> &table)
{
    return table.select().limit(1).get().isEmpty();
}

bool menuIsEmpty(AppDatabase &db)
{
    // A single row in any of the three tables is enough to skip all the samples.
    return isEmpty(db.categories()) && isEmpty(db.products()) && isEmpty(db.diningTables());
}

void insertSampleMenu(AppDatabase &db)
{
    // Categories go in first because products need their row ids: "Trà chanh" has category 1 and
    // so gets categoryIds[1], the id of "Trà".
    std::array<qint64, sampleCategories.size()> categoryIds {};
    for (size_t i = 0; i < sampleCategories.size(); ++i) {
        CategoriesCompanion category;
        category.name = QString::fromUtf16(sampleCategories[i]);
        category.sortOrder = qint64(i + 1);
        categoryIds[i] = db.categories().insert(category);
    }
    for (const SampleProduct &product : sampleProducts) {
        db.products().insert(ProductsCompanion::insert({
            .categoryId = categoryIds[size_t(product.category)],
            .name = QString::fromUtf16(product.name),
            .priceVnd = product.priceVnd,
            .sortOrder = product.sortOrder,
        }));
    }
    for (qint64 n = 1; n <= sampleTableCount; ++n) {
        DiningTablesCompanion table;
        table.label = QStringLiteral("Bàn %1").arg(n);
        table.sortOrder = n;
        db.diningTables().insert(table);
    }
}

} // namespace

void seedSampleMenuIfNeeded(AppDatabase &db)
{
    const auto &settings = db.appSettings();
    // Whatever kind of value the marker holds, it is there.
    if (!db.select(QStringLiteral("SELECT 1 FROM app_settings WHERE key = ?1"), {markerKey})
             .rows.isEmpty())
        return;
    db.transaction(AppDatabase::mayRunTwice, [&] {
        if (menuIsEmpty(db))
            insertSampleMenu(db);
        settings.insert(
            AppSettingsCompanion::insert({.key = markerKey, .value = QStringLiteral("1")}));
    });
}
