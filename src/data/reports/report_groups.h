#pragma once

#include "data/reports/report_input.h"
#include "data/reports/report_table.h"

// The five report groups in tab order: sales, menu, operations, money, inventory, each
// with all its tables, built anew from the one input. Runs no query.
QList<ReportGroup> allGroups(const ReportInput &input);
