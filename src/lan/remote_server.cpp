#include "lan/remote_server.h"

#include "data/db/database_error.h"
#include "data/db/logged_failure.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"
#include "lan/kept_outcomes.h"
#include "lan/message_codec.h"
#include "lan/remote_protocol.h"
#include "lan/secure_channel.h"
#include "lan/statement_runner.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

namespace {

QString idleText()
{
    return u"Máy chủ đã hủy thao tác này vì máy này giữ dữ liệu quá lâu mà không làm tiếp. "
           u"Hãy thử lại."_s;
}

QString holdText(std::chrono::milliseconds limit)
{
    return u"Máy chủ đã hủy thao tác này vì máy này giữ dữ liệu liền quá %1 giây, hãy thử lại."_s
        .arg((limit.count() + 999) / 1000);
}

// Why a request names a transaction whose refused commit rolled it back.
QString notStoredText()
{
    return u"Thao tác vừa rồi chưa được lưu, hãy thử lại."_s;
}

// A branch that should never run says so in the log rather than passing in silence.
void logUnexpected(const char *what, const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qCWarning(lcLan, "%s: %s", what, qUtf8Printable(loggedFailure(e)));
    } catch (...) {
        qCWarning(lcLan, "%s.", what);
    }
}

qint64 msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start)
        .count();
}

// The host database's own statements, as an executor for the statement runner. What a
// client's statement wrote (as SQLite read its text) is reported as the host's own change, in
// the client's transaction when one is open: the host's lists and the other machines learn of
// it when the host commits it, not when the client's notice comes.
class DatabaseStatements final : public QueryExecutor
{
public:
    explicit DatabaseStatements(AppDatabase &db) : db_(db) { }
    void ensureOpen() override { db_.ensureOpen(); }
    SqlResult select(const QString &sql, const SqlArgs &args) override
    {
        return reportingWrites([&] { return db_.select(sql, args); });
    }
    qint64 insert(const QString &sql, const SqlArgs &args) override
    {
        return reportingWrites([&] { return db_.insertReturningId(sql, args, {}); });
    }
    qint64 update(const QString &sql, const SqlArgs &args) override
    {
        return reportingWrites([&] { return db_.updateReturningCount(sql, args, {}); });
    }
    void execute(const QString &sql, const SqlArgs &args) override
    {
        reportingWrites([&] { db_.execute(sql, args); });
    }
    void executeBatch(const QStringList &statements) override
    {
        reportingWrites([&] { db_.executeBatch(statements); });
    }
    void begin(int) override { }
    void commit(int) override { }
    void rollback(int) override { }
    void close() override { }

private:
    // Runs `statement`, then reports what the statements that ran to their end wrote, also
    // when a later one failed: outside a transaction those stay.
    template<class Statement> auto reportingWrites(Statement statement) -> decltype(statement())
    {
        const auto report = qScopeGuard([this] {
            if (RemoteStatementScope *scope = RemoteStatementScope::current())
                db_.notifyUpdates(scope->takeWrites());
        });
        return statement();
    }

    AppDatabase &db_;
};

// An answer encoded on the worker, and whether it is a failure (or a cancellation).
struct EncodedAnswer
{
    QByteArray bytes;
    bool failed = false;
    std::optional<qint64> insertedId {}; // of an insert that returns its id
};

// The answer to request `id`, encoded on the worker: a result too large for one record is
// answered with an error instead, and the link stays up. Each failure is counted in `failures`
// when given, here where it is decided (see the counting rule in remote_protocol.h).
EncodedAnswer encodedAnswer(
    qint64 id, const std::function<LanValue()> &run, std::atomic<qint64> *failures)
{
    const auto failed = [failures](QByteArray bytes) {
        if (failures)
            ++*failures;
        return EncodedAnswer {std::move(bytes), true};
    };
    try {
        QByteArray bytes = encodeMessage(LanValue::List {qint64(remote::success), id, run()});
        if (bytes.size() <= remote::maxMessageBytes)
            return {std::move(bytes), false};
        return failed(encodeMessage(
            LanValue::List {qint64(remote::failure), id, remote::tooLargeText(), LanValue()}));
    } catch (...) {
        return failed(encodeMessage(remote::errorResponse(id, std::current_exception())));
    }
}

// What became of a level's opening on the worker. A level counts as open as soon as its
// opening is sent there, so that what its client sent behind the opening follows it without
// waiting for its answer; should the opening fail, each of those answers with that failure
// instead of running outside the level. Written and read on the worker only, where the opening
// runs before anything of its level.
struct OpeningOutcome
{
    std::exception_ptr failure;
    std::shared_ptr<OpeningOutcome> outer; // the level around a savepoint

    std::exception_ptr failed() const
    {
        if (failure)
            return failure;
        return outer ? outer->failed() : nullptr;
    }
};

// Whether the request opens a level (a transaction's or an exclusive block's): it is not one
// of the level it names, its parent.
bool opensALevel(const LanValue::List &payload)
{
    if (remote::intOf(payload.at(0)) != remote::control)
        return false;
    const qint64 control = remote::intOf(payload.at(1));
    return control == remote::begin || control == remote::startExclusive;
}

// A begin's name for its new executor, when the client gave one.
std::optional<qint64> openingName(const LanValue::List &payload)
{
    if (remote::intOf(payload.at(0)) != remote::control || payload.size() < 4
        || remote::intOf(payload.at(1)) != remote::begin)
        return std::nullopt;
    return remote::intOf(payload.at(3));
}

