/*
 * Turns an order, or just the part of it the kitchen has not had, into the plain data of a ticket,
 * and words the texts printed from it. A delta ticket starts as a full one and then has its lines
 * replaced, so both kinds share one way of filling the header. The titles, counts and dates are
 * computed on demand from the fields, with the shop's own words taken from the label set stored in
 * the ticket.
 */
#include "printing/kitchen_ticket.h"

#include "domain/date_texts.h"
#include "printing/receipt_data.h"

QString KitchenItem::qtyLabel() const
{
    const QString count = QString::number(qty) + QStringLiteral("x");
    return cancelled ? QStringLiteral("HỦY ") + count : count;
}

KitchenTicket KitchenTicket::fromOrder(const OrderWithItems &order,
    const QHash<qint64, QString> &tableLabels, const QDateTime &now, const LabelSet &labels)
{
    const CafeOrder &o = order.order;
    KitchenTicket ticket;
    ticket.place = placeLabel(o, tableLabels);
    ticket.orderNumber = o.code;
    ticket.code = ReceiptData::numberOf(o.businessDate, o.code);
    ticket.time = now;
    ticket.staff = o.createdByName.value_or(QString()).trimmed();
    const QString note = o.note.value_or(QString()).trimmed();
    if (!note.isEmpty())
        ticket.orderNote = note;
    for (const OrderItem &line : order.items)
        ticket.items.append(
            {line.productNameSnapshot, line.quantity, line.optionSnapshot, line.note});
    ticket.labels = labels;
    return ticket;
}

KitchenTicket KitchenTicket::fromDelta(const OrderWithItems &order, const KitchenDelta &delta,
    const QHash<qint64, QString> &tableLabels, const QDateTime &now, const LabelSet &labels)
{
    KitchenTicket ticket = fromOrder(order, tableLabels, now, labels);
    ticket.items.clear();
    // The quantity is the delta's own, not the order line's: a line of 5 with 2 still pending is
    // added as 2.
    for (const KitchenDeltaLine &line : delta.lines)
        ticket.items.append({line.item.productNameSnapshot, line.qty, line.item.optionSnapshot,
            line.item.note, false, line.isAddition});
    // The cancelled flag is what makes qtyLabel prefix the count and totalQuantity skip the line.
    for (const KitchenCancel &cancel : delta.cancels)
        ticket.items.append(
            {cancel.productName, cancel.qty, cancel.optionName, cancel.note, true, false});
    ticket.supplement = delta.sentBefore;
    return ticket;
}

KitchenTicket KitchenTicket::sample(const QDateTime &now, const LabelSet &labels)
{
    KitchenTicket ticket;
    ticket.place = QStringLiteral("IN THỬ");
    ticket.orderNumber = 0;
    // Set directly, since a sample has no business date or order code for numberOf to work from.
    ticket.code = QStringLiteral("#IN-THU");
    ticket.time = now;
    ticket.staff = QStringLiteral("Thu ngân");
    ticket.items = {
        {QStringLiteral("Cà phê sữa đá"), 2, std::nullopt, QStringLiteral("Ít đường, nhiều đá")},
        {QStringLiteral("Trà đào cam sả"), 1, QStringLiteral("Size L"), std::nullopt},
    };
    ticket.labels = labels;
    return ticket;
}

QString KitchenTicket::title() const
{
    return supplement ? labels.kitchenSupplement() : labels.kitchenTitle();
}

QString KitchenTicket::cancelledHeading() const
{
    return QStringLiteral("*** HỦY ") + labels.of(LabelKey::product).toUpper()
        + QStringLiteral(" ĐÃ GỌI ***");
}

QString KitchenTicket::docName() const
{
    return labels.kitchenDocName();
}

QString KitchenTicket::dateText() const
{
    return hm(time) + QStringLiteral(" ") + dmy(time);
}

QStringList KitchenTicket::headerWords() const
{
    return {code, hm(time), dmy(time)};
}

qint64 KitchenTicket::totalQuantity() const
{
    qint64 total = 0;
    for (const KitchenItem &item : items) {
        if (!item.cancelled)
            total += item.qty;
    }
    return total;
}

QString KitchenTicket::totalText() const
{
    const qint64 toMake = totalQuantity();
    qint64 takenBack = 0;
    for (const KitchenItem &item : items)
        if (item.cancelled)
            takenBack += item.qty;
    // With 3 to make and 2 cancelled the text is "Tổng: 3 phần"; with none to make and 2 cancelled
    // it is "Tổng hủy: 2 phần". A ticket without lines falls through to a count of 0.
    if (toMake == 0 && takenBack > 0)
        return QStringLiteral("Tổng hủy: %1 phần").arg(takenBack);
    return QStringLiteral("Tổng: %1 phần").arg(toMake);
}
