#include "lan/statement_runner.h"

#include "data/db/database_error.h"
#include "domain/app_exception.h"
#include "lan/remote_protocol.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace remote {

QString tooLargeText()
{
    return u"Kết quả quá lớn để gửi qua mạng. Hãy chọn khoảng ngày ngắn hơn."_s;
}

QString overTimeText(std::chrono::milliseconds budget)
{
    return u"Máy chủ đã dừng yêu cầu này vì nó chạy quá %1 giây. Hãy chọn khoảng ngày ngắn hơn "
           u"rồi thử lại."_s.arg((budget.count() + 999) / 1000);
}

namespace {

// Runs `run` inside a remote scope and turns a stop by the scope's limits into its answer.
template<class Run> LanValue withinLimits(const RemoteStatementScope::Limits &limits, Run run)
{
    const RemoteStatementScope scope(limits);
    try {
        return run();
    } catch (const SqlError &) {
        switch (scope.stopReason()) {
        case RemoteStatementScope::StopReason::none:
            throw;
        case RemoteStatementScope::StopReason::stopped:
            throw RemoteCancelled();
        case RemoteStatementScope::StopReason::timeBudget:
            throw AppException(overTimeText(limits.timeBudget));
        case RemoteStatementScope::StopReason::valueSize:
        case RemoteStatementScope::StopReason::resultSize:
#ifdef __GLIBC__
            // The rows read before the stop were freed; give their pages back to the system
            // rather than keep the host's memory at its peak.
            malloc_trim(0);
#endif
            throw RemoteDatabaseError(tooLargeText(), QString());
        }
        throw;
    }
}

} // namespace

LanValue runStatement(QueryExecutor &target, const LanValue::List &payload,
    const RemoteStatementScope::Limits &limits)
{
    if (payload.size() != 5)
        throw ProtocolError();
    const qint64 method = intOf(payload.at(1));
    const QString &sql = textOf(payload.at(2));
    const SqlArgs args = argsFromWire(payload.at(3));
    if (method < noResult || method > rows)
        throw ProtocolError();
    // Opening may create or upgrade the schema, which is the host's own work.
    target.ensureOpen();
    return withinLimits(limits, [&]() -> LanValue {
        switch (method) {
        case noResult:
            target.execute(sql, args);
            return LanValue();
        case changes:
            return numberResult(target.update(sql, args));
        case insertId:
            return numberResult(target.insert(sql, args));
        default:
            return rowsToWire(target.select(sql, args));
        }
    });
}

LanValue runBatch(QueryExecutor &target, const LanValue::List &payload,
    const RemoteStatementScope::Limits &limits)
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
    return withinLimits(limits, [&] {
        target.writeBatch(steps);
        return LanValue();
    });
}

} // namespace remote
