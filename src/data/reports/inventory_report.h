#pragma once

#include "domain/stock_texts.h"

#include "data/reports/report_input.h"
#include "data/reports/report_table.h"

// The inventory group "Kho": stock on hand, flows of the range, waste, count differences,
// cost of goods sold, products sold without a recipe and goods received.
ReportGroup inventoryGroup(const ReportInput &input);

ReportTable inventoryStock(const ReportInput &input);
ReportTable inventoryFlow(const ReportInput &input);
ReportTable inventoryWaste(const ReportInput &input);
ReportTable inventoryCounts(const ReportInput &input);
ReportTable inventoryCogs(const ReportInput &input);
ReportTable inventoryMissing(const ReportInput &input);
ReportTable inventoryReceipts(const ReportInput &input);

// The cell of a cost in thousandths of a đồng per unit, for a ColKind::unitCost column: ""
// for 0, whole đồng as a whole number, else a real number of đồng (shown "12,50 ₫").
ReportCell reportUnitCostCell(qint64 milli);
