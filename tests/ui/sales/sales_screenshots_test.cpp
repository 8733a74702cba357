/*
 * Draws the sales screen at four sizes, and its payment, discount and note dialogs, into PNG
 * files, and checks that expected texts can be read on them. The screen test stores a menu and two
 * orders through the database worker, selects the first order, and only then opens the page, so
 * that it comes up with a filled cart. The dialogs are built directly from fixed values and need
 * no stored order. Each picture goes through one helper that saves it and reads it back.
 */
#include "sales/sales_ui_fixture.h"

#include "features/sales/cart_dialogs.h"
#include "features/sales/payment_dialog.h"
#include "ui/screenshot.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTemporaryDir>

namespace {

// Renders the sales screen with a busy cart at the till sizes, a narrow window and full HD,
// and its dialogs. Set KORVANE_SCREENSHOT_DIR to keep them for a look.
class SalesScreenshots : public SalesUiFixture
{
protected:
    // Without the variable the pictures go to the temporary folder, which is deleted together with
    // the fixture.
    QString fileFor(const QString &name)
    {
        const QString dir = qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
            ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
            : folder.path();
        return QDir(dir).filePath(name + QStringLiteral(".png"));
    }
    // A failed ASSERT leaves only this helper, so the calling test goes on to its next picture.
    void capture(QWidget &screen, const QString &name)
    {
        // Delivers the layout and paint events still queued, so the picture shows the widget's
        // latest state.
        QCoreApplication::processEvents();
        const QString file = fileFor(name);
        ASSERT_TRUE(saveScreenshot(&screen, file));
        EXPECT_FALSE(QImage(file).isNull());
    }
    QTemporaryDir folder;
};

TEST_F(SalesScreenshots, SalesScreenAtEachSize)
{
    const qint64 coffee = addCategory(QStringLiteral("Cà phê pha máy"));
    addCategory(QStringLiteral("Trà & nước ép"));
    addCategory(QStringLiteral("Bánh ngọt"));
    QList<Product> products;
    const QStringList names = {QStringLiteral("Cà phê đen đá"), QStringLiteral("Cà phê sữa đá"),
        QStringLiteral("Bạc xỉu"), QStringLiteral("Cà phê muối kem phô mai thật dài tên"),
        QStringLiteral("Espresso"), QStringLiteral("Americano"), QStringLiteral("Cappuccino"),
        QStringLiteral("Latte")};
    // Prices climb by 5000 from 20000: products[0] costs 20000 and products[3], the one with the
    // long name, 35000.
    for (int i = 0; i < names.size(); ++i)
        products << addProduct(coffee, names[i], 20000 + 5000 * i);
    auto store = orders();
    const qint64 id = onWorker([store, products] {
        const qint64 order = store->createOrder();
        store->addItem(order, products[0], std::nullopt);
        // The same product again, without an option: the three adds must end up as two cart lines,
        // the count the wait below relies on.
        store->addItem(order, products[0], std::nullopt);
        store->addItem(order, products[3], std::nullopt);
        store->setDiscount(order, std::nullopt, 5000, 10, QString());
        // This second order stays empty; the id handed back is the first one's.
        store->createOrder();
        return order;
    });
    onWorker([store, id] {
        const OrderItem line = store->getOrder(id).items.first();
        store->setItemNote(line.id, QStringLiteral("Ít đá, Mang đi"));
    });
    services().selectedOrder().set(id);
    auto page = open();
    ASSERT_TRUE(waitFor([&] { return page->cart()->model()->rowCount() == 2; }));
    for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(700, 600), QSize(1920, 1080)}) {
        page->resize(size);
        QTest::qWait(250); // the grid lays its cards out again a moment after a resize
        capture(*page, QStringLiteral("sales-%1x%2").arg(size.width()).arg(size.height()));
    }
    expectPersonSees(*page, QStringLiteral("sales"),
        {QStringLiteral("Bán hàng"), QStringLiteral("Cà phê pha máy"), QStringLiteral("Bạc xỉu"),
            QStringLiteral("Cà phê đen đá")});
    // Two columns of products at the small size, beside the orders and the cart.
    EXPECT_GE(page->productGrid()->viewport()->width(), 2 * page->productGrid()->gridSize().width());
}

TEST_F(SalesScreenshots, Dialogs)
{
    PaymentDialog payment(65000, &services(), nullptr);
    payment.setCash(100000);
    capture(payment, QStringLiteral("sales-payment"));
    expectPersonSees(payment, QStringLiteral("payment"), {QStringLiteral("65.000")});
    DiscountDialog discount(10, 5000, QStringLiteral("Khai trương"), nullptr);
    // 150 lies outside 0 to 100, so submitting must bring up the range message that is looked for
    // after the picture.
    discount.percentField()->setText(QStringLiteral("150"));
    discount.submit();
    capture(discount, QStringLiteral("sales-discount"));
    expectPersonSees(discount, QStringLiteral("discount"),
        {QStringLiteral("Giảm giá"), QStringLiteral("Giảm % phải từ 0 đến 100")});
    NoteDialog note(QStringLiteral("Cà phê sữa"), QStringLiteral("Ít đá"), LabelSet::cafe(), nullptr);
    capture(note, QStringLiteral("sales-note"));
    expectPersonSees(note, QStringLiteral("note"), {QStringLiteral("Cà phê sữa"), QStringLiteral("Ít đá")});
}

} // namespace
