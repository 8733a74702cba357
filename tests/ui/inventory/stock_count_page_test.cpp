#include "app/screen_catalogue.h"
#include "data/db/sqlite_executor.h"
#include "features/inventory/inventory_watch.h"
#include "features/inventory/stock_count_page.h"
#include "features/settings/limited_text_field.h"
#include "inventory/inventory_ui_fixture.h"
#include "services/paths.h"
#include "keyboard_support.h"
#include "support/held_lanes.h"
#include "ui/quantity_field.h"
#include "window_input.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Counts and declines every question that opens while it lives, so an Enter that asks fails
// the test instead of leaving it waiting on the question.
class QuestionsDeclined
{
public:
    QuestionsDeclined()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *question = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (question && question->isVisible()) {
                ++asked;
                question->reject();
            }
        });
        timer_.start();
    }

    int asked = 0;

private:
    QTimer timer_;
};

class StockCountPageTest : public InventoryUiFixture
{
protected:
    void SetUp() override
    {
        InventoryUiFixture::SetUp();
        beans = addIngredient(u("Cà phê hạt"));
        receive(beans, 1000, 50'000);
        milk = addIngredient(u("Sữa"), u("ml"));
        auto store = inventory();
        onWorker([=, this] { store->writeOff(milk, 20, u("Đổ vỡ"), false); }); // -20 ml
        sugar = addIngredient(u("Đường"));
        receive(sugar, 300, 6'000);
    }
    static void type(NumberField *field, const QString &text)
    {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }

    qint64 beans = 0;
    qint64 milk = 0;
    qint64 sugar = 0;
};

} // namespace

TEST_F(StockCountPageTest, DifferencesAndEstimateFollowTheTypedCounts)
{
    StockCountPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return page.countField(beans) != nullptr; }));
    EXPECT_EQ(page.estimateLabel()->text(), u("Giá trị chênh lệch ước tính: 0\u00A0₫"));

    type(page.countField(beans), u("700"));
    EXPECT_EQ(page.differenceLabel(beans)->text(), u("-300 g"));
    // A shortage shows in the scheme's error colour, as the style sheet gives it.
    EXPECT_EQ(page.differenceLabel(beans)->palette().color(QPalette::WindowText), QColor(0xFFBA1A1A));
    EXPECT_EQ(page.estimateLabel()->text(), u("Giá trị chênh lệch ước tính: -15.000\u00A0₫"));

    type(page.countField(milk), u("50"));
    EXPECT_EQ(page.differenceLabel(milk)->text(), u("+70 ml"));
    type(page.countField(sugar), u("300"));
    EXPECT_EQ(page.differenceLabel(sugar)->text(), u("Khớp"));
    // Neither the negative stock nor the match changes the estimate.
    EXPECT_EQ(page.estimateLabel()->text(), u("Giá trị chênh lệch ước tính: -15.000\u00A0₫"));

    EXPECT_EQ(page.confirmQuestion(),
        u("Xác nhận kiểm kê 3 nguyên liệu? 2 nguyên liệu lệch sẽ được điều chỉnh tồn kho theo "
          "số đếm. Không hoàn tác được (chỉ đảo từng phiếu)."));
}

