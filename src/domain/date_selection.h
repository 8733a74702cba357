#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The ranges a screen offers above its list, in chip order.
enum class RangePreset { today, last7, thisMonth, custom };

// A range of whole days. Both the first and the last day belong to it: consumers select the
// business dates from `from()` to `to()` inclusive. The first day is never after the last.
class DateSelection
{
public:
    // The range of `preset` as of `now` (taken in local time): today alone for `today` and
    // `custom`, the seven calendar days ending today for `last7`, the 1st of this month up
    // to today for `thisMonth`.
    static DateSelection preset(RangePreset preset, const QDateTime &now);

    // A picked range; the two days are put in order when given the wrong way round.
    static DateSelection custom(QDate first, QDate last);

    RangePreset preset() const { return preset_; }
    QDate firstDay() const { return firstDay_; }
    QDate lastDay() const { return lastDay_; }

    // The ymd key of the first day.
    QString from() const;
    // The ymd key of the last day.
    QString to() const;
    // dmy of the day for a one-day range, otherwise "<first> – <last>" with an en dash.
    QString label() const;

    friend bool operator==(const DateSelection &, const DateSelection &) = default;

private:
    DateSelection(RangePreset preset, QDate firstDay, QDate lastDay);

    RangePreset preset_;
    QDate firstDay_;
    QDate lastDay_;
};
