#include "lan/statement_runner.h"

#include "data/db/remote_statement_scope.h"
#include "lan/remote_protocol.h"

namespace remote {

LanValue runStatement(QueryExecutor &target, const LanValue::List &payload)
{
    if (payload.size() != 5)
        throw ProtocolError();
    const qint64 method = intOf(payload.at(1));
    const QString &sql = textOf(payload.at(2));
    const SqlArgs args = argsFromWire(payload.at(3));
    // Opening may create or upgrade the schema, which is the host's own work.
    target.ensureOpen();
    const RemoteStatementScope remote;
    switch (method) {
    case noResult:
        target.execute(sql, args);
        return LanValue();
    case changes:
        return numberResult(target.update(sql, args));
    case insertId:
        return numberResult(target.insert(sql, args));
    case rows:
        return rowsToWire(target.select(sql, args));
    default:
        throw ProtocolError();
    }
}

LanValue runBatch(QueryExecutor &target, const LanValue::List &payload)
{
    if (payload.size() < 3)
        throw ProtocolError();
    const LanValue::List &texts = listOf(payload.at(1));
    // Checked whole before anything runs, so a malformed batch changes nothing.
    QList<SqlStatement> steps;
    for (qsizetype i = 2; i < payload.size() - 1; ++i) {
        const LanValue::List &step = listOf(payload.at(i), 1);
        const qint64 index = intOf(step.at(0));
        if (index < 0 || index >= texts.size())
            throw ProtocolError();
        SqlArgs args;
        for (qsizetype a = 1; a < step.size(); ++a)
            args.append(fromWire(step.at(a)));
        steps.append({textOf(texts.at(index)), args});
    }
    target.ensureOpen();
    const RemoteStatementScope remote;
    target.writeBatch(steps);
    return LanValue();
}

} // namespace remote
