#pragma once

#include "data/db/tables/table_classes.h"
#include "data/receipt_extras/receipt_extras.h"
#include "data/repositories/order_with_items.h"
#include "domain/label_set.h"
#include "domain/order_labels.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Where `order` is served, as its receipt and kitchen tickets name it.
inline QString placeLabel(const CafeOrder &order, const QHash<qint64, QString> &tableNames)
{
    return placeLabel(order.channel, order.tableId, order.deliveryApp, tableNames);
}

// One line of a printed receipt, as sold.
struct ReceiptItem
{
    QString name;
    std::optional<QString> options;
    std::optional<QString> note;
    qint64 quantity = 0;
    qint64 unitPrice = 0;
    qint64 lineTotal = 0;

    friend bool operator==(const ReceiptItem &, const ReceiptItem &) = default;
};

// Everything a printed receipt shows, gathered once; both receipt layouts draw from it and take
// every composed text from its getters.
struct ReceiptData
{
    QString shopName;
    QString address;
    QString phone;
    QString place; // where the order is served, or "IN THỬ" on a test page
    QDateTime time; // paid, else created
    QList<ReceiptItem> items;
    qint64 subtotal = 0;
    qint64 percentDiscount = 0;
    qint64 discountPercent = 0;
    qint64 fixedDiscount = 0;
    qint64 total = 0;
    OrderStatus status = OrderStatus::open;
    std::optional<PaymentMethod> method;
    std::optional<qint64> cashGiven;
    std::optional<QString> paymentDetail;
    QString number; // "#20261213-007"
    QString cashier;
    ReceiptExtras extras;
    std::optional<LabelSet> labels; // none: the café words

    // The receipt of one order. The amounts come from the totals rule over the order's stored
    // subtotal and discounts, never from its stored total. `place` is printed as given.
    static ReceiptData fromOrder(const OrderWithItems &order, const ReceiptExtras &extras,
        const LabelSet &labels, const ShopProfileData &profile, const QString &place);

    // The fixed receipt of a printer test and of the template preview.
    static ReceiptData sample(const ShopProfileData &profile, const QDateTime &now,
        const ReceiptExtras &extras, const std::optional<LabelSet> &labels = std::nullopt);

    // "109.000 đ": thousands grouped with ".".
    static QString vnd(qint64 amount);
    // "109.000": the same without the currency.
    static QString plain(qint64 amount);

    // "#" + the business date's digits + "-" + the daily code, padded to three digits.
    static QString numberOf(const QString &businessDate, qint64 code);

    QString numberText() const;
    QString dateLine() const; // "13/12/2026 09:05"
    QString dateText() const;
    std::optional<QString> cashierText() const; // none without a cashier
    QString phoneLine() const; // empty for a blank phone
    QString addressLine() const; // empty for a blank address
    QString itemHeader() const;
    QString percentDiscountLabel() const;
    QString paymentLabel() const; // empty without a method, whatever the detail
    QString notice() const; // the trimmed notice; empty: no notice line
    QString placeText() const;

    const LabelSet &words() const { return labels ? *labels : LabelSet::cafe(); }
};
