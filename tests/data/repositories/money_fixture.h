/*
 * Gives money tests a temporary database, a fake clock, a session and a MoneyRepository wired to
 * all three. Entries are added through the repository, while orders are inserted straight into
 * their table and the audit, setting and count helpers read the tables directly, so tests can
 * check stored rows apart from the repository's own answers.
 */
#pragma once

#include "data/db/app_database.h"
#include "data/repositories/money_repository.h"
#include "domain/app_exception.h"
#include "support/fake_clock.h"
#include "support/refusal.h"
#include "support/qt_printers.h"
#include "support/temp_database.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A shop database with the money book of a signed-in manager; the clock stands at
// 14/12/2026 09:30.
class MoneyStoreTest : public ::testing::Test
{
protected:
    MoneyStoreTest() { session.signIn(manager); }

    // The first active category of `kind` (seeding the defaults).
    qint64 categoryOf(MoneyKind kind)
    {
        return money.categories(kind).first().id;
    }
    // Without a date the entry falls on the fake clock's current day, so moving the clock first
    // moves the entry.
    qint64 addEntry(MoneyKind kind, qint64 amount, MoneySource source = MoneySource::cash,
        std::optional<QDate> date = std::nullopt)
    {
        return money.addEntry({
            .kind = kind,
            .amountVnd = amount,
            .categoryId = categoryOf(kind),
            .source = source,
            .date = date.value_or(clock.now().date()),
        });
    }
    // Skips the payment flow: method and status are stored as given, subtotal equals total, and
    // businessDate is independent of createdAt. Codes count up from 1 within each test.
    qint64 addPaidOrder(std::optional<PaymentMethod> method, qint64 total,
        const QString &businessDate, OrderStatus status = OrderStatus::paid)
    {
        return db->orders().insert(OrdersCompanion::insert({
            .businessDate = businessDate,
            .code = ++code_,
            .status = status,
            .subtotalVnd = total,
            .totalVnd = total,
            .createdAt = clock.now(),
            .paymentMethod = method,
        }));
    }
    QList<AuditLogData> auditRows()
    {
        const auto &a = db->auditLog();
        return a.select().orderBy({a.id.asc()}).get();
    }
    std::optional<QString> settingValue(const QString &key)
    {
        const auto &s = db->appSettings();
        const auto row = s.select().where(s.key.equals(key)).getSingleOrNull();
        return row ? std::optional(row->value) : std::nullopt;
    }
    qint64 rowCount(const QString &table)
    {
        // A table name cannot be a bound parameter, so it is joined into the SQL text and must be
        // an exact name.
        return std::get<qint64>(
            *db->customSelect(u"SELECT COUNT(*) AS n FROM "_s + table).first().value(u"n"_s));
    }
    // A PNG file of exactly `size` bytes: a real picture padded with trailing bytes.
    static QByteArray pngOfSize(qsizetype size)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        // Needs `size` to be at least the encoded picture's length; below that nothing is cut off.
        // The padding follows the PNG's end marker, so the picture still decodes.
        png.append(QByteArray(size - png.size(), '\0'));
        return png;
    }

    // Declaration order matters: ctx is built from db, clock and session, and money from ctx.
    TempDatabase db;
    FakeClock clock;
    TestSession session;
    StoreContext ctx {db.db(), clock.clock(), session.actorFn()};
    MoneyRepository money {ctx};

    const Actor manager {2, u"Minh"_s, StaffRole::manager};
    const Actor cashier {3, u"Lan"_s, StaffRole::cashier};

private:
    qint64 code_ = 0;
};
