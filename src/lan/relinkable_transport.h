#pragma once

#include "lan/remote_executor.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The transport of a paired client's one database: it carries each request over the live
// connection to the host of the moment, so that the database, and everything built on it,
// outlives a lost link. Without a live connection every request fails at once as a closed
// connection. A new link first reports every table as changed to the database's notice sink:
// what the host changed while the link was down is read again. Each link is numbered, so that
// a caller whose answer a link lost can wait for the next one and ask the host again.
class RelinkableTransport final : public RemoteTransport
{
public:
    // Carries the requests over `transport` from now on.
    void link(std::shared_ptr<RemoteTransport> transport);
    // Drops the link; requests fail as a closed connection until the next link.
    void unlink();
    // Drops the link for good: no later link is waited for (the database is going).
    void abandon();

    LanValue request(const LanValue &payload) override;
    Pending send(const LanValue &payload, std::function<void()> onArrival = {}) override;
    // Those of the host of the moment; the written ones without a link.
    remote::ClientControls controls() const override;
    quint64 linkNumber() const override;
    bool awaitLinkAfter(quint64 number, std::chrono::steady_clock::time_point deadline) override;
    void notify(const LanValue &payload) override;
    void setNoticeSink(std::function<void(const TableUpdates &)> sink) override;
    void close() override;

private:
    std::shared_ptr<RemoteTransport> current() const;

    mutable std::mutex mutex_;
    std::condition_variable linked_;
    std::shared_ptr<RemoteTransport> link_;
    quint64 linkNumber_ = 0; // of link_, or of the last one
    std::function<void(const TableUpdates &)> sink_;
    bool closed_ = false;
    bool abandoned_ = false;
};
