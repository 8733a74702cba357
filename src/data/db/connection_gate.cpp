/*
 * Counts the holds of one owner at a time under a mutex, and makes other owners wait until the
 * count is back to zero.
 */
#include "data/db/connection_gate.h"

void ConnectionGate::enter(Owner owner)
{
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return holds_ == 0 || owner_ == owner; });
    owner_ = owner;
    ++holds_;
}

bool ConnectionGate::leave()
{
    {
        std::lock_guard lock(mutex_);
        // Must pair with an earlier enter(): after two enters, the first leave gives 1 and returns
        // false, the second frees the gate.
        if (--holds_ > 0)
            return false;
        owner_ = 0;
    }
    released_.notify_all();
    return true;
}

bool ConnectionGate::heldBy(Owner owner) const
{
    std::lock_guard lock(mutex_);
    return holds_ > 0 && owner_ == owner;
}

bool ConnectionGate::isFreeFor(Owner owner) const
{
    std::lock_guard lock(mutex_);
    return holds_ == 0 || owner_ == owner;
}

ConnectionGate::Owner ConnectionGate::holder() const
{
    std::lock_guard lock(mutex_);
    return holds_ > 0 ? owner_ : 0;
}
