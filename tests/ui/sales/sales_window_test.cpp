// The sales screen as a cashier meets it: the program's real main window, shown as a top-level
// window and then fitted to the screen as a window manager does, the data coming in from the
// database worker after the screen is up, and everything done by mouse clicks and key presses
// at the places the widgets report. Set KORVANE_SCREENSHOT_DIR to keep a picture of each state.

#include "app/korvane_app.h"
#include "app/stack_router.h"
#include "services/paths.h"
#include "services/store_graph.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/settings_repository.h"
#include "data/db/app_database.h"
#include "domain/app_exception.h"
#include "domain/label_set.h"
#include "domain/money.h"
#include "features/printing/print_actions.h"
#include "features/printing/take_back_alerts.h"
#include "features/sales/cart_dialogs.h"
#include "features/sales/cart_lines_view.h"
#include "features/sales/cart_pane.h"
#include "features/sales/payment_dialog.h"
#include "features/sales/sales_models.h"
#include "ui/money_field.h"
#include "features/sales/sales_page.h"
#include "features/shift/shift_close_dialog.h"
#include "features/settings/limited_text_field.h"
#include "data/repositories/shift_repository.h"
#include "shell/main_window.h"
#include "shell/shell_fixture.h"
#include "ui/chip_row.h"
#include "ui/notice_host.h"
#include "ui/page_scaffold.h"
#include "ui/screenshot.h"
#include "ui/theme.h"
#include "widget_test_support.h"
#include "keyboard_support.h"
#include "window_input.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QListView>
#include <QTcpServer>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>

namespace {

// ---- What a person does, through the window

// Makes `window` the active one, as a person's first click on it does (a click sent to a test
// window does not): only then does a widget clicked in it take the keyboard's focus.
void activate(QWidget *window)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Presses `key` on the window on top, a dialog or else `window` (made active first), as the
// keyboard does: shortcuts included.
void press(QWidget *window, Qt::Key key)
{
    QWidget *top = QApplication::activeModalWidget();
    if (!top) {
        top = window;
        activate(top);
    }
    QTest::keyClick(top->windowHandle(), key);
}

// Runs `act` on the next modal dialog that opens and passes `which`, from inside its event loop.
void whenDialogOpens(std::function<bool(QDialog *)> which, std::function<void(QDialog *)> act)
{
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, which, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !which(dialog))
            return;
        poll->stop();
        poll->deleteLater();
        // The dialog has placed itself before a person aims at it.
        settleLayout(*dialog);
        act(dialog);
    });
    poll->start();
}

bool showsButton(QDialog *dialog, const QString &text)
{
    const QAbstractButton *button = findButton(dialog, text);
    return button && button->isVisible();
}

// ---- What a person sees of the product grid

// The number of columns the cards stand in.
int columnsOf(const QListView *grid)
{
    std::set<int> lefts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        lefts.insert(grid->visualRect(grid->model()->index(row, 0)).left());
    return int(lefts.size());
}

// The cards' right edge furthest to the right.
int rightmostCardEdge(const QListView *grid)
{
    int right = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        right = std::max(right, grid->visualRect(grid->model()->index(row, 0)).right());
    return right;
}

// Turns the wheel over the grid until the card at `index` lies whole in it; false when it never
// does.
bool wheelIntoView(QListView *grid, const QModelIndex &index)
{
    QWidget *viewport = grid->viewport();
    const QPoint over = viewport->rect().center();
    for (int step = 0; step < 40 && !viewport->rect().contains(grid->visualRect(index)); ++step) {
        const bool down = grid->visualRect(index).top() > 0;
        wheelAt(viewport, over, down);
        QCoreApplication::processEvents();
    }
    return viewport->rect().contains(grid->visualRect(index));
}

// Taps the card at `index` as a finger does, bringing it into view with the wheel first.
void tapCard(QListView *grid, const QModelIndex &index)
{
    ASSERT_TRUE(wheelIntoView(grid, index)) << "card " << index.row() << " stays out of view";
    clickAt(grid->viewport(), grid->visualRect(index).center());
}


// The rows of the grid whose cards lie whole in view, each by its top edge.
std::set<int> wholeCardRows(const QListView *grid)
{
    std::set<int> tops;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QRect card = grid->visualRect(grid->model()->index(row, 0));
        if (grid->viewport()->rect().contains(card))
            tops.insert(card.top());
    }
    return tops;
}

// Whether `chip` shows whole, where a finger can reach it.
bool wholeInView(const QWidget *chip)
{
    return chip->visibleRegion().boundingRect().size() == chip->size()
        && reaches(chip, chip->rect().center());
}

// The chips' left edge in the window: moves as the row scrolls.
int rowPosition(const QList<QAbstractButton *> &chips)
{
    return inWindow(chips.first(), QPoint()).x();
}

// ---- What a person reads of a widget

// The texts a widget draws, each with the rectangle it takes in the widget: what the painter
// was given, after any ellipsis the widget put in, where it landed and whether a clip cut it.
class TextsDrawn : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QRectF place;
        bool clipped = false;
    };

    explicit TextsDrawn(QWidget *widget)
        : size_(widget->size())
    {
        widget->render(this, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    const QList<Text> &texts() const { return engine_.texts; }
    // Every text in the order drawn, with no white space: a text wrapped over lines reads whole.
    QString joined() const
    {
        QString all;
        for (const Text &text : engine_.texts)
            all += withoutSpaces(text.text);
        return all;
    }
    static QString withoutSpaces(const QString &text)
    {
        QString kept;
        for (const QChar c : text)
            if (!c.isSpace())
                kept += c;
        return kept;
    }
    QPaintEngine *paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Recorder : public QPaintEngine
    {
    public:
        Recorder()
            : QPaintEngine(QPaintEngine::AllFeatures)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            // A text wider than the place the painter is clipped to shows only in part.
            const bool clipped = painter()->hasClipping()
                && painter()->clipBoundingRect().intersected(box).width() < box.width() - 0.5;
            texts.append({item.text(), painter()->combinedTransform().mapRect(box), clipped});
        }
        Type type() const override { return QPaintEngine::User; }

        QList<Text> texts;
    };

    QSize size_;
    mutable Recorder engine_;
};

// Whether every text `widget` draws shows whole: inside the widget and not clipped to a smaller
// place in it.
bool drawsInside(const TextsDrawn &drawn, const QWidget *widget)
{
    const QRectF room = QRectF(widget->rect()).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const TextsDrawn::Text &text : drawn.texts())
        if (text.clipped || !room.contains(text.place))
            return false;
    return true;
}

// ---- The fixture

class SalesWindowTest : public testing::TestWithParam<QSize>
{
protected:
    void SetUp() override
    {
        window = showMainWindow(shell, GetParam(), StaffRole::manager);
        ASSERT_NE(window, nullptr);

        // The sample menu a new shop starts with, and more coffees than any screen shows at
        // once, one of them with options.
        const std::shared_ptr<MenuRepository> menu = shell.services().stores()->menu();
        AppDatabase &db = *shell.services().database();
        coffee = shell.onWorker([&db] {
            const auto &c = db.categories();
            return c.select().where(c.name.equals(QStringLiteral("Cà phê"))).getSingle().id;
        });
        const qint64 category = coffee;
        shell.onWorker([&db, menu, category] {
            const auto &p = db.products();
            for (const Product &product : p.select().where(p.categoryId.equals(category)).get()) {
                if (product.name == QStringLiteral("Cà phê sữa")) {
                    menu->addOption(product.id, QStringLiteral("Size L"), 5000);
                    menu->addOption(product.id, QStringLiteral("Ít sữa"), 0);
                }
            }
            menu->addProduct(category, QStringLiteral("Cà phê muối"), 29000);
            for (int n = 1; n <= 10; ++n)
                menu->addProduct(category, QStringLiteral("Cà phê pha máy %1").arg(n), 30000 + 1000 * n);
        });
    }

