/*
 * Forwards the calls of a remote database to whichever transport is linked at the moment, and lets
 * callers wait for the next link. One mutex guards the link, its number, the notice sink and the
 * two end flags; the condition variable wakes waiters when a link arrives or none is to be
 * awaited. Requests, notices and sink calls copy what they need under the lock and run after
 * releasing it, so a slow request does not block relinking.
 */
#include "lan/relinkable_transport.h"

#include "data/db/tables/schema.h"
#include "lan/remote_protocol.h"

void RelinkableTransport::link(std::shared_ptr<RemoteTransport> transport)
{
    std::function<void(const TableUpdates &)> sink;
    {
        std::lock_guard lock(mutex_);
        // After close a late transport is closed at once instead of being stored, so it does not
        // stay open with no owner to end it.
        if (closed_) {
            transport->close();
            return;
        }
        link_ = transport;
        ++linkNumber_;
        sink = sink_;
    }
    linked_.notify_all();
    if (!sink)
        return;
    // The sink is installed before the full report, so a change arriving during the report is
    // delivered too. Both calls run without the lock, which lets the sink use this object again.
    transport->setNoticeSink(sink);
    TableUpdates everything;
    for (const QString &table : tableNames())
        everything.insert(TableUpdate {table, std::nullopt});
    sink(everything);
}

void RelinkableTransport::unlink()
{
    std::lock_guard lock(mutex_);
    // The number stays, so a waiter holding it is released only by a later link.
    link_.reset();
}

void RelinkableTransport::abandon()
{
    {
        std::lock_guard lock(mutex_);
        link_.reset();
        // This flag is not reset, so current and future waits return false.
        abandoned_ = true;
    }
    linked_.notify_all();
}

quint64 RelinkableTransport::linkNumber() const
{
    std::lock_guard lock(mutex_);
    return linkNumber_;
}

bool RelinkableTransport::awaitLinkAfter(
    quint64 number, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    // A caller that lost its answer on link 3 passes 3 and wakes when link 4 is up; if that one
    // has already dropped, it keeps waiting. Reaching the deadline gives false.
    return linked_.wait_until(lock, deadline,
               [&] { return closed_ || abandoned_ || (link_ && linkNumber_ > number); })
        && !closed_ && !abandoned_;
}

std::shared_ptr<RemoteTransport> RelinkableTransport::current() const
{
    std::lock_guard lock(mutex_);
    if (!link_)
        throw remote::connectionClosed();
    // The returned copy keeps the transport alive through the caller's request, even if unlink
    // runs meanwhile.
    return link_;
}

LanValue RelinkableTransport::request(const LanValue &payload)
{
    return current()->request(payload);
}

RemoteTransport::Pending RelinkableTransport::send(
    const LanValue &payload, std::function<void()> onArrival)
{
    return current()->send(payload, std::move(onArrival));
}

remote::ClientControls RelinkableTransport::controls() const
{
    std::lock_guard lock(mutex_);
    return link_ ? link_->controls() : remote::ClientControls();
}

void RelinkableTransport::notify(const LanValue &payload)
{
    std::shared_ptr<RemoteTransport> transport;
    {
        std::lock_guard lock(mutex_);
        transport = link_;
    }
    // Without a link the notice is dropped silently, unlike a request, which throws.
    if (transport)
        transport->notify(payload);
}

void RelinkableTransport::setNoticeSink(std::function<void(const TableUpdates &)> sink)
{
    std::shared_ptr<RemoteTransport> transport;
    {
        std::lock_guard lock(mutex_);
        // Kept for later links as well, since link installs it on each new transport.
        sink_ = sink;
        transport = link_;
    }
    if (transport)
        transport->setNoticeSink(std::move(sink));
}

void RelinkableTransport::close()
{
    std::shared_ptr<RemoteTransport> transport;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        // Taking the link out under the lock means a second close finds nothing left to close.
        transport = std::exchange(link_, nullptr);
    }
    linked_.notify_all();
    if (transport)
        transport->close();
}
