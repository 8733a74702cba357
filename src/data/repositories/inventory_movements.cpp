// The hand-made movements of the stock ledger: receipts, opening stock, write-offs and
// reversals, and the lists the stock history reads.
#include "data/repositories/inventory_detail.h"
#include "data/repositories/inventory_repository.h"

#include "data/db/app_database.h"
#include "data/db/tables/schema.h"
#include "data/db/transaction.h"
#include "domain/stock_costing.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"

using inventory_detail::refusingOverflow;

namespace {

// Highest value accepted for one receipt or opening, itself included.
constexpr qint64 kMaxValueVnd = 1'000'000'000'000;
// How far back a receipt or an opening may be dated.
constexpr qint64 kBackdateSeconds = 31 * 24 * 3600;
// Cap on the rows movements() returns; newestMovements() takes its limit from the caller instead.
constexpr qint64 kMovementListSize = 300;

// Optional texts are stored as null rather than as an empty string, which also lets the audit text
// leave out a missing supplier.
std::optional<QString> noneWhenEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Sales and their returns are paired by order: the check for open sales looks only for saleReturn
// rows. A sale undone by a reversal would still count as open, and voiding its order would give
// the same stock back a second time. A reversal is final and cannot itself be reversed.
bool reversibleByHand(StockKind kind)
{
    return kind != StockKind::sale && kind != StockKind::saleReturn
        && kind != StockKind::reversal;
}

} // namespace

// Turns an optional moment into the business day a movement is booked on, today when none is
// given. Days are compared as text, which relies on businessDateOf() giving strings that sort in
// date order.
QString InventoryRepository::checkedDate(const std::optional<QDateTime> &date) const
{
    const QDateTime now = ctx_.now();
    const QString today = businessDateOf(now);
    const QString day = businessDateOf(date.value_or(now));
    if (day > today)
        throw AppException(QStringLiteral("Không được ghi phiếu cho ngày tương lai."));
    // The limit is turned into a business day before the comparison, so the whole of the earliest
    // day is accepted, whatever the time of day now.
    if (day < businessDateOf(now.addSecs(-kBackdateSeconds)))
        throw AppException(QStringLiteral("Chỉ được nhập bù tối đa 31 ngày trước."));
    return day;
}

// Shared path of receive() and addOpening(), which differ in the kind and in what they can pass.
// The range checks need no database and come first; the ingredient, the movement, the new balance
// and the audit record then share one transaction, so none of them is kept without the others.
qint64 InventoryRepository::receiveLike(qint64 ingredientId, qint64 qty, qint64 valueVnd,
    StockKind kind, const std::optional<QDateTime> &date, const QString &note,
    const std::optional<QString> &packName, const QString &supplier) const
{
    const std::optional<Actor> actor = need();
    checkQty(qty, QStringLiteral("Số lượng"));
    // Zero is a valid value, so goods can come in at no cost. They then add quantity without
    // adding value.
    if (valueVnd < 0 || valueVnd > kMaxValueVnd)
        throw AppException(QStringLiteral("Giá trị không hợp lệ."));
    // The wrapper stands outside the transaction, so an exception from the checked arithmetic
    // leaves the transaction before refusingOverflow() gets it.
    return refusingOverflow([&] {
        return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
            // Read inside the transaction because postOn() computes the new balance from this
            // copy. A row read earlier could miss a movement posted in between, and the update
            // would overwrite it.
            const Ingredient row = ingredientRow(ingredientId);
            if (!row.isActive)
                throw AppException(labels().ingredient() + QStringLiteral(" đã ẩn."));
            const QString day = checkedDate(date);
            const std::optional<QString> cleanSupplier
                = noneWhenEmpty(clean(supplier, 60, QStringLiteral("Nhà cung cấp")));
            const std::optional<QString> cleanNote
                = noneWhenEmpty(clean(note, 200, QStringLiteral("Ghi chú")));
            // Both changes are passed as they are, since stock coming in is positive in the
            // ledger.
            const qint64 id = postOn(row,
                {.ingredientId = ingredientId,
                    .kind = kind,
                    .businessDate = day,
                    .actor = actor,
                    .supplier = cleanSupplier,
                    .packName = packName,
                    .note = cleanNote},
                qty, valueVnd);
            // For 1000 ml bought at 30000 the text reads "Nhập Sữa: 1000 ml, 30000 đ", followed by
            // the supplier when there is one.
            QString detail
                = (kind == StockKind::opening ? QStringLiteral("Tồn đầu") : QStringLiteral("Nhập"))
                + u' ' + row.name + QStringLiteral(": ") + QString::number(qty) + u' ' + row.unit
                + QStringLiteral(", ") + QString::number(valueVnd) + QStringLiteral(" đ");
            if (cleanSupplier)
                detail += QStringLiteral(", NCC ") + *cleanSupplier;
            recordAudit(AuditAction::stockReceived,
                {.by = actor,
                    .detail = detail,
                    .targetId = QString::number(id),
                    .targetType = QStringLiteral("stock_movement")});
            return id;
        });
    });
}