    void TearDown() override
    {
        closeDialogsAndMenusLeft();
        window.reset();
    }

    static void closeDialogsAndMenusLeft()
    {
        while (QWidget *modal = QApplication::activeModalWidget()) {
            modal->close();
            QCoreApplication::processEvents();
        }
    }

    // Adds categories after the sample menu's until there are `count`, with names of the
    // lengths a real menu has, and waits until the sales screen (when open) shows their chips.
    void addCategoriesUpTo(int count, SalesPage *page = nullptr)
    {
        const std::shared_ptr<MenuRepository> menu = shell.services().stores()->menu();
        AppDatabase &db = *shell.services().database();
        shell.onWorker([&db, menu, count] {
            const QStringList names {QStringLiteral("Sinh tố"), QStringLiteral("Nước ép trái cây"),
                QStringLiteral("Bánh ngọt"), QStringLiteral("Đồ ăn sáng"), QStringLiteral("Topping"),
                QStringLiteral("Sữa chua"), QStringLiteral("Trà sữa đặc biệt"),
                QStringLiteral("Đá xay")};
            const int have = int(db.categories().select().get().size());
            for (int n = have; n < count; ++n)
                menu->addCategory(names.value(n - have, QStringLiteral("Nhóm hàng %1").arg(n + 1)));
        });
        if (page) {
            ASSERT_TRUE(waitFor([&] {
                return page->categoryChips().size() == count && page->isSettled();
            }));
            settleLayout(*window);
        }
    }

    // Opens an order holding one line of every active product that needs no option, a cart
    // longer than the list shows, and chooses it.
    qint64 chooseAnOrderOfEveryProduct(const std::shared_ptr<OrderRepository> &orders)
    {
        AppDatabase &db = *shell.services().database();
        const qint64 id = shell.onWorker([&db, orders] {
            const auto &p = db.products();
            const qint64 order = orders->createOrder();
            for (const Product &product : p.select().orderBy({p.id.asc()}).get())
                if (product.isActive) {
                    try {
                        orders->addItem(order, product, std::nullopt);
                    } catch (const AppException &) {
                        // a product that asks for an option is left out
                    }
                }
            return order;
        });
        shell.services().selectedOrder().set(id);
        return id;
    }

    // Opens the sales screen from its home tile and waits until its data came in.
    SalesPage &openSales()
    {
        QWidget *tile = nullptr;
        for (QWidget *candidate : window->findChildren<QWidget *>(QStringLiteral("homeTile")))
            if (candidate->accessibleName() == QStringLiteral("Bán hàng") && candidate->isVisible())
                tile = candidate;
        EXPECT_NE(tile, nullptr);
        if (tile)
            clickAt(tile);
        EXPECT_TRUE(waitFor([this] { return window->router().location() == paths::sales; }));
        auto *page = qobject_cast<SalesPage *>(window->router().currentScreen());
        EXPECT_NE(page, nullptr);
        if (!page)
            throw std::runtime_error("no sales screen");
        EXPECT_TRUE(waitFor([page] { return page->isSettled(); }));
        settleLayout(*window);
        return *page;
    }

    // Opens two orders of two black coffees, the second never sent to the kitchen, then runs
    // `more` (on the database worker, with the black coffee) and returns what it returns.
    qint64 twoOrdersTheKitchenIsBehindOnThen(
        std::function<qint64(OrderRepository &, AppDatabase &, const Product &black)> more)
    {
        const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
        AppDatabase &db = *shell.services().database();
        return shell.onWorker([&db, orders, more] {
            const auto &p = db.products();
            const Product black
                = p.select().where(p.name.equals(QStringLiteral("Cà phê đen"))).get().value(0);
            for (int n = 0; n < 2; ++n) {
                const qint64 id = orders->createOrder();
                orders->addItem(id, black, std::nullopt);
                orders->markKitchenSent(id, KitchenSent::of(orders->kitchenDelta(id)));
                orders->addItem(id, black, std::nullopt);
            }
            return more(*orders, db, black);
        });
    }

    // Keeps a picture of the window as it stands, named after the size and `state`.
    void picture(const QString &state)
    {
        settleLayout(*window);
        const QString dir = qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
            ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
            : pictures.path();
        const QString file = QDir(dir).filePath(QStringLiteral("sales-window-%1x%2-%3.png")
                .arg(GetParam().width())
                .arg(GetParam().height())
                .arg(state));
        ASSERT_TRUE(saveScreenshot(window.get(), file));
        EXPECT_FALSE(QImage(file).isNull());
    }

    // Checks that the chips stand at their full height, inside the window and not cut off.
    void expectChipsWhole(SalesPage &page, const char *when)
    {
        const QList<QAbstractButton *> chips = page.categoryChips();
        ASSERT_FALSE(chips.isEmpty()) << when;
        for (QAbstractButton *chip : chips) {
            const QRect seen = chip->visibleRegion().boundingRect();
            EXPECT_GE(chip->height(), 44) << when << ": " << chip->text().toStdString();
            EXPECT_EQ(seen.size(), chip->size()) << when << ": " << chip->text().toStdString()
                                                 << " is cut off";
            EXPECT_TRUE(reaches(chip, chip->rect().center())) << when;
        }
    }

    // Checks that every card of the shown category comes into the window by turning the wheel
    // over the grid, and that the body around the grid does not move meanwhile.
    void expectEveryCardReachable(SalesPage &page, const char *when)
    {
        QListView *grid = page.productGrid();
        QWidget *viewport = grid->viewport();
        QAbstractButton *chip = page.categoryChips().value(0);
        ASSERT_NE(chip, nullptr);
        const QPoint chipAt = inWindow(chip, QPoint());
        const QPoint over = viewport->rect().center();
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex index = grid->model()->index(row, 0);
            const bool inView = wheelIntoView(grid, index);
            const QRect card = grid->visualRect(index);
            EXPECT_TRUE(inView)
                << when << ": card " << row << " of " << grid->model()->rowCount()
                << " never comes into the grid";
            EXPECT_TRUE(reaches(viewport, card.center()) && grid->indexAt(card.center()) == index)
                << when << ": card " << row << " is not where a finger finds it";
            // Nothing but the grid scrolls: the chips stay where they are.
            EXPECT_EQ(inWindow(chip, QPoint()), chipAt) << when << ": the body scrolled";
        }
        // The wheel over the chips moves nothing either.
        wheelAt(chip, chip->rect().center(), true);
        QCoreApplication::processEvents();
        EXPECT_EQ(inWindow(chip, QPoint()), chipAt) << when << ": the body scrolled under the chips";
        for (int step = 0; step < 40; ++step)
            wheelAt(viewport, over, false);
        QCoreApplication::processEvents();
    }

    ShellFixture shell;
    std::unique_ptr<KorvaneApp> window;
    QTemporaryDir pictures;
    qint64 coffee = 0;
};

const QList<QSize> kTillSizes {QSize(1024, 600), QSize(1366, 768), QSize(1920, 1080)};

