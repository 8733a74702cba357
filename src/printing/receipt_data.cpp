/*
 * Turns a stored order, or a fixed sample, into the flat record that a receipt prints, and
 * composes the Vietnamese texts drawn from it. The two factories fill the fields; the getters
 * build their text from those fields on each call, so a field changed later changes the text too.
 * Amounts stay plain integers until vnd() or plain() formats them. The table and product words
 * come from words(), so they follow the label set the record carries.
 */
#include "printing/receipt_data.h"

#include "domain/app_exception.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/order_calculator.h"

ReceiptData ReceiptData::fromOrder(const OrderWithItems &order, const ReceiptExtras &extras,
    const LabelSet &labels, const ShopProfileData &profile, const QString &place)
{
    const CafeOrder &o = order.order;
    OrderTotals totals;
    try {
        // The discounts and subtotal go in as stored. A rejected amount leaves as an AppException,
        // so callers need not know the totals rule's own error type.
        totals = calculateTotals(o.discountPercent, Money(o.discountVnd), Money(o.subtotalVnd));
    } catch (const TotalsArgumentError &) {
        // Only a damaged row gets here: the order store never stores such amounts.
        throw AppException(QStringLiteral("Giá trị không hợp lệ."));
    }
    ReceiptData data;
    data.shopName = profile.name;
    data.address = profile.address;
    data.phone = profile.phone;
    data.place = place;
    data.time = o.paidAt.value_or(o.createdAt);
    // Names, options and prices come from the order's own lines; no product is looked up. The line
    // total is copied, not recomputed from quantity and unit price.
    for (const OrderItem &line : order.items)
        data.items.append({line.productNameSnapshot, line.optionSnapshot, line.note, line.quantity,
            line.unitPriceVnd, line.lineTotalVnd});
    data.subtotal = totals.subtotal.amount();
    data.percentDiscount = totals.percentDiscount.amount();
    data.discountPercent = o.discountPercent;
    data.fixedDiscount = totals.fixedDiscount.amount();
    data.total = totals.total.amount();
    data.status = o.status;
    data.method = o.paymentMethod;
    // Stays empty when the order holds no cash amount; buildReceiptPage() takes a value here as
    // the sign to print the cash lines.
    data.cashGiven = o.cashReceivedVnd;
    data.paymentDetail = o.paymentDetail;
    data.number = numberOf(o.businessDate, o.code);
    // Trimming comes last, so a name made of blanks ends up empty and cashierText() leaves it out.
    data.cashier = o.paidByName.value_or(o.createdByName.value_or(QString())).trimmed();
    data.extras = extras;
    data.labels = labels;
    return data;
}

ReceiptData ReceiptData::sample(const ShopProfileData &profile, const QDateTime &now,
    const ReceiptExtras &extras, const std::optional<LabelSet> &labels)
{
    ReceiptData data;
    data.shopName = profile.name;
    data.address = profile.address;
    data.phone = profile.phone;
    // placeText() compares against this exact text to print it without the table word, so the two
    // literals must change together.
    data.place = QStringLiteral("IN THỬ");
    data.time = now;
    data.items = {
        {QStringLiteral("Cà phê sữa đá"), QStringLiteral("Size L"), std::nullopt, 2, 45000, 90000},
        {QStringLiteral("Bánh mì"), std::nullopt, std::nullopt, 1, 19000, 19000},
    };
    // Kept in step with the items by hand: 2 × 45000 + 1 × 19000 = 109000. No discount is set, so
    // the total is the same.
    data.subtotal = 109000;
    data.total = 109000;
    // An open order with no method or cash also makes the sample print the unpaid title and no
    // payment lines.
    data.status = OrderStatus::open;
    data.number = QStringLiteral("#IN-THU");
    data.cashier = QStringLiteral("Thu ngân");
    data.extras = extras;
    data.labels = labels;
    return data;
}

QString ReceiptData::vnd(qint64 amount)
{
    return moneyText(amount) + QStringLiteral(" đ");
}

QString ReceiptData::plain(qint64 amount)
{
    return moneyText(amount);
}

QString ReceiptData::numberOf(const QString &businessDate, qint64 code)
{
    QString digits = businessDate;
    digits.remove(u'-');
    // Three is a minimum width: code 7 becomes "007", while 1234 keeps its four digits.
    return QStringLiteral("#") + digits + QStringLiteral("-")
        + QStringLiteral("%1").arg(code, 3, 10, QChar(u'0'));
}

QString ReceiptData::numberText() const
{
    return QStringLiteral("Số phiếu: ") + number;
}

QString ReceiptData::dateLine() const
{
    return dmy(time) + QStringLiteral(" ") + hm(time);
}

QString ReceiptData::dateText() const
{
    return QStringLiteral("Ngày: ") + dateLine();
}

std::optional<QString> ReceiptData::cashierText() const
{
    if (cashier.isEmpty())
        return std::nullopt;
    return QStringLiteral("Thu ngân: ") + cashier;
}

QString ReceiptData::phoneLine() const
{
    const QString trimmed = phone.trimmed();
    return trimmed.isEmpty() ? QString() : QStringLiteral("SĐT: ") + trimmed;
}

QString ReceiptData::addressLine() const
{
    const QString trimmed = address.trimmed();
    return trimmed.isEmpty() ? QString() : QStringLiteral("ĐC: ") + trimmed;
}

QString ReceiptData::itemHeader() const
{
    return QStringLiteral("Tên ") + words().lc(LabelKey::product);
}

QString ReceiptData::percentDiscountLabel() const
{
    // Only "%1" is replaced; the second percent sign is printed, so 10 gives "Giảm giá (10%):".
    return QStringLiteral("Giảm giá (%1%):").arg(discountPercent);
}

QString ReceiptData::paymentLabel() const
{
    // A detail left behind without a method has nothing to qualify.
    if (!method)
        return {};
    // The "::" is needed: inside the struct the bare name means this getter, not the free
    // function.
    return ::paymentLabel(method, paymentDetail.value_or(QString()));
}

QString ReceiptData::notice() const
{
    return extras.notice.trimmed();
}

QString ReceiptData::placeText() const
{
    const QString trimmed = place.trimmed();
    if (trimmed == QStringLiteral("Mang đi") || trimmed == QStringLiteral("IN THỬ")
        || trimmed.startsWith(QStringLiteral("Giao")))
        return trimmed;
    const QString &tableWord = words().table();
    // Splits off a table word the place already starts with, in any letter case, so it is not
    // printed twice. If the word is "Bàn", "bàn 5" gives "Bàn: 5", "Bàn" stays as it is, and "Sân
    // 2" falls through to "Bàn: Sân 2".
    if (trimmed.toLower().startsWith(tableWord.toLower())) {
        const QString rest = trimmed.mid(tableWord.size()).trimmed();
        return rest.isEmpty() ? tableWord : tableWord + QStringLiteral(": ") + rest;
    }
    return tableWord + QStringLiteral(": ") + trimmed;
}
