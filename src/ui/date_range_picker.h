#pragma once

#include "ui/app_dialog.h"

#include <QDate>

#include <optional>
#include <utility>

class QCalendarWidget;
class QLabel;

// Picks a range of whole days on a calendar: the first click sets the first day, the next the
// last day (a day before the first starts over from it). Days outside `earliest` … `latest`
// cannot be chosen. The calendar has the focus as the picker opens: the arrows move over the
// days and Enter picks the day reached as a click does, except on the last day of a range picked
// in this picker, where it keeps that range as "Lưu" does.
class DateRangePickerDialog : public AppDialog
{
    Q_OBJECT

public:
    DateRangePickerDialog(QWidget *parent, QDate first, QDate last, QDate earliest, QDate latest);

    QDate firstDay() const { return first_; }
    // Invalid while the last day is still to be picked.
    QDate lastDay() const { return last_; }
    QCalendarWidget *calendar() const { return calendar_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pick(QDate day);
    void enter();
    void showRange();

    QCalendarWidget *calendar_;
    QLabel *rangeLabel_;
    QPushButton *save_;
    QDate first_;
    QDate last_;
    // A day was picked since the picker opened: the range shown is the person's new choice.
    bool pickedHere_ = false;
};

// The range the person confirmed, or none when the picker was dismissed.
std::optional<std::pair<QDate, QDate>> pickDateRange(
    QWidget *parent, QDate first, QDate last, QDate earliest, QDate latest);
