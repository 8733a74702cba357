/*
 * Every builder reads the same const input and needs no other's result, so the list order alone
 * sets the tabs.
 */
#include "data/reports/report_groups.h"

#include "data/reports/inventory_report.h"
#include "data/reports/menu_report.h"
#include "data/reports/money_report.h"
#include "data/reports/operations_report.h"
#include "data/reports/sales_report.h"

QList<ReportGroup> allGroups(const ReportInput &input)
{
    return {salesGroup(input), menuGroup(input), operationsGroup(input), moneyGroup(input),
        inventoryGroup(input)};
}