TEST_P(SalesWindowTest, ChipsStandWholeAndEveryCardIsReachable)
{
    SalesPage &page = openSales();
    picture(QStringLiteral("opened"));
    expectChipsWhole(page, "opened");
    expectEveryCardReachable(page, "opened");

    // Another category by a click on its chip, then back.
    QAbstractButton *tea = findButton(&page, QStringLiteral("Trà"));
    ASSERT_NE(tea, nullptr);
    clickAt(tea);
    ASSERT_TRUE(waitFor([&] { return page.isSettled() && page.productModel()->rowCount() == 2; }));
    picture(QStringLiteral("tea"));
    expectChipsWhole(page, "tea chosen");
    clickAt(findButton(&page, QStringLiteral("Cà phê")));
    ASSERT_TRUE(waitFor([&] { return page.isSettled() && page.productModel()->rowCount() == 14; }));

    // Leaving by the back arrow and coming back builds the screen anew: the chips come back
    // whole.
    QToolButton *back = page.findChild<PageScaffold *>()->backButton();
    ASSERT_TRUE(back->isVisible());
    clickAt(back);
    ASSERT_TRUE(waitFor([this] { return window->router().location() == paths::home; }));
    SalesPage &again = openSales();
    expectChipsWhole(again, "opened again");
    expectEveryCardReachable(again, "opened again");
}

TEST_P(SalesWindowTest, OneSaleByMouseKeepsTheGridStillAndEscapeClosesThePicker)
{
    SalesPage &page = openSales();
    QListView *grid = page.productGrid();
    const int columns = columnsOf(grid);
    EXPECT_GE(columns, 1);
    // The cards share the grid's width: no more than a gap and a scroll bar is left over.
    EXPECT_GE(rightmostCardEdge(grid),
        grid->viewport()->width() - 12 - grid->verticalScrollBar()->sizeHint().width())
        << "the cards leave the grid's right part empty";
    const auto expectColumnsKept = [&](const char *when) {
        settleLayout(*window);
        EXPECT_EQ(columnsOf(grid), columns) << when;
    };
    const auto cardOf = [&](const QString &name) {
        const QList<Product> &rows = page.productModel()->rows();
        for (int row = 0; row < rows.size(); ++row)
            if (rows[row].name == name)
                return page.productModel()->index(row, 0);
        return QModelIndex();
    };

    // "Cà phê sữa" asks for its option; Escape closes the picker and adds nothing.
    const QModelIndex milk = cardOf(QStringLiteral("Cà phê sữa"));
    ASSERT_TRUE(milk.isValid());
    bool pickerClosed = false;
    whenDialogOpens([](QDialog *d) { return d->findChild<QListWidget *>() != nullptr; },
        [&](QDialog *) {
            press(window.get(), Qt::Key_Escape);
            pickerClosed = true;
        });
    tapCard(grid, milk);
    ASSERT_TRUE(waitFor([&] { return pickerClosed && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(window->router().location(), paths::sales);
    EXPECT_FALSE(shell.services().selectedOrder().value().has_value());
    expectColumnsKept("after the option picker was dismissed");

    // Then "Size L" by a click on its row: a take-away order opens with that line.
    whenDialogOpens([](QDialog *d) { return d->findChild<QListWidget *>() != nullptr; },
        [&](QDialog *dialog) {
            QListWidget *list = dialog->findChild<QListWidget *>();
            const QList<QListWidgetItem *> found = list->findItems(QStringLiteral("Size L"), Qt::MatchStartsWith);
            ASSERT_EQ(found.size(), 1);
            clickAt(list->viewport(), list->visualItemRect(found.first()).center());
        });
    tapCard(grid, milk);
    ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && page.cart()->model()->rowCount() == 1; }));
    picture(QStringLiteral("order-selected"));
    expectColumnsKept("after the order was selected");
    expectChipsWhole(page, "order selected");
    expectEveryCardReachable(page, "order selected");

    // "Cà phê đen" has no options: a tap adds it at once.
    const QModelIndex black = cardOf(QStringLiteral("Cà phê đen"));
    tapCard(grid, black);
    ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && page.cart()->model()->rowCount() == 2; }));
    EXPECT_EQ(page.cart()->model()->rows().at(1).productNameSnapshot, QStringLiteral("Cà phê đen"));
    expectColumnsKept("after a second line");

    // A discount of 10 %: the total is read out at once, and never drawn cut off.
    QList<QLabel *> amounts;
    for (QLabel *label : page.cart()->findChildren<QLabel *>())
        if (label->alignment() & Qt::AlignRight)
            amounts << label;
    ASSERT_FALSE(amounts.isEmpty());
    QStringList clipped;
    struct ClipWatch : QObject
    {
        QStringList *clipped;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *label = static_cast<QLabel *>(watched);
            if (event->type() == QEvent::Paint && !label->text().isEmpty()
                && label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
                *clipped << label->text() + QStringLiteral(" in %1 px").arg(label->contentsRect().width());
            return false;
        }
    } watch;
    watch.clipped = &clipped;
    for (QLabel *label : amounts)
        label->installEventFilter(&watch);
    // An X server has the window painted at once where a closing dialog uncovers it, between
    // the cart's change and the next layout pass: paint at that moment, on any platform.
    const QMetaObject::Connection paintAtOnce
        = QObject::connect(page.cart(), &CartPane::refreshed, window.get(), [this] { window->repaint(); });
    whenDialogOpens([](QDialog *d) { return showsButton(d, QStringLiteral("Áp dụng")); },
        [&](QDialog *dialog) {
            auto *discount = qobject_cast<DiscountDialog *>(dialog);
            ASSERT_NE(discount, nullptr);
            QLineEdit *percent = discount->percentField();
            clickAt(percent);
            QTest::keyClicks(percent, QStringLiteral("10"));
            clickAt(findButton(dialog, QStringLiteral("Áp dụng")));
        });
    clickAt(page.cart()->discountButton());
    // The cart may show the new total before the dialog has heard that it was stored: the
    // cashier taps on once the dialog has gone, as a tap on the window behind it does nothing.
    ASSERT_TRUE(waitFor([&] {
        return page.cart()->totalsRows().size() == 3
            && page.cart()->totalsRows().last().second == Money(45000).format()
            && !QApplication::activeModalWidget();
    })) << (QApplication::activeModalWidget()
                   ? visibleTexts(*QApplication::activeModalWidget()).join(QStringLiteral(" | ")).toStdString()
                   : std::string("no dialog"))
        << [&] {
               QStringList rows;
               for (const auto &[label, amount] : page.cart()->totalsRows())
                   rows << label + QStringLiteral(" ") + amount;
               return rows.join(QStringLiteral(", ")).toStdString();
           }();
    // Paint what shows now, and for the moments after.
    for (int i = 0; i < 30; ++i) {
        window->repaint();
        QTest::qWait(10);
    }
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QStringLiteral("; ")).toStdString();
    picture(QStringLiteral("discounted"));
    expectColumnsKept("after the discount dialog");
    QObject::disconnect(paintAtOnce);
    for (QLabel *label : amounts)
        label->removeEventFilter(&watch);

    // Payment: "Đủ", "Xác nhận thanh toán", then "Xong" on the change.
    bool paidShown = false;
    bool paymentShown = false;
    int paymentResult = -1;
    whenDialogOpens([](QDialog *d) { return showsButton(d, QStringLiteral("Xác nhận thanh toán")); },
        [&](QDialog *dialog) {
            paymentShown = true;
            QObject::connect(dialog, &QDialog::finished, dialog, [&](int r) { paymentResult = r; });
            clickAt(findButton(dialog, QStringLiteral("Đủ")));
            whenDialogOpens([](QDialog *d) { return showsButton(d, QStringLiteral("Xong")); },
                [&](QDialog *paid) {
                    paidShown = true;
                    clickAt(findButton(paid, QStringLiteral("Xong")));
                });
            clickAt(findButton(dialog, QStringLiteral("Xác nhận thanh toán")));
        });
    clickAt(page.cart()->payButton());
    ASSERT_TRUE(waitFor([&] { return paidShown && !QApplication::activeModalWidget(); }))
        << "payment shown: " << paymentShown << ", its result: " << paymentResult
        << "; paid shown: " << paidShown << "; "
        << (QApplication::activeModalWidget()
                   ? visibleTexts(*QApplication::activeModalWidget()).join(QStringLiteral(" | ")).toStdString()
                   : std::string("no dialog"));
    EXPECT_FALSE(shell.services().selectedOrder().value().has_value());
    AppDatabase &db = *shell.services().database();
    const QList<CafeOrder> paid = shell.onWorker([&db] {
        const auto &o = db.orders();
        return o.select().where(o.status.equals(OrderStatus::paid)).get();
    });
    ASSERT_EQ(paid.size(), 1);
    EXPECT_EQ(paid.first().totalVnd, 45000);
    picture(QStringLiteral("paid"));
    expectColumnsKept("after the payment");

    // A resize there and back gives the same columns.
    window->resize(GetParam() + QSize(37, 23));
    settleLayout(*window);
    window->resize(GetParam());
    expectColumnsKept("after a resize there and back");
    expectChipsWhole(page, "after a resize");
    expectEveryCardReachable(page, "after a resize");
}

