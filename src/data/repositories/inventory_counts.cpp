// Stock counts: the ledger brought to what was physically counted.
#include "data/repositories/inventory_detail.h"
#include "data/repositories/inventory_postings.h"
#include "data/repositories/inventory_repository.h"

#include "data/db/app_database.h"
#include "data/db/transaction.h"
#include "domain/stock_costing.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"

using inventory_detail::refusingOverflow;

namespace {

constexpr qint64 kCountListSize = 50;

} // namespace

qint64 InventoryRepository::confirmCount(const QList<CountInput> &lines, const QString &note) const
{
    // Taken once, so the count, its postings and its audit row name the same person; without one,
    // the creator columns stay null.
    const std::optional<Actor> actor = need();
    if (lines.isEmpty())
        throw AppException(QStringLiteral("Chưa nhập số đếm nào."));
    // Every line is checked before the transaction opens. A repeated ingredient is refused, since
    // two counts of it would contradict each other; a count of 0 is valid, as is kMaxQty itself.
    QSet<qint64> seen;
    for (const CountInput &line : lines) {
        if (seen.contains(line.ingredientId))
            throw AppException(
                QStringLiteral("Một ") + labels().ingredientLc() + QStringLiteral(" bị nhập hai lần."));
        seen.insert(line.ingredientId);
        if (line.counted < 0 || line.counted > kMaxQty)
            throw AppException(QStringLiteral("Số đếm không hợp lệ."));
    }
    const QString cleanNote = clean(note, 200, QStringLiteral("Ghi chú"));

    return refusingOverflow([&] {
        // The count, its adjustments, its lines and its audit row stand or fall together.
        return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
            // This list and the adjusted counter live inside the body, so a second run starts them
            // afresh.
            QList<qint64> ingredientIds;
            for (const CountInput &line : lines)
                ingredientIds.append(line.ingredientId);
            // The stock on record now, inside the transaction, not what a screen showed; read
            // before anything is written.
            Postings postings(*this, ingredientIds);
            // One reading of the clock gives both the moment and the business date, so the two
            // agree even around a change of day.
            const QDateTime now = ctx_.now();
            const QString today = businessDateOf(now);
            auto count = StockCountsCompanion::insert({.countedAt = now, .businessDate = today});
            count.createdBy = actor ? std::optional(actor->id()) : std::nullopt;
            count.createdByName = actor ? std::optional(actor->name()) : std::nullopt;
            count.note = cleanNote.isEmpty() ? std::nullopt : std::optional(cleanNote);
            // The count goes in first because its id is needed by the adjustment note, the
            // postings, the lines and the audit row.
            const qint64 countId = ctx_.db().stockCounts().insert(count);
            const QString adjustNote = QStringLiteral("Kiểm kê #") + QString::number(countId);

            int adjusted = 0;
            for (const CountInput &line : lines) {
                const StockBalance row = postings.balance(line.ingredientId);
                // Counted minus recorded: 1000 counted against 1200 on record gives -200, a
                // shortage; 1600 gives 400, a surplus. The checked helpers throw on overflow
                // instead of wrapping.
                const qint64 diff = checkedAdd(line.counted, checkedNegate(row.qty));
                qint64 value = 0;
                // A surplus enters at the current average cost, held in thousandths: 400 units at
                // 2500 are worth 2500 × 400 / 1000 = 1000.
                if (diff > 0)
                    value = roundDivProduct(row.avgCostMilli, diff, 1000);
                else if (diff < 0)
                    value = checkedNegate(outValue(row, checkedNegate(diff)));
                // An ingredient that matches its record gets no posting, but its count line is
                // still stored below, with zero difference and value.
                if (diff != 0) {
                    postings.post({.ingredientId = line.ingredientId,
                                      .kind = StockKind::countAdjust,
                                      .businessDate = today,
                                      .actor = actor,
                                      .note = adjustNote,
                                      .countId = countId},
                        diff, value);
                    ++adjusted;
                }
                // The line keeps the quantity from before the adjustment, because row is a copy
                // taken ahead of post(). It joins the batch of the postings.
                ctx_.db().stockCountLines().insertInto(postings.batch(),
                    StockCountLinesCompanion::insert({.countId = countId,
                        .ingredientId = line.ingredientId,
                        .systemQty = row.qty,
                        .countedQty = line.counted,
                        .diffQty = diff,
                        .diffValueVnd = value}));
            }
            // Must follow the loop, once every line has been added to the batch.
            postings.write();
            recordAudit(AuditAction::stockCountConfirmed,
                {.by = actor,
                    .detail = adjustNote + QStringLiteral(": ") + QString::number(lines.size())
                        + QStringLiteral(" nguyên liệu, ") + QString::number(adjusted)
                        + QStringLiteral(" dòng lệch"),
                    .targetId = QString::number(countId),
                    .targetType = QStringLiteral("stock_count")});
            return countId;
        });
    });
}

QList<StockCount> InventoryRepository::counts() const
{
    need();
    const auto &t = ctx_.db().stockCounts();
    // Highest ids first, so beyond kCountListSize the earliest counts are the ones left out.
    return t.select().orderBy({t.id.desc()}).limit(kCountListSize).get();
}

QList<StockCountLine> InventoryRepository::countLines(qint64 countId) const
{
    need();
    const auto &t = ctx_.db().stockCountLines();
    // Lines come back in the order of their ids, without a limit; an id with no lines gives an
    // empty list.
    return t.select().where(t.countId.equals(countId)).orderBy({t.id.asc()}).get();
}
