/*
 * Asks for one day in a modal calendar dialog and hands it back as an optional. The dialog is
 * built for a single question: its buttons or the calendar itself end it, and the chosen day is
 * read only after it was accepted.
 */
#include "features/inventory/pick_date.h"

#include "ui/app_dialog.h"
#include "ui/modal_windows.h"
#include "ui/wrapped_label.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class DatePickDialog : public AppDialog
{
public:
    DatePickDialog(QWidget *parent, const QString &help, QDate initial, QDate earliest, QDate latest)
        : AppDialog(parent, QString(), 360)
        , calendar_(new QCalendarWidget)
    {
        setObjectName(QStringLiteral("datePickDialog"));
        body()->addWidget(wrappedLabel(help, TextRole::bodyMedium));
        // The range comes before the day, so the initial day is fitted to this range and not to
        // the calendar's default one.
        calendar_->setDateRange(earliest, latest);
        calendar_->setSelectedDate(initial);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
        body()->addWidget(calendar_);
        connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked,
            this, &QDialog::reject);
        connect(addButton(QStringLiteral("Chọn"), ButtonVariant::filled), &QPushButton::clicked,
            this, &QDialog::accept);
        // Enter or a double click on a day accepts it without the button.
        connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
        setInitialFocus(calendar_);
    }

    QDate date() const { return calendar_->selectedDate(); }

private:
    QCalendarWidget *calendar_;
};

} // namespace

std::optional<QDate> pickDate(
    QWidget *parent, const QString &help, QDate initial, QDate earliest, QDate latest)
{
    ScopedDialog<DatePickDialog> dialog(parent, help, initial, earliest, latest);
    if (!dialog.exec())
        return std::nullopt;
    // The day is read while the scoped dialog still exists.
    return dialog->date();
}