// Where a request takes its place on the host's worker. A paired machine's change goes ahead
// of the host's own lists waiting to be read again, as a change made at the host's own till
// does: a list read a moment later shows it too, while a change behind them would wait for
// every one. A change is a write on its own, what runs inside a transaction or an exclusive
// block, and the opening of a transaction its client names: such a client sends what follows
// without waiting for the opening's answer, so the lists it passes wait while its statements
// run, nearly always one burst. An opening its client waits for (in the written forms, as an
// earlier release sends it, or an exclusive block's) would keep them waiting across its
// crossings, and a read on its own is most likely a list's: those keep their place.
AppDatabase::Turn turnOf(const std::optional<qint64> &executor, const LanValue::List &payload)
{
    if (executor)
        return AppDatabase::Turn::aheadOfReReads;
    const qint64 kind = remote::intOf(payload.at(0));
    if (kind == remote::control)
        return openingName(payload) ? AppDatabase::Turn::aheadOfReReads
                                    : AppDatabase::Turn::inOrder;
    if (kind != remote::statement || payload.size() < 2)
        return AppDatabase::Turn::aheadOfReReads;
    const qint64 method = remote::intOf(payload.at(1));
    return method == remote::rows || method == remote::checkedRows
        ? AppDatabase::Turn::inOrder
        : AppDatabase::Turn::aheadOfReReads;
}

} // namespace

struct RemoteServer::Connection
{
    QPointer<SecureChannel> channel;
    qint64 nextId = 0;
    AppDatabase::SessionId rootSession = AppDatabase::newSession();
    bool alive = true;
    QString name; // the paired machine's, for the log
    QString machine; // whose transactions' outcomes it may learn
    // Executors the host rolled back at a limit, with why: named again, they answer that.
    QHash<qint64, QString> expired;
    // Names the client gave executors whose opening has not ended yet, with when that opening
    // came (`arrived`), and those whose opening failed, with the failure: named again, they
    // answer it.
    QHash<qint64, qint64> opening;
    qint64 arrived = 0; // requests received so far
    QHash<qint64, std::exception_ptr> failedOpenings;
    // Failures answered to requests naming a level still opening, which become its own.
    QHash<qint64, qint64> failuresWhileOpening;
    // The sessions of its transactions and exclusive blocks opened at the root, while open.
    QSet<AppDatabase::SessionId> sessions;
    // What the host told the others of its changes as it committed them, which its own
    // notice has not repeated yet.
    TableUpdates toldAtCommit;
};

// What became of an outermost transaction of a machine, kept for its questions.
struct RemoteServer::Outcome
{
    qint64 name = 0; // the machine's name for it
    std::optional<bool> committed; // once it ended
    // The ids its inserts that return one were given, in the order they ran (none for one
    // that failed).
    QList<std::optional<qint64>> insertIds;
    // The same ids, as the worker ran the inserts: touched only there, where the record that
    // is committed with the transaction is made from them.
    std::shared_ptr<QList<std::optional<qint64>>> idsAsRun
        = std::make_shared<QList<std::optional<qint64>>>();
    // Questions waiting for it to end: the connection and the request.
    QList<std::pair<std::weak_ptr<Connection>, qint64>> askers;
};

struct RemoteServer::Executor
{
    qint64 number;
    qint64 name; // what its connection calls it: the client's name, else the number
    std::weak_ptr<Connection> owner;
    AppDatabase::SessionId session;
    int depth; // 0 for an exclusive block
    std::chrono::steady_clock::time_point heldSince; // its outermost level's begin
    int running = 0;
    bool abandoned = false;
    bool ending = false;
    bool cut = false; // a limit ended it; rolled back once nothing of it runs
    bool outermost = true; // no level of its session around it: it took the turn
    // Its requests answered with a failure or a cancellation, counted where each is decided
    // (the rule in remote_protocol.h).
    std::shared_ptr<std::atomic<qint64>> failures = std::make_shared<std::atomic<qint64>>(0);
    // Set when one of its checks found a read made before it opened changed: its client can
    // only roll it back and run it again.
    std::shared_ptr<std::atomic<bool>> readChanged = std::make_shared<std::atomic<bool>>(false);
    // The outcome of its transaction, shared by every level of it; none for an exclusive block
    // or a level the client did not name.
    std::shared_ptr<Outcome> outcome {};
    std::shared_ptr<OpeningOutcome> opening = std::make_shared<OpeningOutcome>();
};

struct RemoteServer::Pending
{
    std::shared_ptr<Connection> conn;
    qint64 id;
    LanValue::List payload;
    // Whose turn it needs, by the connection's name for it; none for the root database.
    std::optional<qint64> executor;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    bool started = false;
    QString cutBy; // why a limit of its transaction stopped it while it ran
    qint64 arrival = 0; // its place among its connection's requests
};

RemoteServer::RemoteServer(AppDatabase &db, QObject *parent)
    : RemoteServer(db, defaultLimits(), parent)
{ }

RemoteServer::RemoteServer(AppDatabase &db, const RemoteHostLimits &limits, QObject *parent)
    : QObject(parent)
    , db_(db)
    , limits_(limits)
    , idleTimer_(new QTimer(this))
    , holdTimer_(new QTimer(this))
{
    idleTimer_->setSingleShot(true);
    connect(idleTimer_, &QTimer::timeout, this, &RemoteServer::onIdle);
    holdTimer_->setSingleShot(true);
    holdTimer_->setTimerType(Qt::PreciseTimer);
    connect(holdTimer_, &QTimer::timeout, this, &RemoteServer::onHoldOver);
    connect(&db_, &AppDatabase::tablesUpdatedBySession, this, &RemoteServer::onTablesUpdated);
    readKeptOutcomes();
}

void RemoteServer::readKeptOutcomes()
{
    const auto answerWaiting = [this] {
        for (const auto &[asker, id, name] : std::exchange(questionsBeforeRecords_, {})) {
            if (const auto conn = asker.lock())
                answerOutcome(conn, id, name);
        }
    };
    db_.run([db = &db_] { return KeptOutcomes::readAll(*db); }, this,
        [this, answerWaiting](const KeptOutcomes::Records &records) {
            kept_.emplace(records);
            answerWaiting();
        },
        [this, answerWaiting](const std::exception_ptr &error) {
            // Without them a name of an earlier run can only be answered as not known.
            logUnexpected("The records of paired machines' commits could not be read", error);
            keptUnreadable_ = true;
            answerWaiting();
        });
}

