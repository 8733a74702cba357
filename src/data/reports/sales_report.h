#pragma once

#include "data/reports/report_input.h"
#include "data/reports/report_table.h"

// The length of a revenue period; its name forms the table id ("revenue_day" …).
enum class Granularity { day, week, month, year };

// The sales group "Bán hàng & Doanh thu": eleven tables of revenue by period, shift, hour,
// payment method and channel, and of discounts. Pure functions of the input.
ReportGroup salesGroup(const ReportInput &input);

ReportTable revenueByPeriod(const ReportInput &input, Granularity granularity);
ReportTable revenueByShift(const ReportInput &input);
ReportTable revenueByHour(const ReportInput &input);
ReportTable revenueByPayment(const ReportInput &input);
ReportTable revenueByChannel(const ReportInput &input);
ReportTable discountsByReason(const ReportInput &input);
ReportTable discountsByCashier(const ReportInput &input);
ReportTable discountOrders(const ReportInput &input);

// subtotal − total, clamped to 0 … 2^52.
qint64 discountOf(const CafeOrder &order);

// The period that holds a business date: its label and its sort key. Weeks run Monday to
// Sunday and carry the Sunday's year: "Tuần 30/12 – 05/01/2025", key "2024-12-30".
struct PeriodKey
{
    QString label;
    QString sortKey;
};
PeriodKey periodKeyOf(const QString &businessDate, Granularity granularity);
