/*
 * Reads stored orders for the history list and the order detail. Both reads first ask historyScope
 * whether the person is limited, then narrow the query or check the row against that person and
 * today's business date.
 */
#include "data/repositories/order_history.h"

#include "data/db/app_database.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"

using order_detail::linesQuery;
using order_detail::readOrder;

OrderHistory::OrderHistory(const StoreContext &ctx)
    : OrderStoreBase(ctx)
{ }

QList<CafeOrder> OrderHistory::history(
    const QString &from, std::optional<OrderStatus> status, const QString &to) const
{
    const std::optional<Actor> scope = historyScope();
    const auto &o = ctx_.db().orders();
    auto query = o.select();
    if (scope)
        query.where(o.businessDate.equals(today()) && o.createdBy.equals(scope->id()));
    else
        query.where(o.businessDate.isBetween(from, to));
    if (status)
        query.where(o.status.equals(*status));
    // The id breaks ties between orders created at the same time.
    return query.orderBy({o.createdAt.desc(), o.id.desc()}).get();
}

OrderWithItems OrderHistory::getOrder(qint64 orderId) const
{
    const std::optional<Actor> scope = historyScope();
    const CafeOrder order = readOrder(ctx_.db(), orderId);
    // The creator and date are on the row, so a missing order fails in readOrder before this
    // refusal.
    if (scope && (order.createdBy != scope->id() || order.businessDate != today()))
        throw AppException(QStringLiteral("Bạn không có quyền thực hiện thao tác này."));
    return {order, linesQuery(ctx_.db(), orderId).get()};
}

std::optional<Actor> OrderHistory::historyScope() const
{
    if (ctx_.isInternal())
        return std::nullopt;
    // Nobody signed in must throw here, since an empty result would mean no limit.
    const std::optional<Actor> actor = ctx_.actor();
    if (!actor)
        throw signInRequired();
    return roleCan(actor->role(), Permission::viewAllOrders) ? std::nullopt : actor;
}

QString OrderHistory::today() const
{
    return businessDateOf(ctx_.now());
}