TEST_P(SalesWindowTest, CategoriesTakeOneRowAndLeaveTwoRowsOfCards)
{
    // A month-old café's eleven categories, then a grocery's forty.
    addCategoriesUpTo(11);
    SalesPage &page = openSales();
    for (const int count : {11, 40}) {
        addCategoriesUpTo(count, &page);
        // The new categories may come first and are empty: the cashier taps the coffees.
        for (QAbstractButton *chip : page.categoryChips())
            if (chip->text() == QStringLiteral("Cà phê")) {
                for (int step = 0; step < 40 && !wholeInView(chip); ++step)
                    clickAt(page.categoryRow()->forwardArrow());
                clickAt(chip);
            }
        ASSERT_TRUE(waitFor([&] { return page.shownCategory() == coffee && page.isSettled(); }));
        settleLayout(*window);
        picture(QStringLiteral("%1-categories").arg(count));
        const QList<QAbstractButton *> chips = page.categoryChips();
        ASSERT_EQ(chips.size(), count);
        int tallest = 0;
        std::set<int> tops;
        for (QAbstractButton *chip : chips) {
            tallest = std::max(tallest, chip->height());
            tops.insert(inWindow(chip, QPoint()).y());
        }
        EXPECT_EQ(tops.size(), 1u) << count << " categories wrap onto " << tops.size() << " rows";
        // Below the one row of chips come the cards, a gap apart.
        const int chipsBottom = *tops.begin() + tallest;
        EXPECT_LE(inWindow(page.productGrid(), QPoint()).y() - chipsBottom, 24)
            << count << " categories keep the grid "
            << inWindow(page.productGrid(), QPoint()).y() - chipsBottom << " px below the chips";
        const std::set<int> rows = wholeCardRows(page.productGrid());
        EXPECT_GE(rows.size(), 2u) << count << " categories leave "
                                   << page.productGrid()->viewport()->height()
                                   << " px to the cards: " << rows.size() << " whole rows";
        // The chosen chip shows whole, where a finger finds it.
        for (QAbstractButton *chip : chips) {
            if (chip->isChecked()) {
                EXPECT_TRUE(wholeInView(chip)) << count << " " << chip->text().toStdString();
            }
        }
    }
}

TEST_P(SalesWindowTest, TheCategoryRowScrollsSidewaysByArrowsWheelDragAndKeys)
{
    addCategoriesUpTo(40);
    SalesPage &page = openSales();
    ChipRow *row = page.categoryRow();
    const QList<QAbstractButton *> chips = page.categoryChips();
    ASSERT_EQ(chips.size(), 40);
    const std::optional<qint64> shown = page.shownCategory();
    QAbstractButton *first = chips.first();
    QAbstractButton *last = chips.last();

    // More chips follow, and the row says so.
    EXPECT_FALSE(wholeInView(last));
    ASSERT_TRUE(row->forwardArrow()->isVisible());
    EXPECT_TRUE(row->forwardArrow()->isEnabled());
    EXPECT_TRUE(row->backArrow()->isVisible());
    EXPECT_FALSE(row->backArrow()->isEnabled());

    // The arrows: forward to the last chip, back to the first; neither changes the category.
    for (int step = 0; step < 40 && !wholeInView(last); ++step)
        clickAt(row->forwardArrow());
    EXPECT_TRUE(wholeInView(last)) << "the forward arrow never reaches the last chip";
    EXPECT_FALSE(row->forwardArrow()->isEnabled());
    EXPECT_TRUE(row->backArrow()->isEnabled());
    for (int step = 0; step < 40 && !wholeInView(first); ++step)
        clickAt(row->backArrow());
    EXPECT_TRUE(wholeInView(first)) << "the back arrow never reaches the first chip";
    EXPECT_EQ(page.shownCategory(), shown);

    // The wheel over the chips moves the row, and only the row.
    const QPoint gridAt = inWindow(page.productGrid(), QPoint());
    const int start = rowPosition(chips);
    wheelAt(row->viewport(), row->viewport()->rect().center(), true);
    QCoreApplication::processEvents();
    EXPECT_LT(rowPosition(chips), start) << "a notch of the wheel does not move the row";
    for (int notch = 0; notch < 200 && !wholeInView(last); ++notch)
        wheelAt(row->viewport(), row->viewport()->rect().center(), true);
    EXPECT_TRUE(wholeInView(last)) << "the wheel never reaches the last chip";
    EXPECT_EQ(inWindow(page.productGrid(), QPoint()), gridAt);
    for (int notch = 0; notch < 200 && !wholeInView(first); ++notch)
        wheelAt(row->viewport(), row->viewport()->rect().center(), false);
    ASSERT_TRUE(wholeInView(first));

    // A drag that starts on a chip moves the row with the pointer and chooses nothing.
    QAbstractButton *grabbed = chips.at(1);
    ASSERT_TRUE(wholeInView(grabbed));
    const QPoint from = inWindow(grabbed, grabbed->rect().center());
    QWindow *handle = window->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(handle, from - QPoint(20 * step, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(200, 0));
    QCoreApplication::processEvents();
    EXPECT_NEAR(rowPosition(chips), start - 200, 2) << "the row does not follow the drag";
    EXPECT_FALSE(grabbed->isChecked()) << "the drag chose the chip it started on";
    EXPECT_EQ(page.shownCategory(), shown);
    for (int step = 0; step < 40 && !wholeInView(first); ++step)
        clickAt(row->backArrow());

    // The keyboard: the arrow keys walk the chips, each coming whole into view as it takes
    // the focus.
    activate(window.get());
    clickAt(first);
    ASSERT_TRUE(first->hasFocus());
    for (int n = 1; n < chips.size(); ++n) {
        press(window.get(), Qt::Key_Right);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), chips.at(n)) << "Right from chip " << n - 1;
        EXPECT_TRUE(wholeInView(chips.at(n))) << "chip " << n << " has the focus out of view";
    }
    picture(QStringLiteral("last-category-by-keys"));
    for (int n = chips.size() - 2; n >= 0; --n) {
        press(window.get(), Qt::Key_Left);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), chips.at(n)) << "Left from chip " << n + 1;
        EXPECT_TRUE(wholeInView(chips.at(n))) << "chip " << n << " has the focus out of view";
    }
    EXPECT_EQ(page.shownCategory(), shown) << "walking the chips chose a category";
}

