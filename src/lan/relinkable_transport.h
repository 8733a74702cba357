#pragma once

#include "lan/remote_executor.h"

#include <functional>
#include <memory>
#include <mutex>

// The transport of a paired client's one database: it carries each request over the live
// connection to the host of the moment, so that the database, and everything built on it,
// outlives a lost link. Without a live connection every request fails at once as a closed
// connection. A new link first reports every table as changed to the database's notice sink:
// what the host changed while the link was down is read again.
class RelinkableTransport final : public RemoteTransport
{
public:
    // Carries the requests over `transport` from now on.
    void link(std::shared_ptr<RemoteTransport> transport);
    // Drops the link; requests fail as a closed connection until the next link.
    void unlink();

    LanValue request(const LanValue &payload) override;
    Pending send(const LanValue &payload) override;
    // Those of the host of the moment; the written ones without a link.
    remote::ClientControls controls() const override;
    void notify(const LanValue &payload) override;
    void setNoticeSink(std::function<void(const TableUpdates &)> sink) override;
    void close() override;

private:
    std::shared_ptr<RemoteTransport> current() const;

    mutable std::mutex mutex_;
    std::shared_ptr<RemoteTransport> link_;
    std::function<void(const TableUpdates &)> sink_;
    bool closed_ = false;
};
