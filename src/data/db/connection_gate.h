#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

// Who may use the connection now. An owner holds the gate for one statement, or for a whole
// transaction; while it holds it, other owners wait, and the holder may enter again (a
// statement inside its own transaction, a savepoint inside it).
//
// An owner is a thread, or a session of work that the database worker runs in several jobs
// (a LAN client's transaction on the host): keying by owner rather than by thread keeps two
// sessions on the same worker thread out of each other's transactions.
class ConnectionGate
{
public:
    using Owner = quint64;

    // Waits until no other owner holds the gate, then holds it once more for `owner`.
    void enter(Owner owner);
    // Gives up one hold; returns true when that was the last one, which lets a waiting owner in.
    bool leave();
    bool heldBy(Owner owner) const;
    // True when `owner` could enter now without waiting.
    bool isFreeFor(Owner owner) const;
    // The owner holding the gate, or 0 when it is free.
    Owner holder() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    Owner owner_ = 0;
    int holds_ = 0;
};

// Holds the gate for `owner` for its own lifetime.
class GateHold
{
public:
    GateHold(ConnectionGate &gate, ConnectionGate::Owner owner)
        : gate_(gate)
    {
        gate_.enter(owner);
    }
    ~GateHold() { gate_.leave(); }
    GateHold(const GateHold &) = delete;
    GateHold &operator=(const GateHold &) = delete;

private:
    ConnectionGate &gate_;
};