RemoteServer::~RemoteServer()
{
    for (const auto &conn : connections_) {
        conn->alive = false;
        if (conn->channel)
            conn->channel->disconnect(this);
    }
    // A transaction a client still holds would keep every other owner of the database
    // waiting: it is rolled back as a job of its session.
    for (const auto &e : executors_) {
        if (e->depth > 0)
            db_.endSession(e->session);
    }
}

void RemoteServer::stop()
{
    stopped_ = true;
}

int RemoteServer::connectionCount() const
{
    return int(std::count_if(connections_.begin(), connections_.end(),
        [](const auto &c) { return c->alive; }));
}

QList<qint64> RemoteServer::activeExecutors() const
{
    QList<qint64> numbers;
    for (const auto &e : executors_)
        numbers.append(e->number);
    return numbers;
}

void RemoteServer::serve(SecureChannel *channel, const QString &machineName, const QString &machine)
{
    channel->setParent(this);
    if (stopped_) {
        channel->close(u"Đã đóng kết nối."_s);
        return;
    }
    auto conn = std::make_shared<Connection>();
    conn->channel = channel;
    conn->name = machineName;
    conn->machine = machine.isEmpty() ? machineName : machine;
    connections_.append(conn);
    connect(channel, &SecureChannel::messageReceived, this,
        [this, conn](const LanValue &m) { onMessage(conn, m); });
    connect(channel, &SecureChannel::closed, this, [this, conn] { onClosed(conn); });
    answer(conn,
        LanValue::List {qint64(remote::request), conn->nextId++,
            remote::serverInformation(!writtenFormsOnly_)});
    if (channel->isClosed())
        onClosed(conn);
}

void RemoteServer::answer(const std::shared_ptr<Connection> &conn, const LanValue &message)
{
    answerBytes(conn, encodeMessage(message));
}

void RemoteServer::answerBytes(const std::shared_ptr<Connection> &conn, const QByteArray &bytes)
{
    if (conn->alive && conn->channel)
        conn->channel->sendEncoded(bytes);
}

// A change the host's database reports: a client's own, reported by the job of one of its
// sessions as the host ran or committed it, goes to every client but that one, which tells
// itself; any other (the host's own, or a client's notice) to every client but
// `noticeFrom_`. A session no client holds any more is told to every client, the one that
// made it at worst reading once more.
void RemoteServer::onTablesUpdated(const TableUpdates &updates, AppDatabase::SessionId session)
{
    const Connection *from = noticeFrom_;
    if (session != 0) {
        for (const auto &conn : std::as_const(connections_)) {
            if (conn->rootSession == session || conn->sessions.contains(session)) {
                conn->toldAtCommit.unite(updates);
                from = conn.get();
            }
        }
    }
    relayNotice(updates, from);
}

void RemoteServer::relayNotice(const TableUpdates &updates, const Connection *except)
{
    if (updates.isEmpty())
        return;
    const LanValue notice = remote::noticeOf(updates);
    // A connection may leave while it is told (its link found dead): the walk is over the
    // connections as they were, each still asked whether it is alive.
    const QList<std::shared_ptr<Connection>> targets = connections_;
    for (const auto &conn : targets) {
        if (conn.get() != except && conn->alive)
            answer(conn, LanValue::List {qint64(remote::request), conn->nextId++, notice});
    }
}

void RemoteServer::onMessage(const std::shared_ptr<Connection> &conn, const LanValue &message)
{
    if (!conn->alive)
        return;
    try {
        const LanValue::List &m = remote::listOf(message, 2);
        const qint64 kind = remote::intOf(m.at(0));
        const qint64 id = remote::intOf(m.at(1));
        switch (kind) {
        case remote::request:
            onRequest(conn, id, remote::listOf(message, 3).at(2));
            return;
        case remote::success:
        case remote::failure:
        case remote::cancelled:
            return; // answers to the server information and to notices
        default:
            throw remote::ProtocolError();
        }
    } catch (const remote::ProtocolError &) {
        if (conn->channel)
            conn->channel->close(u"Dữ liệu nhận được không đúng định dạng."_s);
    }
}

