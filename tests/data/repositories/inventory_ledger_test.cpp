// The ledger's invariants under random sequences of hand-made movements, read back in SQL
// by the store's own connection and by the sqlite3 command-line tool; and two connections
// racing to reverse one movement.
#include "inventory_fixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <atomic>
#include <thread>

using namespace inventory_test;

namespace {

// Ingredients that break the invariants: stock differing from its movements, a zero stock
// with a value, a negative stock not valued at its average.
const QString kBrokenLedger = QStringLiteral(
    "SELECT COUNT(*) FROM ingredients i WHERE"
    " i.stock_qty <> (SELECT COALESCE(SUM(m.qty), 0) FROM stock_movements m"
    "                 WHERE m.ingredient_id = i.id)"
    " OR (i.stock_qty = 0 AND i.stock_value_vnd <> 0)"
    " OR (i.stock_qty < 0 AND i.stock_value_vnd <>"
    "     (CASE WHEN i.stock_qty * i.avg_cost_milli < 0"
    "           THEN -((2 * -(i.stock_qty * i.avg_cost_milli) + 1000) / 2000)"
    "           ELSE (2 * i.stock_qty * i.avg_cost_milli + 1000) / 2000 END))");

// Both helpers work on one ledger that lasts for the whole test: brokenRows checks the state
// randomStep leaves behind, and neither resets anything.
class LedgerTest : public InventoryFixture
{
protected:
    // Zero means every ingredient keeps the rules. The negative-stock clause rounds half away from
    // zero in whole numbers: -200 at an average of 50'000 gives -10'000'000, then -((20'000'000 +
    // 1000) / 2000) = -10'000.
    qint64 brokenRows()
    {
        const QList<SqlRow> rows = db->customSelect(kBrokenLedger);
        return std::get<qint64>(rows.first().values().first());
    }

    // Runs one random hand-made operation; refusals are part of the game.
    void randomStep(QRandomGenerator &rng, const QList<qint64> &ingredients)
    {
        const qint64 ingredient = ingredients[rng.bounded(int(ingredients.size()))];
        // bounded(n) yields 0 to n - 1, so the quantity runs from 1 to 2000 and is never refused
        // as zero.
        const qint64 qty = 1 + rng.bounded(2000);
        // Only AppException is swallowed; an exception of another type would escape to GoogleTest
        // and fail the test.
        try {
            switch (rng.bounded(5)) {
            case 0:
                screens.receive(ingredient, qty, rng.bounded(200'000), std::nullopt, {},
                    std::nullopt, {});
                break;
            case 1:
                screens.addOpening(ingredient, qty, rng.bounded(100'000), std::nullopt, {});
                break;
            case 2:
                screens.writeOff(ingredient, qty, u("Hỏng"), rng.bounded(2) == 1);
                break;
            case 3: {
                // The pick may be a reversal or a movement already reversed. The store then
                // refuses, and the caller still checks the ledger after the step.
                const QList<StockMovement> recent = screens.movements();
                if (!recent.isEmpty())
                    screens.reverse(recent[rng.bounded(int(recent.size()))].id, u("sai"));
                break;
            }
            default:
                screens.confirmCount({{ingredient, rng.bounded(3000)}}, {});
            }
        } catch (const AppException &) {
        }
    }
};

} // namespace

TEST_F(LedgerTest, RandomSequencesKeepTheInvariants)
{
    const QList<qint64> ingredients
        = {addIngredient(u("Cà phê")), addIngredient(u("Sữa")), addIngredient(u("Đá"))};
    // Fixed seeds make a failure repeatable, but stock carries over from one seed to the next, so
    // replaying a step of seed 42 needs the runs of 1 and 7 first.
    for (quint32 seed : {1u, 7u, 42u}) {
        QRandomGenerator rng(seed);
        for (int step = 0; step < 120; ++step) {
            randomStep(rng, ingredients);
            ASSERT_EQ(brokenRows(), 0) << "seed " << seed << " step " << step;
        }
    }
    // Refusals are swallowed, so a store that refused everything would pass the loop. More than
    // 100 rows from 360 steps show that the ledger was really used.
    EXPECT_GT(db->stockMovements().select().get().size(), 100);

    // The same file through the sqlite3 tool, as a person checking it by hand would.
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(cli.isEmpty()) << "scripts/setup installs the sqlite3 tool";
    QProcess process;
    // Path and SQL are separate arguments with no shell between, so neither needs quoting. The
    // count prints first and the integrity check second, hence the two expected lines.
    process.start(cli, {db.path(), kBrokenLedger + u(";\nPRAGMA integrity_check;")});
    ASSERT_TRUE(process.waitForFinished(30'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), u("0\nok"));
}

TEST_F(LedgerTest, TwoConnectionsReversingOneMovementMakeOneReversal)
{
    const qint64 coffee = addIngredient(u("Cà phê"));
    const qint64 receipt
        = screens.receive(coffee, 1000, 50'000, std::nullopt, {}, std::nullopt, {});

    // A second connection to the same file, so the once-only rule has to hold in the database and
    // not just inside one store object.
    const std::unique_ptr<AppDatabase> other = AppDatabase::forFile(db.path());
    const InventoryRepository otherScreens {StoreContext(*other, clock.clock(), session.actorFn())};

    // Each thread counts itself in and spins until both have, so the two reverse calls start close
    // together. Each writes its own refusals slot, read only after the joins.
    std::atomic<int> ready = 0;
    QString refusals[2];
    const auto race = [&](const InventoryRepository &store, QString &refusal) {
        ++ready;
        while (ready < 2) { }
        refusal = refusalOf([&] { store.reverse(receipt, u("nhập nhầm")); });
    };
    std::thread first(race, std::cref(screens), std::ref(refusals[0]));
    std::thread second(race, std::cref(otherScreens), std::ref(refusals[1]));
    first.join();
    second.join();

    // Either thread may win, so the outcomes are sorted: the winner's empty text comes before the
    // loser's message.
    QStringList outcomes {refusals[0], refusals[1]};
    outcomes.sort();
    EXPECT_EQ(outcomes, (QStringList {QString(), u("Phiếu này đã được đảo trước đó.")}));
    const auto &t = db->stockMovements();
    EXPECT_EQ(t.select().where(t.kind.equals(StockKind::reversal)).get().size(), 1);
    // 1000 in and 1000 out; a second reversal would have left -1000.
    EXPECT_EQ(balance(coffee).qty, 0);
    other->close();
}
