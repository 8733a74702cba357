#include "lan/statement_runner.h"

#include "data/db/database_error.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"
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

QString tooLongText()
{
    return u"Máy chủ đã từ chối yêu cầu này vì nó quá dài; hãy chọn ít dữ liệu hơn rồi thử lại."_s;
}

QString machineName(const QString &name)
{
    return name.isEmpty() ? u"an unnamed machine"_s : u"\"%1\""_s.arg(name);
}

QString overTimeText(std::chrono::milliseconds budget)
{
    return u"Máy chủ đã dừng yêu cầu này vì nó chạy quá %1 giây. Hãy chọn khoảng ngày ngắn hơn "
           u"rồi thử lại."_s.arg((budget.count() + 999) / 1000);
}

namespace {

using StopReason = RemoteStatementScope::StopReason;

// The limit that stopped a request, as the host's log names it.
QString limitName(StopReason reason, const RemoteStatementScope::Limits &limits)
{
    switch (reason) {
    case StopReason::timeBudget:
        return u"the time budget of %1 ms"_s.arg(limits.timeBudget.count());
    case StopReason::valueSize:
        return u"the value size limit of %1 bytes"_s.arg(limits.maxValueBytes);
    case StopReason::resultSize:
        return u"the answer size limit of %1 bytes"_s.arg(limits.maxResultBytes);
    case StopReason::textLength:
        return u"the statement length limit of %1 bytes"_s.arg(limits.maxSqlBytes);
    case StopReason::none:
    case StopReason::stopped:
        break;
    }
    return {};
}

QString stopText(StopReason reason, const RemoteStatementScope::Limits &limits)
{
    switch (reason) {
    case StopReason::timeBudget:
        return overTimeText(limits.timeBudget);
    case StopReason::textLength:
        return tooLongText();
    default:
        return tooLargeText();
    }
}

// Runs `run` inside a remote scope and turns a stop by the scope's limits into its answer.
// A stop that made SQLite roll back the open transaction says so, so that the client's next
// step in it reads the same sentence rather than a bare refusal.
template<class Run> LanValue withinLimits(const RemoteStatementScope::Limits &limits, Run run)
{
    const RemoteStatementScope scope(limits);
    try {
        return run();
    } catch (const SqlError &error) {
        const StopReason reason = scope.stopReason();
        if (reason == StopReason::none)
            throw;
        if (reason == StopReason::stopped)
            throw RemoteCancelled();
        qCWarning(lcLan).noquote() << u"Stopped a request of %1 at %2, after %3 ms%4."_s.arg(
            machineName(limits.source), limitName(reason, limits))
                                          .arg(scope.elapsed().count())
                                          .arg(error.transactionLost()
                                                  ? u", which rolled back its transaction"_s
                                                  : QString());
#ifdef __GLIBC__
        if (reason == StopReason::valueSize || reason == StopReason::resultSize) {
            // The rows read before the stop were freed; give their pages back to the system
            // rather than keep the host's memory at its peak.
            malloc_trim(0);
        }
#endif
        const QString sentence = stopText(reason, limits);
        if (error.transactionLost())
            throw TransactionLostException(sentence);
        if (reason == StopReason::valueSize || reason == StopReason::resultSize)
            throw RemoteDatabaseError(sentence, QString());
        throw AppException(sentence);
    }
}

} // namespace

LanValue runStatement(QueryExecutor &target, const LanValue::List &payload,
    const RemoteStatementScope::Limits &limits)
{
    if (payload.size() < 2)
        throw ProtocolError();
    const qint64 method = intOf(payload.at(1));
    if (method < noResult || method > checkedRows
        || payload.size() != (method == checkedRows ? 6 : 5))
        throw ProtocolError();
    const QString &sql = textOf(payload.at(2));
    const SqlArgs args = argsFromWire(payload.at(3));
    if (method == checkedRows && !payload.at(4).isBytes())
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
        case checkedRows:
            if (answerDigest(rowsToWire(target.select(sql, args))) != payload.at(4).toBytes())
                throw ReadChangedError();
            return LanValue();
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