TEST_P(SalesWindowTest, CartLinesNeverOverlapOnceTheListScrolls)
{
    SalesPage &page = openSales();
    const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
    const qint64 order = shell.onWorker([orders] { return orders->createOrder(); });
    shell.services().selectedOrder().set(order);
    const QList<Product> products = page.productModel()->rows();
    QListView *lines = page.cart()->lines();

    // The lines come in one by one as the cashier taps them, the second with a note of two
    // lines, until the list scrolls (and at least four).
    const QString note = QStringLiteral("Ít đá, nhiều sữa, thêm kem phô mai, mang về cho khách");
    for (int n = 0; n < products.size() && (n < 4 || !lines->verticalScrollBar()->isVisible()); ++n) {
        const Product product = products.at(n);
        shell.onWorker([orders, order, product] { orders->addItem(order, product, std::nullopt); });
        ASSERT_TRUE(waitFor([&] {
            return page.cart()->isSettled() && page.cart()->model()->rowCount() == n + 1;
        }));
        if (n == 1) {
            const qint64 item = page.cart()->model()->rows().at(1).id;
            shell.onWorker([orders, item, note] { orders->setItemNote(item, note); });
            ASSERT_TRUE(waitFor([&] {
                return page.cart()->isSettled() && page.cart()->model()->rows().at(1).note == note;
            }));
        }
        settleLayout(*window);
    }
    // The menu's products fill the cart's list at the till's sizes, not on a large screen.
    if (GetParam().height() <= 768) {
        ASSERT_TRUE(lines->verticalScrollBar()->isVisible()) << "the lines never scroll";
    }
    picture(QStringLiteral("cart-scrolls"));

    // Every row is measured at the width it is shown at: as tall as its texts need there, no
    // wider than the list, and clear of the next one.
    const int width = lines->viewport()->width();
    QStyleOptionViewItem option;
    option.initFrom(lines);
    option.font = lines->font();
    option.rect = QRect(0, 0, width, 0);
    EXPECT_FALSE(lines->horizontalScrollBar()->isVisible());
    const QAbstractItemModel *model = lines->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QRect shownRect = lines->visualRect(index);
        EXPECT_LE(shownRect.width(), width) << "line " << row << " is wider than the list";
        const int needed = lines->itemDelegate()->sizeHint(option, index).height();
        EXPECT_GE(shownRect.height(), needed) << "line " << row << " cuts its text";
        if (row + 1 < model->rowCount()) {
            const QRect next = lines->visualRect(model->index(row + 1, 0));
            EXPECT_FALSE(shownRect.intersects(next)) << "line " << row << " overlaps the next";
            // Measured at another width than it is drawn at, a line keeps a gap under its text.
            EXPECT_LE(next.top() - shownRect.top(), needed + lines->spacing())
                << "line " << row << " leaves a gap below it";
        }
    }
}

