// The export files of the reports screen, timed on the busy year of busy_year.h.
//
// Timed (each the whole export: permission check, reads, build, audit row): the orders CSV of
// the year, the summary workbook of the year, the revenue book of the year, all report groups
// as a workbook for a month and for the year, as a PDF for a month, and as a PDF for the year
// in a child process of its own so that its peak memory is measured alone. Floor, measured in
// the same run on the same file: a plain prepared SQLite scan of the orders of the range and
// their lines into plain values, then writing the export's byte count to a file. Prints each
// time, its floor, the ratio and the output size.

#include "busy_year.h"
#include "plain_sqlite.h"
#include "data/db/app_database.h"
#include "data/db/sqlite_executor.h"
#include "data/export/export_service.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using namespace busy_year;

namespace {

using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

double peakRssMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The floor: the range's orders and lines read by plain statements, and `bytes` written out.
double floorOf(RawConnection &raw, const QString &folder, const QString &from, const QString &to,
    qint64 bytes)
{
    const auto start = SteadyClock::now();
    Statement orders(raw.handle(),
        "SELECT id, business_date, code, table_id, status, subtotal_vnd, total_vnd, created_at, "
        "payment_method, payment_detail, void_reason, channel, delivery_app FROM orders WHERE "
        "business_date BETWEEN ?1 AND ?2 ORDER BY created_at, id");
    orders.bind(1, from).bind(2, to);
    qint64 sum = 0;
    QString texts;
    while (orders.next()) {
        sum += orders.integer(0) + orders.integer(6);
        texts = orders.text(1) + orders.text(9) + orders.text(10) + orders.text(12);
    }
    Statement lines(raw.handle(),
        "SELECT i.order_id, i.product_name_snapshot, i.option_snapshot, i.unit_price_vnd, "
        "i.quantity, i.line_total_vnd FROM order_items i JOIN orders o ON o.id = i.order_id "
        "WHERE o.business_date BETWEEN ?1 AND ?2 ORDER BY i.order_id, i.id");
    lines.bind(1, from).bind(2, to);
    while (lines.next()) {
        sum += lines.integer(5);
        texts = lines.text(1) + lines.text(2);
    }
    QFile out(folder + u"/floor.bin"_s);
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray(bytes, 'x'));
    out.close();
    if (sum == 42)
        std::fprintf(stderr, "%s\n", qPrintable(texts));
    return secondsSince(start);
}

// KORVANE_BENCH_SAVE names a folder that receives every file built, under its case's name,
// so that the files of two builds can be compared byte for byte (scripts/compare_exports.sh);
// the clock then stands still, so that nothing in them depends on the moment of the run.
QString saveFolder()
{
    return qEnvironmentVariable("KORVANE_BENCH_SAVE");
}

Clock benchClock()
{
    if (saveFolder().isEmpty())
        return systemClock;
    return [] { return QDateTime(QDate(2026, 1, 2), QTime(9, 30)); };
}

void save(const char *caseName, const ExportFile &file)
{
    if (saveFolder().isEmpty())
        return;
    QString name = QString::fromLatin1(caseName).replace(u", "_s, u"-"_s).replace(u' ', u'_');
    QFile out(saveFolder() + u'/' + name + u'.' + file.fileName.section(u'.', -1));
    if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size())
        std::fprintf(stderr, "could not save %s\n", caseName);
}

struct Shop
{
    explicit Shop(const QString &path)
        : db(std::make_unique<SqliteExecutor>(path))
        , owner(Actor(1, u"Chủ"_s, StaffRole::owner))
        , service(StoreContext(db, benchClock(), [this] { return owner; }))
    { }
    AppDatabase db;
    std::optional<Actor> owner;
    ExportService service;
};

int runPdfYear(const QString &path)
{
    Shop shop(path);
    const auto start = SteadyClock::now();
    const ExportFile file
        = shop.service.reportGroups(u"2025-01-01"_s, u"2025-12-31"_s, std::nullopt, true);
    save("all groups PDF, year", file);
    std::printf("%.3f %lld %.1f\n", secondsSince(start), qint64(file.bytes.size()), peakRssMiB());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == u"--pdf-year"_s)
        return runPdfYear(args.at(2));

    // KORVANE_BENCH_YEAR names a file to keep the generated year in and reuse on later runs
    // (for profiling one case); KORVANE_BENCH_ONLY runs only the cases whose name holds it.
    QTemporaryDir folder;
    const QString kept = qEnvironmentVariable("KORVANE_BENCH_YEAR");
    const QString path = kept.isEmpty() ? folder.filePath(AppDatabase::fileName()) : kept;
    const bool reuse = !kept.isEmpty() && QFile::exists(kept);
    if (!reuse) {
        AppDatabase create(std::make_unique<SqliteExecutor>(path));
        create.select(u"SELECT 1"_s);
    }
    RawConnection raw(path);
    if (!reuse) {
        const auto generating = SteadyClock::now();
        YearWriter year(raw);
        year.write();
        std::fprintf(stderr, "generated in %.1f s: %lld lines\n", secondsSince(generating),
            qint64(year.lines));
    }
    const QString only = qEnvironmentVariable("KORVANE_BENCH_ONLY");

    Shop shop(path);
    struct Case
    {
        const char *name;
        QString from, to;
        std::function<ExportFile()> run;
    };
    ExportService &s = shop.service;
    const QString y0 = u"2025-01-01"_s, y1 = u"2025-12-31"_s, m0 = u"2025-06-01"_s,
                  m1 = u"2025-06-30"_s;
    const QList<Case> cases = {
        {"orders CSV, year", y0, y1, [&] { return s.ordersCsv(y0, y1); }},
        {"summary workbook, year", y0, y1, [&] { return s.reportXlsx(y0, y1); }},
        {"revenue book, year", y0, y1, [&] { return s.revenueBookS1a(y0, y1); }},
        {"all groups XLSX, month", m0, m1, [&] { return s.reportGroups(m0, m1, std::nullopt, false); }},
        {"all groups XLSX, year", y0, y1, [&] { return s.reportGroups(y0, y1, std::nullopt, false); }},
        {"all groups PDF, month", m0, m1, [&] { return s.reportGroups(m0, m1, std::nullopt, true); }},
    };
    for (const Case &c : cases) {
        if (!QString::fromLatin1(c.name).contains(only))
            continue;
        const auto start = SteadyClock::now();
        const ExportFile file = c.run();
        const double took = secondsSince(start);
        save(c.name, file);
        const double floor = floorOf(raw, folder.path(), c.from, c.to, file.bytes.size());
        std::printf("%-24s %8.2f s  floor %6.3f s  ratio %6.1f  %8.1f MiB\n", c.name, took, floor,
            took / floor, double(file.bytes.size()) / 1048576.0);
        std::fflush(stdout);
    }

    if (!u"all groups PDF, year"_s.contains(only))
        return 0;
    QProcess child;
    child.start(app.applicationFilePath(), {u"--pdf-year"_s, path});
    child.waitForFinished(-1);
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split(u' ');
    if (out.size() == 3) {
        const double took = out.at(0).toDouble();
        const double floor = floorOf(raw, folder.path(), y0, y1, out.at(1).toLongLong());
        std::printf("%-24s %8.2f s  floor %6.3f s  ratio %6.1f  %8.1f MiB  peak RSS %.0f MiB\n",
            "all groups PDF, year", took, floor, took / floor, out.at(1).toDouble() / 1048576.0,
            out.at(2).toDouble());
    } else {
        std::printf("all groups PDF, year: the child failed: %s\n",
            child.readAllStandardError().constData());
    }
    return 0;
}
