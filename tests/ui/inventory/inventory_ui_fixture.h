/*
 * Gives the inventory tests a signed-in owner and short helpers that add stock, read it back and
 * save pictures of a widget. The stock helpers run on the database worker and hand back its
 * result, so a test can use a new id at once.
 */
#pragma once

#include "admin/admin_fixture.h"
#include "services/store_graph.h"
#include "data/repositories/inventory_repository.h"
#include "support/wait_for.h"
#include "ui/screenshot.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

// The administration fixture with an owner signed in and small builders for the stock.
class InventoryUiFixture : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        signInAs(StaffRole::owner);
    }

    std::shared_ptr<InventoryRepository> inventory() { return services().stores()->inventory(); }

    qint64 addIngredient(const QString &name, const QString &unit = QStringLiteral("g"),
        qint64 minStock = 0)
    {
        auto store = inventory();
        return onWorker([=] { return store->addIngredient(name, unit, minStock); });
    }
    // `value` is the price of the whole receipt: 10 ml for 125 ₫ cost 12,5 ₫ each. Returns the id
    // of the movement.
    qint64 receive(qint64 id, qint64 qty, qint64 value, const QString &supplier = {},
        const QString &note = {})
    {
        auto store = inventory();
        return onWorker([=] {
            return store->receive(id, qty, value, std::nullopt, note, std::nullopt, supplier);
        });
    }
    Ingredient ingredient(qint64 id)
    {
        auto store = inventory();
        // Passing true includes hidden ingredients, so a row can still be read after it was
        // hidden.
        for (const Ingredient &row : onWorker([store] { return store->ingredients(true); })) {
            if (row.id == id)
                return row;
        }
        throw std::logic_error("no such ingredient");
    }
    QList<StockMovement> movements()
    {
        auto store = inventory();
        return onWorker([store] { return store->movements(); });
    }

    // Renders `screen` at `size` to a PNG. Set KORVANE_SCREENSHOT_DIR to keep the pictures.
    void capture(QWidget &screen, const QString &name, QSize size)
    {
        const QString dir = qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
            ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
            : shots.path();
        const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
        screen.resize(size);
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(saveScreenshot(&screen, file));
        EXPECT_FALSE(QImage(file).isNull());
    }

    // Removed with its pictures when the fixture is destroyed.
    QTemporaryDir shots;
};