void RemoteServer::onRequest(const std::shared_ptr<Connection> &conn, qint64 id, const LanValue &payload)
{
    if (payload.isInt()) {
        // A bare number asks the server to shut down, which a client may never do.
        answer(conn, LanValue::List {qint64(remote::failure), id,
                         u"Máy chủ không cho phép tắt từ xa."_s, LanValue()});
        return;
    }
    const LanValue::List &p = remote::listOf(payload, 1);
    auto request = std::make_shared<Pending>();
    request->conn = conn;
    request->id = id;
    request->payload = p;
    request->arrival = conn->arrived++;
    switch (remote::intOf(p.at(0))) {
    case remote::statement:
    case remote::batch:
        // A host of the written forms knows no checked read.
        if (writtenFormsOnly_ && remote::intOf(p.at(0)) == remote::statement && p.size() > 1
            && remote::intOf(p.at(1)) == remote::checkedRows)
            throw remote::ProtocolError();
        request->executor = remote::executorOf(p.last());
        break;
    case remote::control: {
        const qint64 control = remote::intOf(p.at(1));
        if (control < remote::begin || control > remote::endOrUndo)
            throw remote::ProtocolError();
        // In the faster forms a begin names its executor, a commit counts the failures read,
        // and an end-or-undo always counts them.
        const bool faster = !writtenFormsOnly_
            && (control == remote::endOrUndo
                || (p.size() == 4 && (control == remote::begin || control == remote::commit)));
        if (faster ? p.size() != 4 : p.size() != 3 || control == remote::endOrUndo)
            throw remote::ProtocolError();
        request->executor = remote::executorOf(p.at(2));
        if (!request->executor && control != remote::begin && control != remote::startExclusive) {
            answer(conn, LanValue::List {qint64(remote::failure), id,
                             u"The root database has no transaction to end."_s, LanValue()});
            return;
        }
        break;
    }
    case remote::open: {
        if (p.size() != 3 || remote::intOf(p.at(1)) != AppDatabase::schemaVersion) {
            answer(conn, LanValue::List {qint64(remote::success), id, false});
            return;
        }
        // The host opened its database before serving; this only confirms it.
        db_.runAs(
            conn->rootSession, [db = &db_] { db->ensureOpen(); }, this,
            [this, conn, id] { answer(conn, LanValue::List {qint64(remote::success), id, true}); },
            [this, conn, id](const std::exception_ptr &e) { answer(conn, remote::errorResponse(id, e)); });
        return;
    }
    case remote::notice: {
        const TableUpdates updates = remote::updatesOfNotice(p);
        answer(conn, LanValue::List {qint64(remote::success), id, LanValue()});
        emit clientNotice(updates);
        // What the host already told as it committed it is not told again. A client of an
        // earlier release, or one whose notice says more, is heard as before.
        if (conn->toldAtCommit.contains(updates)) {
            conn->toldAtCommit.subtract(updates);
            return;
        }
        // The host's own change notice carries it on to every other client, once; the sender
        // refreshed its own queries before it told the host.
        const Connection *before = std::exchange(noticeFrom_, conn.get());
        db_.notifyUpdates(updates);
        noticeFrom_ = before;
        return;
    }
    case remote::outcome:
        // A host of the written forms knows no such question.
        if (writtenFormsOnly_ || p.size() != 2)
            throw remote::ProtocolError();
        answerOutcome(conn, id, remote::intOf(p.at(1)));
        return;
    case remote::cancel: {
        if (p.size() != 2)
            throw remote::ProtocolError();
        const qint64 target = remote::intOf(p.at(1));
        // Taken out of the list before anything is sent: a send may end the connection, which
        // changes the list.
        const auto it = std::find_if(waiting_.begin(), waiting_.end(),
            [&](const auto &r) { return r->conn == conn && r->id == target; });
        if (it != waiting_.end()) {
            const std::shared_ptr<Pending> cancelled = *it;
            waiting_.erase(it);
            countRefusal(*cancelled);
            answer(conn, LanValue::List {qint64(remote::cancelled), target});
        } else if (const auto running = runningRequest(*conn, target)) {
            // Already running on the worker: it is interrupted there.
            running->cancelled->store(true);
        }
        answer(conn, LanValue::List {qint64(remote::success), id, LanValue()});
        return;
    }
    default:
        answer(conn, LanValue::List {qint64(remote::failure), id, u"Unsupported request."_s, LanValue()});
        return;
    }
    if (answerForEnded(request))
        return;
    if (const std::optional<qint64> name = openingName(p)) {
        if (conn->opening.contains(*name) || conn->failedOpenings.contains(*name)
            || conn->expired.contains(*name) || findExecutor(*conn, *name)) {
            answer(conn,
                LanValue::List {qint64(remote::failure), id,
                    u"Executor %1 is already in use on this connection."_s.arg(*name), LanValue()});
            return;
        }
    }
    // What names an executor whose opening is on its way waits for it.
    if (!request->executor || !conn->opening.contains(*request->executor)) {
        try {
            executorFor(*conn, request->executor);
        } catch (const std::exception &) {
            const std::exception_ptr error = std::current_exception();
            countRefusal(*request);
            answer(conn, remote::errorResponse(id, error));
            if (const std::optional<qint64> name = openingName(p))
                failOpening(conn, *name, error);
            return;
        }
    }
    if (const std::optional<qint64> name = openingName(p))
        conn->opening.insert(*name, request->arrival);
    waiting_.push_back(request);
    dispatch();
}

std::shared_ptr<RemoteServer::Outcome> RemoteServer::rememberOutcome(
    const Connection &conn, qint64 name)
{
    auto outcome = std::make_shared<Outcome>();
    outcome->name = name;
    QList<std::shared_ptr<Outcome>> &kept = outcomes_[conn.machine];
    kept.append(outcome);
    while (kept.size() > outcomesRemembered)
        kept.removeFirst();
    return outcome;
}

void RemoteServer::answerOutcome(const std::shared_ptr<Connection> &conn, qint64 id, qint64 name)
{
    const QList<std::shared_ptr<Outcome>> kept = outcomes_.value(conn->machine);
    const auto found = std::find_if(kept.crbegin(), kept.crend(),
        [name](const std::shared_ptr<Outcome> &o) { return o->name == name; });
    remote::CommitOutcome told;
    if (found != kept.crend()) {
        const Outcome &outcome = **found;
        // Still open, or ending on a link that is gone: answered once it has ended.
        if (!outcome.committed) {
            (*found)->askers.append({conn, id});
            return;
        }
        told.kind = *outcome.committed ? remote::CommitOutcome::Kind::committed
                                       : remote::CommitOutcome::Kind::notCommitted;
        told.insertIds = outcome.insertIds;
        answer(conn, LanValue::List {qint64(remote::success), id, remote::outcomeToWire(told)});
        return;
    }
    // Not among those of this run (the host restarted since, or never saw it): the records
    // committed with the transactions tell, once read.
    if (!kept_ && !keptUnreadable_) {
        questionsBeforeRecords_.append({conn, id, name});
        return;
    }
    if (kept_)
        told = kept_->find(conn->machine, name);
    answer(conn, LanValue::List {qint64(remote::success), id, remote::outcomeToWire(told)});
}

