#include "domain/date_selection.h"

#include "domain/date_texts.h"

#include <utility>

DateSelection::DateSelection(RangePreset preset, QDate firstDay, QDate lastDay)
    : preset_(preset)
    , firstDay_(firstDay)
    , lastDay_(lastDay)
{ }

DateSelection DateSelection::preset(RangePreset preset, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    switch (preset) {
    case RangePreset::last7:
        // Calendar days, not 6 × 24 hours, so a daylight-saving change cannot shift the start.
        return DateSelection(preset, today.addDays(-6), today);
    case RangePreset::thisMonth:
        return DateSelection(preset, QDate(today.year(), today.month(), 1), today);
    case RangePreset::today:
    case RangePreset::custom:
        break;
    }
    return DateSelection(preset, today, today);
}

DateSelection DateSelection::custom(QDate first, QDate last)
{
    if (last < first)
        std::swap(first, last);
    return DateSelection(RangePreset::custom, first, last);
}

QString DateSelection::from() const
{
    return ymd(firstDay_);
}

QString DateSelection::to() const
{
    return ymd(lastDay_);
}

QString DateSelection::label() const
{
    if (firstDay_ == lastDay_)
        return dmy(firstDay_);
    return dmy(firstDay_) + QStringLiteral(" – ") + dmy(lastDay_);
}
