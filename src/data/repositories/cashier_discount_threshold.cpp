#include "data/repositories/cashier_discount_threshold.h"

#include "data/db/app_database.h"

int parseCashierDiscountMaxPercent(const std::optional<QString> &stored)
{
    if (!stored)
        return defaultCashierDiscountMaxPercent;
    bool ok = false;
    const qint64 percent = stored->toLongLong(&ok, 10);
    if (!ok || percent < 0 || percent > 100)
        return defaultCashierDiscountMaxPercent;
    return int(percent);
}

int readCashierDiscountMaxPercent(AppDatabase &db)
{
    const auto &settings = db.appSettings();
    const auto row = settings.select()
                         .where(settings.key.equals(cashierDiscountMaxPercentKey.toString()))
                         .getSingleOrNull();
    return parseCashierDiscountMaxPercent(
        row ? std::optional<QString>(row->value) : std::nullopt);
}