qint64 InventoryRepository::receive(qint64 ingredientId, qint64 qty, qint64 valueVnd,
    const std::optional<QDateTime> &date, const QString &note,
    const std::optional<QString> &packName, const QString &supplier) const
{
    return receiveLike(
        ingredientId, qty, valueVnd, StockKind::receive, date, note, packName, supplier);
}

// Opening stock has no supplier or pack, and is audited under the same action as a receipt; the
// kind and the first words of the detail tell the two apart.
qint64 InventoryRepository::addOpening(qint64 ingredientId, qint64 qty, qint64 valueVnd,
    const std::optional<QDateTime> &date, const QString &note) const
{
    return receiveLike(
        ingredientId, qty, valueVnd, StockKind::opening, date, note, std::nullopt, QString());
}

// Takes stock out as waste or as internal use, at the value outValue() gives for the current
// balance. There is no test for a hidden ingredient, so what is left of one can still be written
// off. The reason is required and becomes the movement's note.
qint64 InventoryRepository::writeOff(
    qint64 ingredientId, qint64 qty, const QString &reason, bool internalUse) const
{
    const std::optional<Actor> actor = need();
    checkQty(qty, QStringLiteral("Số lượng"));
    const QString cleanReason = clean(reason, 200, QStringLiteral("Lý do"));
    if (cleanReason.isEmpty())
        throw AppException(QStringLiteral("Cần nhập lý do."));
    return refusingOverflow([&] {
        return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
            const Ingredient row = ingredientRow(ingredientId);
            // With no date given this is always today: a write-off cannot be backdated.
            const QString day = checkedDate(std::nullopt);
            // Writing off more than the stock is allowed: the shortfall is valued at the average.
            const qint64 value = outValue({.qty = row.stockQty,
                                              .valueVnd = row.stockValueVnd,
                                              .avgCostMilli = row.avgCostMilli},
                qty);
            // Stock going out is negative in the ledger: 200 g worth 6000 is posted as -200 and
            // -6000. The audit text below keeps the positive figures.
            const qint64 id = postOn(row,
                {.ingredientId = ingredientId,
                    .kind = internalUse ? StockKind::internalUse : StockKind::waste,
                    .businessDate = day,
                    .actor = actor,
                    .note = cleanReason},
                checkedNegate(qty), checkedNegate(value));
            recordAudit(AuditAction::stockWasted,
                {.by = actor,
                    .detail
                    = (internalUse ? QStringLiteral("Dùng nội bộ") : QStringLiteral("Hủy kho"))
                        + u' ' + row.name + QStringLiteral(": ") + QString::number(qty) + u' '
                        + row.unit + QStringLiteral(", ") + QString::number(value)
                        + QStringLiteral(" đ. Lý do: ") + cleanReason,
                    .targetId = QString::number(id),
                    .targetType = QStringLiteral("stock_movement")});
            return id;
        });
    });
}

