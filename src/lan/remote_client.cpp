/*
 * Carries the client's side of a LAN database connection: numbered requests go out over a secure
 * channel, and what comes back is matched to whoever asked. Executor threads work through a
 * transport that queues its calls onto the client's thread and blocks on a future there was a
 * promise for. The two share a small link object, which outlives the client and tells the
 * transport whether it is still there. The host's server information must arrive first for the
 * transport to offer the faster controls. Closing the channel or destroying the client fails each
 * pending request, so no waiter is left behind.
 */
#include "lan/remote_client.h"

#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "lan/message_codec.h"
#include "lan/remote_executor.h"
#include "lan/remote_protocol.h"
#include "lan/secure_channel.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

// What a transport on another thread may reach of the client: the client while it lives.
struct RemoteClientLink
{
    // Guards client: a transport holds it from checking the pointer until its call is posted, so
    // the destructor cannot clear the pointer in between.
    std::mutex mutex;
    RemoteClient *client = nullptr;
    // Set once by the constructor and read without the mutex, so the client must stay on the
    // thread it was made on.
    QThread *thread = nullptr;
    // The crossings of the link a caller waited for (see RemoteClient::requestCount).
    std::atomic<qint64> roundTrips = 0;
    // Whether the host's server information listed the faster executor controls, and the
    // checked reads.
    std::atomic<bool> fasterControls = false;
    std::atomic<bool> checkedReads = false;
    std::atomic<bool> commitOutcomes = false;
};

namespace {

class NetworkTransport final : public RemoteTransport
{
public:
    explicit NetworkTransport(std::shared_ptr<RemoteClientLink> link) : link_(std::move(link)) { }

    LanValue request(const LanValue &payload) override { return send(payload)(); }

    // Waiting for the answer counts a crossing of the link, unless another answer was waited
    // for since this request left: answers come in the order sent, so this one is in too.
    Pending send(const LanValue &payload, std::function<void()> onArrival = {}) override
    {
        // Shared by the copies of the returned function: calling it again, or calling a copy,
        // gives the same answer and counts no second crossing.
        struct Answer
        {
            std::shared_future<LanValue> future;
            qint64 sentAfter; // the crossings waited for when it was sent
            bool counted = false;
        };
        auto answer = std::make_shared<Answer>(
            Answer {post(payload, std::move(onArrival)).share(), link_->roundTrips.load()});
        return [answer, link = link_] {
            if (!answer->counted) {
                answer->counted = true;
                // With the count at 5, two requests sent together both hold 5. Waiting for the
                // first makes the count 6; the second then finds 6 instead of 5 and adds nothing.
                if (answer->sentAfter == link->roundTrips.load())
                    ++link->roundTrips;
            }
            return wait(answer->future, *link);
        };
    }

    // Hands the request to the client on its thread; the future holds the answer.
    std::future<LanValue> post(const LanValue &payload, std::function<void()> onArrival)
    {
        std::future<LanValue> future;
        {
            auto promise = std::make_shared<std::promise<LanValue>>();
            future = promise->get_future();
            // The answer holds the only reference to the promise: when the client goes before
            // the queued request reaches it, the request is dropped with it and the broken
            // promise reads as a closed connection instead of a wait that never ends.
            RemoteClient::Answer answer = [promise = std::move(promise),
                                              onArrival = std::move(onArrival)](
                                              LanValue result, std::exception_ptr error) {
                // Runs before the promise is filled, so a caller woken by the answer finds the
                // arrival already noted. It runs on a failure too.
                if (onArrival)
                    onArrival();
                if (error)
                    promise->set_exception(error);
                else
                    promise->set_value(std::move(result));
            };
            // Held through the direct call below as well, which may answer at once; onArrival must
            // therefore not call back into the transport, as the mutex is not recursive.
            std::lock_guard lock(link_->mutex);
            if (!link_->client)
                throw remote::connectionClosed();
            if (QThread::currentThread() == link_->thread) {
                link_->client->request(payload, std::move(answer));
            } else {
                RemoteClient *client = link_->client;
                // Calls queued from one thread run in the order they were posted, so requests get
                // their ids and leave in that order. Qt drops those still queued when the client
                // is destroyed.
                QMetaObject::invokeMethod(client,
                    [client, payload, answer = std::move(answer)]() mutable {
                        client->request(payload, std::move(answer));
                    },
                    Qt::QueuedConnection);
            }
        }
        return future;
    }

