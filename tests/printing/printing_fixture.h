#pragma once

#include "data/db/app_database.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/settings_repository.h"
#include "domain/app_exception.h"
#include "printing/mono_bitmap.h"
#include "printing/receipt_data.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/refusal.h"
#include "support/temp_database.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A shop on a real database file: the owner signed in, the people's stores, a small menu and
// a table "Bàn 5". The clock stands at 13/12/2026 09:05.
class ShopFixture : public ::testing::Test
{
protected:
    ShopFixture()
    {
        session.signIn(owner);
        tableId = menu.addTable(u"Bàn 5"_s);
        const qint64 category = menu.addCategory(u"Cà phê"_s);
        latteId = menu.addProduct(category, u"Latte"_s, 45000);
        sizeL = menu.addOption(latteId, u"Size L"_s, 5000);
        breadId = menu.addProduct(category, u"Bánh mì"_s, 19000);
    }

    Product product(qint64 id)
    {
        const auto &p = db->products();
        return p.select().where(p.id.equals(id)).getSingle();
    }
    ProductOption option(qint64 id)
    {
        const auto &o = db->productOptions();
        return o.select().where(o.id.equals(id)).getSingle();
    }
    // Two lattes in size L and a bread with a note, at table 5.
    qint64 sampleOrder()
    {
        const qint64 id = orders.createOrder({.tableId = tableId});
        orders.addItem(id, product(latteId), option(sizeL));
        orders.addItem(id, product(latteId), option(sizeL));
        orders.addItem(id, product(breadId), std::nullopt);
        orders.setItemNote(lines(id).last().id, u"Không hành"_s);
        return id;
    }
    QList<OrderItem> lines(qint64 orderId)
    {
        const auto &i = db->orderItems();
        return i.select().where(i.orderId.equals(orderId)).orderBy({i.id.asc()}).get();
    }
    CafeOrder order(qint64 id)
    {
        const auto &o = db->orders();
        return o.select().where(o.id.equals(id)).getSingle();
    }
    OrderWithItems withItems(qint64 id) { return {order(id), lines(id)}; }
    void updateOrder(qint64 id, const OrdersCompanion &change)
    {
        const auto &o = db->orders();
        o.update(change, o.id.equals(id));
    }
    void setPrinter(PrinterRole role, const PrinterSettings &printer)
    {
        settings.savePrinterSettings(printer, role);
    }

    TempDatabase db;
    FakeClock clock {QDateTime(QDate(2026, 12, 13), QTime(9, 5))};
    TestSession session;
    StoreContext people {db.db(), clock.clock(), session.actorFn()};
    AuditRepository audit {people};
    OrderRepository orders {people};
    MenuRepository menu {people};
    SettingsRepository settings {people};

    const Actor owner {1, u"Chủ quán"_s, StaffRole::owner};
    qint64 tableId = 0;
    qint64 latteId = 0;
    qint64 sizeL = 0;
    qint64 breadId = 0;
};

// Runs a command-line tool and returns its standard output; fails the test when it cannot run.
inline QString toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The bytes written to a file in `dir`, read back by poppler's `tool` (pdftotext, pdfinfo, …).
inline QString pdfTool(const QString &tool, const QByteArray &pdf, const QStringList &options = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.pdf"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        ADD_FAILURE() << "cannot write the PDF";
        return {};
    }
    file.close();
    QStringList arguments = options;
    arguments << path;
    if (tool == u"pdftotext"_s)
        arguments << u"-"_s;
    return toolOutput(tool, arguments);
}

// The program's sample receipt of "Quán Korvane" at `at`, numbered `number`, with the default
// thanks line, QR caption and notice.
inline ReceiptData sampleReceipt(const QDateTime &at, const QString &number)
{
    ShopProfileData profile {};
    profile.name = u"Quán Korvane"_s;
    profile.address = u"12 Lê Lợi"_s;
    ReceiptExtras extras;
    extras.thanksLine = ReceiptExtras::defaultThanksLine();
    extras.qrCaption = ReceiptExtras::defaultQrCaption();
    extras.notice = ReceiptExtras::defaultNotice();
    ReceiptData data = ReceiptData::sample(profile, at, extras);
    data.number = number;
    return data;
}

// The black dots of a bitmap in rows [fromRow, toRow); the whole picture by default.
inline int blackDots(const MonoBitmap &bitmap, int fromRow = 0, int toRow = -1)
{
    if (toRow < 0)
        toRow = bitmap.heightDots;
    int count = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < bitmap.widthDots; ++x)
            count += bitmap.isBlack(x, y);
    return count;
}