bool RemoteServer::answerForEnded(const std::shared_ptr<Pending> &request)
{
    Connection &conn = *request->conn;
    if (!request->executor)
        return false;
    const qint64 name = *request->executor;
    const auto failedOpening = conn.failedOpenings.constFind(name);
    if (!conn.expired.contains(name) && failedOpening == conn.failedOpenings.cend())
        return false;
    const LanValue::List &p = request->payload;
    if (remote::intOf(p.at(0)) == remote::control && remote::intOf(p.at(1)) == remote::rollback) {
        // The client rolls back what the host already rolled back, or never opened: done.
        conn.expired.remove(name);
        conn.failedOpenings.remove(name);
        answer(request->conn, LanValue::List {qint64(remote::success), request->id, LanValue()});
        return true;
    }
    const std::exception_ptr error = failedOpening != conn.failedOpenings.cend()
        ? *failedOpening
        : std::make_exception_ptr(TransactionLostException(conn.expired.value(name)));
    answer(request->conn, remote::errorResponse(request->id, error));
    if (const std::optional<qint64> opened = openingName(p))
        failOpening(request->conn, *opened, error);
    return true;
}

void RemoteServer::countRefusal(const Pending &request)
{
    if (!request.executor || opensALevel(request.payload))
        return;
    if (Executor *e = findExecutor(*request.conn, *request.executor))
        ++*e->failures;
    else if (request.conn->opening.contains(*request.executor))
        ++request.conn->failuresWhileOpening[*request.executor];
}

void RemoteServer::failOpening(
    const std::shared_ptr<Connection> &conn, qint64 name, const std::exception_ptr &error)
{
    conn->opening.remove(name);
    conn->failuresWhileOpening.remove(name);
    conn->failedOpenings.insert(name, error);
    // Taken out of the list before anything is answered: an answer may end the connection.
    QList<std::shared_ptr<Pending>> waitingForIt;
    std::erase_if(waiting_, [&](const std::shared_ptr<Pending> &r) {
        const bool names = r->conn == conn && r->executor == name;
        if (names)
            waitingForIt.append(r);
        return names;
    });
    for (const auto &request : std::as_const(waitingForIt))
        answerForEnded(request);
}

RemoteServer::Executor *RemoteServer::findExecutor(const Connection &conn, qint64 name) const
{
    for (const auto &e : executors_) {
        if (e->name == name && e->owner.lock().get() == &conn)
            return e.get();
    }
    return nullptr;
}

RemoteServer::Executor *RemoteServer::executorFor(
    const Connection &conn, std::optional<qint64> name)
{
    if (!name)
        return nullptr;
    if (const auto why = conn.expired.constFind(*name); why != conn.expired.cend())
        throw TransactionLostException(*why);
    if (const auto failed = conn.failedOpenings.constFind(*name);
        failed != conn.failedOpenings.cend())
        std::rethrow_exception(*failed);
    if (Executor *e = findExecutor(conn, *name); e && !e->abandoned && !e->ending)
        return e;
    throw DatabaseError(u"Executor %1 is not open for this connection."_s.arg(*name));
}

bool RemoteServer::hasTurn(const Pending &request) const
{
    // The root's turn comes once no level is open, or once the one open is ending (its commit,
    // rollback or end already on the worker): the worker runs no job of another session while
    // a transaction holds the database, so what is sent to it now runs right after that end,
    // ahead of the lists the end's notice will have read again.
    if (!request.executor)
        return executors_.isEmpty()
            || (executors_.size() == 1 && executors_.first()->outermost
                && executors_.first()->ending);
    if (executors_.isEmpty())
        return false;
    // While a level opens, what came after its opening and names another waits: a client that
    // sends a savepoint's end without waiting may send its transaction's commit right behind,
    // and the commit must not run before the savepoint (which, once open, is the newest) has
    // ended. What came before the opening runs first, in the order the client sent it.
    if (!openingName(request.payload)) {
        for (const qint64 openingArrived : std::as_const(request.conn->opening)) {
            if (openingArrived < request.arrival)
                return false;
        }
    }
    const Executor &newest = *executors_.first();
    return newest.name == *request.executor && newest.owner.lock() == request.conn;
}

void RemoteServer::dispatch()
{
    if (dispatching_)
        return;
    dispatching_ = true;
    bool progressed = true;
    while (progressed) {
        progressed = false;
        if (!executors_.isEmpty()) {
            const std::shared_ptr<Executor> newest = executors_.first();
            if (newest->abandoned && !newest->ending && newest->running == 0) {
                startAbandon(*newest);
                progressed = true;
                continue;
            }
            if (newest->cut && !newest->ending && newest->running == 0) {
                rollBackCut(newest);
                progressed = true;
                continue;
            }
        }
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            const auto request = *it;
            if (request->started)
                continue;
            const bool ended = request->executor
                && (request->conn->expired.contains(*request->executor)
                    || request->conn->failedOpenings.contains(*request->executor));
            if (!ended && !hasTurn(*request))
                continue;
            waiting_.erase(it);
            if (ended)
                answerForEnded(request);
            else
                start(request);
            progressed = true;
            break;
        }
    }
    dispatching_ = false;
    watchTurn();
}

std::shared_ptr<RemoteServer::Pending> RemoteServer::runningRequest(
    const Connection &conn, qint64 id) const
{
    for (const auto &r : running_) {
        if (r->conn.get() == &conn && r->id == id)
            return r;
    }
    return nullptr;
}

// Only the newest executor holds the turn, so only it can keep everyone else waiting: its
// idle time is counted from the moment nothing of it runs, afresh after each request; its
// hold from its outermost level's begin, whatever it runs.
void RemoteServer::watchTurn()
{
    const Executor *newest = executors_.isEmpty() ? nullptr : executors_.first().get();
    const bool holding = newest && !newest->ending && !newest->abandoned && !newest->cut;
    if (!holding) {
        holdTimer_->stop();
    } else {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            newest->heldSince + limits_.hold - std::chrono::steady_clock::now());
        holdTimer_->start(std::max(left, std::chrono::milliseconds(0)));
    }
    if (!holding || newest->running > 0) {
        idleExecutor_.reset();
        idleTimer_->stop();
        return;
    }
    if (idleExecutor_ == newest->number && idleTimer_->isActive())
        return;
    idleExecutor_ = newest->number;
    idleTimer_->start(limits_.idle);
}

