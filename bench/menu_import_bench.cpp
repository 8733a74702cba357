// Reading a menu workbook and loading it, timed against what the libraries alone do.
//
// Workload: a workbook of one sheet written by libxlsxwriter: a header and 20,000 rows over
// 100 groups of 50 products, each product with 4 sizes (80,000 cells of text, 20,000 of price),
// about a year of growth for a chain's price list and far past any real café menu.
//
// 1. parseMenuWorkbook. Floor: libzip inflating every part the reader reads (workbook,
//    relationships, shared strings, the sheet) plus one QXmlStreamReader pass over the sheet
//    and the string table that only counts elements; no cell kept, no row read.
// 2. MenuRepository::importPlan of that plan into an empty shop file (5,000 products, 20,000
//    options). Floor: the same rows inserted through plain prepared SQLite statements in one
//    transaction on a connection of its own, on a fresh file with the same schema.
//
// Each runs 7 times after one warm-up; the medians and their ratio are reported.

#include "data/db/app_database.h"
#include "data/db/sqlite_executor.h"
#include "data/import/menu_workbook.h"
#include "data/repositories/menu_repository.h"
#include "plain_sqlite.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kGroups = 100;
constexpr int kProducts = 50;
constexpr int kSizes = 4;
constexpr int kRuns = 7;

QByteArray workbook(const QString &folder)
{
    const QByteArray path = (folder + u"/menu.xlsx"_s).toUtf8();
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Menu");
    const char *header[] = {"Nhóm", "Tên món", "Size", "Đơn giá"};
    for (int c = 0; c < 4; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    const char *sizes[] = {"S", "M", "L", "XL"};
    lxw_row_t row = 1;
    for (int g = 0; g < kGroups; ++g) {
        const QByteArray group = u"Nhóm số %1"_s.arg(g).toUtf8();
        for (int p = 0; p < kProducts; ++p) {
            const QByteArray name = u"Món thứ %1 của nhóm %2"_s.arg(p).arg(g).toUtf8();
            for (int s = 0; s < kSizes; ++s, ++row) {
                worksheet_write_string(sheet, row, 0, group.constData(), nullptr);
                worksheet_write_string(sheet, row, 1, name.constData(), nullptr);
                worksheet_write_string(sheet, row, 2, sizes[s], nullptr);
                worksheet_write_number(sheet, row, 3, 20000 + 5000 * s + p, nullptr);
            }
        }
    }
    workbook_close(book);
    QFile file(QString::fromUtf8(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

double medianMs(const std::function<void()> &work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = SteadyClock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char *what, double ms, double floorMs)
{
    std::printf("%-34s %9.1f ms   floor %9.1f ms   ratio %5.2f\n", what, ms, floorMs, ms / floorMs);
}

// Inflates the named parts and counts the elements of those in `scan`.
qint64 inflateAndScan(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    qint64 elements = 0;
    for (const char *name : {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
             "xl/worksheets/sheet1.xml"}) {
        zip_file_t *file = zip_fopen(zip, name, 0);
        QByteArray data;
        char buffer[64 * 1024];
        for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;)
            data.append(buffer, qsizetype(n));
        zip_fclose(file);
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        }
    }
    zip_discard(zip);
    zip_error_fini(&error);
    return elements;
}

void plainInsert(const QString &path, const MenuImportPlan &plan)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    {
        Statement category(db, "INSERT INTO categories (name, sort_order) VALUES (?1, ?2)");
        Statement product(db, "INSERT INTO products (category_id, name, price_vnd, sort_order) VALUES (?1, ?2, ?3, ?4)");
        Statement option(db, "INSERT INTO product_options (product_id, name, price_delta_vnd) VALUES (?1, ?2, ?3)");
        qint64 order = 0;
        for (const ImportCategory &c : plan.categories) {
            category.bind(1, c.name).bind(2, ++order).run();
            const qint64 categoryId = sqlite3_last_insert_rowid(db);
            qint64 p = 0;
            for (const ImportProduct &item : c.products) {
                product.bind(1, categoryId).bind(2, item.name).bind(3, item.variants.first().priceVnd).bind(4, ++p).run();
                const qint64 productId = sqlite3_last_insert_rowid(db);
                for (const ImportVariant &v : item.variants)
                    option.bind(1, productId).bind(2, u"Size "_s + v.size).bind(3, v.priceVnd - item.variants.first().priceVnd).run();
            }
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray bytes = workbook(dir.path());
    std::printf("Workbook of %d rows, %lld bytes\n", kGroups * kProducts * kSizes + 1, qlonglong(bytes.size()));

    MenuImportPlan plan;
    volatile qint64 sink = 0;
    const double parse = medianMs([&] { plan = parseMenuWorkbook(bytes, LabelSet::cafe()); });
    const double parseFloor = medianMs([&] { sink = sink + inflateAndScan(bytes); });
    report("parseMenuWorkbook", parse, parseFloor);

    int round = 0;
    const auto open = [](const QString &path) {
        return std::make_unique<AppDatabase>(std::make_unique<SqliteExecutor>(path));
    };
    const auto freshFile = [&] {
        const QString path = dir.filePath(u"shop%1.db"_s.arg(++round));
        open(path)->select(u"SELECT 1"_s); // the schema
        return path;
    };
    std::vector<double> ours;
    std::vector<double> floors;
    for (int i = 0; i <= kRuns; ++i) {
        {
            const auto db = open(freshFile());
            MenuRepository menu(StoreContext::internal(*db, systemClock, [] { return LabelSet::cafe(); }));
            const auto start = SteadyClock::now();
            menu.importPlan(plan, false);
            if (i > 0)
                ours.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
        }
        const QString path = freshFile();
        const auto start = SteadyClock::now();
        plainInsert(path, plan);
        if (i > 0)
            floors.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    }
    std::sort(ours.begin(), ours.end());
    std::sort(floors.begin(), floors.end());
    report("importPlan (5,000 products)", ours[ours.size() / 2], floors[floors.size() / 2]);
    return 0;
}
