#pragma once

#include "data/repositories/app_setting_read.h"

#include <QString>
#include <QStringView>

#include <optional>

class AppDatabase;

// The app_settings key of the largest effective discount percent a role without
// discountAnyPercent may give without a manager's or the owner's approval.
inline constexpr QStringView cashierDiscountMaxPercentKey = u"cashier_discount_max_percent";

// Reads the setting now, with the settings store's rule for a missing or bad value (never cached, so a change applies at the next check).
int readCashierDiscountMaxPercent(AppDatabase &db);
// The same, started before the caller's next read so that it crosses with it (AppSettingFetch),
// and read when needed.
AppSettingFetch fetchCashierDiscountMaxPercent(AppDatabase &db);
int cashierDiscountMaxPercentOf(const AppSettingFetch &fetched);
