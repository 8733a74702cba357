/*
 * Builds the order reads and the shared checks that payments and voids rely on. The two query
 * builders return selects that have not run, so a caller can take their statements and fetch them
 * together, as voidRead does, while readOrder and anyOrder run at once. No transaction is opened
 * here: the caller's own covers both the check and the write that depends on it.
 */
#include "data/repositories/order_store_base.h"

#include "data/db/app_database.h"
#include "domain/app_exception.h"

namespace order_detail {

CafeOrder readOrder(AppDatabase &db, qint64 orderId)
{
    const auto &o = db.orders();
    return o.select().where(o.id.equals(orderId)).getSingle();
}

SimpleSelect<OrderItemsDef> linesQuery(AppDatabase &db, qint64 orderId)
{
    const auto &i = db.orderItems();
    auto query = i.select();
    query.where(i.orderId.equals(orderId)).orderBy({i.id.asc()});
    return query;
}

SimpleSelect<KitchenCancelsDef> unprintedCancelsQuery(AppDatabase &db, qint64 orderId)
{
    const auto &kc = db.kitchenCancels();
    auto query = kc.select();
    query.where(kc.orderId.equals(orderId) && kc.printed.equals(false)).orderBy({kc.id.asc()});
    return query;
}

bool anyOrder(AppDatabase &db, const Expression &where)
{
    // One matching row settles the answer, so the read stops there however many orders match.
    return !db.orders().select().where(where).limit(1).get().isEmpty();
}

std::optional<QString> noneWhenEmpty(const QString &text)
{
    // Only a zero-length text becomes none; a single space would be kept, which is why pay() runs
    // simplified() first.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace order_detail

using order_detail::readOrder;

OrderStoreBase::OrderStoreBase(const StoreContext &ctx)
    : ctx_(ctx)
{ }

std::optional<Actor> OrderStoreBase::need(Permission permission) const
{
    return ctx_.require(permission);
}

CafeOrder OrderStoreBase::requireOpen(qint64 orderId) const
{
    CafeOrder order = readOrder(ctx_.db(), orderId);
    checkOpen(order);
    return order;
}

void OrderStoreBase::checkOpen(const CafeOrder &order)
{
    // Paid and voided orders get the same refusal, so voidOpenOrder reports an already voided
    // order with this message and not with voidRead's own.
    if (order.status != OrderStatus::open)
        throw AppException(QStringLiteral("Đơn không còn ở trạng thái mở."));
}

std::optional<Actor> OrderStoreBase::activeApprover(const std::optional<Actor> &approver) const
{
    if (!approver)
        return std::nullopt;
    // The approver is read again from the staff table, inside the caller's transaction: what
    // counts is the account as it stands now, not the role a caller claims for it.
    const auto &t = ctx_.db().staffUsers();
    const std::optional<StaffUser> row
        = t.select().where(t.id.equals(approver->id())).getSingleOrNull();
    if (!row || !row->isActive)
        return std::nullopt;
    // Name and role come from the row just read: an approver demoted meanwhile carries the lower
    // role into paidOrderVoider's permission check.
    return Actor(row->id, row->displayName, row->role);
}

void OrderStoreBase::logKitchenCancel(const OrderItem &line, qint64 qty)
{
    ctx_.db().kitchenCancels().insert(KitchenCancelsCompanion::insert({
        .orderId = line.orderId,
        .productName = line.productNameSnapshot,
        .optionName = line.optionSnapshot,
        .note = line.note,
        .qty = qty,
        .createdAt = ctx_.now(),
    }));
}
