#pragma once

#include "data/reports/report_input.h"
#include "data/reports/report_table.h"

// The operations group (titled with the shop's word for the tables-and-shifts tab): shift
// closings, the orders of each shift, table usage and occupancy, and voided orders.
ReportGroup operationsGroup(const ReportInput &input);

ReportTable shiftClosing(const ReportInput &input);
ReportTable shiftOrders(const ReportInput &input);
ReportTable tableUsage(const ReportInput &input);
ReportTable occupancyByHour(const ReportInput &input);
ReportTable voidsReport(const ReportInput &input);
ReportTable voidsByStaff(const ReportInput &input);

// An order served at a table: it has a table and its channel is dine-in or unset.
bool isDineIn(const CafeOrder &order);
