#pragma once

#include "ui/app_dialog.h"

#include <QDate>

#include <optional>

class QCalendarWidget;

// Picks one day on a calendar between `earliest` and `latest`; a double click or "Chọn"
// confirms.
class DayPickerDialog : public AppDialog
{
    Q_OBJECT

public:
    DayPickerDialog(QWidget *parent, QDate initial, QDate earliest, QDate latest);

    QDate day() const;
    QCalendarWidget *calendar() const { return calendar_; }

private:
    QCalendarWidget *calendar_;
};

// The day the person chose, or none when the picker was dismissed.
std::optional<QDate> pickDay(QWidget *parent, QDate initial, QDate earliest, QDate latest);
