#include "data/db/tables/row_reader.h"

QList<qsizetype> columnPositions(
    const TableSchema &schema, const QStringList &names, QStringView prefix)
{
    QList<qsizetype> positions;
    positions.reserve(schema.columns.size());
    QString key;
    for (const ColumnSpec &column : schema.columns) {
        key.clear();
        if (!prefix.isEmpty()) {
            key += prefix;
            key += QLatin1Char('.');
        }
        key += column.name;
        positions.append(names.indexOf(key));
    }
    return positions;
}
