// The money book on a busy year, and the preparation of evidence pictures.
//
// Workload: a shop file with 365 days of a busy café (150,000 paid orders spread over the five
// payment methods, a few voided ones) and a dozen vouchers a day (about 4,400, some voided),
// the book started on the first day and today the last day. On it:
// - currentBalances(), as the money screen reads it; floor: the two plain aggregate statements
//   it needs (orders summed by payment method, vouchers by kind and source) on a connection of
//   its own;
// - list() of the last month; floor: the plain select of the same rows, every column read.
// Each is run 30 times after 3 warm-up runs; the medians and their ratio are reported.
//
// Pictures: normalizeEvidenceImage of a generated 4000 × 3000 photo-like JPEG, and of a
// 480 × 360 random-noise PNG, which is refused after five encodings. Each is reported with its
// time and the peak memory of the process while it ran (the peak is reset before each run);
// floor: a plain decode of the same file and as many PNG encodings as the steps took.

#include "bench_support.h"
#include "plain_sqlite.h"
#include "data/db/app_database.h"
#include "data/images/evidence_image.h"
#include "data/repositories/money_repository.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

// Two Google Benchmark cases share the helpers below. The money case fills a database through a
// raw connection, commits, and then reads it both through MoneyRepository and through statements
// prepared on that raw connection, so the code and its floor work on the same rows. The picture
// case generates its inputs in memory and has to run the photo normalisation before its floor,
// because the floor scales to the size that run produced. Both take their own timings, hand the
// framework a manual time for a single iteration, and publish the figures as counters and printed
// lines.
constexpr int kDays = 365;
constexpr int kOrders = 150'000;
constexpr int kVouchersPerDay = 12;
constexpr int kWarmUp = 3;
constexpr int kRuns = 30;
const QDate kFirstDay(2025, 1, 1);

// SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the UTF-8 buffer dies
// when this function returns, before the statement is stepped.
void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Steps `stmt` to its end reading every column; returns the rows.
qint64 drain(sqlite3_stmt *stmt)
{
    qint64 rows = 0;
    qint64 sink = 0;
    // Kept outside the loop so that its last value can tell a normal end (SQLITE_DONE) from an
    // error once the rows stop.
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // Every value is fetched, as a typed reader would have to; text counts by its byte
            // length and a NULL adds 0.
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                sink += sqlite3_column_bytes(stmt, c);
            else
                sink += sqlite3_column_int64(stmt, c);
        }
    }
    // Resetting keeps the bindings, so dates bound once serve every later run of the same
    // statement. It comes before the check so that a failed statement is reset too.
    sqlite3_reset(stmt);
    // Without this use of the sum the compiler could drop the column reads whose cost is being
    // measured.
    benchmark::DoNotOptimize(sink);
    if (rc != SQLITE_DONE)
        throw std::runtime_error("step failed");
    return rows;
}

// The date and hour are taken in the machine's local time zone, so the stored seconds differ
// between zones. The hour must be 0 to 23 to give a valid QTime.
qint64 secondsAt(QDate day, int hour)
{
    return QDateTime(day, QTime(hour, 0)).toSecsSinceEpoch();
}

