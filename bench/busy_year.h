/*
 * Fills a database that already has its schema with a year of orders, vouchers, stock movements
 * and counts. A caller builds the writer on an open connection and calls write() once. The menu
 * goes in first because the days refer to its row ids; the days then follow in date order, each
 * writing its shifts before the orders that point to them. Random choices come from one seeded
 * generator, so adding, removing or reordering a draw changes the data written after it.
 */
#pragma once

// The busy café year the report and export benchmarks run on, written straight into a shop
// database file with plain prepared statements (fixed seed).
//
// Workload: 2025, 400 paid and 8 voided orders a day (146,000 and 2,920), 1 to 6 lines per
// order (mean 3); 120 active products in 12 categories plus 10 hidden; 25 tables, 3 inactive;
// dine-in 60 %, take-away 30 %, delivery 10 % through three apps; cash 55 %, transfer 25 %,
// card 8 %, e-wallet 10 %, other 2 %; 15 % discounted; 2 shifts a day; 12 vouchers a day (2 %
// voided), the money book started on 2024-12-01; stock tracked from 2025-01-01 with 60
// ingredients, 3-line recipes for 100 products (one sale movement per recipe line sold), 5
// receipts and 1 waste a day, 52 weekly counts of 60 lines.

#include "plain_sqlite.h"
#include "domain/date_texts.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <random>
#include <vector>

namespace busy_year {

using namespace Qt::StringLiterals;

const QDate kFirstDay(2025, 1, 1);
constexpr int kDays = 365;
constexpr int kPaidPerDay = 400;
constexpr int kVoidedPerDay = 8;
constexpr int kCategories = 12;
constexpr int kActiveProducts = 120;
constexpr int kHiddenProducts = 10;
constexpr int kRecipeProducts = 100;
constexpr int kTables = 25;
constexpr int kInactiveTables = 3;
constexpr int kIngredients = 60;
constexpr int kVouchersPerDay = 12;

// Reads the clock time in the machine's local zone, so the stored seconds differ between zones
// while the business dates, stored as text, stay the same.
inline qint64 secondsAt(QDate day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second)).toSecsSinceEpoch();
}

// ---- The year

struct Product
{
    qint64 id;
    QString name;
    qint64 price;
    std::vector<std::pair<qint64, qint64>> recipe; // ingredient, qty
};

// The statements are prepared during construction, so the tables must exist by then and the
// connection must outlive the writer. Several inserts compute ids instead of looking them up, such
// as ingredients 1 to 60, which relies on empty tables that number their rows from 1.
class YearWriter
{
public:
    explicit YearWriter(RawConnection &c)
        : c_(c)
    { }

    void write()
    {
        c_.exec("BEGIN");
        writeMenu();
        Statement setting(c_.handle(), "INSERT INTO app_settings (key, value) VALUES (?1, ?2)");
        setting.bind(1, u"inventory_start"_s).bind(2, u"2025-01-01"_s).run();
        setting.bind(1, u"money_open_date"_s).bind(2, u"2024-12-01"_s).run();
        setting.bind(1, u"money_open_cash"_s).bind(2, u"5000000"_s).run();
        setting.bind(1, u"money_open_bank"_s).bind(2, u"20000000"_s).run();
        c_.exec("COMMIT");
        for (int d = 0; d < kDays; ++d) {
            // One transaction spans 30 days, which avoids a commit per insert. With 365 days the
            // last batch starts at day 360 and holds five days; the second test below commits that
            // short batch.
            if (d % 30 == 0)
                c_.exec("BEGIN");
            writeDay(d);
            if (d % 30 == 29 || d == kDays - 1)
                c_.exec("COMMIT");
        }
    }

    // Totals for the caller to read after write(). Lines of voided orders are included; movements
    // cover sales, receipts and waste, but not the count lines.
    qint64 lines = 0;
    qint64 movements = 0;

private:
    // Gives 0 to n - 1 and uses up one draw; n must be above zero, as it is the divisor.
    qint64 pick(int n) { return qint64(random_() % unsigned(n)); }

