#include "lan/remote_executor.h"

#include "data/db/database_error.h"
#include "data/db/link_lost.h"
#include "data/db/logged_failure.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"
#include "lan/remote_protocol.h"

#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

RemoteExecutor::RemoteExecutor(std::shared_ptr<RemoteTransport> transport, int schemaVersion)
    : transport_(std::move(transport))
    , schemaVersion_(schemaVersion)
    , nextName_(QRandomGenerator::global()->bounded(qint64(1) << 30))
{ }

QString RemoteExecutor::versionMismatch(int hostVersion, int clientVersion)
{
    return u"Phiên bản Korvane không khớp (máy chủ %1, máy này %2). Cập nhật cùng một phiên bản "
           u"trên cả hai máy."_s
        .arg(u"dữ liệu %1"_s.arg(hostVersion), u"dữ liệu %1"_s.arg(clientVersion));
}

RemoteTransport::Pending RemoteTransport::send(
    const LanValue &payload, std::function<void()> onArrival)
{
    const auto arrived = qScopeGuard([&] {
        if (onArrival)
            onArrival();
    });
    try {
        return [answer = request(payload)] { return answer; };
    } catch (...) {
        return [error = std::current_exception()]() -> LanValue { std::rethrow_exception(error); };
    }
}

LanValue RemoteExecutor::request(const LanValue &payload, bool keepsReadsAhead)
{
    return exchange(payload, keepsReadsAhead, false);
}

LanValue RemoteExecutor::requestWithReadsAhead(const LanValue &payload)
{
    return exchange(payload, false, true);
}

LanValue RemoteExecutor::exchange(
    const LanValue &payload, bool keepsReadsAhead, bool withReadsAhead)
{
    QList<LanValue> one;
    one.append(payload); // one item, whatever it holds
    return exchangeTogether(one, keepsReadsAhead, withReadsAhead).first();
}

