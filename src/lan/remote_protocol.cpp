/*
 * Builds the lists the two machines exchange and turns received lists back into typed values,
 * results, updates and exceptions. Most builders have a reader that expects the same layout, so a
 * change to one side needs the same change on the other. Readers take messages apart through
 * listOf, intOf and textOf, which throw ProtocolError on a wrong shape, so a malformed message
 * does not become a partial result. The client's controls depend on an earlier step: controlsOf
 * reads the host's server information, and the ClientControls it returns fixes which forms are
 * sent. Nothing here keeps state between calls.
 */
#include "lan/remote_protocol.h"

#include "data/db/database_error.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"
#include "lan/message_codec.h"

#include <QCryptographicHash>

using namespace Qt::Literals::StringLiterals;

namespace remote {

// The one place that sets the three flags, so checks_ and outcomes_ are never true while faster_
// is false.
ClientControls ClientControls::faster(bool checksReads, bool asksOutcomes)
{
    ClientControls controls;
    controls.faster_ = true;
    controls.checks_ = checksReads;
    controls.outcomes_ = asksOutcomes;
    return controls;
}

// With parent 4 and name 9 the written form gives [5, 0, 4] and the faster one [5, 0, 4, 9]; the
// list's length is the only difference between them.
LanValue ClientControls::begin(const LanValue &parent, qint64 name) const
{
    LanValue::List payload {qint64(control), qint64(remote::begin), parent};
    if (faster_)
        payload.append(name);
    return payload;
}

LanValue ClientControls::commit(qint64 executor, qint64 failuresRead) const
{
    LanValue::List payload {qint64(control), qint64(remote::commit), executor};
    if (faster_)
        payload.append(failuresRead);
    return payload;
}

LanValue ClientControls::rollback(qint64 executor) const
{
    return LanValue::List {qint64(control), qint64(remote::rollback), executor};
}

LanValue ClientControls::endOrUndo(qint64 executor, qint64 failuresRead) const
{
    // Q_ASSERT vanishes in release builds, so callers must ask endsSavepointsUnanswered() first;
    // the same holds for checksReads() before check and asksOutcomes() before outcome.
    Q_ASSERT(faster_);
    return LanValue::List {qint64(control), qint64(remote::endOrUndo), executor, failuresRead};
}

LanValue ClientControls::check(
    const SqlStatement &read, const QByteArray &digest, qint64 executor) const
{
    Q_ASSERT(checks_);
    return LanValue::List {qint64(statement), qint64(checkedRows), read.sql, argsToWire(read.args),
        digest, executor};
}

LanValue ClientControls::outcome(qint64 executor) const
{
    Q_ASSERT(outcomes_);
    return LanValue::List {qint64(remote::outcome), executor};
}

LanValue serverInformation(bool takesFasterControls)
{
    LanValue::List payload {qint64(serverInfo), u"sqlite"_s};
    // The inner list is wrapped because appending a bare list would join its three names to the
    // payload; controlsOf expects them together as the single element at index 2.
    if (takesFasterControls)
        payload.append(LanValue(LanValue::List {fasterControls, checkedReads, commitOutcomes}));
    return payload;
}

// Takes the whole payload, tag included. A payload with no third element, or one that is not a
// list, gives the written forms rather than an error.
ClientControls controlsOf(const LanValue::List &serverInformation)
{
    if (serverInformation.size() < 3 || !serverInformation.at(2).isList())
        return {};
    bool faster = false;
    bool checks = false;
    bool outcomes = false;
    // Names that are not known and entries that are not text are passed over, so a host may list
    // further forms without upsetting this client.
    for (const LanValue &form : serverInformation.at(2).toList()) {
        faster = faster || (form.isText() && form.toText() == fasterControls);
        checks = checks || (form.isText() && form.toText() == checkedReads);
        outcomes = outcomes || (form.isText() && form.toText() == commitOutcomes);
    }
    // A check names the level it runs in, and the question names the transaction, which only
    // the faster forms let the client do.
    return faster ? ClientControls::faster(checks, outcomes) : ClientControls();
}

LanValue outcomeToWire(const CommitOutcome &outcome)
{
    switch (outcome.kind) {
    case CommitOutcome::Kind::committed: {
        LanValue::List ids;
        // A missing id keeps its place as null, so positions still match the order of the inserts:
        // ids 5, none and 7 go out as [1, [5, null, 7]].
        for (const std::optional<qint64> &id : outcome.insertIds)
            ids.append(id ? LanValue(*id) : LanValue());
        return LanValue::List {qint64(1), LanValue(ids)};
    }
    case CommitOutcome::Kind::notCommitted:
        return LanValue::List {qint64(0)};
    case CommitOutcome::Kind::unknown:
        break;
    }
    return LanValue();
}

// Null leaves the default kind, unknown. A first number of 0 means not committed; any other number
// is read as committed and must be followed by a list of ids, so [1] alone throws ProtocolError.
CommitOutcome outcomeFromWire(const LanValue &answer)
{
    CommitOutcome outcome;
    if (answer.isNull())
        return outcome;
    const LanValue::List &a = listOf(answer, 1);
    if (intOf(a.at(0)) == 0) {
        outcome.kind = CommitOutcome::Kind::notCommitted;
        return outcome;
    }
    outcome.kind = CommitOutcome::Kind::committed;
    for (const LanValue &id : listOf(listOf(answer, 2).at(1)))
        outcome.insertIds.append(id.isNull() ? std::nullopt : std::optional(intOf(id)));
    return outcome;
}

// The digest covers the entire encoded answer, so the same rows in another order, or under other
// column names, count as changed.
QByteArray answerDigest(const LanValue &rowsAnswer)
{
    return QCryptographicHash::hash(encodeMessage(rowsAnswer), QCryptographicHash::Sha256);
}

LinkLost connectionClosed()
{
    return LinkLost(u"Mất kết nối máy chủ."_s);
}

// The size is a minimum: longer lists pass, and a reader that needs an exact length checks it
// itself, as numberFromWire does. The reference returned points into `value`, which must outlive
// it.
const LanValue::List &listOf(const LanValue &value, qsizetype minSize)
{
    if (!value.isList() || value.toList().size() < minSize)
        throw ProtocolError();
    return value.toList();
}

// Nothing is converted: a boolean, a real or a number written as text is refused.
qint64 intOf(const LanValue &value)
{
    if (!value.isInt())
        throw ProtocolError();
    return value.toInt();
}

const QString &textOf(const LanValue &value)
{
    if (!value.isText())
        throw ProtocolError();
    return value.toText();
}

std::optional<qint64> executorOf(const LanValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return intOf(value);
}

LanValue toWire(const SqlValue &value)
{
    return std::visit(
        [](const auto &v) -> LanValue {
            using T = std::decay_t<decltype(v)>;
            // if constexpr drops the other branch for std::monostate, so LanValue needs no
            // constructor for it; SQL null becomes the wire's null.
            if constexpr (std::is_same_v<T, std::monostate>)
                return LanValue();
            else
                return LanValue(v);
        },
        value);
}

SqlValue fromWire(const LanValue &value)
{
    switch (value.kind()) {
    case LanValue::Kind::null:
        return std::monostate();
    case LanValue::Kind::boolean:
        // SQLite has no boolean type, so true is stored as 1 and false as 0.
        return qint64(value.toBool() ? 1 : 0);
    case LanValue::Kind::integer:
        return value.toInt();
    case LanValue::Kind::real:
        return value.toDouble();
    case LanValue::Kind::text:
        return value.toText();
    case LanValue::Kind::bytes:
        return value.toBytes();
    case LanValue::Kind::list: {
        const LanValue::List &items = value.toList();
        // Tested before the blob reading below. A two-byte blob such as [1, 2] cannot be taken for
        // this form, because its first item is not text.
        if (items.size() == 2 && items.at(0) == LanValue(u"bigint"_s) && items.at(1).isText()) {
            bool ok = false;
            // `ok` is also false for text that is not a whole decimal number, such as "12x".
            const qint64 n = items.at(1).toText().toLongLong(&ok);
            if (!ok)
                throw ProtocolError(); // beyond what SQLite stores
            return n;
        }
        QByteArray bytes;
        bytes.reserve(items.size());
        for (const LanValue &item : items) {
            // The range is checked before the cast, which would otherwise quietly turn 256 into
            // byte 0. An empty list passes and gives an empty blob.
            if (!item.isInt() || item.toInt() < 0 || item.toInt() > 255)
                throw ProtocolError();
            bytes.append(char(item.toInt()));
        }
        return bytes;
    }
    case LanValue::Kind::int32Array: {
        QByteArray bytes;
        for (qint32 n : value.toInt32Array()) {
            if (n < 0 || n > 255)
                throw ProtocolError();
            bytes.append(char(n));
        }
        return bytes;
    }
    default:
        throw ProtocolError();
    }
}

LanValue argsToWire(const SqlArgs &args)
{
    LanValue::List out;
    out.reserve(args.size());
    for (const SqlValue &arg : args)
        out.append(toWire(arg));
    return out;
}

SqlArgs argsFromWire(const LanValue &value)
{
    SqlArgs args;
    for (const LanValue &item : listOf(value))
        args.append(fromWire(item));
    return args;
}

// Columns id and name with rows (1, "a") and (2, "b") become [11, 2, "id", "name", 2, 1, "a", 2,
// "b"]: nine items, as the reserve computes with 3 + 2 * (1 + 2).
LanValue rowsToWire(const SqlResult &result)
{
    LanValue::List out {LanValue(qint64(rowSet))};
    // An empty result loses its column names here, so the receiver gets neither rows nor columns.
    if (result.rows.isEmpty())
        return out;
    out.reserve(3 + result.columns.size() * (1 + result.rows.size()));
    out.append(qint64(result.columns.size()));
    for (const QString &name : result.columns)
        out.append(name);
    out.append(qint64(result.rows.size()));
    // Row ends are not marked, so each row must hold exactly one value per column, or the
    // receiver's size check fails.
    for (const auto &row : result.rows) {
        for (const SqlValue &v : row)
            out.append(toWire(v));
    }
    return out;
}

SqlResult rowsFromWire(const LanValue &value)
{
    const LanValue::List &items = listOf(value, 1);
    if (intOf(items.at(0)) != rowSet)
        throw ProtocolError();
    SqlResult result;
    if (items.size() == 1)
        return result;
    const qint64 n = intOf(items.at(1));
    // The tag and the two counts take three items, so nine items allow at most six names. This
    // bound also keeps the read of the row count at index 2 + n inside the list.
    if (n < 0 || n > items.size() - 3)
        throw ProtocolError();
    for (qint64 i = 0; i < n; ++i)
        result.columns.append(textOf(items.at(2 + i)));
    const qint64 m = intOf(items.at(2 + n));
    const qsizetype first = 3 + n;
    // Comparing m with the quotient first keeps n * m from overflowing on a huge count, and bounds
    // the reserve below. With nine items and n = 2, four values remain and m must be 2; with ten,
    // 5 / 2 is still 2, but 5 is not 2 * 2, so the list is refused. Rows without columns are
    // refused too.
    if (m < 0 || (n == 0 && m > 0) || (n > 0 && m != (items.size() - first) / n)
        || items.size() - first != n * m)
        throw ProtocolError();
    result.rows.reserve(m);
    for (qint64 r = 0; r < m; ++r) {
        QList<SqlValue> row;
        row.reserve(n);
        // In the nine-item example `first` is 5, so row 1, column 0 is read from index 5 + 1 * 2 +
        // 0 = 7.
        for (qint64 c = 0; c < n; ++c)
            row.append(fromWire(items.at(first + r * n + c)));
        result.rows.append(std::move(row));
    }
    return result;
}

LanValue numberResult(qint64 n)
{
    return LanValue::List {qint64(number), n};
}

qint64 numberFromWire(const LanValue &value)
{
    const LanValue::List &items = listOf(value, 2);
    if (items.size() != 2 || intOf(items.at(0)) != number)
        throw ProtocolError();
    return intOf(items.at(1));
}

LanValue noticeOf(const TableUpdates &updates)
{
    LanValue::List out {LanValue(qint64(notice))};
    for (const TableUpdate &u : updates) {
        // The numbers are written out instead of cast from UpdateKind, so reordering that enum
        // cannot change the wire format; updatesOfNotice maps them back.
        const LanValue kind = u.kind ? LanValue(qint64(u.kind == UpdateKind::insert ? 0
                                               : u.kind == UpdateKind::update ? 1
                                                                              : 2))
                                     : LanValue();
        // Wrapped, so that the pair is one element rather than two.
        out.append(LanValue(LanValue::List {u.table, kind}));
    }
    return out;
}

TableUpdates updatesOfNotice(const LanValue::List &payload)
{
    TableUpdates updates;
    // Starts after the tag, which is not examined, so the caller must already know that the
    // payload is a notice. One with only its tag gives no updates.
    for (qsizetype i = 1; i < payload.size(); ++i) {
        const LanValue::List &entry = listOf(payload.at(i), 2);
        TableUpdate u {textOf(entry.at(0)), std::nullopt};
        if (!entry.at(1).isNull()) {
            switch (intOf(entry.at(1))) {
            case 0: u.kind = UpdateKind::insert; break;
            case 1: u.kind = UpdateKind::update; break;
            case 2: u.kind = UpdateKind::remove; break;
            default: throw ProtocolError();
            }
        }
        updates.insert(u);
    }
    return updates;
}

// Rethrows the exception to sort it by type. `error` must not be null, since
// std::rethrow_exception requires a real exception. Handlers are tried in order, so
// RemoteCancelled has to stand before its base DatabaseError, or a cancellation would go out as an
// ordinary failure.
LanValue errorResponse(qint64 id, const std::exception_ptr &error)
{
    QString text;
    LanValue stack;
    try {
        std::rethrow_exception(error);
    } catch (const TransactionLostException &e) {
        text = e.message();
        stack = u"korvane:app:lost"_s;
    } catch (const ReadChangedError &e) {
        text = e.message();
        stack = u"korvane:changed"_s;
    } catch (const AppException &e) {
        text = e.message();
        stack = u"korvane:app"_s;
    } catch (const SqlError &e) {
        text = e.message();
        // Codes 19 and 2067 with the transaction still alive give korvane:sqlite:19:2067:0.
        // errorFromResponse splits this at the colons and expects five parts, so a further field
        // must be added on both sides.
        stack = u"korvane:sqlite:%1:%2:%3"_s.arg(e.code()).arg(e.extendedCode()).arg(
            e.transactionLost() ? 1 : 0);
    } catch (const RemoteCancelled &) {
        return LanValue::List {qint64(cancelled), id};
    } catch (const DatabaseError &e) {
        // The stack stays null here and in the two handlers below, so the client raises a
        // RemoteDatabaseError with an empty stack.
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcLan, "A request failed with something other than an exception.");
        text = u"Unknown failure."_s;
    }
    return LanValue::List {qint64(failure), id, text, stack};
}

