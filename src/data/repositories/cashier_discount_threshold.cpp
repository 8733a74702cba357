/*
 * Reads the cashier's discount limit at once or in two steps; both ways go through the same fetch
 * and the same SettingsRepository rule, so they cannot disagree on a stored value.
 */
#include "data/repositories/cashier_discount_threshold.h"

#include "data/db/app_database.h"
#include "data/repositories/app_setting_read.h"
#include "data/repositories/settings_repository.h"

int readCashierDiscountMaxPercent(AppDatabase &db)
{
    return cashierDiscountMaxPercentOf(fetchCashierDiscountMaxPercent(db));
}

AppSettingFetch fetchCashierDiscountMaxPercent(AppDatabase &db)
{
    return AppSettingFetch(db, cashierDiscountMaxPercentKey.toString());
}

int cashierDiscountMaxPercentOf(const AppSettingFetch &fetched)
{
    return SettingsRepository::cashierDiscountMaxPercentOf(fetched.value());
}