    void writeMenu()
    {
        Statement category(c_.handle(), "INSERT INTO categories (name, sort_order) VALUES (?1, ?2)");
        std::vector<qint64> categories;
        for (int i = 0; i < kCategories; ++i)
            categories.push_back(category.bind(1, u"Nhóm %1"_s.arg(i + 1)).bind(2, i).run());
        Statement product(c_.handle(),
            "INSERT INTO products (category_id, name, price_vnd, sort_order, is_active) VALUES "
            "(?1, ?2, ?3, ?4, ?5)");
        Statement ingredient(c_.handle(),
            "INSERT INTO ingredients (name, unit, min_stock, created_at) VALUES (?1, 'g', 500, ?2)");
        for (int i = 0; i < kIngredients; ++i)
            ingredient.bind(1, u"Nguyên liệu %1"_s.arg(i + 1)).bind(2, secondsAt(kFirstDay, 6)).run();
        Statement recipe(c_.handle(),
            "INSERT INTO recipe_lines (product_id, ingredient_id, qty) VALUES (?1, ?2, ?3)");
        for (int p = 0; p < kActiveProducts + kHiddenProducts; ++p) {
            // Prices cycle through 30 steps, from 20,000 to 49,000. The id stays 0 until the
            // insert below returns the real one.
            Product item {0, u"Món %1"_s.arg(p + 1), 20'000 + 1'000 * (p % 30), {}};
            item.id = product.bind(1, categories[std::size_t(p % kCategories)])
                          .bind(2, item.name)
                          .bind(3, item.price)
                          .bind(4, p)
                          .bind(5, p < kActiveProducts ? 1 : 0)
                          .run();
            if (p < kRecipeProducts) {
                for (int k = 0; k < 3; ++k) {
                    // The offsets 0, 13 and 26 stay distinct modulo 60, so a product's three
                    // ingredients differ. For p = 10 the sums 70, 83 and 96 give ingredients 11,
                    // 24 and 37, with quantities 10, 15 and 20.
                    const qint64 ing = 1 + (p * 7 + k * 13) % kIngredients;
                    recipe.bind(1, item.id).bind(2, ing).bind(3, 10 + k * 5).run();
                    item.recipe.push_back({ing, 10 + k * 5});
                }
            }
            // Hidden products get a row but are not kept here, so no order can pick them. The list
            // must end up with kActiveProducts entries, because writeOrder() draws its index from
            // that constant.
            if (p < kActiveProducts)
                products_.push_back(std::move(item));
        }
        Statement table(c_.handle(), "INSERT INTO dining_tables (label, is_active) VALUES (?1, ?2)");
        for (int t = 0; t < kTables; ++t)
            table.bind(1, u"Bàn %1"_s.arg(t + 1)).bind(2, t < kTables - kInactiveTables ? 1 : 0).run();
        Statement money(c_.handle(), "INSERT INTO money_categories (name, kind) VALUES (?1, ?2)");
        // The order fixes the ids that writeDay() uses: these seven expense categories become 1 to
        // 7, and the income category added after them becomes 8.
        for (const auto &name : {u"Nguyên liệu"_s, u"Điện nước"_s, u"Mặt bằng"_s, u"Lương"_s,
                 u"Sửa chữa"_s, u"Marketing"_s, u"Khác"_s})
            money.bind(1, name).bind(2, 1).run();
        money.bind(1, u"Thu khác"_s).bind(2, 0).run();
    }

