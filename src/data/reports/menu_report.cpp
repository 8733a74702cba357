/*
 * Builds the four menu tables from the sold lines and product list of one ReportInput. The two
 * best-seller tables share a path: byProduct sums the lines by name, the caller sorts the sums,
 * and rankTable cuts and prints them. slowSellers starts from the product list instead, so that
 * products without a sale appear too, and salesByCategory sums the same lines by category. The
 * functions share no mutable state, so they can be called in any order.
 */
#include "data/reports/menu_report.h"

#include "domain/natural_order.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Applied after sorting, to the best and the slow sellers alike. Totals and the unsold count are
// taken before this cut.
constexpr int rankLimit = 20;

struct Sold
{
    QString name;
    QString category;
    qint64 qty = 0;
    qint64 revenue = 0;
};

// Stands in for the category of a sold line that carries none. Both byProduct and salesByCategory
// use it, so the tables print the same words for such lines.
QString deletedCategory(const LabelSet &labels)
{
    return u"Khác / "_s + labels.lc(LabelKey::product) + u" đã xóa"_s;
}

// Sales per name in first-appearance order; the first line of a name fixes its category.
struct ByProduct
{
    QList<Sold> entries;
    qint64 totalRevenue = 0;
};

// Lines A 2 for 50000, B 1 for 30000 and A 1 for 25000 give the entries A 3/75000 and B 1/30000,
// with totalRevenue 105000.
ByProduct byProduct(const ReportInput &input)
{
    ByProduct result;
    // Holds positions in entries rather than pointers, because append may move the elements.
    QHash<QString, qsizetype> index;
    const QString deleted = deletedCategory(input.labels);
    for (const SoldItem &item : input.items) {
        auto it = index.constFind(item.name);
        if (it == index.constEnd()) {
            it = index.insert(item.name, result.entries.size());
            result.entries.append({item.name, item.category.value_or(deleted), 0, 0});
        }
        Sold &s = result.entries[*it];
        s.qty += item.qty;
        s.revenue += item.lineTotal;
        result.totalRevenue += item.lineTotal;
    }
    return result;
}

// Expects entries already sorted, best first. totalRevenue covers the names beyond the limit as
// well, so the printed shares can add up to less than the whole.
ReportTable rankTable(const ReportInput &input, const QString &id, const QString &title,
    const QList<Sold> &entries, qint64 totalRevenue)
{
    const QString p = input.labels.lc(LabelKey::product);
    ReportTable t;
    t.id = id;
    t.title = title;
    t.columns = {{u"Hạng"_s, ColKind::count}, {input.labels.of(LabelKey::product), ColKind::text},
        {u"Nhóm"_s, ColKind::text}, {u"Số lượng"_s, ColKind::count},
        {u"Doanh thu"_s, ColKind::money}, {u"Tỷ trọng DT"_s, ColKind::percent}};
    qint64 rank = 0;
    // Ranks count rows, so two products with equal figures still get different ranks. With fewer
    // than 20 entries, mid returns what there is.
    for (const Sold &s : entries.mid(0, rankLimit))
        t.rows.append(
            {++rank, s.name, s.category, s.qty, s.revenue, shareOf(s.revenue, totalRevenue)});
    t.notes = {u"Doanh thu "_s + p + u" tính theo giá bán trước giảm giá của đơn."_s};
    return t;
}

} // namespace

ReportTable bestSellersByQuantity(const ReportInput &input)
{
    ByProduct sold = byProduct(input);
    // Revenue decides between equal quantities: 5 sold for 100000 stands above 5 sold for 80000.
    // If both are equal, the stable sort keeps the order of first sale line.
    std::stable_sort(sold.entries.begin(), sold.entries.end(), [](const Sold &a, const Sold &b) {
        return a.qty != b.qty ? a.qty > b.qty : a.revenue > b.revenue;
    });
    return rankTable(input, u"best_qty"_s,
        u"Top "_s + input.labels.lc(LabelKey::product) + u" bán chạy (theo số lượng)"_s,
        sold.entries, sold.totalRevenue);
}

ReportTable bestSellersByRevenue(const ReportInput &input)
{
    ByProduct sold = byProduct(input);
    std::stable_sort(sold.entries.begin(), sold.entries.end(), [](const Sold &a, const Sold &b) {
        return a.revenue != b.revenue ? a.revenue > b.revenue : a.qty > b.qty;
    });
    return rankTable(input, u"best_revenue"_s,
        u"Top "_s + input.labels.lc(LabelKey::product) + u" bán chạy (theo doanh thu)"_s,
        sold.entries, sold.totalRevenue);
}