// The client that holds the turn has sent nothing for the idle limit.
void RemoteServer::onIdle()
{
    if (executors_.isEmpty() || executors_.first()->number != idleExecutor_)
        return;
    idleExecutor_.reset();
    const std::shared_ptr<Executor> newest = executors_.first();
    if (newest->running > 0 || newest->ending || newest->abandoned || newest->cut)
        return;
    cut(newest, Cut::idle);
}

// The client that holds the turn has held it for the hold limit since its begin.
void RemoteServer::onHoldOver()
{
    if (executors_.isEmpty())
        return;
    const std::shared_ptr<Executor> newest = executors_.first();
    if (newest->ending || newest->abandoned || newest->cut)
        return;
    if (std::chrono::steady_clock::now() < newest->heldSince + limits_.hold) {
        watchTurn(); // a timer that fired early
        return;
    }
    cut(newest, Cut::hold);
}

// Ends the transaction (or exclusive block) of `newest`'s session at a limit: every level of
// it is refused from now on with why, what of it runs is stopped, and it is rolled back as
// soon as nothing of it runs.
void RemoteServer::cut(const std::shared_ptr<Executor> &newest, Cut why)
{
    const auto owner = newest->owner.lock();
    const QString sentence = why == Cut::idle ? idleText() : holdText(limits_.hold);
    // A request names its level as its connection does (the client's own name for it).
    QList<qint64> names;
    for (const auto &e : std::as_const(executors_)) {
        if (e->session == newest->session && e->owner.lock() == owner) {
            e->cut = true;
            names.append(e->name);
            if (owner)
                owner->expired.insert(e->name, sentence);
        }
    }
    for (const auto &r : std::as_const(running_)) {
        if (r->executor && r->conn == owner && names.contains(*r->executor)) {
            r->cutBy = sentence;
            r->cancelled->store(true);
        }
    }
    qCWarning(lcLan).noquote() << u"Rolled back the transaction of %1 at the %2 limit of %3 ms, "
                                  u"after it held the host's turn for %4 ms."_s
                                      .arg(remote::machineName(owner ? owner->name : QString()),
                                          why == Cut::idle ? u"idle"_s : u"hold"_s)
                                      .arg((why == Cut::idle ? limits_.idle : limits_.hold).count())
                                      .arg(msSince(newest->heldSince));
    idleExecutor_.reset();
    dispatch();
}

// Every level of a cut transaction is rolled back, innermost first (an exclusive block simply
// ends), and the turn goes on.
void RemoteServer::rollBackCut(const std::shared_ptr<Executor> &newest)
{
    QList<qint64> numbers;
    QList<int> depths; // newest first, so the levels come innermost first
    for (const auto &e : std::as_const(executors_)) {
        if (e->cut && e->session == newest->session) {
            e->ending = true;
            numbers.append(e->number);
            if (e->depth > 0)
                depths.append(e->depth);
        }
    }
    const auto releaseAll = [this, numbers] {
        for (const qint64 number : numbers)
            release(number);
        dispatch();
    };
    if (depths.isEmpty()) {
        releaseAll();
        return;
    }
    db_.runAs(
        newest->session,
        [db = &db_, depths] {
            for (const int depth : depths)
                db->rollbackSessionTransaction(depth);
        },
        this, releaseAll,
        [releaseAll](const std::exception_ptr &error) {
            logUnexpected("A transaction cut at a limit failed to roll back", error);
            releaseAll();
        });
}

