#pragma once

#include "domain/staff_role.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

// Who performs a write: the signed-in staff member (or the approver of an on-the-spot
// approval) as they were at the moment of the action.
class Actor
{
public:
    Actor(qint64 id, QString name, StaffRole role)
        : id_(id)
        , name_(std::move(name))
        , role_(role)
    { }

    // The staff member's row id in staff_users.
    qint64 id() const { return id_; }
    // The display name at the time of the action.
    const QString &name() const { return name_; }
    StaffRole role() const { return role_; }

    friend bool operator==(const Actor &, const Actor &) = default;

private:
    qint64 id_;
    QString name_;
    StaffRole role_;
};

// Reads the signed-in person at the moment of each call; none when nobody is signed in.
// An empty ActorFn means nobody is signed in: only StoreContext::internal checks nothing.
using ActorFn = std::function<std::optional<Actor>()>;