// Returns the exception for the caller to throw or keep; only a malformed response makes it throw
// by itself. A stack that is absent or not text counts as empty.
std::exception_ptr errorFromResponse(const LanValue::List &response)
{
    if (response.size() < 3)
        throw ProtocolError();
    const QString &text = textOf(response.at(2));
    const QString stack
        = response.size() > 3 && response.at(3).isText() ? response.at(3).toText() : QString();
    if (stack == u"korvane:app")
        return std::make_exception_ptr(AppException(text));
    if (stack == u"korvane:app:lost")
        return std::make_exception_ptr(TransactionLostException(text));
    // The text sent along is not used, since ReadChangedError is built without one.
    if (stack == u"korvane:changed")
        return std::make_exception_ptr(ReadChangedError());
    if (stack.startsWith(u"korvane:sqlite:")) {
        const QStringList parts = stack.split(u':');
        // A marked stack with another number of parts is not refused: it falls through to
        // RemoteDatabaseError, which keeps both text and stack.
        if (parts.size() == 5)
            return std::make_exception_ptr(SqlError(
                text, parts.at(2).toInt(), parts.at(3).toInt(), parts.at(4) == u"1"));
    }
    return std::make_exception_ptr(RemoteDatabaseError(text, stack));
}

} // namespace remote
