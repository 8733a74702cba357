#pragma once

#include "data/reports/report_input.h"

#include <QHash>
#include <QList>

// The shifts of a report input, each with all its paid and voided orders, whichever form the
// input holds them in: as they are in the complete form; in the compact form, the orders
// the shift holds (those dated outside the range) joined with those of the range that carry
// it, each list by id as the shift store gives it.
class WholeShifts
{
public:
    explicit WholeShifts(const ReportInput &input);

    // `stored`, one of the input's shifts, with all its orders.
    ShiftSummary of(const ShiftSummary &stored) const;

private:
    bool compact_ = false;
    QHash<qint64, QList<const CafeOrder *>> ofShift_; // the range's orders, by shift id
};
