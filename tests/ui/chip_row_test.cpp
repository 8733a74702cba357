// The one-row chip strip on its own: as high as one chip whatever the number of chips, and
// scrolled sideways by the arrows, the wheel, a drag and the keyboard.

#include "ui/chip_row.h"
#include "widget_test_support.h"
#include "window_input.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ChipRowTest : public testing::Test
{
protected:
    // A window 600 wide holding a row of `count` checkable chips, one checked at a time, in the
    // program's theme: the theme is the application's and stays once any test has set it, so
    // every test here takes it, whatever ran before.
    // The chips are named `names` in turn (the count's default names after them). With
    // `inPage`, the row heads a page taller than the window, which scrolls.
    void build(int count, const QStringList &names = {}, bool inPage = false)
    {
        ensureThemed();
        chips.clear();
        page = nullptr;
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        row = new ChipRow;
        if (inPage) {
            page = new QScrollArea;
            page->setWidgetResizable(true);
            auto *content = new QWidget;
            auto *pageColumn = new QVBoxLayout(content);
            pageColumn->addWidget(row);
            auto *rest = new QWidget;
            rest->setMinimumHeight(2000);
            pageColumn->addWidget(rest);
            page->setWidget(content);
            column->addWidget(page);
        } else {
            column->addWidget(row);
            column->addStretch(1);
        }
        group = new QButtonGroup(window.get());
        for (int n = 0; n < count; ++n) {
            auto *chip = new QPushButton(names.value(n, QStringLiteral("Nhóm hàng %1").arg(n + 1)));
            chip->setCheckable(true);
            chip->setMinimumHeight(44);
            group->addButton(chip);
            row->chipLayout()->addWidget(chip);
            chips.append(chip);
        }
        chips.first()->setChecked(true);
        window->resize(600, 300);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    static void settle()
    {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QTest::qWait(5);
        }
    }

    // Whether `chip` shows whole, where a pointer reaches it.
    static bool wholeInView(const QWidget *chip)
    {
        return chip->visibleRegion().boundingRect().size() == chip->size()
            && reaches(chip, chip->rect().center());
    }

    int position() const { return inWindow(chips.first(), QPoint()).x(); }

    std::unique_ptr<QWidget> window;
    ChipRow *row = nullptr;
    QScrollArea *page = nullptr;
    QButtonGroup *group = nullptr;
    QList<QPushButton *> chips;
};

TEST_F(ChipRowTest, ChipsThatFitShowWithoutArrowsAndStayPut)
{
    build(3);
    EXPECT_FALSE(row->backArrow()->isVisible());
    EXPECT_FALSE(row->forwardArrow()->isVisible());
    for (QPushButton *chip : chips)
        EXPECT_TRUE(wholeInView(chip));
    const int before = position();
    wheelAt(row->viewport(), row->viewport()->rect().center());
    EXPECT_EQ(position(), before);
}

TEST_F(ChipRowTest, ManyChipsTakeOneRowAndTheArrowsReachBothEnds)
{
    build(40);
    int tallest = 0;
    for (QPushButton *chip : chips) {
        tallest = std::max(tallest, chip->height());
        EXPECT_EQ(inWindow(chip, QPoint()).y(), inWindow(chips.first(), QPoint()).y());
    }
    // One row: no taller than a chip or an arrow button beside it.
    EXPECT_LE(row->height(), std::max(tallest, row->forwardArrow()->sizeHint().height()));
    EXPECT_LT(row->height(), 2 * tallest);
    EXPECT_FALSE(wholeInView(chips.last()));
    ASSERT_TRUE(row->forwardArrow()->isVisible());
    EXPECT_TRUE(row->forwardArrow()->isEnabled());
    EXPECT_FALSE(row->backArrow()->isEnabled());
    EXPECT_TRUE(row->hasMoreAfter());
    EXPECT_FALSE(row->hasMoreBefore());

    for (int step = 0; step < 40 && !wholeInView(chips.last()); ++step)
        clickAt(row->forwardArrow());
    EXPECT_TRUE(wholeInView(chips.last()));
    EXPECT_FALSE(row->forwardArrow()->isEnabled());
    EXPECT_TRUE(row->backArrow()->isEnabled());
    for (int step = 0; step < 40 && !wholeInView(chips.first()); ++step)
        clickAt(row->backArrow());
    EXPECT_TRUE(wholeInView(chips.first()));
    // Scrolling chose nothing.
    EXPECT_TRUE(chips.first()->isChecked());
}

// Chips of every width, stepped through by the arrows both ways: each one shows whole at some
// step, so none can be reached only by dragging. A fixed page step passes over a chip cut at
// one edge and leaves it cut at the other.
TEST_F(ChipRowTest, TheArrowsShowEveryChipWholeOnTheWay)
{
    QStringList names;
    for (int n = 0; n < 30; ++n)
        names << QStringLiteral("Nhóm") + QString(n % 7 * 3, u'a') + QString::number(n);
    build(int(names.size()), names);
    ASSERT_TRUE(row->forwardArrow()->isVisible());
    const auto stepThrough = [&](QToolButton *arrow) {
        QSet<QPushButton *> seen;
        for (int step = 0; step < 60; ++step) {
            for (QPushButton *chip : chips)
                if (wholeInView(chip))
                    seen.insert(chip);
            if (!arrow->isEnabled())
                break;
            clickAt(arrow);
        }
        QStringList missed;
        for (QPushButton *chip : chips)
            if (!seen.contains(chip))
                missed << chip->text();
        return missed;
    };
    const QStringList forwards = stepThrough(row->forwardArrow());
    EXPECT_TRUE(forwards.isEmpty())
        << "passed over forwards: " << forwards.join(u',').toStdString();
    const QStringList backwards = stepThrough(row->backArrow());
    EXPECT_TRUE(backwards.isEmpty())
        << "passed over backwards: " << backwards.join(u',').toStdString();
}

