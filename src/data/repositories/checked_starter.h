#pragma once

#include "domain/actor.h"
#include "domain/permission.h"

#include <optional>

// Who started an action whose last step comes later (a file saved to a slow stick is recorded
// once it is there), as StoreContext found them when it checked their right at the start.
// Only StoreContext makes one that names somebody, so the late step records the person who was
// checked, whoever is signed in by then, and never a person a caller made up. A default one is
// proof of nothing: every person's context refuses it.
class CheckedStarter
{
public:
    CheckedStarter() = default;

    // The person whose right was checked; none for proof of nothing and for the program's own
    // work (the internal context checks nobody).
    const std::optional<Actor> &actor() const { return actor_; }

private:
    friend class StoreContext;
    CheckedStarter(std::optional<Actor> actor, Permission permission)
        : actor_(std::move(actor))
        , permission_(permission)
        , checked_(true)
    { }

    std::optional<Actor> actor_;
    Permission permission_ {};
    bool checked_ = false;
};
