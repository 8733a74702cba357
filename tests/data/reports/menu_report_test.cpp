/*
 * Checks how sold items become best-seller, slow-seller and category tables. A helper builds sold
 * lines with the product name and category as they stood at the sale, and the tests combine them
 * with a list of current products where slow sellers matter. Rankings, shares, notes and the words
 * taken from the label set are compared as display text. The group tests run the same tables
 * through menuGroup and find them by id or by position.
 */
#include "data/reports/menu_report.h"

#include "report_fixture.h"

using namespace Qt::StringLiterals;
using namespace reportfx;

namespace {

// A missing product id stands for a line no longer tied to a product, and a missing category ends
// up under the catch-all label. The total is for the whole line, not per unit.
SoldItem line(qint64 order, std::optional<qint64> product, const QString &name,
    std::optional<QString> category, qint64 qty, qint64 total)
{
    return {order, product, name, std::move(category), qty, total};
}

LabelSet salonLabels()
{
    return LabelSet::fromTemplate(u"salon"_s);
}

} // namespace

TEST(MenuReport, NamesFromSnapshotsAndTheFirstLineFixesTheCategory)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    // Three products tie at 3 units, so revenue of 90,000, 75,000 and 60,000 decides their order.
    // Product 1 gets its 3 units from two lines with different categories.
    in.items = {
        line(1, 1, u"Cà phê sữa"_s, u"Cà phê"_s, 2, 50'000),
        line(1, std::nullopt, u"Bánh cũ"_s, std::nullopt, 1, 20'000),
        line(2, 1, u"Cà phê sữa"_s, u"Đồ uống"_s, 1, 25'000), // category renamed later
        line(2, 2, u"Trà đào"_s, u"Trà"_s, 3, 90'000),
        line(3, 3, u"Bạc xỉu"_s, u"Cà phê"_s, 3, 60'000),
    };
    const ReportTable qty = bestSellersByQuantity(in);
    EXPECT_EQ(qty.title, u"Top món bán chạy (theo số lượng)"_s);
    // Equal quantity: more revenue ranks first.
    EXPECT_EQ(column(qty, 1),
        (QStringList {u"Trà đào"_s, u"Cà phê sữa"_s, u"Bạc xỉu"_s, u"Bánh cũ"_s}));
    // The category comes from the product's first line, while both lines are summed: 50,000 +
    // 25,000 = 75,000, or 30.6% of 245,000.
    EXPECT_EQ(rowTexts(qty, 1),
        (QStringList {u"2"_s, u"Cà phê sữa"_s, u"Cà phê"_s, u"3"_s, money(75'000),
            u"30,6%"_s}));
    EXPECT_EQ(rowTexts(qty, 3).at(2), u"Khác / món đã xóa"_s);
    EXPECT_EQ(qty.notes, QStringList {u"Doanh thu món tính theo giá bán trước giảm giá của đơn."_s});

    const ReportTable rev = bestSellersByRevenue(in);
    EXPECT_EQ(column(rev, 1),
        (QStringList {u"Trà đào"_s, u"Cà phê sữa"_s, u"Bạc xỉu"_s, u"Bánh cũ"_s}));

    const ReportTable cat = salesByCategory(in);
    EXPECT_EQ(cat.title, u"Doanh thu theo nhóm món"_s);
    // Here each line counts under its own category, so the later 25,000 of product 1 stays apart
    // under its newer name. Rows run by revenue: 110,000, 90,000, 25,000 and 20,000.
    EXPECT_EQ(column(cat, 0),
        (QStringList {u"Cà phê"_s, u"Trà"_s, u"Đồ uống"_s, u"Khác / món đã xóa"_s}));
    EXPECT_EQ(totalTexts(cat), (QStringList {u"Tổng"_s, u"10"_s, money(245'000), u"100%"_s}));
}

TEST(MenuReport, RankingsListTwentyWithSharesOfAllProducts)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    // Quantities rise from 1 to 25 while every revenue is 1,000, so the rank depends on quantity
    // alone and the last five products fall off the list.
    for (int i = 1; i <= 25; ++i)
        in.items.append(line(i, i, u"Món %1"_s.arg(i, 2, 10, QChar(u'0')), u"Nhóm"_s, i, 1'000));
    const ReportTable t = bestSellersByQuantity(in);
    ASSERT_EQ(t.rows.size(), 20);
    EXPECT_EQ(rowTexts(t, 0).mid(0, 2), (QStringList {u"1"_s, u"Món 25"_s}));
    // The share is taken before the list is cut; dividing by the twenty visible rows would give
    // 5%.
    EXPECT_EQ(rowTexts(t, 19).at(5), u"4%"_s); // 1,000 of 25,000
    EXPECT_FALSE(t.total);
}

TEST(MenuReport, SlowSellersListActiveProductsByTheirCurrentName)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    // The current products carry no id, so sales can reach them only through the name. The product
    // renamed to Cà phê muối therefore shows 0 sold, although product 2 was sold under its old
    // name.
    in.products = {{u"Trà đào"_s, u"Trà"_s, 30'000}, {u"Cà phê muối"_s, u"Cà phê"_s, 35'000},
        {u"Bạc xỉu"_s, u"Cà phê"_s, 29'000}, {u"Bạc xỉu"_s, u"Đặc biệt"_s, 45'000}};
    in.items = {line(1, 1, u"Trà đào"_s, u"Trà"_s, 5, 150'000),
        line(1, 2, u"Cà phê"_s, u"Cà phê"_s, 1, 30'000), // old name of "Cà phê muối"
        line(2, 3, u"Bạc xỉu"_s, u"Cà phê"_s, 2, 58'000)};
    const ReportTable t = slowSellers(in);
    EXPECT_EQ(t.title, u"Món bán chậm / không bán được"_s);
    EXPECT_EQ(rowTexts(t, 0),
        (QStringList {u"Cà phê muối"_s, u"Cà phê"_s, money(35'000), u"0"_s, money(0),
            u"Không bán được"_s}));
    // Two active products of one name both show that name's sales.
    EXPECT_EQ(column(t, 3), (QStringList {u"0"_s, u"2"_s, u"2"_s, u"5"_s}));
    EXPECT_EQ(rowTexts(t, 3).at(5), u"Bán chậm"_s);
    EXPECT_EQ(t.notes,
        QStringList {u"Gồm các món đang bán, xếp từ ít bán nhất. Có 1 món không bán được trong "
                     u"khoảng này. Hãy cân nhắc đổi giá, đổi công thức hoặc bỏ khỏi thực đơn."_s});
}

TEST(MenuReport, NoSalesListsTheFirstTwentyProductsAndCountsEveryUnsoldOne)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    // Added from 30 down to 1, so the expected SP 01 to SP 20 come from sorting by name, as no
    // product has any sales to rank by.
    for (int i = 30; i >= 1; --i)
        in.products.append({u"SP %1"_s.arg(i, 2, 10, QChar(u'0')), u"Nhóm"_s, 10'000});
    const ReportGroup g = menuGroup(in);
    EXPECT_TRUE(g.table(u"best_qty"_s)->isEmpty());
    EXPECT_TRUE(g.table(u"best_revenue"_s)->isEmpty());
    EXPECT_TRUE(g.table(u"category"_s)->isEmpty());
    EXPECT_FALSE(g.table(u"category"_s)->total);
    const ReportTable &slow = *g.table(u"slow"_s);
    ASSERT_EQ(slow.rows.size(), 20);
    EXPECT_EQ(rowTexts(slow, 0).first(), u"SP 01"_s);
    EXPECT_EQ(rowTexts(slow, 19).first(), u"SP 20"_s);
    // The note counts all 30 unsold products, not just the 20 rows shown.
    EXPECT_TRUE(slow.notes.first().contains(u"Có 30 món không bán được"_s));
}

TEST(MenuReport, SalonWordsNameTheGroupAndTitles)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    // Only the label set changes; the group id stays the same while the titles, the column heading
    // and the catch-all category switch to the salon's words.
    in.labels = salonLabels();
    in.items = {line(1, std::nullopt, u"Gội đầu"_s, std::nullopt, 1, 50'000)};
    const ReportGroup g = menuGroup(in);
    EXPECT_EQ(g.id, u"menu"_s);
    EXPECT_EQ(g.title, u"Dịch vụ"_s);
    EXPECT_EQ(g.tables.at(0).title, u"Top dịch vụ bán chạy (theo số lượng)"_s);
    EXPECT_EQ(g.tables.at(0).columns.at(1).title, u"Dịch vụ"_s);
    // Slow sellers stand third and categories fourth in the group, so these positions must follow
    // any change in table order.
    EXPECT_EQ(g.tables.at(2).title, u"Dịch vụ bán chậm / không bán được"_s);
    EXPECT_EQ(g.tables.at(3).title, u"Doanh thu theo nhóm dịch vụ"_s);
    EXPECT_EQ(rowTexts(g.tables.at(0), 0).at(2), u"Khác / dịch vụ đã xóa"_s);
}
