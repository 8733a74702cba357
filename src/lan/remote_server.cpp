#include "lan/remote_server.h"

#include "data/db/database_error.h"
#include "lan/message_codec.h"
#include "lan/remote_protocol.h"
#include "lan/secure_channel.h"
#include "lan/statement_runner.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {

QString tooLargeText()
{
    return u"Kết quả quá lớn để gửi qua mạng. Hãy chọn khoảng ngày ngắn hơn."_s;
}

// The host database's own statements, as an executor for the statement runner. The client
// reports its changes itself, so none are reported here.
class DatabaseStatements final : public QueryExecutor
{
public:
    explicit DatabaseStatements(AppDatabase &db) : db_(db) { }
    void ensureOpen() override { db_.ensureOpen(); }
    SqlResult select(const QString &sql, const SqlArgs &args) override { return db_.select(sql, args); }
    qint64 insert(const QString &sql, const SqlArgs &args) override
    {
        return db_.insertReturningId(sql, args, {});
    }
    qint64 update(const QString &sql, const SqlArgs &args) override
    {
        return db_.updateReturningCount(sql, args, {});
    }
    void execute(const QString &sql, const SqlArgs &args) override { db_.execute(sql, args); }
    void executeBatch(const QStringList &statements) override { db_.executeBatch(statements); }
    void begin(int) override { }
    void commit(int) override { }
    void rollback(int) override { }
    void close() override { }

private:
    AppDatabase &db_;
};

// The answer to request `id`, encoded on the worker: a result too large for one record is
// answered with an error instead, and the link stays up.
QByteArray encodedAnswer(qint64 id, const std::function<LanValue()> &run)
{
    try {
        const QByteArray bytes
            = encodeMessage(LanValue::List {qint64(remote::success), id, run()});
        if (bytes.size() <= remote::maxMessageBytes)
            return bytes;
        return encodeMessage(LanValue::List {qint64(remote::failure), id, tooLargeText(), LanValue()});
    } catch (...) {
        return encodeMessage(remote::errorResponse(id, std::current_exception()));
    }
}

} // namespace

struct RemoteServer::Connection
{
    QPointer<SecureChannel> channel;
    qint64 nextId = 0;
    AppDatabase::SessionId rootSession = AppDatabase::newSession();
    bool alive = true;
};

struct RemoteServer::Executor
{
    qint64 number;
    std::weak_ptr<Connection> owner;
    AppDatabase::SessionId session;
    int depth; // 0 for an exclusive block
    int running = 0;
    bool abandoned = false;
    bool ending = false;
};

struct RemoteServer::Pending
{
    std::shared_ptr<Connection> conn;
    qint64 id;
    LanValue::List payload;
    std::optional<qint64> executor; // whose turn it needs; none for the root database
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    bool started = false;
};

RemoteServer::RemoteServer(AppDatabase &db, QObject *parent)
    : QObject(parent)
    , db_(db)
{
    connect(&db_, &AppDatabase::tablesUpdated, this,
        [this](const TableUpdates &updates) { relayNotice(updates, noticeFrom_); });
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

void RemoteServer::serve(SecureChannel *channel)
{
    channel->setParent(this);
    if (stopped_) {
        channel->close(u"Đã đóng kết nối."_s);
        return;
    }
    auto conn = std::make_shared<Connection>();
    conn->channel = channel;
    connections_.append(conn);
    connect(channel, &SecureChannel::messageReceived, this,
        [this, conn](const LanValue &m) { onMessage(conn, m); });
    connect(channel, &SecureChannel::closed, this, [this, conn] { onClosed(conn); });
    answer(conn,
        LanValue::List {qint64(remote::request), conn->nextId++,
            LanValue::List {qint64(remote::serverInfo), u"sqlite"_s}});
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

void RemoteServer::relayNotice(const TableUpdates &updates, const Connection *except)
{
    if (updates.isEmpty())
        return;
    const LanValue notice = remote::noticeOf(updates);
    for (const auto &conn : connections_) {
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
    switch (remote::intOf(p.at(0))) {
    case remote::statement:
    case remote::batch:
        request->executor = remote::executorOf(p.last());
        break;
    case remote::control: {
        if (p.size() != 3)
            throw remote::ProtocolError();
        const qint64 control = remote::intOf(p.at(1));
        if (control < remote::begin || control > remote::endExclusive)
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
        // The host's own change notice carries it on to every other client, once; the sender
        // refreshed its own queries before it told the host.
        const Connection *before = std::exchange(noticeFrom_, conn.get());
        db_.notifyUpdates(updates);
        noticeFrom_ = before;
        return;
    }
    case remote::cancel: {
        if (p.size() != 2)
            throw remote::ProtocolError();
        const qint64 target = remote::intOf(p.at(1));
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            if ((*it)->conn == conn && (*it)->id == target) {
                (*it)->cancelled->store(true);
                if (!(*it)->started) {
                    answer(conn, LanValue::List {qint64(remote::cancelled), target});
                    waiting_.erase(it);
                }
                break;
            }
        }
        answer(conn, LanValue::List {qint64(remote::success), id, LanValue()});
        return;
    }
    default:
        answer(conn, LanValue::List {qint64(remote::failure), id, u"Unsupported request."_s, LanValue()});
        return;
    }
    try {
        executorFor(*conn, request->executor);
    } catch (const DatabaseError &) {
        answer(conn, remote::errorResponse(id, std::current_exception()));
        return;
    }
    waiting_.push_back(request);
    dispatch();
}

RemoteServer::Executor *RemoteServer::executorFor(const Connection &conn, std::optional<qint64> number)
{
    if (!number)
        return nullptr;
    for (const auto &e : executors_) {
        if (e->number == *number) {
            if (e->owner.lock().get() != &conn || e->abandoned || e->ending)
                break;
            return e.get();
        }
    }
    throw DatabaseError(u"Executor %1 is not open for this connection."_s.arg(*number));
}

bool RemoteServer::hasTurn(std::optional<qint64> executor) const
{
    if (!executor)
        return executors_.isEmpty();
    return !executors_.isEmpty() && executors_.first()->number == *executor;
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
            Executor &newest = *executors_.first();
            if (newest.abandoned && !newest.ending && newest.running == 0) {
                startAbandon(newest);
                progressed = true;
                continue;
            }
        }
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            const auto request = *it;
            if (request->started || !hasTurn(request->executor))
                continue;
            waiting_.erase(it);
            start(request);
            progressed = true;
            break;
        }
    }
    dispatching_ = false;
}

