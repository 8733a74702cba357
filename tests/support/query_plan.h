#pragma once

#include "data/db/app_database.h"

#include <QString>

// The steps SQLite plans for `sql`, one a line as EXPLAIN QUERY PLAN words them. Each
// parameter is bound to 0: with no statistics in the file the plan does not depend on the
// values.
inline QString queryPlan(AppDatabase &db, const QString &sql)
{
    const SqlArgs zeros(sql.count(u'?'), SqlValue(qint64(0)));
    QString plan;
    for (const auto &row : db.select(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, zeros).rows)
        plan += std::get<QString>(row.last()) + u'\n';
    return plan;
}
