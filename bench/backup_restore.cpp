// A backup and a restore of a busy year, timed against the plain floor.
//
// Workload: a shop database file holding a year of a busy café: 150,000 paid orders of 2 or 3
// lines (324,000 lines), 1,000,000 stock movements, 40 products, 24 ingredients, and 30,000
// audit rows of the last six months. The backup (BackupService::build: every table streamed
// into "data.json" and the ZIP) and the restore (inspect, then restore into a fresh file)
// each run in a child process of their own, so that the peak resident memory reported is
// theirs alone.
//
// Floor, measured in the same run on the same file: `sqlite3 FILE .dump | gzip -6`.
//
// Prints the seconds of each, the ratios to the floor (goal: at most 2) and the peak RSS of
// both children (goal: under 300 MB).
//
// Then the restore's memory whatever the file holds, each in a child of its own beside the
// memory floor (a child that opens the database and does nothing more): a crafted file of 300
// product names just under the reader's 4 MiB cap (a megabyte on disk, gigabytes once read:
// refused by its check), and one of 1,500 vouchers with an evidence picture each at the
// largest size the store keeps (1 GB of text: restored). Set KORVANE_BENCH_SCALE (e.g. 0.1) for a smaller year.
// The processor seconds (user + system, all threads and processes) are printed beside the
// wall times: on a busy machine they vary less. The floor is two processes; the backup
// writes, compresses and hashes its text on threads of their own, and checking and restoring
// inflate and parse ahead of their reader and of the inserts, so each may use more processor
// time than wall time.

#include "data/backup/backup_exception.h"
#include "data/backup/backup_limits.h"
#include "data/backup/backup_service.h"
#include "support/crafted_backup.h"
#include "data/db/app_database.h"
#include "data/db/tables/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double scale()
{
    const char *text = std::getenv("KORVANE_BENCH_SCALE");
    return text ? std::atof(text) : 1.0;
}

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3 *db, const std::string &sql)
{
    check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str());
}

struct Statement
{
    sqlite3 *db;
    sqlite3_stmt *stmt = nullptr;
    Statement(sqlite3 *d, const char *sql) : db(d) { check(db, sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), sql); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement &i(int at, sqlite3_int64 v) { sqlite3_bind_int64(stmt, at, v); return *this; }
    Statement &t(int at, const std::string &v) { sqlite3_bind_text(stmt, at, v.c_str(), int(v.size()), SQLITE_TRANSIENT); return *this; }
    void run() { check(db, sqlite3_step(stmt), "step"); sqlite3_reset(stmt); }
};

