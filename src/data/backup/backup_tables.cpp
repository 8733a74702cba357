/*
 * Holds the one list of tables that a backup carries, and the rule, once as C++ and once as SQL,
 * for the settings rows that stay with the machine.
 */
#include "data/backup/backup_tables.h"

const QStringList &backupTableNames()
{
    static const QStringList names {
        QStringLiteral("categories"),       QStringLiteral("products"),
        QStringLiteral("product_options"),  QStringLiteral("dining_tables"),
        QStringLiteral("orders"),           QStringLiteral("order_items"),
        QStringLiteral("shop_profile"),     QStringLiteral("app_settings"),
        QStringLiteral("shifts"),           QStringLiteral("money_categories"),
        QStringLiteral("money_entries"),    QStringLiteral("money_attachments"),
        QStringLiteral("ingredients"),      QStringLiteral("ingredient_packs"),
        QStringLiteral("recipe_lines"),     QStringLiteral("option_recipe_lines"),
        QStringLiteral("stock_movements"),  QStringLiteral("stock_counts"),
        QStringLiteral("stock_count_lines"), QStringLiteral("kitchen_cancels"),
        QStringLiteral("audit_log"),
    };
    return names;
}

const QStringList &restoredTableNames()
{
    // Dropping the last entry works only while "audit_log" ends the list and kBackupTableCount
    // matches its length: 21 names give the first 20.
    static const QStringList names = backupTableNames().mid(0, kBackupTableCount - 1);
    return names;
}

bool isDeviceSetting(const QString &key)
{
    // Must accept the same keys as deviceSettingCondition(), so a new key or prefix goes into
    // both.
    return key.startsWith(QStringLiteral("disclaimer_")) || key == QStringLiteral("last_backup_at");
}

QString deviceSettingCondition()
{
    // substr, not LIKE: the underscore of "disclaimer_" must match only itself.
    return QStringLiteral("(\"key\" = 'last_backup_at' OR substr(\"key\", 1, 11) = 'disclaimer_')");
}
