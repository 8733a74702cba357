/*
 * Checks the words, numbers and amounts that go on a receipt or a kitchen ticket, before anything
 * is drawn or sent to a printer. A fixture test stores an order, changes its rows or moves the
 * clock, builds a ReceiptData or KitchenTicket from what is stored, and compares fields and
 * finished Vietnamese text. Kitchen tickets also depend on what was marked as sent, so there the
 * order of delta, ticket and mark matters. The place and payment wording is tested on plain
 * structs, with no database.
 */
#include "printing_fixture.h"

#include "printing/kitchen_ticket.h"
#include "printing/receipt_data.h"

namespace {

// Builds receipts with fixed shop lines, so that the expected text does not hang on the address or
// phone stored in the database.
class ContentTest : public ShopFixture
{
protected:
    // Only the copy in memory is changed: the other columns stay as stored and the table is not
    // written, so one test can use several profiles.
    ShopProfileData profile(const QString &address = u"12 Lê Lợi"_s, const QString &phone = u"0909"_s)
    {
        ShopProfileData row = db->shopProfile().select().getSingle();
        row.address = address;
        row.phone = phone;
        return row;
    }
    // Reads the order again on each call, so a change made between two calls shows in the second
    // receipt. The place is taken as given, not worked out from the order's table.
    ReceiptData receiptOf(qint64 orderId, const QString &place = u"Bàn 5"_s)
    {
        return ReceiptData::fromOrder(withItems(orderId), settings.receiptExtras(),
            LabelSet::cafe(), profile(), place);
    }
};

} // namespace

TEST_F(ContentTest, ReceiptOfAnOpenAndAPaidOrder)
{
    const qint64 id = sampleOrder();
    const ReceiptData open = receiptOf(id);
    EXPECT_EQ(open.number, u"#20261213-001"_s);
    EXPECT_EQ(open.numberText(), u"Số phiếu: #20261213-001"_s);
    EXPECT_EQ(open.time, clock.now());
    EXPECT_EQ(open.dateText(), u"Ngày: 13/12/2026 09:05"_s);
    EXPECT_EQ(open.status, OrderStatus::open);
    EXPECT_EQ(open.cashierText(), u"Thu ngân: Chủ quán"_s);
    // Two lattes at 50000 make 100000, and the bread adds 19000.
    EXPECT_EQ(open.subtotal, 119000);
    ASSERT_EQ(open.items.size(), 2);
    EXPECT_EQ(open.items[0], (ReceiptItem {u"Latte"_s, u"Size L"_s, std::nullopt, 2, 50000, 100000}));
    EXPECT_EQ(open.items[1].note, u"Không hành"_s);
    EXPECT_EQ(open.paymentLabel(), QString());

    // Time passes before the payment, so a paid receipt that still carried the opening time would
    // fail below.
    clock.advanceSeconds(600);
    // The payment detail is blank on purpose: the label must then be the bare method, with no
    // empty brackets after it.
    orders.pay(id, open.total, PaymentMethod::transfer, std::nullopt, u"  "_s);
    const ReceiptData paid = receiptOf(id);
    EXPECT_EQ(paid.time, clock.now());
    EXPECT_EQ(paid.method, PaymentMethod::transfer);
    EXPECT_EQ(paid.paymentLabel(), u"Chuyển khoản"_s);
}

TEST_F(ContentTest, TotalsComeFromTheRuleNeverFromTheStoredTotal)
{
    const qint64 id = sampleOrder();
    // The stored total of 1 is a decoy that must not reach the receipt. The rule gives 10% of
    // 119000 = 11900, then takes off the fixed 5000: 119000 - 11900 - 5000 = 102100.
    updateOrder(id, {.discountPercent = qint64(10), .discountVnd = qint64(5000), .totalVnd = qint64(1)});
    const ReceiptData data = receiptOf(id);
    EXPECT_EQ(data.subtotal, 119000);
    EXPECT_EQ(data.percentDiscount, 11900);
    EXPECT_EQ(data.fixedDiscount, 5000);
    EXPECT_EQ(data.total, 102100);
    EXPECT_EQ(data.percentDiscountLabel(), u"Giảm giá (10%):"_s);

    // A damaged row refuses with a sentence instead of printing nonsense.
    updateOrder(id, {.subtotalVnd = qint64(-5)});
    EXPECT_EQ(refusalOf([&] { receiptOf(id); }), u"Giá trị không hợp lệ."_s);
}