void RemoteServer::start(const std::shared_ptr<Pending> &request)
{
    request->started = true;
    const auto conn = request->conn;
    const qint64 id = request->id;
    Executor *executor = nullptr;
    try {
        executor = executorFor(*conn, request->executor);
    } catch (const std::exception &) {
        const std::exception_ptr error = std::current_exception();
        countRefusal(*request);
        answer(conn, remote::errorResponse(id, error));
        if (const std::optional<qint64> name = openingName(request->payload))
            failOpening(conn, *name, error);
        return;
    }
    const AppDatabase::SessionId session = executor ? executor->session : conn->rootSession;
    const AppDatabase::Turn turn = turnOf(request->executor, request->payload);
    const qint64 kind = remote::intOf(request->payload.at(0));
    const qint64 number = executor ? executor->number : -1;
    if (executor)
        ++executor->running;
    running_.append(request);
    auto finished = [this, number, request] {
        running_.removeOne(request);
        for (const auto &e : executors_) {
            if (e->number == number)
                --e->running;
        }
        dispatch();
    };
    auto cancelled = request->cancelled;
    auto payload = request->payload;

    if (kind == remote::control) {
        const qint64 control = remote::intOf(payload.at(1));
        if (control == remote::begin || control == remote::startExclusive) {
            const bool transaction = control == remote::begin;
            // A transaction at the root is a session of its own; one inside another shares it,
            // and its hold goes on from the outer one's begin.
            const AppDatabase::SessionId own = executor ? session : AppDatabase::newSession();
            const std::optional<qint64> name = openingName(payload);
            // The level counts as open from now on: what its client sent behind the opening
            // runs right behind it on the worker, in the one order of that worker, instead of
            // waiting for the opening's answer to come back to this thread first.
            const qint64 opened = nextExecutor_++;
            auto e = std::make_shared<Executor>(Executor {opened, name.value_or(opened), conn, own,
                transaction ? (executor ? executor->depth : 0) + 1 : 0,
                executor ? executor->heldSince : SteadyClock::now()});
            e->outermost = !executor;
            if (transaction && name)
                e->outcome = executor ? executor->outcome : rememberOutcome(*conn, *name);
            if (executor)
                e->opening->outer = executor->opening;
            ++e->running; // its opening
            executors_.prepend(e);
            if (!executor)
                conn->sessions.insert(own);
            if (name) {
                conn->opening.remove(*name);
                *e->failures += conn->failuresWhileOpening.take(*name);
            }
            const auto openingEnded = [this, opened] {
                for (const auto &level : std::as_const(executors_)) {
                    if (level->number == opened)
                        --level->running;
                }
            };
            db_.runAs(
                own,
                [db = &db_, transaction, depth = e->depth, opening = e->opening] {
                    try {
                        if (const std::exception_ptr outer = opening->failed())
                            std::rethrow_exception(outer);
                        if (transaction && db->beginSessionTransaction() != depth)
                            throw DatabaseError(
                                u"The transaction opened at an unexpected level."_s);
                    } catch (...) {
                        opening->failure = std::current_exception();
                        throw;
                    }
                },
                this,
                [this, conn, id, name = e->name, openingEnded, finished] {
                    openingEnded();
                    if (conn->alive)
                        answer(conn,
                            LanValue::List {
                                qint64(remote::success), id, remote::numberResult(name)});
                    finished();
                },
                [this, conn, id, opened, name, openingEnded, finished](
                    const std::exception_ptr &error) {
                    openingEnded();
                    release(opened);
                    answer(conn, remote::errorResponse(id, error));
                    if (name)
                        failOpening(conn, *name, error);
                    finished();
                },
                turn);
            return;
        }
        // Commit, roll back or end an exclusive block: the executor ends here.
        const bool isTransaction = executor && executor->depth > 0;
        const bool wantsTransaction = control != remote::endExclusive;
        // Only a savepoint may be undone on its own: the transaction around it goes on.
        const bool undoesASavepointOnly = control != remote::endOrUndo || (executor && executor->depth > 1);
        if (!executor || isTransaction != wantsTransaction || !undoesASavepointOnly) {
            countRefusal(*request);
            answer(conn, LanValue::List {qint64(remote::failure), id,
                             u"Executor %1 is not a %2."_s.arg(number).arg(
                                 wantsTransaction ? u"transaction"_s : u"exclusive block"_s),
                             LanValue()});
            finished();
            return;
        }
        executor->ending = true;
        const int depth = executor->depth;
        // A client that sent its commit without waiting for its writes says how many of its
        // failures it has read: one more, still on its way to it, keeps the transaction open.
        const std::optional<qint64> failuresRead
            = payload.size() > 3 ? std::optional(remote::intOf(payload.at(3))) : std::nullopt;
        // Set when a refused commit rolled its whole transaction back.
        const auto rolledBack = std::make_shared<bool>(false);
        // What a named transaction's commit is stored with, so that its outcome outlives the
        // host's run.
        const std::shared_ptr<Outcome> recorded = control == remote::commit && depth == 1
                && executor->outermost
            ? executor->outcome
            : nullptr;
        db_.runAs(
            session,
            [db = &db_, control, depth, failuresRead, failures = executor->failures,
                readChanged = executor->readChanged, rolledBack, machine = conn->machine,
                name = recorded ? recorded->name : 0,
                idsAsRun = recorded ? recorded->idsAsRun : nullptr, opening = executor->opening] {
                // A level that never opened has nothing to end: rolled back, it simply is.
                if (const std::exception_ptr notOpened = opening->failed()) {
                    if (control == remote::rollback)
                        return;
                    std::rethrow_exception(notOpened);
                }
                // A control that fails is a failure of its level too, counted before its
                // level's next request can run.
                try {
                    if (control == remote::commit && failuresRead
                        && failures->load() > *failuresRead) {
                        // A transaction whose checked read changed can only be rolled back by
                        // its client: the host does it now, rather than hold its turn while the
                        // refusal and that rollback cross the link.
                        if (depth == 1 && readChanged->load()) {
                            db->rollbackSessionTransaction(depth);
                            *rolledBack = true;
                        }
                        throw DatabaseError(
                            u"A statement of this transaction failed before its commit."_s);
                    }
                    if (control == remote::endOrUndo) {
                        // Released or undone, the savepoint never stays open: the client has
                        // already gone on in the transaction around it.
                        try {
                            if (failures->load() > *failuresRead)
                                throw DatabaseError(u"A statement of this savepoint failed: "
                                                    u"none of it was kept."_s);
                            db->commitSessionTransaction(depth);
                        } catch (...) {
                            db->rollbackSessionTransaction(depth);
                            throw;
                        }
                        return;
                    }
                    if (control == remote::commit) {
                        if (idsAsRun)
                            KeptOutcomes::recordCommit(*db, machine, {name, *idsAsRun});
                        db->commitSessionTransaction(depth);
                    }
                    else if (control == remote::rollback)
                        db->rollbackSessionTransaction(depth);
                } catch (...) {
                    ++*failures;
                    throw;
                }
            },
            this,
            [this, conn, id, number, control, finished, recorded] {
                for (const auto &e : executors_) {
                    if (e->number == number && e->outermost && e->outcome
                        && control == remote::commit)
                        e->outcome->committed = true;
                }
                if (recorded && kept_)
                    kept_->noteCommit(conn->machine, {recorded->name, recorded->insertIds});
                answer(conn, LanValue::List {qint64(remote::success), id, LanValue()});
                release(number);
                finished();
            },
            [this, conn, id, number, control, finished, rolledBack](
                const std::exception_ptr &error) {
                answer(conn, remote::errorResponse(id, error));
                // Any other failed commit leaves the transaction open for the client's rollback;
                // one already rolled back answers that rollback as done.
                for (const auto &e : executors_) {
                    if (e->number != number)
                        continue;
                    e->ending = false;
                    if (*rolledBack)
                        conn->expired.insert(e->name, notStoredText());
                }
                if (control != remote::commit || *rolledBack)
                    release(number);
                finished();
            },
            turn);
        // Released or undone, a savepoint ends here for certain: the level around it takes the
        // turn back now, and what its client sent next runs behind this end on the worker
        // rather than waiting for the end's answer to come back to this thread.
        if (control == remote::endOrUndo)
            release(number);
        return;
    }

    RemoteStatementScope::Limits limits = limits_.statement;
    limits.stop = cancelled;
    limits.source = conn->name;
    auto failures = executor ? executor->failures : nullptr;
    auto readChanged = executor ? executor->readChanged : nullptr;
    // An insert that returns its id: the id is remembered with its transaction's outcome.
    const bool givesId = kind == remote::statement && payload.size() > 1
        && remote::intOf(payload.at(1)) == remote::insertId;
    const std::shared_ptr<Outcome> outcome = givesId && executor ? executor->outcome : nullptr;
    const qsizetype idSlot = outcome ? outcome->insertIds.size() : -1;
    if (outcome)
        outcome->insertIds.append(std::nullopt);
    auto idsAsRun = outcome ? outcome->idsAsRun : nullptr;
    auto opening = executor ? executor->opening : nullptr;
    db_.runAs(
        session,
        [db = &db_, kind, payload, id, cancelled, limits, failures, readChanged, givesId, idsAsRun,
            opening] {
            if (const std::exception_ptr notOpened = opening ? opening->failed() : nullptr) {
                if (idsAsRun)
                    idsAsRun->append(std::nullopt);
                return EncodedAnswer {encodeMessage(remote::errorResponse(id, notOpened)), true};
            }
            if (cancelled->load()) {
                if (failures)
                    ++*failures;
                if (idsAsRun)
                    idsAsRun->append(std::nullopt);
                return EncodedAnswer {
                    encodeMessage(LanValue::List {qint64(remote::cancelled), id}), true};
            }
            std::optional<qint64> inserted;
            EncodedAnswer encoded = encodedAnswer(
                id,
                [&] {
                    DatabaseStatements statements(*db);
                    try {
                        LanValue result = kind == remote::statement
                            ? remote::runStatement(statements, payload, limits)
                            : remote::runBatch(statements, payload, limits);
                        if (givesId)
                            inserted = remote::numberFromWire(result);
                        return result;
                    } catch (const ReadChangedError &) {
                        if (readChanged)
                            readChanged->store(true);
                        throw;
                    }
                },
                failures.get());
            if (!encoded.failed)
                encoded.insertedId = inserted;
            if (idsAsRun)
                idsAsRun->append(encoded.insertedId);
            return encoded;
        },
        this,
        [this, conn, id, request, failures, outcome, idSlot, finished](
            const EncodedAnswer &encoded) {
            if (outcome && request->cutBy.isEmpty())
                outcome->insertIds[idSlot] = encoded.insertedId;
            // Stopped because its transaction reached a limit: the client reads that limit.
            if (!request->cutBy.isEmpty()) {
                if (failures && !encoded.failed)
                    ++*failures;
                answer(conn, remote::errorResponse(id,
                                 std::make_exception_ptr(TransactionLostException(request->cutBy))));
            } else {
                answerBytes(conn, encoded.bytes);
            }
            finished();
        },
        [this, conn, id, failures, finished](const std::exception_ptr &error) {
            if (failures)
                ++*failures;
            answer(conn, remote::errorResponse(id, error));
            finished();
        },
        turn);
}