void writeYear(RawConnection &raw)
{
    // One transaction holds the whole year; otherwise each insert would commit by itself and
    // generating the data would be far slower.
    raw.exec("BEGIN");
    // ?4 fills both the subtotal and the total, and ?5 both the creation and the payment time, so
    // orders carry no discount and count as paid the moment they are created.
    sqlite3_stmt *order = raw.prepare(
        "INSERT INTO orders (business_date, code, status, subtotal_vnd, total_vnd, created_at, "
        "paid_at, payment_method, channel) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?5, ?6, 1)");
    // A fixed seed gives the same year on every run. Orders and vouchers draw from this one
    // stream, so adding or moving a draw changes all the data after it.
    std::mt19937 random(20250101);
    for (int d = 0; d < kDays; ++d) {
        const QDate day = kFirstDay.addDays(d);
        // The difference of two running totals spreads the orders without losing any to rounding:
        // day 0 gets 410 - 0 = 410, day 1 gets 821 - 410 = 411, and the year adds up to exactly
        // 150,000.
        const int count = int(qint64(kOrders) * (d + 1) / kDays - qint64(kOrders) * d / kDays);
        for (int code = 1; code <= count; ++code) {
            bindText(order, 1, ymd(day));
            sqlite3_bind_int64(order, 2, code);
            // About one order in fifty gets status 2, which the floor's sum over status 1 leaves
            // out.
            sqlite3_bind_int64(order, 3, random() % 50 == 0 ? 2 : 1);
            sqlite3_bind_int64(order, 4, 20'000 + qint64(random() % 200) * 1'000);
            // Orders follow 20 seconds apart from 8:00; the 411th falls 8,220 seconds later, at
            // 10:17, so a day's orders stay within that day.
            sqlite3_bind_int64(order, 5, secondsAt(day, 8) + code * 20);
            sqlite3_bind_int64(order, 6, qint64(random() % 5));
            if (sqlite3_step(order) != SQLITE_DONE)
                fail(raw.handle(), "order");
            // A stepped statement must be reset before it accepts new bindings for the next row.
            sqlite3_reset(order);
        }
    }
    sqlite3_finalize(order);

    // The vouchers below refer to these rows as ids 1, 2 and 3, which relies on this insertion
    // order and on the table being empty beforehand.
    raw.exec("INSERT INTO money_categories (name, kind, sort_order) VALUES "
             "('Nguyên liệu', 1, 0), ('Điện nước', 1, 1), ('Thu khác', 0, 2)");
    sqlite3_stmt *voucher = raw.prepare(
        "INSERT INTO money_entries (kind, amount_vnd, category_id, source, business_date, note, "
        "created_at, created_by, created_by_name, voided_at, void_reason) VALUES (?1, ?2, ?3, ?4, "
        "?5, ?6, ?7, 2, 'Minh', ?8, ?9)");
    for (int d = 0; d < kDays; ++d) {
        const QDate day = kFirstDay.addDays(d);
        for (int v = 0; v < kVouchersPerDay; ++v) {
            // v = 0, 4 and 8 are income, so 3 of the 12 vouchers a day. Income goes to category 3,
            // the only one of kind 0; the others alternate by parity between categories 1 and 2.
            const bool income = v % 4 == 0;
            const bool voided = random() % 30 == 0;
            sqlite3_bind_int64(voucher, 1, income ? 0 : 1);
            sqlite3_bind_int64(voucher, 2, 10'000 + qint64(random() % 500) * 1'000);
            sqlite3_bind_int64(voucher, 3, income ? 3 : 1 + v % 2);
            sqlite3_bind_int64(voucher, 4, qint64(random() % 3));
            bindText(voucher, 5, ymd(day));
            bindText(voucher, 6, u"Phiếu số %1 trong ngày"_s.arg(v + 1));
            sqlite3_bind_int64(voucher, 7, secondsAt(day, 10) + v);
            if (voided) {
                sqlite3_bind_int64(voucher, 8, secondsAt(day, 11));
                bindText(voucher, 9, u"Nhập nhầm"_s);
            } else {
                // The nulls have to be bound explicitly: a reset keeps old bindings, so a live
                // voucher after a voided one would otherwise inherit its void time and reason.
                sqlite3_bind_null(voucher, 8);
                sqlite3_bind_null(voucher, 9);
            }
            if (sqlite3_step(voucher) != SQLITE_DONE)
                fail(raw.handle(), "voucher");
            sqlite3_reset(voucher);
        }
    }
    sqlite3_finalize(voucher);
    // The opening date is the first generated day, the same day from which the floor's sums start.
    // The adjacent literals join into one UTF-16 string before arg() fills in the date.
    const QByteArray settings
        = u"INSERT INTO app_settings (key, value) VALUES ('money_open_cash', '5000000'), "
          "('money_open_bank', '20000000'), ('money_open_ewallet', '0'), "
          "('money_open_date', '%1'), ('money_categories_seeded', '1')"_s.arg(ymd(kFirstDay))
              .toUtf8();
    raw.exec(settings.constData());
    // Other connections, the repository's among them, see the generated rows only after this
    // commit.
    raw.exec("COMMIT");
}