void generate(const QString &path)
{
    sqlite3 *db = nullptr;
    check(db, sqlite3_open(QFile::encodeName(path).constData(), &db), "open");
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "BEGIN");
    for (const QString &statement : createSchemaStatements())
        exec(db, statement.toStdString());
    exec(db, "PRAGMA user_version = " + std::to_string(AppDatabase::schemaVersion));
    const double s = scale();
    const int orders = int(150000 * s);
    const int movements = int(1000000 * s);
    std::mt19937 random(2026);
    const qint64 start = 1735689600; // 2025-01-01
    exec(db, "INSERT INTO categories (id, name) VALUES (1, 'Cà phê'), (2, 'Trà'), (3, 'Bánh')");
    {
        Statement product(db, "INSERT INTO products (id, category_id, name, price_vnd) VALUES (?1, ?2, ?3, ?4)");
        for (int p = 1; p <= 40; ++p)
            product.i(1, p).i(2, 1 + p % 3).t(3, "Món số " + std::to_string(p) + " đặc biệt").i(4, 20000 + p * 1000).run();
        Statement ingredient(db, "INSERT INTO ingredients (id, name, unit, created_at) VALUES (?1, ?2, 'g', ?3)");
        for (int g = 1; g <= 24; ++g)
            ingredient.i(1, g).t(2, "Nguyên liệu " + std::to_string(g)).i(3, start).run();
    }
    Statement order(db, "INSERT INTO orders (id, business_date, code, status, subtotal_vnd, total_vnd, created_at, "
                        "paid_at, payment_method, created_by, created_by_name, paid_by, paid_by_name, channel) "
                        "VALUES (?1, ?2, ?3, 1, ?4, ?4, ?5, ?6, 0, 3, 'Thu ngân Lan', 3, 'Thu ngân Lan', 0)");
    Statement line(db, "INSERT INTO order_items (order_id, product_id, product_name_snapshot, option_snapshot, "
                       "unit_price_vnd, quantity, line_total_vnd, kitchen_sent_qty) VALUES (?1, ?2, ?3, 'Ít đá', ?4, ?5, ?6, ?5)");
    int lines = 0;
    for (int o = 1; o <= orders; ++o) {
        const qint64 at = start + qint64(o) * 365 * 86400 / std::max(orders, 1);
        const int count = (o % 25 < 4) ? 3 : 2; // 2.16 lines an order on average
        qint64 total = 0;
        for (int l = 0; l < count; ++l) {
            const int p = 1 + int(random() % 40);
            const int qty = 1 + int(random() % 2);
            line.i(1, o).i(2, p).t(3, "Món số " + std::to_string(p) + " đặc biệt").i(4, 20000 + p * 1000).i(5, qty)
                .i(6, qty * (20000 + p * 1000)).run();
            total += qty * (20000 + p * 1000);
            ++lines;
        }
        char date[11];
        const time_t t = time_t(at);
        std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&t));
        order.i(1, o).t(2, date).i(3, o % 1000 + 1).i(4, total).i(5, at).i(6, at + 600).run();
    }
    Statement movement(db, "INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, business_date, created_at, "
                           "created_by, created_by_name, order_id, product_id) VALUES (?1, 2, ?2, ?3, ?4, ?5, 3, 'Thu ngân Lan', ?6, ?7)");
    for (int m = 1; m <= movements; ++m) {
        const int o = 1 + int(qint64(m) * std::max(orders, 1) / std::max(movements, 1)) % std::max(orders, 1);
        const qint64 at = start + qint64(o) * 365 * 86400 / std::max(orders, 1);
        char date[11];
        const time_t t = time_t(at);
        std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&t));
        movement.i(1, 1 + m % 24).i(2, -int(10 + random() % 200)).i(3, -int(random() % 5000)).t(4, date).i(5, at)
            .i(6, o).i(7, 1 + m % 40).run();
    }
    Statement audit(db, "INSERT INTO audit_log (at, actor_id, actor_name, action, target_type, target_id, detail) "
                        "VALUES (?1, 3, 'Thu ngân Lan', 'order_paid', 'order', ?2, 'Thanh toán tiền mặt')");
    const qint64 now = std::time(nullptr);
    for (int a = 0; a < int(30000 * s); ++a)
        audit.i(1, now - 86400 * 150 + a * 400).t(2, std::to_string(a)).run();
    exec(db, "COMMIT");
    sqlite3_close(db);
    std::printf("workload: %d orders, %d lines, %d stock movements, %d audit rows\n", orders, lines, movements,
                int(30000 * s));
}

struct Run
{
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKb = 0;
};

double cpuSecondsOf(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time of every child waited for so far.
double childrenCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return cpuSecondsOf(usage);
}

