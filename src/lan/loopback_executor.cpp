#include "lan/loopback_executor.h"

#include "data/db/database_error.h"
#include "lan/message_codec.h"
#include "lan/remote_executor.h"
#include "lan/remote_protocol.h"
#include "lan/statement_runner.h"

#include <QHash>
#include <QScopeGuard>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

// The host's side: executor numbers over the transaction depths of one local executor.
class LoopbackHost
{
public:
    LoopbackHost(std::unique_ptr<QueryExecutor> local, int schemaVersion)
        : local_(std::move(local)), schemaVersion_(schemaVersion)
    { }

    LanValue handle(const LanValue &payload)
    {
        const LanValue::List &p = remote::listOf(payload, 1);
        switch (remote::intOf(p.at(0))) {
        case remote::statement:
            return counted(
                remote::executorOf(p.last()), [&] { return remote::runStatement(*local_, p); });
        case remote::batch:
            return counted(
                remote::executorOf(p.last()), [&] { return remote::runBatch(*local_, p); });
        case remote::open:
            local_->ensureOpen();
            return remote::intOf(p.at(1)) == schemaVersion_;
        case remote::control:
            return control(remote::intOf(p.at(1)), remote::executorOf(p.at(2)), p.value(3));
        case remote::notice:
            remote::updatesOfNotice(p);
            return LanValue();
        default:
            throw DatabaseError(u"Unsupported request."_s);
        }
    }

    void close() { local_->close(); }

private:
    // Only the newest executor (or the root when none is open) may run.
    void turn(std::optional<qint64> executor)
    {
        if (executor != (open_.isEmpty() ? std::nullopt : std::optional(open_.last())))
            throw DatabaseError(u"This executor does not have the turn."_s);
    }

    // Runs a statement of `executor`, counting its failures as the host does.
    template<class F> LanValue counted(std::optional<qint64> executor, F run)
    {
        turn(executor);
        try {
            return run();
        } catch (...) {
            if (executor)
                ++failures_[*executor];
            throw;
        }
    }

    // `extra`: a begin's name for the new executor, a commit's count of the failures read.
    LanValue control(qint64 what, std::optional<qint64> executor, const LanValue &extra)
    {
        turn(executor);
        switch (what) {
        case remote::begin: {
            const qint64 name = extra.isNull() ? next_++ : remote::intOf(extra);
            local_->begin(open_.size() + 1);
            open_.append(name);
            failures_.remove(name);
            return remote::numberResult(name);
        }
        case remote::commit:
            if (!executor)
                throw DatabaseError(u"Not a transaction."_s);
            if (!extra.isNull() && failures_.value(*executor) > remote::intOf(extra))
                throw DatabaseError(u"A statement of this transaction failed before its commit."_s);
            local_->commit(open_.size());
            open_.removeLast();
            return LanValue();
        case remote::rollback:
            if (!executor)
                throw DatabaseError(u"Not a transaction."_s);
            rollBackNewest();
            return LanValue();
        case remote::endOrUndo:
            // Released, or rolled back when one more of its statements failed than the
            // client read: the savepoint ends either way, as on a host.
            if (!executor || open_.size() < 2)
                throw DatabaseError(u"Not a savepoint."_s);
            try {
                if (failures_.value(*executor) > remote::intOf(extra))
                    throw DatabaseError(u"A statement of this savepoint failed: none of it was kept."_s);
                local_->commit(open_.size());
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                try {
                    rollBackNewest();
                } catch (...) {
                    // Already gone with the transaction, whose commit then fails.
                }
                std::rethrow_exception(failure);
            }
            open_.removeLast();
            return LanValue();
        default:
            throw DatabaseError(u"Unsupported control."_s);
        }
    }

    // Rolls back the newest level, which ends even when that fails.
    void rollBackNewest()
    {
        const auto ended = qScopeGuard([this] { open_.removeLast(); });
        local_->rollback(open_.size());
    }

    std::unique_ptr<QueryExecutor> local_;
    int schemaVersion_;
    QList<qint64> open_;
    QHash<qint64, qint64> failures_; // of the open executors' statements
    qint64 next_ = 0;
};

// Every message crosses as bytes both ways, with its envelope, as it would on the wire.
class LoopbackTransport final : public RemoteTransport
{
public:
    LoopbackTransport(std::unique_ptr<QueryExecutor> local, int schemaVersion)
        : host_(std::move(local), schemaVersion)
    { }

    LanValue request(const LanValue &payload) override
    {
        const qint64 id = nextId_++;
        const LanValue received
            = decodeMessage(encodeMessage(LanValue::List {qint64(remote::request), id, payload}));
        LanValue response;
        try {
            response = LanValue::List {
                qint64(remote::success), id, host_.handle(remote::listOf(received, 3).at(2))};
        } catch (...) {
            response = remote::errorResponse(id, std::current_exception());
        }
        const LanValue::List answer = remote::listOf(decodeMessage(encodeMessage(response)), 2);
        if (remote::intOf(answer.at(1)) != id)
            throw remote::ProtocolError();
        switch (remote::intOf(answer.at(0))) {
        case remote::success:
            return answer.value(2);
        case remote::failure:
            std::rethrow_exception(remote::errorFromResponse(answer));
        case remote::cancelled:
            throw remote::RemoteCancelled();
        default:
            throw remote::ProtocolError();
        }
    }

    // The host side here takes the faster forms, as a host of this program does.
    remote::ClientControls controls() const override
    {
        return remote::ClientControls::faster(true);
    }

    void notify(const LanValue &payload) override
    {
        try {
            request(payload);
        } catch (...) {
        }
    }
    void setNoticeSink(std::function<void(const TableUpdates &)>) override { }
    void close() override { host_.close(); }

private:
    LoopbackHost host_;
    std::atomic<qint64> nextId_ = 0; // notices come from any thread
};

} // namespace

std::unique_ptr<QueryExecutor> makeLoopbackExecutor(
    std::unique_ptr<QueryExecutor> local, int schemaVersion)
{
    return std::make_unique<RemoteExecutor>(
        std::make_shared<LoopbackTransport>(std::move(local), schemaVersion), schemaVersion);
}