    static LanValue wait(const std::shared_future<LanValue> &future, const RemoteClientLink &link)
    {
        // Blocking the client's own thread would also stop the events that bring the answer, so
        // they are processed here until it is in. Other slots may run meanwhile, and callers must
        // expect state to change across the wait.
        if (QThread::currentThread() == link.thread) {
            QEventLoop loop;
            while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        try {
            return future.get();
        } catch (const std::future_error &) {
            // The promise was dropped unfilled because the client went first; failures given as an
            // answer pass through get unchanged.
            throw remote::connectionClosed();
        }
    }

    remote::ClientControls controls() const override
    {
        // The flag read first here is the one stored last by handleRequest, so once it is seen
        // true the other two are already in place. Until then the plain controls are used.
        return link_->fasterControls.load() ? remote::ClientControls::faster(
                   link_->checkedReads.load(), link_->commitOutcomes.load())
                                            : remote::ClientControls();
    }

    void notify(const LanValue &payload) override
    {
        // With the client gone the notice is silently dropped, where a request would throw: nobody
        // waits for it.
        std::lock_guard lock(link_->mutex);
        if (RemoteClient *client = link_->client)
            QMetaObject::invokeMethod(client, [client, payload] { client->notify(payload); },
                Qt::QueuedConnection);
    }

    void setNoticeSink(std::function<void(const TableUpdates &)> sink) override
    {
        std::lock_guard lock(link_->mutex);
        if (RemoteClient *client = link_->client)
            QMetaObject::invokeMethod(client,
                [client, sink] { client->setNoticeSink(sink); }, Qt::QueuedConnection);
    }

    void close() override
    {
        std::lock_guard lock(link_->mutex);
        if (RemoteClient *client = link_->client)
            QMetaObject::invokeMethod(client, [client] { client->close(); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<RemoteClientLink> link_;
};

} // namespace

RemoteClient::RemoteClient(SecureChannel *channel, QObject *parent)
    : QObject(parent)
    , channel_(channel)
    , link_(std::make_shared<RemoteClientLink>())
{
    link_->client = this;
    link_->thread = thread();
    channel_->setParent(this);
    connect(channel_, &SecureChannel::messageReceived, this, &RemoteClient::onMessage);
    connect(channel_, &SecureChannel::closed, this, &RemoteClient::onClosed);
    // A channel that closed before the connections above were made has already emitted its signal.
    // The call is queued so that the creator can connect to closed first.
    if (channel_->isClosed())
        QMetaObject::invokeMethod(
            this, [this] { onClosed(channel_->closeReason()); }, Qt::QueuedConnection);
}

RemoteClient::~RemoteClient()
{
    {
        std::lock_guard lock(link_->mutex);
        link_->client = nullptr;
    }
    // The channel is a child and is deleted only after this body, so its signals must be cut off
    // before the members they would reach are gone.
    channel_->disconnect(this);
    // Moved out first, so that an answer calling back into the client cannot change the hash being
    // walked.
    const auto pending = std::move(pending_);
    for (const Answer &answer : pending)
        answer({}, std::make_exception_ptr(remote::connectionClosed()));
}

std::shared_ptr<RemoteTransport> RemoteClient::transport()
{
    return std::make_shared<NetworkTransport>(link_);
}

void RemoteClient::setNoticeSink(std::function<void(const TableUpdates &)> sink)
{
    noticeSink_ = std::move(sink);
}

void RemoteClient::send(const LanValue &message)
{
    channel_->send(message);
}

qint64 RemoteClient::requestCount() const
{
    return link_->roundTrips.load();
}

void RemoteClient::request(const LanValue &payload, Answer answer)
{
    if (closed_) {
        answer({}, std::make_exception_ptr(remote::connectionClosed()));
        return;
    }
    // A request refused below still uses up its id; the gap does no harm, since answers are
    // matched by id alone.
    const qint64 id = nextId_++;
    const QByteArray bytes = encodeMessage(LanValue::List {qint64(remote::request), id, payload});
    // A message over the record limit would end the link; it fails here and the link stays.
    if (bytes.size() > remote::maxMessageBytes) {
        answer({}, std::make_exception_ptr(
                       DatabaseError(u"The request is too large to send to the host."_s)));
        return;
    }
    // Stored before sending, so that a closing reported during the send fails this request with
    // the others.
    pending_.insert(id, std::move(answer));
    channel_->sendEncoded(bytes);
}

void RemoteClient::notify(const LanValue &payload)
{
    // The host answers a notice like any request; this empty handler lets its entry leave pending_
    // and ignores a failure, including a notice too large to send.
    request(payload, [](LanValue, std::exception_ptr) { });
}

void RemoteClient::close()
{
    channel_->close(u"Đã đóng kết nối."_s);
}

void RemoteClient::waitForServerInfo(
    std::chrono::milliseconds timeout, std::function<void(QString)> done)
{
    // Server information that has come counts as success even if the channel closed since.
    if (serverInfo_ || closed_) {
        done(serverInfo_ ? QString() : closeReason_);
        return;
    }
    // The three handlers below share one function, so whichever comes first uses it up for the
    // others.
    auto once = std::make_shared<std::function<void(QString)>>(std::move(done));
    auto finish = [once](const QString &failure) {
        if (*once) {
            // Emptied before the call, so that an event raised from inside done cannot run it
            // again.
            auto f = std::move(*once);
            *once = nullptr;
            f(failure);
        }
    };
    // Also the context of the two connections below: deleting it removes them along with the
    // time-out.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, finish, timer] {
        timer->deleteLater();
        // The time-out is the reason, whatever the closing reports meanwhile.
        finish(u"Hết thời gian chờ phản hồi từ bên kia."_s);
        close();
    });
    connect(this, &RemoteClient::serverInfoReceived, timer, [finish, timer] {
        timer->deleteLater();
        finish(QString());
    });
    connect(this, &RemoteClient::closed, timer, [finish, timer](const QString &reason) {
        timer->deleteLater();
        finish(reason);
    });
    timer->start(timeout);
}

void RemoteClient::onMessage(const LanValue &message)
{
    try {
        const LanValue::List &m = remote::listOf(message, 2);
        const qint64 kind = remote::intOf(m.at(0));
        // For a request this is the host's own number, for an answer one of ours; the two
        // sequences are separate and may hold equal values.
        const qint64 id = remote::intOf(m.at(1));
        switch (kind) {
        case remote::request:
            handleRequest(id, remote::listOf(message, 3).at(2));
            return;
        case remote::success: {
            // Taking removes the entry and gives an empty function for an unknown id, so a
            // repeated answer is ignored.
            if (Answer answer = pending_.take(id))
                answer(m.value(2), nullptr);
            return;
        }
        case remote::failure: {
            // Decoded before the entry is taken: if the response is malformed, the request stays
            // pending and fails with the closing.
            const std::exception_ptr error = remote::errorFromResponse(m);
            if (Answer answer = pending_.take(id))
                answer({}, error);
            return;
        }
        case remote::cancelled:
            if (Answer answer = pending_.take(id))
                answer({}, std::make_exception_ptr(remote::RemoteCancelled()));
            return;
        default:
            throw remote::ProtocolError();
        }
    } catch (const remote::ProtocolError &) {
        // Never sent by a correct host; nothing more from it can be trusted.
        channel_->close(u"Dữ liệu nhận được không đúng định dạng."_s);
    }
}

void RemoteClient::handleRequest(qint64 id, const LanValue &payload)
{
    const LanValue::List &p = remote::listOf(payload, 1);
    switch (remote::intOf(p.at(0))) {
    case remote::serverInfo:
        send(LanValue::List {qint64(remote::success), id, LanValue()});
        // A repeated server information is acknowledged but changes nothing.
        if (!serverInfo_) {
            const remote::ClientControls controls = remote::controlsOf(p);
            link_->checkedReads = controls.checksReads();
            link_->commitOutcomes = controls.asksOutcomes();
            // Stored last because controls() tests it first; stored earlier, another thread could
            // see the faster controls with the other two flags still unset.
            link_->fasterControls = controls.namesLevels();
            serverInfo_ = true;
            emit serverInfoReceived();
        }
        return;
    case remote::notice: {
        // Decoded before the acknowledgement, so a malformed notice ends the connection instead of
        // being confirmed.
        const TableUpdates updates = remote::updatesOfNotice(p);
        send(LanValue::List {qint64(remote::success), id, LanValue()});
        if (noticeSink_)
            noticeSink_(updates);
        return;
    }
    default:
        // Includes a request to run the opening step: the host's file is never upgraded
        // from a client.
        send(LanValue::List {qint64(remote::failure), id, u"Unsupported request."_s, LanValue()});
        return;
    }
}

void RemoteClient::onClosed(const QString &reason)
{
    // The constructor's queued call and the channel's signal can both arrive; only the first
    // reason is kept.
    if (closed_)
        return;
    // Set before the answers run, so a request made from inside one fails at once instead of
    // joining a list nobody will empty.
    closed_ = true;
    closeReason_ = reason;
    const auto pending = std::move(pending_);
    pending_.clear();
    for (const Answer &answer : pending)
        answer({}, std::make_exception_ptr(remote::connectionClosed()));
    emit closed(reason);
}

std::unique_ptr<AppDatabase> remoteDatabase(RemoteClient &client, int schemaVersion)
{
    // The executor holds the transport, not the client, so a database that outlives the client
    // gets closed-connection errors from its requests.
    return std::make_unique<AppDatabase>(
        std::make_unique<RemoteExecutor>(client.transport(), schemaVersion));
}