TEST_F(StockCountPageTest, ConfirmingPostsTheCountAndEmptiesTheForm)
{
    StockCountPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return page.countField(beans) != nullptr; }));

    page.confirm();
    EXPECT_EQ(noticeOf(page), u("Hãy nhập số đếm cho ít nhất một nguyên liệu."));

    type(page.countField(beans), u("700"));
    page.noteField()->setText(u("cuối tuần"));
    whenModalOpens([](QDialog *dialog) { dialog->reject(); });
    page.confirm(); // declined: nothing happens
    EXPECT_EQ(page.countField(beans)->text(), u("700"));

    whenModalOpens([](QDialog *dialog) { dialog->accept(); });
    page.confirm();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u("Đã xác nhận")); }));
    const qint64 id = onWorker([s = inventory()] { return s->counts().first().id; });
    EXPECT_EQ(noticeOf(page), u("Đã xác nhận kiểm kê #") + QString::number(id) + u("."));
    EXPECT_EQ(page.countField(beans)->text(), QString());
    EXPECT_EQ(page.noteField()->text(), QString());
    EXPECT_FALSE(page.isBusy());
    EXPECT_EQ(ingredient(beans).stockQty, 700);

    // The new count heads the list, and the rows show the counted stock.
    ASSERT_TRUE(waitFor([&] { return page.countsModel()->rowCount() == 1; }));
    const QStandardItem *tile = page.countsModel()->item(0);
    EXPECT_TRUE(tile->text().startsWith(u("Kiểm kê #") + QString::number(id) + u(" · ")));
    EXPECT_TRUE(tile->text().endsWith(me.displayName + u(" · cuối tuần")));
    ASSERT_EQ(tile->rowCount(), 1);
    EXPECT_EQ(tile->child(0, 0)->text(), u("Cà phê hạt\nMáy 1.000 g → đếm 700 g"));
    EXPECT_EQ(tile->child(0, 1)->text(), u("-300 g · -15.000\u00A0₫"));
    const auto shows = [&](const QString &text) {
        for (const QLabel *label : page.findChildren<QLabel *>()) {
            if (label->text() == text)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return shows(u("Tồn máy 700 g")); }));
}

TEST_F(StockCountPageTest, ARefusedCountKeepsEverythingTyped)
{
    StockCountPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] { return page.countField(beans) != nullptr; }));
    type(page.countField(beans), u("1000000001"));
    page.noteField()->setText(u("giữ lại"));
    whenModalOpens([](QDialog *dialog) { dialog->accept(); });
    page.confirm();
    ASSERT_TRUE(waitFor([&] { return !noticeOf(page).isEmpty(); }));
    EXPECT_EQ(noticeOf(page), u("Số đếm không hợp lệ."));
    EXPECT_EQ(page.countField(beans)->text(), u("1.000.000.001"));
    EXPECT_EQ(page.noteField()->text(), u("giữ lại"));
    EXPECT_FALSE(page.isBusy());
    EXPECT_TRUE(page.confirmButton()->isEnabled());
}

// Counts are typed one after another: Enter moves on to the next count, then to the note and
// the button; it never asks to confirm the whole count.
TEST_F(StockCountPageTest, EnterMovesToTheNextCountAndNeverConfirms)
{
    StockCountPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] {
        return page.countField(beans) && page.countField(milk) && page.countField(sugar);
    }));
    QList<QLineEdit *> fields;
    for (const qint64 id : {beans, milk, sugar})
        fields << page.countField(id)->lineEdit();
    std::sort(fields.begin(), fields.end(), [&page](QWidget *a, QWidget *b) {
        return a->mapTo(&page, QPoint()).y() < b->mapTo(&page, QPoint()).y();
    });
    const QuestionsDeclined questions;
    QList<QWidget *> next {fields[1], fields[2], page.noteField()->edit(), page.confirmButton()};
    fields[0]->setFocus();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClicks(fields[i], QStringLiteral("10"));
        QTest::keyClick(fields[i], Qt::Key_Return);
        EXPECT_EQ(page.focusWidget(), next[i]) << i;
    }
    QTest::keyClick(page.noteField()->edit(), Qt::Key_Return);
    EXPECT_EQ(page.focusWidget(), page.confirmButton());
    QCoreApplication::processEvents();
    EXPECT_EQ(questions.asked, 0);
}

