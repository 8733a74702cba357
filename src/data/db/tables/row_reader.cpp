#include "data/db/tables/row_reader.h"

QList<qsizetype> columnPositions(
    const TableSchema &schema, const QStringList &names, QStringView prefix)
{
    QList<qsizetype> positions;
    positions.reserve(schema.columns.size());
    // A select of the whole table names its columns in the schema's order: one comparison
    // each instead of a search.
    if (prefix.isEmpty() && names.size() == schema.columns.size()) {
        qsizetype i = 0;
        while (i < names.size() && names.at(i) == schema.columns.at(i).name)
            ++i;
        if (i == names.size()) {
            for (i = 0; i < names.size(); ++i)
                positions.append(i);
            return positions;
        }
    }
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