// Runs the work untimed first, then sorts the timed runs. With 30 runs it returns element 15, the
// upper of the two middle values, not their average.
double medianMicros(const std::function<void()> &run)
{
    for (int i = 0; i < kWarmUp; ++i)
        run();
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = SteadyClock::now();
        run();
        times.push_back(
            std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_MoneyBook(benchmark::State &state)
{
    const std::unique_ptr<QCoreApplication> app = applicationIfNone();
    const SchemaDatabase file;
    const std::unique_ptr<AppDatabase> &db = file.db;
    // Declared after the database holder, so this connection is closed before the holder is
    // destroyed.
    RawConnection raw(file.path);
    const auto generating = SteadyClock::now();
    writeYear(raw);
    const double generated
        = std::chrono::duration<double>(SteadyClock::now() - generating).count();

    // The clock is frozen at 20:00 on 31 December 2025, day 365 of the data, so the results don't
    // depend on the day the benchmark is run.
    const QDateTime now(kFirstDay.addDays(kDays - 1), QTime(20, 0));
    const MoneyRepository money(StoreContext::internal(*db, [now] { return now; }));
    // Both ends are inclusive in the floor's BETWEEN: 1 to 31 December is 31 days, or 31 × 12 =
    // 372 vouchers.
    const QString monthFrom = ymd(now.date().addDays(-30));
    const QString monthTo = ymd(now.date());

    sqlite3_stmt *orderSums = raw.prepare(
        "SELECT payment_method, SUM(total_vnd) FROM orders WHERE status = 1 AND business_date "
        "BETWEEN ?1 AND ?2 GROUP BY payment_method");
    sqlite3_stmt *voucherSums = raw.prepare(
        "SELECT kind, source, SUM(amount_vnd) FROM money_entries WHERE voided_at IS NULL AND "
        "business_date BETWEEN ?1 AND ?2 GROUP BY kind, source");
    // Unlike the sums above, this has no condition on voided_at, so voided vouchers are read as
    // well.
    sqlite3_stmt *month = raw.prepare(
        "SELECT * FROM money_entries WHERE business_date BETWEEN ?1 AND ?2 "
        "ORDER BY business_date DESC, id DESC");
    // Bound once for all runs, since drain() resets without clearing the bindings.
    for (sqlite3_stmt *s : {orderSums, voucherSums}) {
        bindText(s, 1, ymd(kFirstDay));
        bindText(s, 2, ymd(now.date()));
    }
    bindText(month, 1, monthFrom);
    bindText(month, 2, monthTo);

    double balances = 0, balancesFloor = 0, list = 0, listFloor = 0, listSeam = 0;
    qsizetype listed = 0;
    for (auto _ : state) {
        balances = medianMicros([&] { benchmark::DoNotOptimize(money.currentBalances()); });
        balancesFloor = medianMicros([&] {
            drain(orderSums);
            drain(voucherSums);
        });
        list = medianMicros([&] { listed = money.list(monthFrom, monthTo).size(); });
        listFloor = medianMicros([&] { drain(month); });
        // The same statement through the database object alone, rows left as values: how much
        // of list() is the seam and how much the typed rows.
        listSeam = medianMicros([&] {
            benchmark::DoNotOptimize(db->select(u"SELECT * FROM money_entries WHERE business_date "
                                                u"BETWEEN ?1 AND ?2 ORDER BY business_date DESC, "
                                                u"id DESC"_s,
                {monthFrom, monthTo}));
        });
        // The framework expects seconds, hence the division of microseconds by 1e6. The floors and
        // the untyped select are left out of this time.
        state.SetIterationTime((balances + list) / 1e6);
    }
    // Finalizing here lets the raw connection close fully on destruction; sqlite3_close_v2 would
    // otherwise keep it alive for its open statements.
    for (sqlite3_stmt *s : {orderSums, voucherSums, month})
        sqlite3_finalize(s);

    state.counters["balances_us"] = balances;
    state.counters["balances_floor_us"] = balancesFloor;
    state.counters["balances_ratio"] = balances / balancesFloor;
    state.counters["list_us"] = list;
    state.counters["list_floor_us"] = listFloor;
    state.counters["list_ratio"] = list / listFloor;
    state.counters["list_seam_us"] = listSeam;
    std::printf("money_book: %d paid orders and %d vouchers written in %.1f s\n", kOrders,
        kDays * kVouchersPerDay, generated);
    std::printf("  currentBalances(): median %.0f us; floor (two aggregate statements) %.0f us; "
                "ratio %.2fx\n",
        balances, balancesFloor, balances / balancesFloor);
    std::printf("  list() of a month (%lld vouchers): median %.0f us; floor (plain select) %.0f "
                "us; ratio %.2fx\n",
        static_cast<long long>(listed), list, listFloor, list / listFloor);
    std::printf("  the same select through the database object, untyped: %.0f us (%.2fx the floor)\n",
        listSeam, listSeam / listFloor);
}

// A single iteration is enough because medianMicros() repeats the work itself, and the manual time
// keeps the generation of the year out of the reported figure.
BENCHMARK(BM_MoneyBook)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Pictures

// Peak resident memory of the process in MiB, since the last reset.
double peakMiB()
{
    // This relies on Linux's /proc; where the file or the entry is absent the result is -1 instead
    // of an error.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The entry is given in kB after a six-character label, so a value of 204800 kB becomes
        // 200 MiB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Writing 5 to clear_refs makes Linux lower the recorded peak to the memory resident now, so later
// peaks still include what is already loaded. If the file can't be opened, the old peak simply
// stands.
void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, format);
    // This affects the loss in the JPEG; a PNG stays lossless at any quality.
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

QByteArray photoJpeg()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(235, 225, 205));
    g.setColorAt(1, QColor(110, 95, 80));
    p.fillRect(image.rect(), g);
    QRandomGenerator random(7);
    // Printed lines and a little sensor noise, like a photographed bill.
    p.setPen(QPen(QColor(30, 30, 30), 6));
    for (int y = 300; y < 2800; y += 90)
        p.drawLine(500, y, 500 + int(random.bounded(2500)), y);
    // Painting has to end before the pixels are changed directly through scanLine().
    p.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One offset from -4 to 4 is added to all three channels, which varies the brightness
            // and not the hue; the clamp keeps each channel from wrapping around.
            const int n = int(random.bounded(9)) - 4;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return encoded(image, "jpeg");
}