// A count written so that it reads as more than one number ("7.5", "1,5") is never left out of
// the count, nor emptied with the others after it: Enter on the button asks nothing and puts the
// cursor in the first such count, which says why under itself; written again, all go in.
TEST_F(StockCountPageTest, AnUnclearCountStopsTheConfirmationInsteadOfBeingLeftOut)
{
    StockCountPage page(services(), router);
    show(page);
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_TRUE(waitFor([&] {
        return page.countField(beans) && page.countField(milk) && page.countField(sugar);
    }));
    QList<QuantityField *> down {page.countField(beans), page.countField(milk), page.countField(sugar)};
    std::sort(down.begin(), down.end(), [&page](QWidget *a, QWidget *b) {
        return a->mapTo(&page, QPoint()).y() < b->mapTo(&page, QPoint()).y();
    });
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == down[0]->lineEdit(); }));
    auto questions = std::make_unique<QuestionsDeclined>();

    typeOnKeyboard(u("500"));
    pressKey(Qt::Key_Tab);
    typeOnKeyboard(u("7.5"));
    pressKey(Qt::Key_Tab);
    typeOnKeyboard(u("1,5"));
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), page.confirmButton());
    pressKey(Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(questions->asked, 0);
    EXPECT_EQ(QApplication::focusWidget(), down[1]->lineEdit());
    EXPECT_TRUE(down[1]->noteLabel()->isVisible());
    EXPECT_TRUE(down[2]->noteLabel()->isVisible());
    // A count is of whole units: "7.5" is refused with the sentence that says so.
    EXPECT_TRUE(down[1]->noteLabel()->text().startsWith(QStringLiteral("Số lượng chỉ nhận số ")))
        << down[1]->noteLabel()->text().toStdString();
    EXPECT_EQ(down[1]->text(), u("7.5"));
    EXPECT_EQ(down[2]->text(), u("1,5"));
    EXPECT_TRUE(onWorker([s = inventory()] { return s->counts(); }).isEmpty());
    questions.reset();

    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeOnKeyboard(u("8"));
    pressKey(Qt::Key_Tab); // Tab selects the whole count, which the next key replaces
    typeOnKeyboard(u("2"));
    EXPECT_FALSE(down[1]->noteLabel()->isVisible());
    EXPECT_FALSE(down[2]->noteLabel()->isVisible());
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), page.confirmButton());
    whenModalOpens([](QDialog *question) { question->accept(); });
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u("Đã xác nhận")); }));
    QList<qint64> stock;
    for (const QuantityField *field : std::as_const(down)) {
        for (const qint64 id : {beans, milk, sugar}) {
            if (page.countField(id) == field)
                stock << ingredient(id).stockQty;
        }
    }
    EXPECT_EQ(stock, (QList<qint64> {500, 8, 2}));
}

// On a till's small screen the counts go below the fold: Enter down the counts, to the note and
// to the button scrolls the page along, so the cursor is never out of sight.
TEST_F(StockCountPageTest, EnterDownTheCountsKeepsTheCursorInSightOnASmallScreen)
{
    for (const char *name : {"Bột cacao", "Đá viên", "Ly nhựa", "Ống hút", "Sữa đặc", "Trà đen"})
        addIngredient(u(name));
    StockCountPage page(services(), router);
    page.resize(1024, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }));
    const auto inSight = [&page] {
        QWidget *focus = QApplication::focusWidget();
        auto *scroll = page.findChild<QScrollArea *>();
        const QRect shown(focus->mapTo(scroll->viewport(), QPoint()), focus->size());
        return scroll->viewport()->rect().contains(shown);
    };
    ASSERT_TRUE(inSight());
    for (int count = 0; count < 9; ++count) {
        typeOnKeyboard(u("5"));
        pressKey(Qt::Key_Return);
        EXPECT_TRUE(inSight()) << "after count " << count;
    }
    ASSERT_EQ(QApplication::focusWidget(), page.noteField()->edit());
    pressKey(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), page.confirmButton());
    EXPECT_TRUE(inSight()) << "the button is out of sight";
}

