/*
 * Reads one setting in two steps, the query started in the constructor and its rows decoded in
 * value(), which readAppSetting runs back to back.
 */
#include "data/repositories/app_setting_read.h"

#include "data/db/app_database.h"
#include "data/db/tables/table_classes.h"
#include "data/db/tables/data_errors.h"

std::optional<QString> readAppSetting(AppDatabase &db, const QString &key)
{
    return AppSettingFetch(db, key).value();
}

AppSettingFetch::AppSettingFetch(AppDatabase &db, const QString &key)
    : db_(&db)
    , rows_(db.fetch(db.appSettings().select().where(db.appSettings().key.equals(key)).statement()))
{ }

std::optional<QString> AppSettingFetch::value() const
{
    try {
        // Only a row that cannot be decoded counts as missing; other exceptions reach the caller.
        const QList<AppSetting> rows = db_->appSettings().readRows(rows_.get());
        return rows.isEmpty() ? std::nullopt : std::optional<QString>(rows.first().value);
    } catch (const RowReadError &) {
        return std::nullopt;
    }
}