// While the cash is typed, what is still missing and then the change to hand back stand beside
// the total, whole in sight without scrolling the dialog, at every till size. CTest runs the
// smallest size once more on a screen of that size, where the dialog has the least room.
TEST_P(SalesWindowTest, TheChangeStaysInSightWhileTheCashIsTyped)
{
    const std::shared_ptr<MenuRepository> menu = shell.services().stores()->menu();
    const qint64 category = coffee;
    shell.onWorker([menu, category] { menu->addProduct(category, QStringLiteral("Cà phê chồn"), 70000); });
    SalesPage &page = openSales();
    QModelIndex dear;
    const QList<Product> &rows = page.productModel()->rows();
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row].name == QStringLiteral("Cà phê chồn"))
            dear = page.productModel()->index(row, 0);
    ASSERT_TRUE(dear.isValid());
    tapCard(page.productGrid(), dear);
    ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && page.cart()->model()->rowCount() == 1; }));
    settleLayout(*window);
    // Whole in sight: not cut by the dialog's scrolling body, and inside the part of the dialog
    // the screen shows.
    const auto inSight = [](QWidget *label, QWidget *dialog) {
        const QRect screen = dialog->screen()->availableGeometry();
        const QRect shown = QRect(dialog->mapToGlobal(QPoint()), dialog->size()).intersected(screen);
        const QRect placed(label->mapToGlobal(QPoint()), label->size());
        return label->isVisible() && wholeInView(label) && shown.contains(placed);
    };
    QString shortText;
    QString changeText;
    bool shortInSight = false;
    bool changeInSight = false;
    whenDialogOpens([](QDialog *d) { return qobject_cast<PaymentDialog *>(d) != nullptr; },
        [&](QDialog *dialog) {
            auto *payment = qobject_cast<PaymentDialog *>(dialog);
            QLineEdit *cash = payment->cashField()->lineEdit();
            clickAt(cash);
            QTest::keyClicks(cash, QStringLiteral("100"));
            settleLayout(*dialog);
            shortText = payment->balanceLabel()->text();
            shortInSight = inSight(payment->balanceLabel(), dialog);
            QTest::keyClicks(cash, QStringLiteral("k"));
            settleLayout(*dialog);
            changeText = payment->balanceLabel()->text();
            changeInSight = inSight(payment->balanceLabel(), dialog);
            dialog->reject();
        });
    clickAt(page.cart()->payButton());
    ASSERT_TRUE(waitFor([&] { return !changeText.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(shortText, QStringLiteral("Còn thiếu: ") + money(69900));
    EXPECT_TRUE(shortInSight);
    EXPECT_EQ(changeText, QStringLiteral("Tiền thối: ") + money(30000));
    EXPECT_TRUE(changeInSight);
}

// The salon's kitchen button shows what waits for the stylist whole, and a line of a service of
// seven digits its price and amount, as a person reads them at every till size: the words may
// be shortened or wrapped, a count or an amount never.
TEST_P(SalesWindowTest, CountsAndAmountsAreNeverCut)
{
    const StaffUser manager = *shell.services().session().user();
    shell.signIn(shell.addStaff(QStringLiteral("Chủ tiệm"), StaffRole::owner));
    const std::shared_ptr<SettingsRepository> settings = shell.services().stores()->settings();
    PrinterSettings kitchen;
    kitchen.mode = PrintMode::lan;
    kitchen.host = QStringLiteral("127.0.0.1");
    kitchen.port = 9100;
    shell.onWorker([settings, kitchen] {
        settings->saveLabels(LabelSet::fromTemplate(u"salon"));
        settings->savePrinterSettings(kitchen, PrinterRole::kitchen);
        settings->savePrinterSettings(kitchen, PrinterRole::cashier);
    });
    shell.services().reloadLabels();
    ASSERT_TRUE(waitFor([&] { return shell.services().labels().templateId() == QStringLiteral("salon"); }));
    ASSERT_TRUE(waitFor([&] {
        const PrinterSettingsWatch &watch = printerSettingsWatch(shell.services());
        return printingEnabled(watch) && kitchenPrintingEnabled(watch);
    }));
    shell.signIn(manager);

    // Both printers are set: the kitchen button shares its row with "In tạm tính".
    // A perm for long hair and two haircuts were sent to the stylist; then a wash was added and one haircut
    // taken back.
    const std::shared_ptr<MenuRepository> menu = shell.services().stores()->menu();
    const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
    AppDatabase &db = *shell.services().database();
    const qint64 category = coffee;
    const qint64 id = shell.onWorker([&db, menu, orders, category] {
        const qint64 perm = menu->addProduct(category, QStringLiteral("Uốn tóc"), 1500000);
        menu->addOption(perm, QStringLiteral("Tóc dài quá vai"), 0);
        const auto &p = db.products();
        const auto named = [&](const QString &name) {
            return p.select().where(p.name.equals(name)).get().value(0);
        };
        const qint64 order = orders->createOrder();
        orders->addItem(order, named(QStringLiteral("Uốn tóc")), menu->optionsOf(perm).value(0));
        orders->addItem(order, named(QStringLiteral("Cà phê đen")), std::nullopt);
        orders->addItem(order, named(QStringLiteral("Cà phê đen")), std::nullopt);
        orders->markKitchenSent(order, KitchenSent::of(orders->kitchenDelta(order)));
        orders->addItem(order, named(QStringLiteral("Bạc xỉu")), std::nullopt);
        for (const OrderItem &line : orders->getOrder(order).items)
            if (line.quantity == 2)
                orders->changeItemQuantity(line.id, -1);
        return order;
    });
    SalesPage &page = openSales();
    shell.services().selectedOrder().set(id);
    QPushButton *button = page.cart()->kitchenButton();
    ASSERT_TRUE(waitFor([&] {
        return page.cart()->isSettled() && page.cart()->model()->rowCount() == 3
            && button->text().endsWith(QStringLiteral("(+1, -1)"));
    }));
    settleLayout(*window);
    picture(QStringLiteral("salon-counts"));

    EXPECT_EQ(button->text(), QStringLiteral("In phiếu thực hiện (+1, -1)"));
    EXPECT_TRUE(wholeInView(button));
    const TextsDrawn onButton(button);
    EXPECT_TRUE(onButton.joined().endsWith(QStringLiteral("(+1,-1)"))) << onButton.joined().toStdString();
    // From a roomy till up the words stand whole beside the count.
    if (GetParam().width() >= 1366) {
        EXPECT_EQ(onButton.joined(), QStringLiteral("Inphiếuthựchiện(+1,-1)"));
    }
    EXPECT_TRUE(drawsInside(onButton, button)) << onButton.joined().toStdString();

    CartLinesView *lines = page.cart()->lines();
    const QString amounts
        = TextsDrawn::withoutSpaces(money(1500000) + QStringLiteral(" × 1 = ") + money(1500000));
    const TextsDrawn inCart(lines->viewport());
    EXPECT_TRUE(inCart.joined().contains(amounts)) << inCart.joined().toStdString();
    EXPECT_FALSE(inCart.joined().contains(QChar(0x2026))) << inCart.joined().toStdString();
    EXPECT_TRUE(drawsInside(inCart, lines->viewport())) << inCart.joined().toStdString();
}

// Closing the program while the kitchen has not been told of something says so, opening on
// "Hủy", which keeps the program open; "Vẫn thoát" closes it.
TEST_P(SalesWindowTest, ClosingWhileTheKitchenWaitsSaysSo)
{
    const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
    AppDatabase &db = *shell.services().database();
    shell.onWorker([&db, orders] {
        const auto &p = db.products();
        const Product black
            = p.select().where(p.name.equals(QStringLiteral("Cà phê đen"))).get().value(0);
        const qint64 id = orders->createOrder();
        orders->addItem(id, black, std::nullopt);
        orders->markKitchenSent(id, KitchenSent::of(orders->kitchenDelta(id)));
        orders->addItem(id, black, std::nullopt);
        orders->pay(id, orders->getOrder(id).order.totalVnd, PaymentMethod::cash);
    });
    QString asked;
    whenDialogOpens([](QDialog *d) { return showsButton(d, QStringLiteral("Vẫn thoát")); },
        [&](QDialog *dialog) {
            asked = visibleTexts(*dialog).join(QStringLiteral(" "));
            press(window.get(), Qt::Key_Return); // Enter keeps the program open
        });
    window->close();
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(asked.contains(QStringLiteral("Còn 1 đơn chưa báo tới bếp"))) << asked.toStdString();
    EXPECT_TRUE(window->isVisible());

    whenDialogOpens([](QDialog *d) { return showsButton(d, QStringLiteral("Vẫn thoát")); },
        [](QDialog *dialog) { clickAt(findButton(dialog, QStringLiteral("Vẫn thoát"))); });
    window->close();
    EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
}

// A failure notice on the till covers nothing a person presses: not the cart's title, lines and
// buttons, not the grid or the open orders, and not the "Gửi lại" and "Bỏ qua" of the alerts
// it may be about.
TEST_P(SalesWindowTest, ANoticeCoversNoControlOfTheSaleNorOfTheAlerts)
{
    // Two orders the kitchen is behind on, and the order on the cart.
    const qint64 chosen = twoOrdersTheKitchenIsBehindOnThen(
        [](OrderRepository &orders, AppDatabase &db, const Product &) {
        const auto &p = db.products();
        const qint64 id = orders.createOrder();
        for (const Product &product : p.select().orderBy({p.id.asc()}).get())
            if (product.isActive) {
                try {
                    orders.addItem(id, product, std::nullopt);
                } catch (const AppException &) {
                    // a product that asks for an option is left out
                }
            }
        return id;
    });
    SalesPage &page = openSales();
    shell.services().selectedOrder().set(chosen);
    ASSERT_TRUE(waitFor([&] {
        return page.cart()->isSettled() && page.cart()->model()->rowCount() > 3
            && page.takeBackAlerts()->texts().size() == 2;
    }));
    settleLayout(*window);

    // A failure as the till tells it, naming its order: four lines at the notice's width.
    showErrorNotice(page.cart(),
        QStringLiteral("Chưa gửi món thêm của đơn #12 tới bếp: Không kết nối được máy in "
                       "192.168.1.50:9100. Kiểm tra máy in đã bật, cùng mạng và đúng địa chỉ IP. "
                       "(Connection refused)"));
    const NoticeHost *notice = NoticeHost::findForWindow(window.get());
    ASSERT_NE(notice, nullptr);
    settleLayout(*window);
    picture(QStringLiteral("notice"));
    const QRect placed(notice->mapTo(window.get(), QPoint()), notice->size());
    EXPECT_TRUE(window->rect().contains(placed));
    QList<QWidget *> controls {page.cart()->header(), page.takeBackAlerts()};
    for (QWidget *widget : page.findChildren<QWidget *>())
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractItemView *>(widget))
            controls << widget;
    for (QWidget *control : std::as_const(controls)) {
        if (!control->isVisible())
            continue;
        const QRect shown(control->mapTo(window.get(), QPoint()), control->size());
        EXPECT_FALSE(placed.intersects(shown))
            << control->metaObject()->className() << " \"" << control->objectName().toStdString()
            << "\" " << control->accessibleName().toStdString() << " is under the notice";
    }
    // The alerts' own buttons are there to be pressed, and are reached.
    for (const QString &text : {QStringLiteral("Gửi lại"), QStringLiteral("Bỏ qua")}) {
        QAbstractButton *button = findButton(page.takeBackAlerts(), text);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(reaches(button, button->rect().center())) << text.toStdString();
    }
    QToolButton *close = notice->closeButton();
    clickAt(close);
    EXPECT_TRUE(waitFor([&] { return notice->isHidden(); }));
}

// Two orders the kitchen is behind on, each told why its send failed, besides the order on the
// cart, and more open orders: the alert bar grows until both alerts' "Gửi lại" and "Bỏ qua" are
// in sight, never cut by its fold, while the open orders keep at least three rows.
TEST_P(SalesWindowTest, EveryAlertsButtonsAreInSightAndTheOrdersKeepThreeRows)
{
    // A kitchen printer switched off: a port of 127.0.0.1 where nothing listens.
    const std::shared_ptr<SettingsRepository> settings = shell.services().stores()->settings();
    PrinterSettings kitchen;
    kitchen.mode = PrintMode::lan;
    kitchen.host = QStringLiteral("127.0.0.1");
    {
        QTcpServer gone;
        gone.listen(QHostAddress::LocalHost, 0);
        kitchen.port = gone.serverPort();
    }
    shell.onWorker([settings, kitchen] { settings->savePrinterSettings(kitchen, PrinterRole::kitchen); });
    ASSERT_TRUE(waitFor([&] { return kitchenPrintingEnabled(printerSettingsWatch(shell.services())); }));
    const qint64 chosen = twoOrdersTheKitchenIsBehindOnThen(
        [](OrderRepository &orders, AppDatabase &, const Product &black) {
            for (int n = 0; n < 3; ++n)
                orders.addItem(orders.createOrder(), black, std::nullopt);
            return orders.createOrder();
        });
    SalesPage &page = openSales();
    shell.services().selectedOrder().set(chosen);
    ASSERT_TRUE(waitFor([&] {
        return page.cart()->isSettled() && page.openOrdersView()->model()->rowCount() == 6
            && page.takeBackAlerts()->texts().size() == 2;
    }));
    settleLayout(*window);
    TakeBackAlertBar *bar = page.takeBackAlerts();
    for (int sent = 0; sent < 2; ++sent) {
        const auto withoutReason = [&]() -> QAbstractButton * {
            const QList<QFrame *> rows = bar->widget()->findChildren<QFrame *>(Qt::FindDirectChildrenOnly);
            for (QFrame *row : rows) {
                const auto *text = row->findChild<QLabel *>(QStringLiteral("takeBackAlertText"));
                if (row->isVisibleTo(bar) && text && !text->text().contains(QStringLiteral("máy in")))
                    return findButton(row, QStringLiteral("Gửi lại"));
            }
            return nullptr;
        };
        ASSERT_TRUE(waitFor([&] { return withoutReason() != nullptr; }));
        bar->ensureWidgetVisible(withoutReason());
        clickAt(withoutReason());
        ASSERT_TRUE(waitFor([&] {
            return bar->texts().filter(QStringLiteral("Không kết nối được máy in")).size() == sent + 1;
        })) << bar->texts().join(u'|').toStdString();
    }
    NoticeHost *notice = NoticeHost::findForWindow(window.get());
    clickAt(notice->closeButton());
    ASSERT_TRUE(waitFor([&] { return notice->isHidden(); }));
    bar->verticalScrollBar()->setValue(0);
    settleLayout(*window);
    picture(QStringLiteral("two-alerts"));

    // No alert is cut by the bar's fold: each shows whole or lies wholly below, where the wheel
    // brings it, buttons and all.
    QList<QFrame *> rows;
    for (QFrame *row : bar->widget()->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        if (row->isVisibleTo(bar))
            rows << row;
    ASSERT_EQ(rows.size(), 2);
    const QRect fold = bar->viewport()->rect();
    for (QFrame *row : std::as_const(rows)) {
        const QRect shown(row->mapTo(bar->viewport(), QPoint()), row->size());
        EXPECT_TRUE(fold.contains(shown) || !fold.intersects(shown))
            << "an alert cut by the fold at " << shown.top() << ".." << shown.bottom() << " of "
            << fold.height();
    }
    EXPECT_TRUE(fold.contains(QRect(rows[0]->mapTo(bar->viewport(), QPoint()), rows[0]->size())));
    for (QFrame *row : std::as_const(rows))
        for (const QString &text : {QStringLiteral("Gửi lại"), QStringLiteral("Bỏ qua")}) {
            QAbstractButton *button = findButton(row, text);
            ASSERT_NE(button, nullptr);
            const QPoint foot(button->width() / 2, button->height() - 4);
            for (int notch = 0; notch < 20 && !reaches(button, foot); ++notch) {
                // Over the bar's scroll bar: a wheel the test makes goes to the widget under it
                // alone, never on to the parents that a person's wheel reaches.
                wheelAt(bar->verticalScrollBar(), bar->verticalScrollBar()->rect().center());
                settleLayout(*window);
            }
            EXPECT_TRUE(reaches(button, foot)) << text.toStdString() << " never in sight";
        }
    QListView *list = page.openOrdersView();
    int threeRows = 0;
    for (int row = 0; row < 3; ++row)
        threeRows += list->sizeHintForRow(row);
    EXPECT_GE(list->viewport()->height(), threeRows);
}

// "Chốt ca" typed field by field, each tap aimed where the field showed when the dialog
// opened: the difference line that comes with the counted cash moves no field, so "500k" goes
// into the handover and the note gets its words.
TEST_P(SalesWindowTest, ClosingAShiftFieldByFieldTypesIntoTheFieldsAimedAt)
{
    const std::shared_ptr<ShiftRepository> shifts = shell.services().stores()->shifts();
    const qint64 shiftId = shell.onWorker([shifts] { return shifts->open(500000).id; });
    window->router().push(paths::shift);
    ASSERT_TRUE(waitFor([&] { return window->router().location() == paths::shift; }));
    QWidget *screen = window->router().currentScreen();
    ASSERT_TRUE(waitFor([&] {
        const QAbstractButton *close = findButton(screen, QStringLiteral("Chốt ca"));
        return close && close->isVisible();
    }));
    settleLayout(*window);

    QString counted;
    QString handover;
    QPoint handoverMoved;
    whenDialogOpens([](QDialog *d) { return qobject_cast<ShiftCloseDialog *>(d) != nullptr; },
        [&](QDialog *shown) {
            auto *dialog = static_cast<ShiftCloseDialog *>(shown);
            const auto centreOf = [](const QWidget *field) {
                return field->mapToGlobal(field->rect().center());
            };
            // Where the person sees each field when the dialog opens.
            QLineEdit *handoverField = dialog->handoverField()->lineEdit();
            const QPoint handoverAt = centreOf(handoverField);
            const QPoint noteAt = centreOf(dialog->noteField());
            const auto tapAt = [dialog](QPoint global) {
                QWidget *hit = dialog->childAt(dialog->mapFromGlobal(global));
                ASSERT_NE(hit, nullptr);
                clickAt(hit, hit->mapFromGlobal(global));
            };
            tapAt(centreOf(dialog->countedField()->lineEdit()));
            typeOnKeyboard(QStringLiteral("10600000"));
            ASSERT_TRUE(dialog->differenceLabel()->isVisible());
            settleLayout(*dialog);
            handoverMoved = centreOf(handoverField) - handoverAt;
            tapAt(handoverAt);
            typeOnKeyboard(QStringLiteral("500k"));
            tapAt(noteAt);
            typeOnKeyboard(QStringLiteral("het ca"));
            counted = dialog->countedField()->text();
            handover = dialog->handoverField()->text();
            pressKey(Qt::Key_Return);
        });
    clickAt(findButton(screen, QStringLiteral("Chốt ca")));
    ASSERT_TRUE(waitFor([&] { return !counted.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(handoverMoved, QPoint()) << "the handover field moved under the pointer";
    EXPECT_EQ(counted, QStringLiteral("10.600.000"));
    EXPECT_EQ(handover, QStringLiteral("500k")); // read as the whole text, 500.000 ₫
    const ShiftSummary closed = shell.onWorker([shifts, shiftId] { return shifts->summary(shiftId); });
    ASSERT_TRUE(closed.shift.closedAt.has_value());
    EXPECT_EQ(closed.shift.countedCashVnd, 10600000);
    EXPECT_EQ(closed.shift.handoverVnd, 500000);
    EXPECT_EQ(closed.shift.note, QStringLiteral("het ca"));
}

// "−" acts on the line last chosen: a click on a line's text, after the focus went elsewhere
// while the list was scrolled away from the line chosen before, chooses the clicked line and
// slides nothing else under the pointer.
TEST_P(SalesWindowTest, MinusAfterClickingALinesTextActsOnThatLine)
{
    SalesPage &page = openSales();
    chooseAnOrderOfEveryProduct(shell.services().stores()->orders());
    CartLinesView *lines = page.cart()->lines();
    ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && lines->model()->rowCount() >= 10; }));
    settleLayout(*window);
    const int count = lines->model()->rowCount();
    const auto textOf = [&](int row) {
        const QRect line = lines->visualRect(lines->model()->index(row, 0));
        return QPoint(line.left() + 24, line.top() + 16);
    };
    const auto idAt = [&](int row) {
        return lines->model()->index(row, 0).data(CartItemsModel::idRole).toLongLong();
    };
    activate(window.get());
    // The first line is chosen by a click on its text.
    ASSERT_TRUE(lines->viewport()->rect().contains(textOf(0)));
    clickAt(lines->viewport(), textOf(0));
    ASSERT_TRUE(lines->hasFocus());
    // The list is scrolled to its end, and the focus goes to the open orders.
    for (int step = 0; step < 40 && !lines->viewport()->rect().contains(lines->visualRect(lines->model()->index(count - 1, 0))); ++step) {
        wheelAt(lines->viewport(), lines->viewport()->rect().center(), true);
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(lines->viewport()->rect().contains(textOf(0))) << "the list does not scroll";
    QListView *open = page.openOrdersView();
    clickAt(open->viewport(), QPoint(open->viewport()->width() / 2, open->viewport()->height() - 8));
    ASSERT_FALSE(lines->hasFocus());
    // The last line's text, then "−": that line goes (one unit), and no other.
    const qint64 first = idAt(0);
    const qint64 last = idAt(count - 1);
    clickAt(lines->viewport(), textOf(count - 1));
    QTest::keyClick(window->windowHandle(), Qt::Key_Minus);
    ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && lines->model()->rowCount() == count - 1; }));
    QList<qint64> left;
    for (int row = 0; row < lines->model()->rowCount(); ++row)
        left << idAt(row);
    EXPECT_FALSE(left.contains(last));
    EXPECT_TRUE(left.contains(first));
}