void RemoteServer::start(const std::shared_ptr<Pending> &request)
{
    request->started = true;
    const auto conn = request->conn;
    const qint64 id = request->id;
    Executor *executor = nullptr;
    try {
        executor = executorFor(*conn, request->executor);
    } catch (const DatabaseError &) {
        answer(conn, remote::errorResponse(id, std::current_exception()));
        return;
    }
    const AppDatabase::SessionId session = executor ? executor->session : conn->rootSession;
    const qint64 kind = remote::intOf(request->payload.at(0));
    const qint64 number = executor ? executor->number : -1;
    if (executor)
        ++executor->running;
    auto finished = [this, number] {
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
            // A transaction at the root is a session of its own; one inside another shares it.
            const AppDatabase::SessionId own = executor ? session : AppDatabase::newSession();
            db_.runAs(
                own,
                [db = &db_, transaction] { return transaction ? db->beginSessionTransaction() : 0; },
                this,
                [this, conn, id, own, transaction, finished](int depth) {
                    auto e = std::make_shared<Executor>(Executor {nextExecutor_++, conn, own,
                        transaction ? depth : 0, 0, false, false});
                    executors_.prepend(e);
                    if (conn->alive)
                        answer(conn, LanValue::List {qint64(remote::success), id,
                                         remote::numberResult(e->number)});
                    else
                        e->abandoned = true; // its client left while it was opening
                    finished();
                },
                [this, conn, id, finished](const std::exception_ptr &error) {
                    answer(conn, remote::errorResponse(id, error));
                    finished();
                });
            return;
        }
        // Commit, roll back or end an exclusive block: the executor ends here.
        const bool isTransaction = executor && executor->depth > 0;
        const bool wantsTransaction = control != remote::endExclusive;
        if (!executor || isTransaction != wantsTransaction) {
            if (executor)
                --executor->running;
            answer(conn, LanValue::List {qint64(remote::failure), id,
                             u"Executor %1 is not a %2."_s.arg(number).arg(
                                 wantsTransaction ? u"transaction"_s : u"exclusive block"_s),
                             LanValue()});
            dispatch();
            return;
        }
        executor->ending = true;
        const int depth = executor->depth;
        db_.runAs(
            session,
            [db = &db_, control, depth] {
                if (control == remote::commit)
                    db->commitSessionTransaction(depth);
                else if (control == remote::rollback)
                    db->rollbackSessionTransaction(depth);
            },
            this,
            [this, conn, id, number, finished] {
                answer(conn, LanValue::List {qint64(remote::success), id, LanValue()});
                release(number);
                finished();
            },
            [this, conn, id, number, control, finished](const std::exception_ptr &error) {
                answer(conn, remote::errorResponse(id, error));
                // A failed commit leaves the transaction open for the client's rollback.
                for (const auto &e : executors_) {
                    if (e->number == number)
                        e->ending = false;
                }
                if (control != remote::commit)
                    release(number);
                finished();
            });
        return;
    }

    db_.runAs(
        session,
        [db = &db_, kind, payload, id, cancelled] {
            if (cancelled->load())
                return encodeMessage(LanValue::List {qint64(remote::cancelled), id});
            return encodedAnswer(id, [&] {
                DatabaseStatements statements(*db);
                return kind == remote::statement ? remote::runStatement(statements, payload)
                                                 : remote::runBatch(statements, payload);
            });
        },
        this,
        [this, conn, finished](const QByteArray &bytes) {
            answerBytes(conn, bytes);
            finished();
        },
        [this, conn, id, finished](const std::exception_ptr &error) {
            answer(conn, remote::errorResponse(id, error));
            finished();
        });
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
        [this, number](const std::exception_ptr &) {
            release(number);
            dispatch();
        });
}

void RemoteServer::release(qint64 number)
{
    executors_.removeIf([number](const auto &e) { return e->number == number; });
}

void RemoteServer::onClosed(const std::shared_ptr<Connection> &conn)
{
    if (!conn->alive)
        return;
    conn->alive = false;
    std::erase_if(waiting_, [&](const auto &r) { return r->conn == conn; });
    for (const auto &e : executors_) {
        if (e->owner.lock() == conn)
            e->abandoned = true;
    }
    connections_.removeAll(conn);
    if (conn->channel)
        conn->channel->deleteLater();
    emit connectionClosed();
    dispatch();
}
