/*
 * Works out what an order's next kitchen ticket has to carry and records what a ticket did carry.
 * The delta is only read; its printed form comes back as a KitchenSent, which raises the lines'
 * sent units, logs cancellations for units no longer wanted and flags the told ones as printed. A
 * send is marked as started beforehand, so that the order counts as owing until that recording
 * clears the mark. Dismissing a debt takes the same path as printing it.
 */
#include "data/repositories/kitchen_ledger.h"

#include "data/db/app_database.h"
#include "data/repositories/kitchen_debts.h"
#include "data/repositories/kitchen_send_marks.h"

#include <algorithm>

using order_detail::anyOrder;
using order_detail::linesQuery;
using order_detail::readOrder;

namespace {

bool isVoided(AppDatabase &db, qint64 orderId)
{
    const auto &o = db.orders();
    return anyOrder(db, o.id.equals(orderId) && o.status.equals(OrderStatus::voided));
}

} // namespace

KitchenLedger::KitchenLedger(const StoreContext &ctx)
    : OrderStoreBase(ctx)
{ }

KitchenDelta KitchenLedger::kitchenDelta(qint64 orderId) const
{
    const QList<OrderItem> lines = linesQuery(ctx_.db(), orderId).get();
    const bool voided = isVoided(ctx_.db(), orderId);
    const auto &kc = ctx_.db().kitchenCancels();
    KitchenDelta delta;
    delta.cancels = kc.select()
                        .where(kc.orderId.equals(orderId) && kc.printed.equals(false))
                        .orderBy({kc.id.asc()})
                        .get();
    const bool someLineSent = std::any_of(lines.cbegin(), lines.cend(),
        [](const OrderItem &line) { return line.kitchenSentQty > 0; });
    // A line removed since its ticket leaves no sent units behind, so a cancellation of the order,
    // printed or not, counts as well.
    delta.sentBefore
        = someLineSent || !kc.select().where(kc.orderId.equals(orderId)).limit(1).get().isEmpty();
    for (const OrderItem &line : lines) {
        // A voided order gets no lines but keeps its unprinted cancellations. With quantity 5 and
        // 3 sent, the line carries 2 as an addition.
        if (!voided && line.kitchenSentQty < line.quantity)
            delta.lines.append(
                {line, line.quantity - line.kitchenSentQty, line.kitchenSentQty > 0});
    }
    return delta;
}

void KitchenLedger::markKitchenSent(qint64 orderId, const KitchenSent &sent)
{
    // The body may run again, so what it gathers must stay in locals declared inside it.
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const auto &items = ctx_.db().orderItems();
        // Everything is read before the first write.
        // The void logged what the kitchen had then; whatever this ticket carried beyond is
        // cancelled as a removed line's would be.
        const bool voided = isVoided(ctx_.db(), orderId);
        QList<qint64> carriedIds;
        for (const KitchenSent::Line &carried : sent.lines)
            carriedIds.append(carried.item.id);
        QHash<qint64, OrderItem> stored;
        if (!carriedIds.isEmpty())
            for (const OrderItem &line :
                items.select()
                    .where(items.id.isIn(carriedIds) && items.orderId.equals(orderId))
                    .get())
                stored.insert(line.id, line);
        const QSet<qint64> marks = KitchenSendMarks::read(ctx_.db());
        for (const KitchenSent::Line &carried : sent.lines) {
            const OrderItem &asRead = carried.item;
            const auto found = stored.constFind(asRead.id);
            // A changed note makes the carried line a different one: its units are cancelled like
            // a removed line's and its stored sent units stay untouched.
            const bool same = !voided && found != stored.cend() && found->note == asRead.note;
            const qint64 kept = same ? found->quantity : 0;
            // Cuts made while printing already logged what the kitchen had before the ticket.
            const qint64 excess = carried.sentQty - std::max(kept, asRead.kitchenSentQty);
            // If 2 units were sent before, the ticket brought them to 5 and the line now holds 3,
            // then 5 - max(3, 2) = 2 are cancelled. For a removed line it is 5 - max(0, 2) = 3.
            if (excess > 0)
                logKitchenCancel(asRead, excess);
            if (!same)
                continue;
            const OrderItem &line = *found;
            // The larger value keeps a late, older ticket from lowering the sent units; the cap
            // keeps them within the present quantity.
            const qint64 newSent
                = std::min(line.quantity, std::max(line.kitchenSentQty, carried.sentQty));
            if (newSent != line.kitchenSentQty)
                items.update({.kitchenSentQty = newSent}, items.id.equals(line.id));
        }
        if (!sent.cancelIds.isEmpty()) {
            const auto &kc = ctx_.db().kitchenCancels();
            // Cancellations logged in the loop above are not among these ids, so this leaves them
            // alone.
            kc.update({.printed = true}, kc.orderId.equals(orderId) && kc.id.isIn(sent.cancelIds));
        }
        // What the tried send was for has now reached the kitchen, or is counted by sent units.
        KitchenSendMarks::remove(ctx_.db(), marks, orderId);
    });
}

void KitchenLedger::markKitchenSendStarted(qint64 orderId)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        readOrder(ctx_.db(), orderId); // a missing order is refused, not marked
        KitchenSendMarks::add(ctx_.db(), orderId);
    });
}

// The permission is checked here because markKitchenSent has no check of its own. Units added
// after `shown` was read stay pending.
void KitchenLedger::dismissKitchenPending(qint64 orderId, const KitchenSent &shown)
{
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need(Permission::sell);
        readOrder(ctx_.db(), orderId); // a missing order is refused, not silently passed
        markKitchenSent(orderId, shown);
    });
}

// The clock is asked at each reading, so the business day moves on with a long-lived query. `db`
// is held by reference and must outlive it.
std::unique_ptr<LiveQuery<QList<KitchenPending>>> KitchenLedger::watchKitchenPending() const
{
    AppDatabase &db = ctx_.db();
    const StoreContext ctx = ctx_;
    return std::make_unique<LiveQuery<QList<KitchenPending>>>(
        db, KitchenDebts::tables(), [&db, ctx] { return KitchenDebts::owedAt(db, ctx.now()); });
}

std::unique_ptr<LiveQuery<QList<KitchenCancel>>> KitchenLedger::watchUnprintedCancels(
    qint64 orderId) const
{
    return watchRows(ctx_.db(), order_detail::unprintedCancelsQuery(ctx_.db(), orderId));
}