// Undoes a movement by adding its mirror image; the original row is neither changed nor deleted.
// The new row points to it through reversesId, and that link is also what blocks a second
// reversal.
qint64 InventoryRepository::reverse(qint64 movementId, const QString &reason) const
{
    const std::optional<Actor> actor = need();
    const QString cleanReason = clean(reason, 200, QStringLiteral("Lý do"));
    if (cleanReason.isEmpty())
        throw AppException(QStringLiteral("Cần nhập lý do đảo phiếu."));
    return refusingOverflow([&] {
        // The check and the posting share one transaction, so two machines reversing the same
        // movement at once cannot both pass the check.
        return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
            const auto &moves = ctx_.db().stockMovements();
            // An unknown id fails here, before any check or posting.
            const StockMovement original
                = moves.select().where(moves.id.equals(movementId)).getSingle();
            if (!reversibleByHand(original.kind))
                throw AppException(QStringLiteral(
                    "Phiếu này không đảo thủ công được (phiếu bán hàng hoặc phiếu đảo)."));
            // One row is enough to know, hence the limit of 1.
            if (!moves.select().where(moves.reversesId.equals(movementId)).limit(1).get().isEmpty())
                throw AppException(QStringLiteral("Phiếu này đã được đảo trước đó."));
            // The original's own figures are negated rather than valued again: a receipt of 1000
            // for 30000 is reversed by -1000 and -30000, even if the average cost has moved since.
            // The reversal is booked on today's business day, not on the original's. It keeps the
            // original's countId, so it stays tied to the same count.
            const qint64 id = postOn(ingredientRow(original.ingredientId),
                {.ingredientId = original.ingredientId,
                    .kind = StockKind::reversal,
                    .businessDate = businessDateOf(ctx_.now()),
                    .actor = actor,
                    .note = cleanReason,
                    .reversesId = original.id,
                    .countId = original.countId},
                checkedNegate(original.qty), checkedNegate(original.valueVnd));
            recordAudit(AuditAction::stockReversed,
                {.by = actor,
                    .detail = QStringLiteral("Đảo phiếu kho #") + QString::number(original.id)
                        + QStringLiteral(". Lý do: ") + cleanReason,
                    .targetId = QString::number(id),
                    .targetType = QStringLiteral("stock_movement")});
            return id;
        });
    });
}

// Newest first, for one ingredient or for all of them. The query runs only at get(), so the
// ingredient filter added after the limit still decides which rows the limit counts.
QList<StockMovement> InventoryRepository::movements(std::optional<qint64> ingredientId) const
{
    need();
    const auto &t = ctx_.db().stockMovements();
    auto query = t.select().orderBy({t.id.desc()}).limit(kMovementListSize);
    if (ingredientId)
        query.where(t.ingredientId.equals(*ingredientId));
    return query.get();
}

// The condition for movements entered by hand is the same text that reversedIds() uses, so a list
// and its reversed marks follow one rule.
QList<StockMovement> InventoryRepository::newestMovements(MovementKinds kinds, int limit) const
{
    need();
    const auto &t = ctx_.db().stockMovements();
    auto query = t.select().orderBy({t.id.desc()}).limit(limit);
    if (kinds == MovementKinds::enteredByHand)
        query.where(Expression::sql(enteredByHandCondition()));
    return query.get();
}

// Gives the ids of movements that have been undone, so a list can mark them. Unless restricted to
// those entered by hand, this includes sales given back, since a sale return fills reverses_id
// too.
QSet<qint64> InventoryRepository::reversedIds(std::optional<qint64> fromId, MovementKinds kinds) const
{
    need();
    // One column only, and by id range when it may: on a year of sales the ledger holds
    // hundreds of thousands of rows, and reverses_id has no index. The movements a person
    // entered are reversed only by reversals, which their own index holds.
    QString sql = QStringLiteral("SELECT reverses_id FROM stock_movements WHERE reverses_id IS NOT NULL");
    if (kinds == MovementKinds::enteredByHand)
        sql += QStringLiteral(" AND ") + enteredByHandCondition();
    // fromId bounds the id of the reversing row, not of the reversed one. A reversal is written
    // after its original and so has the higher id, which means a list whose oldest row is fromId
    // misses none of its reversals. The set may hold older ids as well: from 500 on, a reversal
    // 510 of movement 120 still adds 120.
    const SqlResult result = fromId
        ? ctx_.db().select(sql + QStringLiteral(" AND id >= ?1"), {*fromId})
        : ctx_.db().select(sql);
    QSet<qint64> ids;
    ids.reserve(result.rows.size());
    // The query leaves out nulls, so reading each value as an integer holds.
    for (const QList<SqlValue> &row : result.rows)
        ids.insert(std::get<qint64>(row.first()));
    return ids;
}