TEST_F(ContentTest, NumbersCashierAndShopLines)
{
    const qint64 id = sampleOrder();
    // Codes are padded to three digits, so 7 becomes 007, while the longer 1234 is kept whole and
    // not cut.
    for (const auto &[code, number] : {std::pair {7, "#20261213-007"}, {42, "#20261213-042"},
             {1234, "#20261213-1234"}}) {
        updateOrder(id, {.code = qint64(code)});
        EXPECT_EQ(receiptOf(id).number, QString::fromUtf8(number));
    }

    updateOrder(id, {.createdByName = u"  "_s});
    const ReceiptData noCashier = receiptOf(id);
    EXPECT_EQ(noCashier.cashier, QString());
    // With a blank name the whole cashier line is absent, so no label is printed with nothing
    // after it.
    EXPECT_FALSE(noCashier.cashierText());

    // A blank address comes out empty; the phone number loses its outer spaces but keeps the one
    // inside.
    ReceiptData data = ReceiptData::fromOrder(
        withItems(id), {}, LabelSet::cafe(), profile(u"   "_s, u" 0909 123 "_s), u"Mang đi"_s);
    EXPECT_EQ(data.addressLine(), QString());
    EXPECT_EQ(data.phoneLine(), u"SĐT: 0909 123"_s);
    // Without a label set of its own, the receipt falls back to the café wording.
    data.labels.reset();
    EXPECT_EQ(data.itemHeader(), u"Tên "_s + LabelSet::cafe().lc(LabelKey::product));
    EXPECT_EQ(ReceiptData::vnd(0), u"0 đ"_s);
    EXPECT_EQ(ReceiptData::vnd(109000), u"109.000 đ"_s);
}

TEST(ReceiptPlace, PlaceTextNamesTheTable)
{
    // A table's name gets the "Bàn:" label once: "bàn 5" does not become "Bàn: bàn 5", and a bare
    // "Bàn" stays as it is. Take-away, delivery and test texts get no label, only their outer
    // spaces trimmed.
    const std::pair<const char *, const char *> cases[] = {
        {"Bàn 5", "Bàn: 5"},
        {"bàn 5", "Bàn: 5"},
        {"Sân vườn 2", "Bàn: Sân vườn 2"},
        {"Bàn", "Bàn"},
        {" Mang đi ", "Mang đi"},
        {"IN THỬ", "IN THỬ"},
        {"Giao: Grab", "Giao: Grab"},
    };
    ReceiptData data;
    for (const auto &[place, text] : cases) {
        data.place = QString::fromUtf8(place);
        EXPECT_EQ(data.placeText(), QString::fromUtf8(text)) << place;
    }
}

TEST(OrderLabels, PlaceAndPaymentWords)
{
    CafeOrder order {};
    const QHash<qint64, QString> tables {{3, u"Sân 3"_s}};
    order.channel = SalesChannel::delivery;
    order.deliveryApp = u"  "_s;
    EXPECT_EQ(placeLabel(order, tables), u"Giao hàng"_s);
    order.deliveryApp = u" Grab "_s;
    EXPECT_EQ(placeLabel(order, tables), u"Giao: Grab"_s);
    // The app's name is still set here, so this shows that the channel, not the name, makes an
    // order a delivery.
    order.channel.reset();
    EXPECT_EQ(placeLabel(order, tables), u"Mang đi"_s);
    order.tableId = 3;
    EXPECT_EQ(placeLabel(order, tables), u"Sân 3"_s);
    // Table 9 is not in the map, so the label falls back to the general word instead of an empty
    // place.
    order.tableId = 9;
    EXPECT_EQ(placeLabel(order, tables), u"Bàn"_s);

    ReceiptData paid;
    paid.method = PaymentMethod::card;
    paid.paymentDetail = u" Visa "_s;
    EXPECT_EQ(paid.paymentLabel(), u"Thẻ (POS) (Visa)"_s);
    paid.method = PaymentMethod::ewallet;
    paid.paymentDetail.reset();
    EXPECT_EQ(paid.paymentLabel(), u"Ví điện tử"_s);
    // A detail left behind without a method must print nothing.
    paid.method.reset();
    paid.paymentDetail = u"x"_s;
    EXPECT_EQ(paid.paymentLabel(), QString());
}

