#pragma once

#include "data/repositories/kitchen_delta.h"
#include "data/repositories/order_with_items.h"
#include "domain/label_set.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One line of a kitchen ticket: what to make, or what to drop when `cancelled`.
struct KitchenItem
{
    QString name;
    qint64 qty = 0;
    std::optional<QString> options;
    std::optional<QString> note;
    bool cancelled = false;
    bool added = false; // more units of a line the kitchen has had: printed " (thêm)"

    // "2x", or "HỦY 2x" for a cancelled line.
    QString qtyLabel() const;

    friend bool operator==(const KitchenItem &, const KitchenItem &) = default;
};

// What a kitchen ticket shows: where, which order, when, who opened it and the lines, without
// prices.
struct KitchenTicket
{
    QString place;
    qint64 orderNumber = 0;
    QString code; // "#20261213-007"
    QDateTime time; // when the ticket is made
    QString staff;
    QList<KitchenItem> items;
    std::optional<QString> orderNote; // trimmed; none when blank
    bool supplement = false;
    LabelSet labels = LabelSet::cafe();

    // Every line of the order in full; never any cancellation.
    static KitchenTicket fromOrder(const OrderWithItems &order,
        const QHash<qint64, QString> &tableLabels, const QDateTime &now, const LabelSet &labels);
    // What is new: the pending units of each line, then the unprinted cancellations.
    static KitchenTicket fromDelta(const OrderWithItems &order, const KitchenDelta &delta,
        const QHash<qint64, QString> &tableLabels, const QDateTime &now, const LabelSet &labels);
    // The printer test's ticket.
    static KitchenTicket sample(const QDateTime &now, const LabelSet &labels);

    QString title() const;
    // The heading over the cancellations: "*** HỦY MÓN ĐÃ GỌI ***" in the shop's word for what
    // it sells.
    QString cancelledHeading() const;
    QString docName() const;
    QString dateText() const; // "09:05 13/12/2026"
    // The header's number, time and date, each read as a word of its own.
    QStringList headerWords() const; // {"#20261213-007", "09:05", "13/12/2026"}
    qint64 totalQuantity() const; // units of the lines that are not cancelled
    // The closing count: "Tổng: 3 phần" of what to make; a ticket of take-backs alone counts
    // what it takes back, "Tổng hủy: 2 phần", never "Tổng: 0 phần".
    QString totalText() const;
};