    void writeDay(int d)
    {
        const QDate day = kFirstDay.addDays(d);
        const QString date = ymd(day);
        const qint64 morning = shift_.bind(1, secondsAt(day, 6)).bind(2, secondsAt(day, 14)).run();
        const qint64 evening = shift_.bind(1, secondsAt(day, 14)).bind(2, secondsAt(day, 22)).run();
        const int orders = kPaidPerDay + kVoidedPerDay;
        for (int n = 0; n < orders; ++n) {
            // Spreads the orders evenly over the 16 hours from 06:00, about 141 seconds apart.
            // Order n = 204 falls exactly on 14:00 and so belongs to the evening shift, which
            // leaves 204 orders to each.
            const qint64 created = secondsAt(day, 6) + qint64(n) * 16 * 3600 / orders;
            // 408 / 8 gives a spacing of 51, so n = 7, 58, and so on up to 364 are voided, eight
            // in all. If the constants change, the daily total should stay divisible by
            // kVoidedPerDay, or the number voided may drift.
            const bool voided = n % (orders / kVoidedPerDay) == 7;
            writeOrder(date, n + 1, created, created < secondsAt(day, 14) ? morning : evening,
                voided);
        }
        for (int v = 0; v < kVouchersPerDay; ++v) {
            // Three of the twelve vouchers are income and nine are expenses. Amounts run from
            // 10,000 to 500,000 in steps of 10,000.
            const bool income = v % 4 == 0;
            voucher_.bind(1, income ? 0 : 1)
                .bind(2, 10'000 + pick(50) * 10'000)
                .bind(3, income ? 8 : 1 + pick(7))
                .bind(4, pick(3))
                .bind(5, date)
                .bind(6, secondsAt(day, 9, v));
            if (pick(50) == 0)
                voucher_.bind(7, secondsAt(day, 20));
            else
                voucher_.bindNull(7);
            voucher_.run();
        }
        for (int r = 0; r < 5; ++r)
            stock_.bind(1, 1 + pick(kIngredients)).bind(2, 1).bind(3, 5'000).bind(4, 500'000)
                .bind(5, date).bind(6, secondsAt(day, 7, r)).bindNull(7).bindNull(8).run();
        stock_.bind(1, 1 + pick(kIngredients)).bind(2, 4).bind(3, -50).bind(4, -5'000)
            .bind(5, date).bind(6, secondsAt(day, 21)).bindNull(7).bindNull(8).run();
        movements += 6;
        // Counts fall on the last day of each full week, from day index 6 to 363, which makes 52.
        if (d % 7 == 6 && d / 7 < 52) {
            const qint64 count = count_.bind(1, secondsAt(day, 22)).bind(2, date).run();
            for (int i = 1; i <= kIngredients; ++i)
                countLine_.bind(1, count).bind(2, i).bind(3, 1'000).bind(4, 990 + pick(20))
                    .bind(5, -10 + pick(20)).bind(6, -500 + pick(1000)).run();
        }
    }

    void writeOrder(const QString &date, qint64 code, qint64 created, qint64 shift, bool voided)
    {
        const int lineCount = 1 + int(pick(6)); // 1 to 6, mean 3.5 … close to 3 with repeats
        std::vector<const Product *> picks;
        // The bound is evaluated again before every pass, with a new draw when lineCount is above
        // 3. For lineCount 5 the loop ends at 3 lines half the time, and at 4 or 5 a quarter each,
        // so the overall mean is about 2.9.
        for (int i = 0; i < (lineCount > 3 && pick(2) ? lineCount - 2 : lineCount); ++i)
            picks.push_back(&products_[std::size_t(pick(kActiveProducts))]);
        qint64 subtotal = 0;
        // A product picked twice counts twice here and becomes two order lines, since the quantity
        // is fixed at 1.
        for (const Product *p : picks)
            subtotal += p->price;
        const bool discounted = pick(100) < 15;
        // Prices are multiples of 1,000, so the integer division loses nothing: 43,000 becomes
        // 38,700.
        const qint64 total = discounted ? subtotal * 9 / 10 : subtotal;
        const qint64 c = pick(100);
        const qint64 channel = c < 60 ? 0 : c < 90 ? 1 : 2;
        const qint64 m = pick(100);
        // The codes are not in order of share: 0 is cash, 1 transfer, 3 card, 4 e-wallet, and 2
        // takes the remaining 2 %.
        const qint64 method = m < 55 ? 0 : m < 80 ? 1 : m < 88 ? 3 : m < 98 ? 4 : 2;
        order_.bind(1, date).bind(2, code).bind(4, voided ? 2 : 1).bind(5, subtotal)
            .bind(6, total).bind(7, created).bind(8, created + 1'200).bind(9, method)
            .bind(10, shift).bind(11, channel);
        // The statement is reused and SQLite keeps bindings across a reset, so each optional
        // column is either set or nulled; otherwise an order could inherit the previous one's
        // table. Only tables 1 to 22 are drawn, as the inactive ones were inserted last.
        if (channel == 0)
            order_.bind(3, 1 + pick(kTables - kInactiveTables));
        else
            order_.bindNull(3);
        if (channel == 2)
            order_.bind(12, std::vector<QString> {u"Grab"_s, u"ShopeeFood"_s, u"Be"_s}[std::size_t(pick(3))]);
        else
            order_.bindNull(12);
        if (discounted)
            order_.bind(13, u"KM"_s);
        else
            order_.bindNull(13);
        if (voided)
            order_.bind(14, created + 1'800);
        else
            order_.bindNull(14);
        const qint64 orderId = order_.run();
        for (const Product *p : picks) {
            item_.bind(1, orderId).bind(2, p->id).bind(3, p->name).bind(4, p->price).run();
            ++lines;
            // A voided order keeps its lines but takes nothing from stock.
            if (voided)
                continue;
            // Empty for products past the first 100, which therefore sell without stock movements.
            // Otherwise the time matches the order's paid_at, 20 minutes after creation, and a
            // quantity of 10 is stored as -10 with value -400.
            for (const auto &[ing, qty] : p->recipe) {
                stock_.bind(1, ing).bind(2, 2).bind(3, -qty).bind(4, -qty * 40).bind(5, date)
                    .bind(6, created + 1'200).bind(7, orderId).bind(8, p->id).run();
                ++movements;
            }
        }
    }

    // Must stay declared before the statements: members initialise in declaration order, and their
    // initialisers call c_.handle().
    RawConnection &c_;
    std::vector<Product> products_;
    std::mt19937 random_ {20250101};
    Statement shift_ {c_.handle(),
        "INSERT INTO shifts (opened_at, opened_by_name, opening_cash_vnd, closed_at, "
        "closed_by_name, counted_cash_vnd, handover_vnd) VALUES (?1, 'Thu ngân', 500000, ?2, "
        "'Thu ngân', 500000, 0)"};
    Statement order_ {c_.handle(),
        "INSERT INTO orders (business_date, code, table_id, status, subtotal_vnd, total_vnd, "
        "created_at, paid_at, payment_method, paid_by_name, created_by_name, shift_id, channel, "
        "delivery_app, discount_reason, voided_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
        "'Thu ngân', 'Thu ngân', ?10, ?11, ?12, ?13, ?14)"};
    // ?4 serves as both unit price and line total, which agree only while the quantity is the
    // literal 1.
    Statement item_ {c_.handle(),
        "INSERT INTO order_items (order_id, product_id, product_name_snapshot, unit_price_vnd, "
        "quantity, line_total_vnd) VALUES (?1, ?2, ?3, ?4, 1, ?4)"};
    Statement stock_ {c_.handle(),
        "INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, business_date, "
        "created_at, order_id, product_id, created_by_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
        "?8, 'Thu ngân')"};
    Statement voucher_ {c_.handle(),
        "INSERT INTO money_entries (kind, amount_vnd, category_id, source, business_date, "
        "created_at, voided_at, created_by_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'Quản lý')"};
    Statement count_ {c_.handle(),
        "INSERT INTO stock_counts (counted_at, business_date) VALUES (?1, ?2)"};
    Statement countLine_ {c_.handle(),
        "INSERT INTO stock_count_lines (count_id, ingredient_id, system_qty, counted_qty, "
        "diff_qty, diff_value_vnd) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"};
};

} // namespace busy_year