// Typed by keyboard alone: the page opens on the first count, Tab goes down the counts as they
// show, then to the note and the button; a confirmed count leaves the focus on the button, with
// nothing moved (not on the back arrow, where a blind Enter would leave the page).
TEST_F(StockCountPageTest, TabGoesDownTheCountsAndAConfirmedCountKeepsTheFocus)
{
    StockCountPage page(services(), router);
    show(page);
    ASSERT_TRUE(waitFor([&] {
        return page.countField(beans) && page.countField(milk) && page.countField(sugar);
    }));
    QList<QWidget *> down;
    for (const qint64 id : {beans, milk, sugar})
        down << page.countField(id)->lineEdit();
    std::sort(down.begin(), down.end(), [&page](QWidget *a, QWidget *b) {
        return a->mapTo(&page, QPoint()).y() < b->mapTo(&page, QPoint()).y();
    });
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == down[0]; }))
        << "the note has it: " << (QApplication::focusWidget() == page.noteField()->edit());
    down << page.noteField()->edit() << page.confirmButton();
    down[0]->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 1; i < down.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), down[i]) << i;
    }

    type(page.countField(sugar), u("250"));
    page.confirmButton()->setFocus(Qt::TabFocusReason);
    whenModalOpens([](QDialog *question) { question->accept(); });
    // The save is held until the window is active again, so it ends after that, whatever the
    // scheduler does.
    WorkerHold worker(*services().database());
    QTest::keyClick(page.confirmButton(), Qt::Key_Space);
    // The question gone, the window manager gives the page's window its activation back while
    // the count is saved.
    page.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.window()));
    EXPECT_FALSE(page.confirmButton()->isEnabled()) << "the count is not being saved";
    worker.open();
    ASSERT_TRUE(waitFor([&] { return noticeOf(page).startsWith(u("Đã xác nhận")); }));
    EXPECT_EQ(ingredient(sugar).stockQty, 250);
    EXPECT_TRUE(waitFor([&] { return page.window()->focusWidget() == page.confirmButton(); }))
        << "focus on " << (page.window()->focusWidget()
                                 ? page.window()->focusWidget()->metaObject()->className()
                                 : "nothing");
}

// A list read again (an ingredient added on another machine, which sorts first) never moves the
// cursor out of the count being typed: not from the first count the page gave, where only the
// typing tells that the person took over, nor from one the person went to by Tab or by a click.
TEST_F(StockCountPageTest, AListReadAgainLeavesTheCursorInTheCountBeingTyped)
{
    enum class Reach { stayOnFirst, tabTwice, click };
    const struct
    {
        const char *name;
        Reach reach;
        int row;
        const char *added; // sorts before every name already listed
    } cases[] = {
        {"typed in the first count", Reach::stayOnFirst, 0, "Bột 3"},
        {"Tab to the third count", Reach::tabTwice, 2, "Bột 2"},
        {"click on the third count", Reach::click, 2, "Bột 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StockCountPage page(services(), router);
        show(page);
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        // The counts as the screen shows them, top to bottom.
        const auto shownCounts = [&page] {
            QList<QLineEdit *> fields;
            for (QLineEdit *edit : page.findChildren<QLineEdit *>()) {
                if (edit->isVisible() && edit != page.noteField()->edit())
                    fields << edit;
            }
            std::sort(fields.begin(), fields.end(), [&page](QWidget *a, QWidget *b) {
                return a->mapTo(&page, QPoint()).y() < b->mapTo(&page, QPoint()).y();
            });
            return fields;
        };
        ASSERT_TRUE(waitFor([&] { return shownCounts().size() >= 3; }));
        const QList<QLineEdit *> before = shownCounts();
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == before[0]; }));
        if (c.reach == Reach::tabTwice) {
            pressKey(Qt::Key_Tab);
            pressKey(Qt::Key_Tab);
        } else if (c.reach == Reach::click) {
            clickAt(before[c.row]);
        }
        QLineEdit *typing = before[c.row];
        ASSERT_EQ(QApplication::focusWidget(), typing);
        typeOnKeyboard(u("7.5"));
        ASSERT_EQ(typing->text(), u("7.5"));

        // Another machine adds an ingredient: its statements reach the file on a connection of
        // their own, and its notice the host's live lists.
        {
            SqliteExecutor other(QDir(shell.folder()).filePath(AppDatabase::fileName()));
            other.insert(u("INSERT INTO ingredients (name, unit, created_at) "
                           "SELECT ?1, unit, created_at FROM ingredients LIMIT 1"),
                {u(c.added)});
            other.close();
        }
        services().database()->markTablesUpdated({u("ingredients")});
        ASSERT_TRUE(waitFor([&] {
            const QList<QLineEdit *> now = shownCounts();
            return now.size() == before.size() + 1 && now[0] != before[0];
        })) << "the new row is not shown first";
        QCoreApplication::processEvents();

        EXPECT_EQ(QApplication::focusWidget(), typing);
        typeOnKeyboard(u("0"));
        EXPECT_EQ(typing->text(), u("7.50"));
        EXPECT_TRUE(shownCounts()[0]->text().isEmpty());
    }
}