QList<LanValue> RemoteExecutor::exchangeTogether(const QList<LanValue> &payloads,
    bool keepsReadsAhead, bool withReadsAhead, bool atRoot)
{
    if (closed_)
        throw DatabaseError(u"The database is closed."_s);
    if (!keepsReadsAhead) {
        // What was read ahead of this write is worthless after it, but the lists it was read
        // for still run again (a person's change goes ahead of them): it is read again behind
        // the write, in the same crossing.
        for (const ReadAnswer &read : std::exchange(readAnswers_, {})) {
            const bool queued = std::any_of(toReadAhead_.cbegin(), toReadAhead_.cend(),
                [&](const SqlStatement &r) { return r.sql == read.read.sql && r.args == read.read.args; });
            if (!queued)
                toReadAhead_.append(read.read);
        }
    }
    const int depth = atRoot ? 0 : int(levels_.size());
    // Sent before the answers of the requests sent without waiting are read: the host runs
    // them in order, a commit only when none failed unseen (see commit), and whatever else
    // ran after a failed one is rolled back with the level that failure ends.
    QList<RemoteTransport::Pending> answers;
    answers.reserve(payloads.size());
    for (const LanValue &payload : payloads)
        answers.append(transport_->send(payload));
    if (withReadsAhead)
        sendReadsAhead();
    try {
        collectUnanswered();
    } catch (...) {
        // Their own answers, right behind, are read too: the host is done with them (a
        // commit it refused among them) before the caller's rollback goes out.
        for (const RemoteTransport::Pending &answer : answers) {
            try {
                answer();
            } catch (...) { }
        }
        readAnswers_.clear();
        throw;
    }
    // Every answer is read before the first failure is thrown, so that the host is done
    // with all of them and each failure is counted as told.
    QList<LanValue> results;
    results.reserve(answers.size());
    std::exception_ptr failure;
    for (const RemoteTransport::Pending &answer : answers) {
        try {
            results.append(awaitAnswer(answer, depth));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure) {
        readAnswers_.clear();
        std::rethrow_exception(failure);
    }
    return results;
}

LanValue RemoteExecutor::awaitAnswer(const RemoteTransport::Pending &answer, int depth)
{
    try {
        return answer();
    } catch (const remote::ProtocolError &) {
        noteToldFailures(depth, 1);
        throw DatabaseError(u"The host answered outside the protocol."_s);
    } catch (...) {
        noteToldFailures(depth, 1);
        throw;
    }
}

// The count a faster commit carries (the rule in remote_protocol.h): only failures thrown to
// the caller of the level whose request they answered.
void RemoteExecutor::noteToldFailures(int depth, qint64 count)
{
    if (depth > 0 && depth <= levels_.size())
        levels_[depth - 1].toldFailures += count;
}

void RemoteExecutor::readAhead(const QList<SqlStatement> &reads)
{
    toReadAhead_ += reads;
}

void RemoteExecutor::sendReadsAheadNow()
{
    // Inside a transaction they wait for its commit, which they go behind.
    if (levels_.isEmpty() && !closed_)
        sendReadsAhead();
}

bool RemoteExecutor::awaitsAnswerTo(const SqlStatement &read) const
{
    return std::any_of(readAnswers_.cbegin(), readAnswers_.cend(), [&](const ReadAnswer &r) {
        return !r.arrival->arrived.load() && r.read.sql == read.sql && r.read.args == read.args;
    });
}

void RemoteExecutor::setAnswerSink(std::function<void()> sink)
{
    std::lock_guard lock(sink_->mutex);
    sink_->answers = std::move(sink);
}

void RemoteExecutor::sendReadsAhead()
{
    const QList<SqlStatement> reads = std::exchange(toReadAhead_, {});
    if (reads.isEmpty())
        return;
    const quint64 notices = sink_->notices.load();
    readAnswers_.removeIf([notices](const ReadAnswer &r) { return r.outdated(notices); });
    // An answer already on its way is not asked for again (each serves one select).
    QList<bool> claimed(readAnswers_.size(), false);
    for (const SqlStatement &read : reads) {
        bool onItsWay = false;
        for (qsizetype i = 0; i < claimed.size() && !onItsWay; ++i) {
            const SqlStatement &sent = readAnswers_.at(i).read;
            if (!claimed.at(i) && sent.sql == read.sql && sent.args == read.args)
                claimed[i] = onItsWay = true;
        }
        if (onItsWay)
            continue;
        try {
            auto arrival = std::make_shared<ReadAnswer::Arrival>();
            // Told when the answer comes, or when the request is dropped unanswered (its link
            // went first): nothing waits for an answer that will never come.
            struct Told
            {
                std::shared_ptr<ReadAnswer::Arrival> arrival;
                std::shared_ptr<SinkHolder> holder;
                std::atomic<bool> done = false;
                void tell()
                {
                    if (done.exchange(true))
                        return;
                    arrival->notices = holder->notices.load();
                    arrival->arrived = true;
                    std::lock_guard lock(holder->mutex);
                    if (holder->answers)
                        holder->answers();
                }
                ~Told() { tell(); }
            };
            auto told = std::make_shared<Told>();
            told->arrival = arrival;
            told->holder = sink_;
            readAnswers_.append({read,
                transport_->send(LanValue::List {qint64(remote::statement), qint64(remote::rows),
                                     read.sql, remote::argsToWire(read.args), LanValue()},
                    [told] { told->tell(); }),
                arrival});
        } catch (const std::exception &) {
            return; // the select asks for itself
        }
    }
}

std::optional<LanValue> RemoteExecutor::answerReadAhead(
    const QString &sql, const SqlArgs &args, bool evenAfterANotice, bool onlyCome)
{
    for (qsizetype i = 0; i < readAnswers_.size();) {
        if (readAnswers_.at(i).read.sql != sql || readAnswers_.at(i).read.args != args
            || (onlyCome && !readAnswers_.at(i).arrival->arrived.load())) {
            ++i;
            continue;
        }
        const ReadAnswer read = readAnswers_.takeAt(i);
        try {
            LanValue answer = read.answer();
            // A change that another machine made may have come after the host read it.
            if (evenAfterANotice || !read.outdated(sink_->notices.load()))
                return answer;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

namespace {

// The failure an answer of a write sent without waiting holds, if any; else the answer goes to
// `kept`, when given.
std::exception_ptr failureOf(const RemoteTransport::Pending &answer,
    const std::shared_ptr<std::optional<LanValue>> &kept = nullptr)
{
    try {
        LanValue value = answer();
        if (kept)
            *kept = std::move(value);
        return nullptr;
    } catch (const remote::ProtocolError &) {
        return std::make_exception_ptr(DatabaseError(u"The host answered outside the protocol."_s));
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

void RemoteExecutor::collectUnanswered()
{
    for (const Unanswered &write : std::exchange(unanswered_, {})) {
        if (std::exception_ptr failure = failureOf(write.answer, write.kept))
            settleFailure(write, failure);
    }
    // A failure belongs to the level its write was made in: an inner level's call never
    // throws it (a caller that catches and carries on there would let the outer commit go
    // through without the write); that level's own next call, or its commit, does.
    const int depth = int(levels_.size());
    for (qsizetype i = 0; i < kept_.size(); ++i) {
        if (kept_.at(i).depth >= depth) {
            const Failure failure = kept_.takeAt(i);
            noteToldFailures(failure.depth, failure.count);
            std::rethrow_exception(failure.error);
        }
    }
}

namespace {

bool lostTheTransaction(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SqlError &e) {
        return e.transactionLost();
    } catch (...) {
        return false;
    }
}

} // namespace

void RemoteExecutor::settleFailure(const Unanswered &write, const std::exception_ptr &failure)
{
    // The transaction is over whatever its rollback answered: nothing of it is left to fail.
    if (write.onFailure == OnFailure::logRollback) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            qCWarning(lcLan, "The rollback of a transaction whose read changed failed at the "
                             "host: %s",
                qUtf8Printable(loggedFailure(e)));
        } catch (...) {
            qCWarning(lcLan, "The rollback of a transaction whose read changed failed at the host.");
        }
        return;
    }
    // Whatever stopped a check, the transaction cannot know that what it read still holds.
    if (write.onFailure == OnFailure::check) {
        readChanged_ = readChanged_ || failureIs<ReadChangedError>(failure);
        keepFailure(failure, 1, false);
        return;
    }
    // SQLite rolled the whole transaction back: that is the transaction's failure, whichever
    // request met it. It answered a savepoint's request, so the host never counted it as the
    // outermost level's: thrown there, it is not counted as told either, and no commit passes.
    if (write.onFailure != OnFailure::keep && lostTheTransaction(failure)) {
        keepFailure(failure, 1, false);
        return;
    }
    switch (write.onFailure) {
    case OnFailure::keep:
        keepFailure(failure, write.depth);
        return;
    case OnFailure::drop:
    case OnFailure::check:
    case OnFailure::logRollback:
        return;
    case OnFailure::log:
        logUndoneSavepoint(failure);
        return;
    }
}

void RemoteExecutor::logUndoneSavepoint(const std::exception_ptr &failure)
{
    // A lost link is no answer: the host may have kept them, and they stand or fall with the
    // transaction around them, whose commit tells.
    if (failureIs<LinkLost>(failure)) {
        qCInfo(lcLan, "The answer of writes that go all or none was lost with the link; they are "
                      "kept exactly when the transaction around them is.");
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        qCWarning(lcLan, "Writes that go all or none failed at the host; none was kept: %s",
            qUtf8Printable(loggedFailure(e)));
    } catch (...) {
        qCWarning(lcLan, "Writes that go all or none failed at the host; none was kept.");
    }
}

void RemoteExecutor::keepFailure(const std::exception_ptr &failure, int depth, bool told)
{
    // The first failure of each level is the one it reports.
    for (Failure &f : kept_) {
        if (f.depth == depth) {
            f.count += told ? 1 : 0;
            return;
        }
    }
    kept_.append({failure, depth, told ? 1 : 0});
}

void RemoteExecutor::ensureOpen()
{
    if (closed_)
        throw DatabaseError(u"The database is closed."_s);
    if (ready_)
        return;
    const LanValue opened
        = request(LanValue::List {qint64(remote::open), qint64(schemaVersion_), LanValue()});
    // The host never upgrades for a client: it answers false when the versions differ. Its
    // stored version is checked as well, since only that tells what its file really holds.
    const SqlResult version = remote::rowsFromWire(request(LanValue::List {
        qint64(remote::statement), qint64(remote::rows), u"PRAGMA user_version"_s,
        LanValue::List {}, LanValue()}));
    const int hostVersion = version.rows.isEmpty() || version.rows.first().isEmpty()
            || !std::holds_alternative<qint64>(version.rows.first().first())
        ? -1
        : int(std::get<qint64>(version.rows.first().first()));
    if (!opened.isBool() || !opened.toBool() || hostVersion != schemaVersion_)
        throw AppException(versionMismatch(hostVersion, schemaVersion_));
    ready_ = true;
}

// The executor number of the innermost transaction, opening at the host every level that
// has not been opened yet; null outside transactions.
LanValue RemoteExecutor::currentExecutor()
{
    // The link that carried the open transaction went: the host rolled back what it held there,
    // and a statement over the new link would name a transaction that link never had.
    if (!levels_.isEmpty() && levels_.first().executor
        && transport_->linkNumber() != levels_.first().link) {
        forgetTransactionAtTheHost();
        throw TransactionLostException(notStoredText());
    }
    LanValue parent;
    for (qsizetype i = 0; i < levels_.size(); ++i) {
        Level &level = levels_[i];
        if (!level.executor) {
            if (closed_)
                throw DatabaseError(u"The database is closed."_s);
            const LanValue opening = level.controls.begin(parent, nextName_);
            level.link = transport_->linkNumber();
            if (level.controls.namesLevels()) {
                // Named here, it is opened without a wait: what follows names it, and the
                // host runs that once the opening is done. A failed opening is read as a
                // failed write of the level it opens.
                unanswered_.append({transport_->send(opening), int(i + 1),
                    level.undoesItself ? OnFailure::drop : OnFailure::keep, nullptr});
                level.executor = nextName_++;
                // The reads made before it opened are checked first thing inside it.
                if (i == 0) {
                    for (const CheckedRead &read : std::exchange(checkedReads_, {}))
                        unanswered_.append({transport_->send(level.controls.check(
                                                read.read, read.digest, *level.executor)),
                            1, OnFailure::check, nullptr});
                }
            } else {
                // The host numbers it: its answer names it.
                level.executor = remote::numberFromWire(request(opening));
            }
        }
        parent = *level.executor;
    }
    return parent;
}

bool RemoteExecutor::readsOutside() const
{
    return !levels_.isEmpty() && levels_.first().readsOutside && !levels_.first().executor;
}

LanValue RemoteExecutor::rootSelect(const QString &sql, const SqlArgs &args)
{
    // Inside a transaction the reads queued to go ahead wait for its commit: what they read
    // then shows its writes.
    if (levels_.isEmpty())
        sendReadsAhead();
    if (std::optional<LanValue> answer = answerInHand(sql, args))
        return *answer;
    const LanValue payload = LanValue::List {
        qint64(remote::statement), qint64(remote::rows), sql, remote::argsToWire(args), LanValue()};
    const LanValue answer
        = acrossLinks([&] { return exchangeTogether({payload}, true, false, true).first(); });
    held_.keep({sql, args}, answer);
    return answer;
}

std::optional<LanValue> RemoteExecutor::answerInHand(const QString &sql, const SqlArgs &args)
{
    // A select outside any transaction is shown as it is: only an answer that the host will
    // check may be older than the last change notice. Such a read takes what is here already
    // (an answer read ahead that came, else the last one held) rather than wait for an answer
    // still on its way, which the list that asked for it reads: a person's change never waits
    // for a list's reads to cross the link.
    const bool checked = readsOutside();
    if (checked) {
        if (std::optional<LanValue> answer = answerReadAhead(sql, args, true, true)) {
            held_.keep({sql, args}, *answer);
            tookHeldAnswers_ = true;
            return answer;
        }
        if (std::optional<LanValue> held = held_.find(sql, args)) {
            tookHeldAnswers_ = true;
            return held;
        }
    }
    if (std::optional<LanValue> answer = answerReadAhead(sql, args, checked)) {
        held_.keep({sql, args}, *answer);
        // Read ahead, it may still be older than a notice that came since.
        tookHeldAnswers_ = tookHeldAnswers_ || checked;
        return answer;
    }
    if (!checked)
        return std::nullopt;
    std::optional<LanValue> held = held_.find(sql, args);
    tookHeldAnswers_ = tookHeldAnswers_ || held.has_value();
    return held;
}

bool RemoteExecutor::forgetAnswersInHand()
{
    if (!std::exchange(tookHeldAnswers_, false))
        return false;
    held_.clear();
    return true;
}

template<class Read> auto RemoteExecutor::acrossLinks(Read read) -> decltype(read())
{
    // A read changes nothing, so asking again is safe. The wait is the one a lost commit's
    // question is given, which covers the client's linking again to a host that is there,
    // counted from when the link went: reads queued behind one another share it, so that a
    // host gone for good holds none of them long.
    for (;;) {
        const quint64 link = transport_->linkNumber();
        try {
            return read();
        } catch (const LinkLost &) {
            if (!linkGone_ || linkGone_->link != link)
                linkGone_ = LinkGone {link, std::chrono::steady_clock::now()};
            if (closed_ || !transport_->awaitLinkAfter(link, linkGone_->at + outcomeWait))
                throw;
        }
    }
}

void RemoteExecutor::noteCheckedRead(const QString &sql, const SqlArgs &args, const LanValue &answer)
{
    checkedReads_.append({{sql, args}, remote::answerDigest(answer)});
}

LanValue RemoteExecutor::statement(int method, const QString &sql, const SqlArgs &args)
{
    ensureOpen();
    if (method == remote::rows && readsOutside()) {
        const LanValue answer = rootSelect(sql, args);
        noteCheckedRead(sql, args, answer);
        return answer;
    }
    const LanValue executor = currentExecutor();
    const LanValue payload = LanValue::List {
        qint64(remote::statement), qint64(method), sql, remote::argsToWire(args), executor};
    if (!levels_.isEmpty())
        return request(payload);
    if (method == remote::changes || method == remote::insertId) {
        if (const std::optional<LanValue> answer
            = writeOutside(payload, method == remote::insertId))
            return *answer;
        throw ChangedCountNotKnown();
    }
    if (method != remote::rows)
        return requestWithReadsAhead(payload);
    return rootSelect(sql, args);
}

SqlResult RemoteExecutor::select(const QString &sql, const SqlArgs &args)
{
    return remote::rowsFromWire(statement(remote::rows, sql, args));
}

QList<SqlResult> RemoteExecutor::selectTogether(const QList<SqlStatement> &reads)
{
    if (reads.size() < 2)
        return QueryExecutor::selectTogether(reads);
    ensureOpen();
    const bool outside = levels_.isEmpty() || readsOutside();
    const LanValue executor = outside ? LanValue() : currentExecutor();
    // Outside a transaction the reads queued to go ahead leave first, as before any select,
    // and stay good: nothing is written. Inside one they wait for its commit.
    if (levels_.isEmpty())
        sendReadsAhead();
    QList<std::optional<LanValue>> answers(reads.size());
    QList<qsizetype> asked;
    QList<LanValue> payloads;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const SqlStatement &read = reads.at(i);
        if (outside)
            answers[i] = answerInHand(read.sql, read.args);
        if (answers.at(i))
            continue;
        asked.append(i);
        payloads.append(LanValue(LanValue::List {qint64(remote::statement), qint64(remote::rows),
            read.sql, remote::argsToWire(read.args), executor}));
    }
    if (!payloads.isEmpty()) {
        const QList<LanValue> came = outside
            ? acrossLinks([&] { return exchangeTogether(payloads, true, false, true); })
            : exchangeTogether(payloads, false, false, false);
        for (qsizetype k = 0; k < asked.size(); ++k) {
            answers[asked.at(k)] = came.at(k);
            if (outside)
                held_.keep(reads.at(asked.at(k)), came.at(k));
        }
    }
    QList<SqlResult> results;
    results.reserve(reads.size());
    for (qsizetype i = 0; i < answers.size(); ++i) {
        if (!levels_.isEmpty() && outside)
            noteCheckedRead(reads.at(i).sql, reads.at(i).args, *answers.at(i));
        results.append(remote::rowsFromWire(*answers.at(i)));
    }
    return results;
}

qint64 RemoteExecutor::insert(const QString &sql, const SqlArgs &args)
{
    if (levels_.isEmpty())
        return remote::numberFromWire(statement(remote::insertId, sql, args));
    auto answer = std::make_shared<std::optional<LanValue>>();
    insertAnswers_.append(answer);
    *answer = statement(remote::insertId, sql, args);
    return remote::numberFromWire(**answer);
}

qint64 RemoteExecutor::update(const QString &sql, const SqlArgs &args)
{
    return remote::numberFromWire(statement(remote::changes, sql, args));
}

void RemoteExecutor::execute(const QString &sql, const SqlArgs &args)
{
    statement(remote::noResult, sql, args);
}

void RemoteExecutor::sendUnanswered(
    const LanValue &payload, const std::shared_ptr<std::optional<LanValue>> &kept)
{
    if (levels_.isEmpty()) {
        const LanValue::List &p = remote::listOf(payload, 2);
        std::optional<LanValue> answer = writeOutside(payload,
            remote::intOf(p.at(0)) == remote::statement
                && remote::intOf(p.at(1)) == remote::insertId);
        if (kept && answer)
            *kept = std::move(*answer);
        return;
    }
    unanswered_.append({transport_->send(payload), int(levels_.size()),
        levels_.last().undoesItself ? OnFailure::drop : OnFailure::keep, kept});
}

std::optional<LanValue> RemoteExecutor::writeOutside(const LanValue &payload, bool returnsId)
{
    // A host that cannot tell what became of a lost answer takes the write as it is; whether
    // it was kept is then not known.
    if (!transport_->controls().asksOutcomes()) {
        try {
            return requestWithReadsAhead(payload);
        } catch (const LinkLost &) {
            throw LinkLost(notKnownText());
        }
    }
    // Otherwise it goes as a transaction of its own, its opening, the write and the commit in
    // one crossing, so that a lost answer is settled as any commit's is.
    begin(1);
    const auto leaveUnended = [this] {
        try {
            if (!levels_.isEmpty())
                rollback(1);
        } catch (const std::exception &) {
            // The host ends a transaction whose link went, or whose commit it refused.
        }
    };
    auto answer = std::make_shared<std::optional<LanValue>>();
    try {
        LanValue::List named = remote::listOf(payload, 1);
        named.last() = currentExecutor();
        if (returnsId)
            insertAnswers_.append(answer);
        unanswered_.append({transport_->send(named), 1, OnFailure::keep, answer});
    } catch (const LinkLost &) {
        // Nothing went: no link carried it.
        leaveUnended();
        throw DatabaseError(notStoredText());
    } catch (...) {
        leaveUnended();
        throw;
    }
    try {
        commit(1);
    } catch (...) {
        leaveUnended();
        throw;
    }
    // Stored, its lost count is not known: only a caller that reads it is told so.
    return *answer;
}

void RemoteExecutor::writeUnanswered(const QString &sql, const SqlArgs &args)
{
    ensureOpen();
    const LanValue executor = currentExecutor();
    sendUnanswered(LanValue::List {qint64(remote::statement), qint64(remote::changes), sql,
        remote::argsToWire(args), executor});
}

QueryExecutor::LaterNumber RemoteExecutor::writeLater(
    const QString &sql, const SqlArgs &args, bool returnsId)
{
    ensureOpen();
    const LanValue executor = currentExecutor();
    if (levels_.isEmpty()) {
        const std::optional<LanValue> alone = writeOutside(
            LanValue::List {qint64(remote::statement),
                qint64(returnsId ? remote::insertId : remote::changes), sql,
                remote::argsToWire(args), executor},
            returnsId);
        return [alone]() -> std::optional<qint64> {
            if (!alone)
                throw ChangedCountNotKnown();
            return remote::numberFromWire(*alone);
        };
    }
    auto answer = std::make_shared<std::optional<LanValue>>();
    // The host keeps the ids of a transaction's inserts, so that a commit whose answer was
    // lost learns them; only inserts are counted, on both sides.
    if (returnsId && !levels_.isEmpty())
        insertAnswers_.append(answer);
    sendUnanswered(LanValue::List {qint64(remote::statement),
                       qint64(returnsId ? remote::insertId : remote::changes), sql,
                       remote::argsToWire(args), executor},
        answer);
    return [answer]() -> std::optional<qint64> {
        if (!*answer)
            return std::nullopt;
        return remote::numberFromWire(**answer);
    };
}

void RemoteExecutor::awaitWrites()
{
    if (closed_)
        throw DatabaseError(u"The database is closed."_s);
    collectUnanswered();
}

namespace {

// [4, [texts], [index, arguments…]…, executor]: each distinct text once, each step naming
// its text by position.
LanValue batchPayload(const QList<SqlStatement> &steps, const LanValue &executor)
{
    QHash<QString, qint64> indexOf;
    LanValue::List texts;
    LanValue::List stepsOnWire;
    stepsOnWire.reserve(steps.size());
    for (const SqlStatement &step : steps) {
        auto found = indexOf.constFind(step.sql);
        if (found == indexOf.cend()) {
            found = indexOf.insert(step.sql, texts.size());
            texts.append(step.sql);
        }
        LanValue::List onWire {*found};
        for (const SqlValue &arg : step.args)
            onWire.append(remote::toWire(arg));
        stepsOnWire.append(LanValue(std::move(onWire)));
    }
    LanValue::List payload {qint64(remote::batch)};
    payload.append(LanValue(texts)); // a nested list, not its items
    payload += stepsOnWire; // each step an item of its own
    payload.append(executor);
    return payload;
}

// A batch message holds at most this many steps, and about this many bytes of texts and
// values: each message is then a small part of what the host lets one request take (its
// time budget, the largest message), however many rows a caller writes at once.
constexpr qsizetype maxStepsPerMessage = 1000;
constexpr qsizetype maxBytesPerMessage = 4 * 1024 * 1024;

qsizetype roughSize(const SqlStatement &step)
{
    qsizetype size = 16;
    for (const SqlValue &arg : step.args) {
        if (const auto *text = std::get_if<QString>(&arg))
            size += text->size() * 3;
        else if (const auto *bytes = std::get_if<QByteArray>(&arg))
            size += bytes->size();
        else
            size += 9;
    }
    return size;
}

} // namespace

void RemoteExecutor::writeBatch(const QList<SqlStatement> &writes)
{
    if (writes.isEmpty())
        return;
    ensureOpen();
    const LanValue executor = currentExecutor();
    // Inside a transaction the pieces all go at once, as one message would; outside one,
    // each waits for its answer, so a failure stops the writes after it.
    qsizetype first = 0;
    while (first < writes.size()) {
        qsizetype end = first;
        qsizetype bytes = 0;
        QSet<QString> texts;
        while (end < writes.size() && end - first < maxStepsPerMessage
            && (end == first || bytes < maxBytesPerMessage)) {
            const SqlStatement &step = writes.at(end);
            bytes += roughSize(step);
            if (!texts.contains(step.sql)) {
                texts.insert(step.sql);
                bytes += step.sql.size() * 3;
            }
            ++end;
        }
        sendUnanswered(batchPayload(writes.mid(first, end - first), executor));
        first = end;
    }
}

bool RemoteExecutor::writeBatchOrNoneUnanswered(const QList<SqlStatement> &writes, int depth)
{
    if (levels_.isEmpty() || depth != levels_.size() + 1
        || !levels_.last().controls.endsSavepointsUnanswered())
        return false;
    ensureOpen();
    Level savepoint;
    savepoint.controls = levels_.last().controls;
    savepoint.undoesItself = true;
    levels_.append(savepoint);
    const auto leaveTheLevel = qScopeGuard([this] { levels_.removeLast(); });
    const LanValue executor = currentExecutor();
    writeBatch(writes);
    // None of its failures was read here: the host undoes it when one came.
    unanswered_.append({transport_->send(savepoint.controls.endOrUndo(executor.toInt(), 0)),
        depth - 1, OnFailure::log, nullptr});
    return true;
}

void RemoteExecutor::executeBatch(const QStringList &statements)
{
    ensureOpen();
    const LanValue executor = currentExecutor();
    QList<SqlStatement> steps;
    for (const QString &text : statements)
        steps.append({text, {}});
    request(batchPayload(steps, executor));
}

void RemoteExecutor::begin(int depth)
{
    ensureOpen();
    if (depth != levels_.size() + 1)
        throw DatabaseError(u"Transactions must nest one level at a time."_s);
    if (depth == 1)
        insertAnswers_.clear();
    // A transaction speaks one set of forms throughout, those of the host it began with.
    Level level;
    level.controls = levels_.isEmpty() ? transport_->controls() : levels_.first().controls;
    levels_.append(level);
}

void RemoteExecutor::beginRunningAgain()
{
    begin(1);
    tookHeldAnswers_ = false;
    // Only a caller that runs the transaction again can be refused for a changed read. Each
    // of its runs reads outside, the next ones too: reading inside would hold the host's turn
    // while every answer crosses the link.
    Level &level = levels_.first();
    level.readsOutside = level.controls.checksReads();
}

void RemoteExecutor::commit(int depth)
{
    if (depth != levels_.size())
        throw DatabaseError(u"Transactions must end innermost first."_s);
    // A transaction that only read opens at the host with its commit, to check its reads:
    // together they are one state of the shop.
    if (depth == 1 && !checkedReads_.isEmpty())
        currentExecutor();
    const Level level = levels_.last();
    if (level.executor) {
        // The written commit cannot tell the host what the client read: every answer of the
        // level is read first, and a failure among them is thrown instead of the commit.
        if (!level.controls.namesLevels())
            collectUnanswered();
        const LanValue payload = level.controls.commit(*level.executor, level.toldFailures);
        if (depth == 1) {
            // The link that carried the transaction went before its commit: the host rolls
            // back what it held there, and a commit over another link would name a
            // transaction that link never had.
            if (transport_->linkNumber() != level.link) {
                forgetTransactionAtTheHost();
                throw DatabaseError(notStoredText());
            }
            try {
                // The reads its notice causes cross the link with it.
                commitOutermost(payload);
            } catch (const LinkLost &) {
                settleLostCommit(level);
            }
        } else {
            request(payload);
        }
    }
    levels_.removeLast();
    if (levels_.isEmpty()) {
        readChanged_ = false;
        insertAnswers_.clear();
    }
}

QString RemoteExecutor::notStoredText()
{
    return u"Mất kết nối máy chủ, thao tác vừa rồi chưa được lưu."_s;
}

QString RemoteExecutor::notKnownText()
{
    return u"Mất kết nối máy chủ nên chưa biết thao tác vừa rồi đã được lưu chưa; dữ liệu sẽ được "
           u"đọc lại khi nối lại."_s;
}

void RemoteExecutor::forgetTransactionAtTheHost()
{
    for (Level &open : levels_)
        open.executor.reset();
    unanswered_.clear();
    kept_.clear();
}

void RemoteExecutor::settleLostCommit(const Level &level)
{
    quint64 link = level.link;
    // Whatever the host says, the link that carried the transaction is gone, and the host ends
    // there what it still held of it: nothing is left to roll back from here.
    forgetTransactionAtTheHost();
    const auto deadline = std::chrono::steady_clock::now() + outcomeWait;
    std::optional<remote::CommitOutcome> outcome;
    // A host that does not answer the question, as one of an earlier release, is not waited for.
    while (level.controls.asksOutcomes() && !outcome && !closed_
        && transport_->awaitLinkAfter(link, deadline)) {
        link = transport_->linkNumber();
        const remote::ClientControls controls = transport_->controls();
        if (!controls.asksOutcomes())
            break;
        try {
            outcome
                = remote::outcomeFromWire(transport_->request(controls.outcome(*level.executor)));
        } catch (const LinkLost &) {
            // That link went too: the next one is asked.
        } catch (const std::exception &e) {
            qCWarning(lcLan, "The host did not tell what became of a lost commit: %s",
                qUtf8Printable(loggedFailure(e)));
            break;
        }
    }
    if (!outcome || outcome->kind == remote::CommitOutcome::Kind::unknown) {
        // Asked again once a link is back (settleUnknownChange): never left to be doubled.
        unsettled_ = Unsettled {*level.executor, level.link, level.controls.asksOutcomes()};
        throw LinkLost(notKnownText());
    }
    if (outcome->kind == remote::CommitOutcome::Kind::notCommitted)
        throw DatabaseError(notStoredText());
    // The answers that the link lost are those the host gives now.
    for (qsizetype i = 0; i < insertAnswers_.size() && i < outcome->insertIds.size(); ++i) {
        if (!*insertAnswers_.at(i) && outcome->insertIds.at(i))
            *insertAnswers_[i] = remote::numberResult(*outcome->insertIds.at(i));
    }
}

std::optional<UnknownChange> RemoteExecutor::settleUnknownChange()
{
    if (!unsettled_)
        return std::nullopt;
    if (!unsettled_->askable)
        return UnknownChange {}; // not known until the host says
    return settleChangeNamed(unsettled_->name);
}

std::optional<qint64> RemoteExecutor::unknownChangeName() const
{
    if (!unsettled_ || !unsettled_->askable)
        return std::nullopt;
    return unsettled_->name;
}

UnknownChange RemoteExecutor::settleChangeNamed(qint64 name)
{
    UnknownChange told; // not known until the host says
    // A change of this run is asked over a link after the one that lost it; one of an earlier
    // run over any link.
    const bool ofThisRun = unsettled_ && unsettled_->name == name;
    if (closed_
        || !transport_->awaitLinkAfter(ofThisRun ? unsettled_->link : 0,
            std::chrono::steady_clock::now() + outcomeWait))
        return told;
    told.hostReached = true;
    const remote::ClientControls controls = transport_->controls();
    if (!controls.asksOutcomes())
        return told;
    remote::CommitOutcome outcome;
    try {
        outcome = remote::outcomeFromWire(transport_->request(controls.outcome(name)));
    } catch (const std::exception &e) {
        qCWarning(lcLan, "The host did not tell what became of a change told as not known: %s",
            qUtf8Printable(loggedFailure(e)));
        return told;
    }
    switch (outcome.kind) {
    case remote::CommitOutcome::Kind::committed:
        told.kind = UnknownChange::Kind::stored;
        told.insertIds = outcome.insertIds;
        break;
    case remote::CommitOutcome::Kind::notCommitted:
        told.kind = UnknownChange::Kind::notStored;
        break;
    case remote::CommitOutcome::Kind::unknown:
        return told;
    }
    if (unsettled_ && unsettled_->name == name)
        unsettled_.reset();
    return told;
}

void RemoteExecutor::commitOutermost(const LanValue &payload)
{
    try {
        requestWithReadsAhead(payload);
    } catch (const ReadChangedError &) {
        throw;
    } catch (...) {
        // A check failed and its caller went on past it (a step that swallows what its
        // statements throw): the host refused the commit for that failure, never counted as
        // told, and what the transaction read had changed.
        if (readChanged_)
            throw ReadChangedError();
        throw;
    }
}

void RemoteExecutor::rollback(int depth)
{
    if (depth < 1 || depth > levels_.size())
        throw DatabaseError(u"No transaction level to roll back."_s);
    // What the writes being rolled back answered no longer matters; a failure of an outer
    // level's write is kept for that level.
    for (const Unanswered &write : std::exchange(unanswered_, {})) {
        const std::exception_ptr failure = failureOf(write.answer);
        if (failure && write.depth < depth)
            settleFailure(write, failure);
        else if (failure && write.onFailure == OnFailure::check)
            readChanged_ = readChanged_ || failureIs<ReadChangedError>(failure);
    }
    kept_.removeIf([depth](const Failure &f) { return f.depth >= depth; });
    const bool readChanged = depth == 1 && readChanged_;
    // What the run again reads, it reads anew: an answer held may be the one that changed.
    if (readChanged)
        held_.clear();
    if (depth == 1) {
        checkedReads_.clear();
        insertAnswers_.clear();
        readChanged_ = false;
    }
    // After SQLite rolled a whole transaction back, the database rolls back only its
    // outermost level; the inner ones still hold the host's turn and are ended there first.
    while (levels_.size() > depth) {
        const Level inner = levels_.takeLast();
        if (!inner.executor)
            continue;
        try {
            request(inner.controls.rollback(*inner.executor));
        } catch (const std::exception &) {
            // Already gone with the transaction; the outer rollback below is what counts.
        }
    }
    const Level level = levels_.takeLast();
    if (!level.executor)
        return;
    // A transaction whose read changed runs again at once: its rollback goes without a wait
    // (the host, which refused it, has already rolled it back, or an older one does so before
    // anything this client sends later at the root), and its answer is read with the next.
    if (readChanged) {
        unanswered_.append(
            {transport_->send(level.controls.rollback(*level.executor)), 0, OnFailure::logRollback,
                nullptr});
        return;
    }
    request(level.controls.rollback(*level.executor));
}

void RemoteExecutor::close()
{
    if (closed_)
        return;
    closed_ = true;
    levels_.clear();
    unanswered_.clear();
    kept_.clear();
    checkedReads_.clear();
    toReadAhead_.clear();
    readAnswers_.clear();
    {
        std::lock_guard lock(sink_->mutex);
        sink_->sink = nullptr;
        sink_->answers = nullptr;
    }
    transport_->close();
}

void RemoteExecutor::setPeerUpdateSink(std::function<void(const TableUpdates &)> sink)
{
    {
        std::lock_guard lock(sink_->mutex);
        sink_->sink = std::move(sink);
    }
    transport_->setNoticeSink([holder = sink_](const TableUpdates &updates) {
        ++holder->notices;
        std::lock_guard lock(holder->mutex);
        if (holder->sink)
            holder->sink(updates);
    });
}

void RemoteExecutor::publishUpdates(const TableUpdates &updates)
{
    held_.forgetReadsOf(updates);
    transport_->notify(remote::noticeOf(updates));
}