TEST_F(ContentTest, SampleReceipt)
{
    const ReceiptData sample = ReceiptData::sample(profile(), clock.now(), settings.receiptExtras());
    EXPECT_EQ(sample.placeText(), u"IN THỬ"_s);
    EXPECT_EQ(sample.number, u"#IN-THU"_s);
    EXPECT_EQ(sample.total, 109000);
    EXPECT_EQ(sample.items.size(), 2);
    EXPECT_EQ(sample.itemHeader(), u"Tên "_s + LabelSet::cafe().lc(LabelKey::product));
    EXPECT_EQ(sample.notice(), ReceiptExtras::defaultNotice());
}

TEST_F(ContentTest, KitchenTicketOfTheWholeOrderAndOfWhatIsNew)
{
    const qint64 id = sampleOrder();
    const QHash<qint64, QString> tables = menu.tableLabels();
    const KitchenTicket first
        = KitchenTicket::fromDelta(withItems(id), orders.kitchenDelta(id), tables, clock.now(), LabelSet::cafe());
    EXPECT_FALSE(first.supplement);
    EXPECT_EQ(first.title(), LabelSet::cafe().kitchenTitle());
    EXPECT_EQ(first.place, u"Bàn 5"_s);
    EXPECT_EQ(first.code, u"#20261213-001"_s);
    EXPECT_EQ(first.dateText(), u"09:05 13/12/2026"_s);
    EXPECT_EQ(first.staff, u"Chủ quán"_s);
    EXPECT_EQ(first.totalQuantity(), 3);
    // Records the delta as sent. Without this step the next delta would hold the whole order again
    // and the ticket would not be a supplement.
    orders.markKitchenSent(id, KitchenSent::of(orders.kitchenDelta(id)));

    // Two more lattes, and the bread taken back.
    const QList<OrderItem> rows = lines(id);
    orders.setItemQuantity(rows[0].id, 4);
    orders.setItemQuantity(rows[1].id, 0);
    const KitchenTicket next
        = KitchenTicket::fromDelta(withItems(id), orders.kitchenDelta(id), tables, clock.now(), LabelSet::cafe());
    EXPECT_TRUE(next.supplement);
    EXPECT_EQ(next.title(), LabelSet::cafe().kitchenSupplement());
    ASSERT_EQ(next.items.size(), 2);
    // The last two flags are cancelled and added. Latte went from 2 sent to 4 ordered, so 2 are
    // added; bread went from 1 sent to 0, so 1 is cancelled.
    EXPECT_EQ(next.items[0], (KitchenItem {u"Latte"_s, 2, u"Size L"_s, std::nullopt, false, true}));
    EXPECT_EQ(next.items[1], (KitchenItem {u"Bánh mì"_s, 1, std::nullopt, u"Không hành"_s, true, false}));
    EXPECT_EQ(next.items[1].qtyLabel(), u"HỦY 1x"_s);
    EXPECT_EQ(next.items[0].qtyLabel(), u"2x"_s);
    // Cancelled units are not counted: the 2 new lattes count, the bread taken back does not.
    EXPECT_EQ(next.totalQuantity(), 2);

    // A full reprint lists every line in full and never a cancellation.
    const KitchenTicket whole = KitchenTicket::fromOrder(withItems(id), tables, clock.now(), LabelSet::cafe());
    ASSERT_EQ(whole.items.size(), 1);
    EXPECT_EQ(whole.items[0].qty, 4);
    EXPECT_FALSE(whole.items[0].added);
    EXPECT_FALSE(whole.supplement);
}

TEST_F(ContentTest, KitchenTicketLeavesOutBlankNoteAndStaff)
{
    const qint64 id = sampleOrder();
    // The empty optional given for the name clears the stored one; a field left out of the braces
    // keeps its value.
    updateOrder(id, {.note = u"   "_s, .createdByName = std::optional<QString>()});
    const KitchenTicket ticket
        = KitchenTicket::fromOrder(withItems(id), {}, clock.now(), LabelSet::cafe());
    EXPECT_FALSE(ticket.orderNote);
    EXPECT_EQ(ticket.staff, QString());
    // The order has a table, but the map passed in is empty, so only the general word is left.
    EXPECT_EQ(ticket.place, u"Bàn"_s);
    updateOrder(id, {.note = u"  Khách quen "_s});
    EXPECT_EQ(KitchenTicket::fromOrder(withItems(id), {}, clock.now(), LabelSet::cafe()).orderNote,
        u"Khách quen"_s);

    const KitchenTicket sample = KitchenTicket::sample(clock.now(), LabelSet::cafe());
    EXPECT_EQ(sample.code, u"#IN-THU"_s);
    EXPECT_EQ(sample.totalQuantity(), 3);
}