TEST_F(ChipRowTest, TheWheelMovesTheRowBothWays)
{
    build(40);
    const int start = position();
    wheelAt(row->viewport(), row->viewport()->rect().center(), true);
    EXPECT_LT(position(), start);
    for (int notch = 0; notch < 200 && !wholeInView(chips.last()); ++notch)
        wheelAt(row->viewport(), row->viewport()->rect().center(), true);
    EXPECT_TRUE(wholeInView(chips.last()));
    for (int notch = 0; notch < 200 && !wholeInView(chips.first()); ++notch)
        wheelAt(row->viewport(), row->viewport()->rect().center(), false);
    EXPECT_EQ(position(), start);
}

// One notch of the wheel down over the middle of `widget`, as the window system delivers it: to
// the widget under the pointer, and on to its parents while none takes it.
void wheelFromThePointer(QWidget *widget)
{
    QWidget *top = widget->window();
    const QPoint at = inWindow(widget, widget->rect().center());
    QWidget *hit = top->childAt(at);
    if (!hit)
        hit = top;
    const QPointF there = hit->mapFrom(top, at);
    QWheelEvent wheel(there, hit->mapToGlobal(there), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(hit, &wheel);
}

// The wheel over a row moves what has something to show: the chips when they overflow the
// row (the page stays put under them, even at the row's end), else the page that holds it.
TEST_F(ChipRowTest, TheWheelScrollsTheChipsWhenTheyOverflowElseThePage)
{
    struct Case
    {
        int chips;
        bool rowMoves;
    };
    for (const Case c : {Case {3, false}, Case {40, true}}) {
        SCOPED_TRACE(c.chips);
        build(c.chips, {}, /*inPage=*/true);
        const int rowStart = position();
        const int pageStart = page->verticalScrollBar()->value();
        wheelFromThePointer(row->viewport());
        if (c.rowMoves) {
            EXPECT_LT(position(), rowStart);
            EXPECT_EQ(page->verticalScrollBar()->value(), pageStart);
        } else {
            EXPECT_EQ(position(), rowStart);
            EXPECT_GT(page->verticalScrollBar()->value(), pageStart);
        }
    }
}

TEST_F(ChipRowTest, ADragMovesTheRowAndClicksNothingWhileATapStillChooses)
{
    build(40);
    const int start = position();
    QPushButton *grabbed = chips.at(1);
    const QPoint from = inWindow(grabbed, grabbed->rect().center());
    QWindow *handle = window->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(handle, from - QPoint(15 * step, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(150, 0));
    EXPECT_EQ(position(), start - 150);
    EXPECT_FALSE(grabbed->isChecked());
    EXPECT_FALSE(grabbed->isDown());

    // A plain tap on a chip still chooses it: one the drag brought into view, wherever the
    // chips' widths put it.
    QPushButton *tapped = nullptr;
    for (int n = chips.indexOf(grabbed) + 1; n < chips.size() && !tapped; ++n)
        if (wholeInView(chips.at(n)))
            tapped = chips.at(n);
    ASSERT_NE(tapped, nullptr) << "no chip shows whole after the drag";
    clickAt(tapped);
    EXPECT_TRUE(tapped->isChecked());
}

TEST_F(ChipRowTest, TheFocusedChipComesIntoView)
{
    build(40);
    clickAt(chips.first());
    ASSERT_TRUE(chips.first()->hasFocus());
    for (int n = 1; n < chips.size(); ++n) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        ASSERT_EQ(QApplication::focusWidget(), chips.at(n));
        EXPECT_TRUE(wholeInView(chips.at(n))) << "chip " << n;
    }
    for (int n = chips.size() - 2; n >= 0; --n) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Left);
        ASSERT_EQ(QApplication::focusWidget(), chips.at(n));
        EXPECT_TRUE(wholeInView(chips.at(n))) << "chip " << n;
    }
}

} // namespace

namespace {

// Home and End go to the first and the last of forty groups at once, choosing it as the arrow
// keys do, and bring it into view.
TEST_F(ChipRowTest, HomeAndEndGoToTheFirstAndTheLastChip)
{
    build(40);
    chips.first()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->windowHandle(), Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), chips.last());
    EXPECT_TRUE(chips.last()->isChecked());
    settle();
    EXPECT_TRUE(wholeInView(chips.last()));
    QTest::keyClick(window->windowHandle(), Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), chips.first());
    EXPECT_TRUE(chips.first()->isChecked());
    settle();
    EXPECT_TRUE(wholeInView(chips.first()));
}

} // namespace
