/*
 * Checks how the range bar turns chip clicks and picked days into date selections, and how the
 * flow layout wraps. The clock is fixed, so ranges and labels are the same on whatever day the
 * tests run. A preset chip reports its range through selectionChanged, which the fixture collects
 * in a list; the custom chip opens a modal picker first, so the steps inside it are queued before
 * the click.
 */
#include "ui/date_range_picker.h"
#include "ui/flow_layout.h"
#include "ui/range_bar.h"
#include "widget_test_support.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// With this as now, the last seven days run from 25/02 to 03/03, across the end of a 28-day
// February.
const QDateTime kNow(QDate(2026, 3, 3), QTime(10, 30));

// Selecting a date only moves the highlight; the Return key, sent to the calendar's inner table
// that handles keys, is what enters the day.
void enterDay(QCalendarWidget *calendar, QDate day)
{
    calendar->setSelectedDate(day);
    QTest::keyClick(calendar->findChild<QTableView *>(), Qt::Key_Return);
}

} // namespace

class RangeBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        bar.show();
    }

    // Declared ahead of bar and connection, as members are built in this order: the connection
    // needs a finished bar, and its lambda writes to this list.
    QList<DateSelection> chosen;
    // The clock goes in as a function, so the bar can ask for the time again at each click.
    RangeBar bar {DateSelection::preset(RangePreset::today, kNow), nullptr, [] { return kNow; }};
    QMetaObject::Connection connection = QObject::connect(
        &bar, &RangeBar::selectionChanged, [this](const DateSelection &s) { chosen << s; });
};

TEST_F(RangeBarTest, PresetChipsYieldAFreshRangeAsOfNow)
{
    EXPECT_TRUE(bar.chip(RangePreset::today)->isChecked());
    EXPECT_EQ(bar.labelText(), QStringLiteral("03/03/2026"));

    const struct
    {
        RangePreset preset;
        const char *label;
    } cases[] = {
        {RangePreset::last7, "25/02/2026 – 03/03/2026"},
        {RangePreset::thisMonth, "01/03/2026 – 03/03/2026"}, {RangePreset::today, "03/03/2026"},
        {RangePreset::today, "03/03/2026"}, // the chip already selected gives a fresh range too
    };
    for (const auto &c : cases) {
        bar.chip(c.preset)->click();
        // Stops here when no signal came, since last() must not be called on an empty list.
        ASSERT_FALSE(chosen.isEmpty());
        EXPECT_EQ(chosen.last(), DateSelection::preset(c.preset, kNow));
        EXPECT_EQ(bar.labelText(), QString::fromUtf8(c.label));
        // Exactly one chip may be checked after each click, the custom one included.
        for (const RangePreset other :
            {RangePreset::today, RangePreset::last7, RangePreset::thisMonth, RangePreset::custom})
            EXPECT_EQ(bar.chip(other)->isChecked(), other == c.preset);
    }
    // One signal for each click, so the second click on the chip already selected was reported as
    // well.
    EXPECT_EQ(chosen.size(), 4);
}

TEST_F(RangeBarTest, ChonNgayPicksARangeBetween2020AndToday)
{
    // Queued before the click, because click() returns only once the modal picker has closed.
    whenModalOpens([](QDialog *dialog) {
        auto *calendar = dialog->findChild<QCalendarWidget *>();
        EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
        EXPECT_EQ(calendar->maximumDate(), QDate(2026, 3, 3));
        enterDay(calendar, QDate(2026, 2, 20));
        // One day alone is no range yet, so it cannot be saved.
        EXPECT_FALSE(findButton(dialog, QStringLiteral("Lưu"))->isEnabled());
        enterDay(calendar, QDate(2026, 2, 10)); // before the first day: starts over from it
        // Completes the range: 20/02 was dropped when 10/02 came before it, so the result is 10/02
        // to 14/02.
        enterDay(calendar, QDate(2026, 2, 14));
        findButton(dialog, QStringLiteral("Lưu"))->click();
    });
    bar.chip(RangePreset::custom)->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.last(), DateSelection::custom(QDate(2026, 2, 10), QDate(2026, 2, 14)));
    EXPECT_EQ(chosen.last().preset(), RangePreset::custom);
    EXPECT_TRUE(bar.chip(RangePreset::custom)->isChecked());
    EXPECT_EQ(bar.labelText(), QStringLiteral("10/02/2026 – 14/02/2026"));

    // A one-day range has no dash.
    whenModalOpens([](QDialog *dialog) {
        auto *calendar = dialog->findChild<QCalendarWidget *>();
        enterDay(calendar, QDate(2026, 3, 1));
        // Entering the same day twice makes it both the first and the last day.
        enterDay(calendar, QDate(2026, 3, 1));
        findButton(dialog, QStringLiteral("Lưu"))->click();
    });
    bar.chip(RangePreset::custom)->click();
    EXPECT_EQ(chosen.last(), DateSelection::custom(QDate(2026, 3, 1), QDate(2026, 3, 1)));
    EXPECT_EQ(bar.labelText(), QStringLiteral("01/03/2026"));
}

TEST_F(RangeBarTest, ADismissedPickerChangesNothing)
{
    whenModalOpens([](QDialog *dialog) {
        // A day is entered before cancelling, to show that a half-made choice is dropped too.
        enterDay(dialog->findChild<QCalendarWidget *>(), QDate(2025, 12, 24));
        findButton(dialog, QStringLiteral("Hủy"))->click();
    });
    bar.chip(RangePreset::custom)->click();
    EXPECT_TRUE(chosen.isEmpty());
    // The click on the custom chip is undone: the check mark goes back to the range still in
    // force.
    EXPECT_TRUE(bar.chip(RangePreset::today)->isChecked());
    EXPECT_FALSE(bar.chip(RangePreset::custom)->isChecked());
    EXPECT_EQ(bar.labelText(), QStringLiteral("03/03/2026"));
}

TEST(FlowLayout, WrapsItemsOntoNewLinesWhenTheWidthRunsOut)
{
    QWidget host;
    auto *layout = new FlowLayout(&host, 8);
    for (int i = 0; i < 3; ++i) {
        auto *item = new QWidget;
        item->setFixedSize(100, 40);
        layout->addWidget(item);
    }
    // Three items and two gaps need 3 × 100 + 2 × 8 = 316, which fits in 400, so there is one row
    // of 40.
    EXPECT_EQ(layout->heightForWidth(400), 40);
    // Two items take 208 and a third would need 316, so there are two rows: 40 + 8 + 40 = 88.
    EXPECT_EQ(layout->heightForWidth(250), 88);
    // Narrower than a single item, yet each still gets a row: 3 × 40 + 2 × 8 = 136.
    EXPECT_EQ(layout->heightForWidth(50), 136);
}
