#pragma once

#include <QString>
#include <QStringView>

#include <optional>

class AppDatabase;

// The app_settings key of the largest effective discount percent a role without
// discountAnyPercent may give without a manager's or the owner's approval.
inline constexpr QStringView cashierDiscountMaxPercentKey = u"cashier_discount_max_percent";
inline constexpr int defaultCashierDiscountMaxPercent = 20;

// The stored text as a percent: a whole decimal number in 0..100, else the default 20
// (also for no value).
int parseCashierDiscountMaxPercent(const std::optional<QString> &stored);

// Reads the setting now (never cached, so a change applies at the next check).
int readCashierDiscountMaxPercent(AppDatabase &db);