QByteArray noisePng()
{
    QImage image(480, 360, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        // The top byte is set to 0xff, as Format_RGB32 expects, and the other 24 bits are random.
        // Such pixels hardly compress, so the PNG stays near 480 × 360 × 3 = 518,400 bytes.
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return encoded(image, "png");
}

struct Measure
{
    double ms = 0;
    double peakMiB = 0;
};

// Takes a single run, with no warm-up or median. The braced return evaluates left to right, so the
// time is taken before /proc is read and that read isn't counted.
Measure measured(const std::function<void()> &run)
{
    resetPeak();
    const auto start = SteadyClock::now();
    run();
    return {std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count(),
        peakMiB()};
}

void BM_EvidencePictures(benchmark::State &state)
{
    const std::unique_ptr<QCoreApplication> app = applicationIfNone();
    const QByteArray photo = photoJpeg();
    const QByteArray noise = noisePng();
    Measure photoRun, photoFloor, noiseRun, noiseFloor;
    QSize photoOut;
    QString noiseOutcome;
    for (auto _ : state) {
        // Sets photoOut, which the floor below uses as its target size, so this step has to come
        // first.
        photoRun = measured(
            [&] { photoOut = QImage::fromData(normalizeEvidenceImage(photo), "PNG").size(); });
        photoFloor = measured([&] {
            const QImage decoded = QImage::fromData(photo, "JPEG");
            const QImage scaled = decoded.scaled(photoOut, Qt::IgnoreAspectRatio,
                Qt::SmoothTransformation);
            benchmark::DoNotOptimize(encoded(scaled, "png"));
        });
        noiseRun = measured([&] {
            // A refusal is an expected outcome here and its message is kept for the report;
            // exceptions of other types still end the benchmark.
            try {
                normalizeEvidenceImage(noise);
                noiseOutcome = u"accepted"_s;
            } catch (const AppException &e) {
                noiseOutcome = e.message();
            }
        });
        noiseFloor = measured([&] {
            const QImage decoded = QImage::fromData(noise, "PNG");
            for (int i = 0; i < 5; ++i)
                benchmark::DoNotOptimize(encoded(decoded, "png"));
        });
        // Milliseconds become seconds here, and only the two normalisation runs are counted, not
        // their floors.
        state.SetIterationTime((photoRun.ms + noiseRun.ms) / 1e3);
    }
    state.counters["photo_ms"] = photoRun.ms;
    state.counters["photo_peak_mib"] = photoRun.peakMiB;
    state.counters["photo_floor_ms"] = photoFloor.ms;
    state.counters["noise_ms"] = noiseRun.ms;
    state.counters["noise_peak_mib"] = noiseRun.peakMiB;
    state.counters["noise_floor_ms"] = noiseFloor.ms;
    std::printf("evidence pictures:\n");
    std::printf("  4000 x 3000 JPEG (%lld bytes) -> %d x %d PNG: %.0f ms, peak %.0f MiB; floor "
                "(decode, one smooth scale, one PNG) %.0f ms, peak %.0f MiB; ratio %.2fx\n",
        static_cast<long long>(photo.size()), photoOut.width(), photoOut.height(), photoRun.ms,
        photoRun.peakMiB, photoFloor.ms, photoFloor.peakMiB, photoRun.ms / photoFloor.ms);
    std::printf("  480 x 360 noise PNG: %s after %.0f ms, peak %.0f MiB; floor (decode, five "
                "PNG encodings) %.0f ms, peak %.0f MiB; ratio %.2fx\n",
        noiseOutcome.toUtf8().constData(), noiseRun.ms, noiseRun.peakMiB, noiseFloor.ms,
        noiseFloor.peakMiB, noiseRun.ms / noiseFloor.ms);
}

BENCHMARK(BM_EvidencePictures)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
