#pragma once

#include <QtGlobal>

// How urgently an ingredient needs restocking, in rising order of urgency.
enum class StockLevel { ok, low, empty, negative };

// Below 0 `negative`, exactly 0 `empty`, at or under a threshold of at least 1 `low`,
// otherwise `ok`.
StockLevel stockLevelOf(qint64 stockQty, qint64 minStock);