// Joins sales to products by name. A sold name that is no longer in the product list gets no row
// here, and products sharing a name would each show the full sums of that name.
ReportTable slowSellers(const ReportInput &input)
{
    QHash<QString, std::pair<qint64, qint64>> byName; // qty, revenue
    for (const SoldItem &item : input.items) {
        auto &s = byName[item.name];
        s.first += item.qty;
        s.second += item.lineTotal;
    }
    struct Row
    {
        // Points into input.products, which must not change while rows is in use.
        const ProductRef *product;
        qint64 qty;
        qint64 revenue;
    };
    QList<Row> rows;
    qint64 unsold = 0;
    for (const ProductRef &product : input.products) {
        // A product without a sale is not in the hash and gets the default pair, 0 and 0.
        const auto s = byName.value(product.name);
        rows.append({&product, s.first, s.second});
        if (s.first == 0)
            ++unsold;
    }
    // Least sold first; products that sold equally, such as the unsold ones, are ordered by name.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.qty != b.qty ? a.qty < b.qty : naturalLess(a.product->name, b.product->name);
    });

    const QString p = input.labels.lc(LabelKey::product);
    ReportTable t;
    t.id = u"slow"_s;
    t.title = input.labels.of(LabelKey::product) + u" bán chậm / không bán được"_s;
    t.columns = {{input.labels.of(LabelKey::product), ColKind::text}, {u"Nhóm"_s, ColKind::text},
        {u"Giá bán"_s, ColKind::money}, {u"Số lượng bán"_s, ColKind::count},
        {u"Doanh thu"_s, ColKind::money}, {u"Nhận xét"_s, ColKind::text}};
    for (const Row &r : rows.mid(0, rankLimit))
        t.rows.append({r.product->name, r.product->category, r.product->priceVnd, r.qty, r.revenue,
            r.qty == 0 ? u"Không bán được"_s : u"Bán chậm"_s});
    // The count covers the whole product list: with 25 unsold products the table shows 20 rows and
    // the note says 25.
    t.notes = {u"Gồm các "_s + p + u" đang bán, xếp từ ít bán nhất. Có "_s
        + QString::number(unsold) + u' ' + p
        + u" không bán được trong khoảng này. Hãy cân nhắc đổi giá, đổi "_s
        + input.labels.lc(LabelKey::recipe) + u" hoặc bỏ khỏi thực đơn."_s};
    return t;
}

ReportTable salesByCategory(const ReportInput &input)
{
    struct Category
    {
        QString name;
        qint64 qty = 0;
        qint64 revenue = 0;
    };
    // Keyed by the printed name, so lines without a category gather in one row under the deleted
    // label.
    QHash<QString, Category> categories;
    const QString deleted = deletedCategory(input.labels);
    qint64 qty = 0, total = 0;
    for (const SoldItem &item : input.items) {
        const QString name = item.category.value_or(deleted);
        Category &c = categories[name];
        c.name = name;
        c.qty += item.qty;
        c.revenue += item.lineTotal;
        qty += item.qty;
        total += item.lineTotal;
    }
    QList<Category> sorted = categories.values();
    std::sort(sorted.begin(), sorted.end(),
        [](const Category &a, const Category &b) { return a.revenue > b.revenue; });

    ReportTable t;
    t.id = u"category"_s;
    t.title = u"Doanh thu theo "_s + input.labels.lc(LabelKey::category);
    t.columns = {{u"Nhóm"_s, ColKind::text}, {u"Số lượng"_s, ColKind::count},
        {u"Doanh thu"_s, ColKind::money}, {u"Tỷ trọng"_s, ColKind::percent}};
    for (const Category &c : sorted)
        t.rows.append({c.name, c.qty, c.revenue, shareOf(c.revenue, total)});
    // An empty range gets no total row. The share is written as 100 because total is the sum of
    // the rows above.
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng"_s, qty, total, 100.0};
    t.notes = {u"Doanh thu nhóm tính theo giá bán trước giảm giá của đơn."_s};
    return t;
}

ReportGroup menuGroup(const ReportInput &input)
{
    return {u"menu"_s, input.labels.of(LabelKey::reportProductsTab),
        {bestSellersByQuantity(input), bestSellersByRevenue(input), slowSellers(input),
            salesByCategory(input)}};
}
