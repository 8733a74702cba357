#pragma once

#include "domain/clock.h"
#include "domain/date_selection.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

// The range selector above the lists of history, money book, reports and audit log: chips
// "Hôm nay", "7 ngày", "Tháng này" and "Chọn ngày", then the range's label. A chip always
// yields a fresh range as of now, even when it is already selected; "Chọn ngày" opens a picker
// limited to 1 January 2020 … today and changes nothing when the picker is dismissed.
class RangeBar : public QWidget
{
    Q_OBJECT

public:
    static inline const QDate kEarliestDay {2020, 1, 1};

    explicit RangeBar(
        const DateSelection &selection, QWidget *parent = nullptr, Clock clock = systemClock);

    const DateSelection &selection() const { return selection_; }
    void setSelection(const DateSelection &selection);

    QPushButton *chip(RangePreset preset) const { return chips_.at(size_t(preset)); }
    QString labelText() const;

signals:
    // The person chose a range; the bar already shows it.
    void selectionChanged(const DateSelection &selection);

private:
    void choose(RangePreset preset);
    void chooseCustom();
    void showSelection();

    Clock clock_;
    DateSelection selection_;
    std::array<QPushButton *, 4> chips_ {};
    QLabel *label_;
};