void RemoteServer::startAbandon(Executor &executor)
{
    executor.ending = true;
    const qint64 number = executor.number;
    const int depth = executor.depth;
    if (depth == 0) {
        release(number);
        return;
    }
    db_.runAs(
        executor.session, [db = &db_, depth] { db->rollbackSessionTransaction(depth); }, this,
        [this, number] {
            release(number);
            dispatch();
        },
        [this, number](const std::exception_ptr &error) {
            logUnexpected("The transaction of a machine that left failed to roll back", error);
            release(number);
            dispatch();
        });
}

void RemoteServer::release(qint64 number)
{
    std::shared_ptr<Outcome> ended;
    executors_.removeIf([this, number, &ended](const auto &e) {
        if (e->number != number)
            return false;
        if (e->outermost) {
            turnHeld_ += SteadyClock::now() - e->heldSince;
            ended = e->outcome;
            if (const auto owner = e->owner.lock())
                owner->sessions.remove(e->session);
        }
        return true;
    });
    if (!ended)
        return;
    // Rolled back, cut at a limit or left by its machine: not committed.
    if (!ended->committed)
        ended->committed = false;
    for (const auto &[asker, id] : std::exchange(ended->askers, {})) {
        if (const auto conn = asker.lock())
            answer(conn,
                LanValue::List {qint64(remote::success), id,
                    remote::outcomeToWire(
                        {*ended->committed ? remote::CommitOutcome::Kind::committed
                                           : remote::CommitOutcome::Kind::notCommitted,
                            ended->insertIds})});
    }
}

void RemoteServer::onClosed(const std::shared_ptr<Connection> &conn)
{
    if (!conn->alive)
        return;
    conn->alive = false;
    std::erase_if(waiting_, [&](const auto &r) { return r->conn == conn; });
    // What runs for it now is interrupted: nobody will read its answer.
    for (const auto &r : std::as_const(running_)) {
        if (r->conn == conn)
            r->cancelled->store(true);
    }
    for (const auto &e : executors_) {
        if (e->owner.lock() == conn)
            e->abandoned = true;
    }
    connections_.removeAll(conn);
    if (conn->channel)
        conn->channel->deleteLater();
    // A client tells the host what it wrote only once its commit's answer is back; when the
    // link ends first, that notice never comes. The host's lists, and the other machines',
    // read everything again rather than go on showing what may no longer be so.
    db_.markAllTablesUpdated();
    emit connectionClosed();
    dispatch();
}
