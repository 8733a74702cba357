#pragma once

#include "domain/actor.h"
#include "domain/clock.h"

#include <QDateTime>

#include <memory>
#include <optional>

// A clock that tests set and move by hand. Copies of clock() read the same time.
class FakeClock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 14), QTime(9, 30)))
        : now_(std::make_shared<QDateTime>(std::move(start)))
    {
    }

    Clock clock() const
    {
        return [now = now_] { return *now; };
    }
    QDateTime now() const { return *now_; }
    void set(const QDateTime &at) { *now_ = at; }
    void advanceSeconds(qint64 seconds) { *now_ = now_->addSecs(seconds); }

private:
    std::shared_ptr<QDateTime> now_;
};

// The signed-in person of a test; actorFn() reads it at each call, as the session does.
class TestSession
{
public:
    ActorFn actorFn() const
    {
        return [actor = actor_] { return *actor; };
    }
    void signIn(const Actor &actor) { *actor_ = actor; }
    void signOut() { actor_->reset(); }

private:
    std::shared_ptr<std::optional<Actor>> actor_ = std::make_shared<std::optional<Actor>>();
};
