#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Who may use the connection now. A thread holds the gate for one statement, or for a whole
// transaction; while it holds it, other threads wait, and the holder may enter again (a
// statement inside its own transaction, a savepoint inside it).
class ConnectionGate
{
public:
    // Waits until no other thread holds the gate, then holds it once more.
    void enter();
    // Gives up one hold; the last one lets a waiting thread in.
    void leave();
    bool heldByCurrentThread() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    int holds_ = 0;
};

// Holds the gate for its own lifetime.
class GateHold
{
public:
    explicit GateHold(ConnectionGate &gate)
        : gate_(gate)
    {
        gate_.enter();
    }
    ~GateHold() { gate_.leave(); }
    GateHold(const GateHold &) = delete;
    GateHold &operator=(const GateHold &) = delete;

private:
    ConnectionGate &gate_;
};
