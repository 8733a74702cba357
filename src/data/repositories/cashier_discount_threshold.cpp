#include "data/repositories/cashier_discount_threshold.h"

#include "data/db/app_database.h"
#include "data/repositories/settings_repository.h"

int readCashierDiscountMaxPercent(AppDatabase &db)
{
    const auto &settings = db.appSettings();
    const auto row = settings.select()
                         .where(settings.key.equals(cashierDiscountMaxPercentKey.toString()))
                         .getSingleOrNull();
    return SettingsRepository::cashierDiscountMaxPercentOf(
        row ? std::optional<QString>(row->value) : std::nullopt);
}
