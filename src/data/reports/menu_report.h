#pragma once

#include "data/reports/report_input.h"
#include "data/reports/report_table.h"

// The menu group (titled with the shop's word for the products tab): best and slow sellers
// and revenue by category. Products are told apart by the name printed on the order line;
// amounts are line totals, before the order's discount.
ReportGroup menuGroup(const ReportInput &input);

ReportTable bestSellersByQuantity(const ReportInput &input);
ReportTable bestSellersByRevenue(const ReportInput &input);
ReportTable slowSellers(const ReportInput &input);
ReportTable salesByCategory(const ReportInput &input);
