#include "data/repositories/app_setting_read.h"

#include "data/db/app_database.h"
#include "data/db/tables/table_classes.h"
#include "data/db/tables/data_errors.h"

std::optional<QString> readAppSetting(AppDatabase &db, const QString &key)
{
    const auto &settings = db.appSettings();
    try {
        const std::optional<AppSetting> row
            = settings.select().where(settings.key.equals(key)).getSingleOrNull();
        return row ? std::optional<QString>(row->value) : std::nullopt;
    } catch (const RowReadError &) {
        return std::nullopt;
    }
}