// The cart line the keyboard is on is ringed in the theme's focus colour, at every size: a
// click on a line's text puts the keyboard there, and Down moves it to the next line.
TEST_P(SalesWindowTest, TheCartLineTheKeyboardIsOnIsRinged)
{
    SalesPage &page = openSales();
    chooseAnOrderOfEveryProduct(shell.services().stores()->orders());
    CartLinesView *lines = page.cart()->lines();
    ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && lines->model()->rowCount() >= 3; }));
    settleLayout(*window);
    activate(window.get());
    const QRect first = lines->visualRect(lines->model()->index(0, 0));
    clickAt(lines->viewport(), QPoint(first.left() + 24, first.top() + 16));
    ASSERT_TRUE(lines->hasFocus());
    for (int row : {0, 1}) {
        if (row == 1)
            QTest::keyClick(window->windowHandle(), Qt::Key_Down);
        QCoreApplication::processEvents();
        const QImage shown = lines->viewport()->grab().toImage();
        for (int other : {0, 1}) {
            const QRect line = lines->visualRect(lines->model()->index(other, 0));
            const QColor edge = shown.pixelColor(line.left() + 1, line.center().y());
            EXPECT_EQ(edge == QColor(scheme::primary), other == row)
                << "line " << other << " with line " << row << " focused: "
                << edge.name().toStdString();
        }
    }
}

