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

// A cost in thousandths of a đồng per unit: "" for 0; money text when it is whole đồng;
// else two decimals with a decimal comma and " đ" ("12,50 đ").
QString reportUnitCostText(qint64 milli);