// Runs this program again with `args` and waits: its wall time and peak resident memory.
Run child(const QStringList &args)
{
    const auto begin = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<QByteArray> storage;
        std::vector<char *> argv;
        storage.push_back(QFile::encodeName(QCoreApplication::applicationFilePath()));
        for (const QString &a : args)
            storage.push_back(QFile::encodeName(a));
        for (auto &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("child failed: " + args.join(QLatin1Char(' ')).toStdString());
    return Run {std::chrono::duration<double>(Clock::now() - begin).count(), cpuSecondsOf(usage), usage.ru_maxrss};
}

Run shell(const QString &command)
{
    const auto begin = Clock::now();
    const double cpuBefore = childrenCpuSeconds();
    if (std::system(command.toLocal8Bit().constData()) != 0)
        throw std::runtime_error("command failed: " + command.toStdString());
    return Run {std::chrono::duration<double>(Clock::now() - begin).count(), childrenCpuSeconds() - cpuBefore, 0};
}

int backupChild(const QString &database, const QString &out)
{
    auto db = AppDatabase::forFile(database);
    BackupService service(StoreContext::internal(*db), nullptr, QStringLiteral("bench"),
                          QFileInfo(out).absolutePath());
    const auto begin = Clock::now();
    const BackupFile file = service.build();
    std::printf("  backup child: build %.2f s\n", std::chrono::duration<double>(Clock::now() - begin).count());
    return QFile::copy(file.path(), out) ? 0 : 1;
}

int floorChild(const QString &database)
{
    auto db = AppDatabase::forFile(database);
    return db ? 0 : 1;
}

int restoreChild(const QString &database, const QString &backup)
{
    auto db = AppDatabase::forFile(database);
    BackupService service(StoreContext::internal(*db), nullptr, QStringLiteral("bench"),
                          QFileInfo(backup).absolutePath());
    const auto begin = Clock::now();
    BackupPreview preview;
    try {
        preview = service.inspect(backup);
    } catch (const BackupException &e) {
        std::printf("  restore child: refused after %.2f s: %s\n",
                    std::chrono::duration<double>(Clock::now() - begin).count(), e.what());
        return 0;
    }
    const auto checked = Clock::now();
    service.restore(preview);
    std::printf("  restore child: inspect %.2f s, restore %.2f s\n",
                std::chrono::duration<double>(checked - begin).count(),
                std::chrono::duration<double>(Clock::now() - checked).count());
    return 0;
}

// The restore's peak memory on crafted files, next to the year's and the floor's.
void reportCraftedRestores(const QTemporaryDir &dir, const Run &year)
{
    const QString scratch = dir.filePath(QStringLiteral("crafted.deflate"));
    const QString names = dir.filePath(QStringLiteral("names.korvane"));
    crafted_backup::write(names, scratch, [](const crafted_backup::Put &put) {
        crafted_backup::productsWithLongNames(put, 300, backup_limits::kJsonValue - 16);
    });
    const int pictureCount = std::max(1, int(1500 * scale()));
    const QString pictures = dir.filePath(QStringLiteral("pictures.korvane"));
    crafted_backup::write(pictures, scratch, [pictureCount](const crafted_backup::Put &put) {
        crafted_backup::vouchersWithPictures(put, pictureCount, crafted_backup::kLargestPictureText);
    });
    const Run floor = child({QStringLiteral("floor"), dir.filePath(QStringLiteral("floor.sqlite"))});
    const Run nameRun = child({QStringLiteral("restore"), dir.filePath(QStringLiteral("names.sqlite")), names});
    const Run pictureRun
        = child({QStringLiteral("restore"), dir.filePath(QStringLiteral("pictures.sqlite")), pictures});
    const auto line = [&floor](const char *what, const Run &run, const QString &file) {
        std::printf("%-44s peak RSS %6.0f MB  (%.1fx the floor)  %.2f s  file %.1f MB\n", what,
                    run.peakKb / 1024.0, double(run.peakKb) / double(floor.peakKb), run.seconds,
                    file.isEmpty() ? 0.0 : QFileInfo(file).size() / 1048576.0);
    };
    std::printf("restore memory (floor: a child that opens the database only)\n");
    line("floor", floor, {});
    line("year", year, dir.filePath(QStringLiteral("year.korvane")));
    line("300 names near the 4 MiB cap (refused)", nameRun, names);
    line(qPrintable(QStringLiteral("%1 pictures at the store's largest").arg(pictureCount)), pictureRun,
         pictures);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args.at(1) == QStringLiteral("backup"))
            return backupChild(args.at(2), args.at(3));
        if (args.size() == 4 && args.at(1) == QStringLiteral("restore"))
            return restoreChild(args.at(2), args.at(3));
        if (args.size() == 3 && args.at(1) == QStringLiteral("floor"))
            return floorChild(args.at(2));

        QTemporaryDir dir;
        // KORVANE_BENCH_KEEP=1 keeps the generated files for profiling a step alone.
        dir.setAutoRemove(!qEnvironmentVariableIsSet("KORVANE_BENCH_KEEP"));
        const QString source = dir.filePath(QStringLiteral("year.sqlite"));
        generate(source);
        // The machine's other work moves every figure: printed beside them.
        double loadBefore = 0;
        getloadavg(&loadBefore, 1);
        const Run floor = shell(QStringLiteral("sqlite3 '%1' .dump | gzip -6 > '%2'")
                                       .arg(source, dir.filePath(QStringLiteral("dump.sql.gz"))));
        const QString backup = dir.filePath(QStringLiteral("year.korvane"));
        const Run made = child({QStringLiteral("backup"), source, backup});
        const Run restored = child({QStringLiteral("restore"), dir.filePath(QStringLiteral("fresh.sqlite")), backup});
        if (!dir.autoRemove())
            std::printf("files kept in %s\n", qPrintable(dir.path()));
        std::printf("load average before the floor: %.1f\n", loadBefore);
        std::printf("floor  sqlite3 .dump | gzip -6: %.2f s  (cpu %.2f s)\n", floor.seconds, floor.cpuSeconds);
        std::printf("backup:  %.2f s  ratio %.2f  (cpu %.2f s, ratio %.2f)  peak RSS %.0f MB  file %.1f MB\n",
                    made.seconds, made.seconds / floor.seconds, made.cpuSeconds, made.cpuSeconds / floor.cpuSeconds,
                    made.peakKb / 1024.0, QFileInfo(backup).size() / 1048576.0);
        std::printf("restore: %.2f s  ratio %.2f  (cpu %.2f s, ratio %.2f)  peak RSS %.0f MB\n", restored.seconds,
                    restored.seconds / floor.seconds, restored.cpuSeconds, restored.cpuSeconds / floor.cpuSeconds,
                    restored.peakKb / 1024.0);
        reportCraftedRestores(dir, restored);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