// The confirmed counts are reached by Tab after the button that confirmed one, not the app bar's
// back arrow (opened from the stock screen, so the arrow shows): the first count shows the ring
// round its whole row at once, Enter opens its lines and closes them again, and on a till's
// small screen the page follows the ring down the lines.
TEST_F(StockCountPageTest, TheConfirmedCountsOpenByKeyboardAndShowWhereTheKeyboardIs)
{
    registerScreens(router, services());
    router.go(paths::home);
    router.push(paths::inventory);
    router.push(paths::stockCount);
    auto *page = qobject_cast<StockCountPage *>(router.currentScreen());
    ASSERT_NE(page, nullptr);
    router.resize(1024, 600);
    router.show();
    router.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&router));
    ASSERT_TRUE(waitFor([&] { return page->countField(sugar) != nullptr; }));
    for (const qint64 id : {beans, milk, sugar})
        type(page->countField(id), u("250"));
    page->confirmButton()->setFocus(Qt::TabFocusReason);
    whenModalOpens([](QDialog *question) { question->accept(); });
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return page->countsModel()->rowCount() == 1; }));
    QTreeView *counts = page->countsView();
    // A window manager gives the window back its activation when the question closes.
    router.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&router));
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == page->confirmButton(); }));
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), counts)
        << "Tab went to " << QApplication::focusWidget()->metaObject()->className() << " "
        << QApplication::focusWidget()->objectName().toStdString();
    const QModelIndex tile = page->countsModel()->index(0, 0);
    EXPECT_EQ(counts->currentIndex(), tile);
    FocusChange ring = focusChangeOf(counts);
    const QRect row = counts->visualRect(tile).united(counts->visualRect(tile.siblingAtColumn(1)));
    ring.size = row.size();
    EXPECT_TRUE(ring.isRing()) << ring.describe();
    EXPECT_TRUE(row.contains(ring.spread)) << ring.describe();

    pressKey(Qt::Key_Return);
    ASSERT_TRUE(counts->isExpanded(tile));
    // Down the count's lines, on a till's small screen: the page follows the ring.
    auto *scroll = page->findChild<QScrollArea *>();
    for (int line = 0; line < 3; ++line) {
        pressKey(Qt::Key_Down);
        ASSERT_EQ(counts->currentIndex(), page->countsModel()->index(line, 0, tile));
        const QRect shown = counts->visualRect(counts->currentIndex())
                                .translated(counts->viewport()->mapTo(scroll->viewport(), QPoint()));
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "line " << line;
    }
    pressKey(Qt::Key_Home);
    pressKey(Qt::Key_Return);
    EXPECT_FALSE(counts->isExpanded(tile));
    EXPECT_EQ(QApplication::focusWidget(), counts);
    EXPECT_EQ(router.location(), paths::stockCount);
}
