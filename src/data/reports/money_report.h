#pragma once

#include "data/reports/report_input.h"
#include "data/reports/report_table.h"

// The money group "Thu chi": profit and loss against the previous period, the daily book,
// one running-balance ledger per money source, and vouchers by category, by author and
// voided. Only live vouchers count, except in the table of voided ones.
ReportGroup moneyGroup(const ReportInput &input);

ReportTable profitLoss(const ReportInput &input);
ReportTable cashbookDaily(const ReportInput &input);
ReportTable sourceLedger(
    const ReportInput &input, MoneySource source, const QString &id, const QString &title);
ReportTable moneyByCategory(const ReportInput &input);
ReportTable moneyByStaff(const ReportInput &input);
ReportTable moneyVoids(const ReportInput &input);
