/*
 * Lets a person pick one day from a calendar limited to a range; pickDay runs the dialog and
 * returns the day, or nullopt when it is cancelled.
 */
#include "features/money/day_picker.h"

#include "ui/modal_windows.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

DayPickerDialog::DayPickerDialog(QWidget *parent, QDate initial, QDate earliest, QDate latest)
    : AppDialog(parent, QStringLiteral("Chọn ngày"), 420)
    , calendar_(new QCalendarWidget)
{
    setObjectName(QStringLiteral("dayPicker"));
    calendar_->setDateRange(earliest, latest);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // Set after the range, so a date outside it is moved to the nearer end: with 1 to 10 May
    // allowed, 15 May becomes 10 May.
    calendar_->setSelectedDate(initial);
    calendar_->setMinimumHeight(320);
    for (const auto &[name, arrow] :
        {std::pair {"qt_calendar_prevmonth", u"‹"}, std::pair {"qt_calendar_nextmonth", u"›"}}) {
        // These are Qt's internal object names, so a button may not be found and then keeps its
        // own arrow. The icon is cleared because a tool button shows its text only without one.
        if (auto *button = calendar_->findChild<QToolButton *>(QLatin1String(name))) {
            button->setIcon(QIcon());
            button->setText(QString::fromUtf16(arrow));
        }
    }
    // Qt paints both weekend days red; this leaves only Sunday so.
    calendar_->setWeekdayTextFormat(Qt::Saturday, calendar_->weekdayTextFormat(Qt::Friday));
    body()->addWidget(calendar_);
    setInitialFocus(calendar_);
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    connect(addButton(QStringLiteral("Chọn"), ButtonVariant::filled), &QPushButton::clicked, this,
        &QDialog::accept);
}

QDate DayPickerDialog::day() const
{
    return calendar_->selectedDate();
}

std::optional<QDate> pickDay(QWidget *parent, QDate initial, QDate earliest, QDate latest)
{
    ScopedDialog<DayPickerDialog> dialog(parent, initial, earliest, latest);
    if (!dialog.exec())
        return std::nullopt;
    return dialog->day();
}