// The cart's list scrolls to a line only when that line is out of sight: lines coming or going
// on another till leave the lines the cashier sees where they are, so the "−" aimed at one acts
// on it; and a line added out of sight is brought into view.
TEST_P(SalesWindowTest, TheCartScrollsOnlyToALineOutOfSight)
{
    SalesPage &page = openSales();
    const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
    const qint64 id = chooseAnOrderOfEveryProduct(orders);
    CartLinesView *lines = page.cart()->lines();
    ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && lines->model()->rowCount() >= 10; }));
    settleLayout(*window);
    const int count = lines->model()->rowCount();
    const auto controlOf = [&](int row, CartLineDelegate::Control control) {
        return CartLineDelegate::controlRect(lines->visualRect(lines->model()->index(row, 0)), control)
            .center();
    };
    const auto idAt = [&](int row) {
        return lines->model()->index(row, 0).data(CartItemsModel::idRole).toLongLong();
    };
    const auto lineAt = [&](QPoint at) {
        return lines->indexAt(at).data(CartItemsModel::idRole).toLongLong();
    };
    const auto quantityOf = [&](qint64 item) {
        for (const OrderItem &line : page.cart()->model()->rows())
            if (line.id == item)
                return line.quantity;
        return qint64(0);
    };
    const auto wheelUntil = [&](bool down, const std::function<bool()> &done) {
        for (int step = 0; step < 60 && !done(); ++step) {
            wheelAt(lines->viewport(), lines->viewport()->rect().center(), down);
            QCoreApplication::processEvents();
        }
        return done();
    };
    activate(window.get());
    QScrollBar *bar = lines->verticalScrollBar();

    // "+" on the last line, then the list wheeled back to its top.
    ASSERT_TRUE(wheelUntil(true, [&] { return bar->value() == bar->maximum(); }));
    const qint64 last = idAt(count - 1);
    clickAt(lines->viewport(), controlOf(count - 1, CartLineDelegate::Control::increase));
    ASSERT_TRUE(waitFor([&] { return quantityOf(last) == 2; }));
    ASSERT_TRUE(wheelUntil(false, [&] { return bar->value() == 0; }));
    const QPoint minus = controlOf(1, CartLineDelegate::Control::decrease);
    const qint64 aimedAt = lineAt(minus);
    ASSERT_EQ(aimedAt, idAt(1));

    // Another till takes a line out of sight off the order: the lines in sight stay put.
    const qint64 gone = idAt(count - 2);
    shell.onWorker([orders, gone] { orders->removeItem(gone); });
    ASSERT_TRUE(waitFor([&] { return page.cart()->isSettled() && lines->model()->rowCount() == count - 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0) << "the list scrolled by itself";
    EXPECT_EQ(lineAt(minus), aimedAt);
    clickAt(lines->viewport(), minus);
    EXPECT_TRUE(waitFor([&] { return quantityOf(aimedAt) == 0 || lines->model()->rowCount() == count - 2; }));
    EXPECT_EQ(quantityOf(last), 2) << "the \"−\" acted on another line";

    // A line another till adds, out of sight below, is brought into view.
    const std::shared_ptr<MenuRepository> menu = shell.services().stores()->menu();
    const qint64 category = coffee;
    AppDatabase &db = *shell.services().database();
    shell.onWorker([&db, orders, menu, category, id] {
        const qint64 egg = menu->addProduct(category, QStringLiteral("Cà phê trứng"), 35000);
        const auto &p = db.products();
        orders->addItem(id, p.select().where(p.id.equals(egg)).getSingle(), std::nullopt);
    });
    ASSERT_TRUE(waitFor([&] { return lines->model()->rowCount() == count - 1; }));
    const int added = lines->model()->rowCount() - 1;
    EXPECT_TRUE(waitFor([&] {
        return lines->viewport()->rect().contains(lines->visualRect(lines->model()->index(added, 0)));
    }));
}

INSTANTIATE_TEST_SUITE_P(TillSizes, SalesWindowTest, testing::ValuesIn(kTillSizes),
    [](const testing::TestParamInfo<QSize> &info) {
        return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
    });

} // namespace
