#include "data/db/connection_gate.h"

void ConnectionGate::enter()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return holds_ == 0 || owner_ == self; });
    owner_ = self;
    ++holds_;
}

void ConnectionGate::leave()
{
    {
        std::lock_guard lock(mutex_);
        if (--holds_ > 0)
            return;
        owner_ = std::thread::id();
    }
    released_.notify_all();
}

bool ConnectionGate::heldByCurrentThread() const
{
    std::lock_guard lock(mutex_);
    return holds_ > 0 && owner_ == std::this_thread::get_id();
}
