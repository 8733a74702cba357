/*
 * Keeps the signed-in person's row in a mutex-guarded block whose ownership is shared with the
 * functions handed to the stores. Sign-in, lock and refresh all end in setUser, which emits
 * changed() only when the row differs. A refresh leaves through the row reader and returns later
 * as a callback, so a generation counter decides whether its result still applies.
 */
#include "data/repositories/session_controller.h"

#include "data/db/app_database.h"
#include "data/repositories/selected_order.h"
#include "data/repositories/staff_repository.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

StaffRowReader staffRowReader(AppDatabase &db, const StaffRepository &staff)
{
    return [&db, &staff](
               qint64 id, QObject *context, std::function<void(std::optional<StaffUser>)> onRead) {
        db.run([&staff, id] { return staff.byId(id); }, context, std::move(onRead),
            [](const std::exception_ptr &) {});
    };
}

// Shared with the actor functions handed to the stores, which may outlive the controller.
struct SessionController::Current
{
    mutable QMutex mutex;
    std::optional<StaffUser> user;
};

SessionController::SessionController(
    SelectedOrderId &selectedOrder, StaffRowReader readRow, QObject *parent)
    : QObject(parent)
    , selectedOrder_(selectedOrder)
    , readRow_(std::move(readRow))
    , current_(std::make_shared<Current>())
{ }

SessionController::~SessionController()
{
    // Stores may still hold actorFn(); from now on they see nobody.
    QMutexLocker locker(&current_->mutex);
    current_->user.reset();
}

std::optional<StaffUser> SessionController::user() const
{
    QMutexLocker locker(&current_->mutex);
    return current_->user;
}

ActorFn SessionController::actorFn() const
{
    // Captures the shared block and not `this`, so the mutex still exists for a call made after
    // the controller is destroyed.
    return [current = current_]() -> std::optional<Actor> {
        QMutexLocker locker(&current->mutex);
        if (!current->user)
            return std::nullopt;
        const StaffUser &user = *current->user;
        return Actor(user.id, user.displayName, user.role);
    };
}

void SessionController::signIn(const StaffUser &user)
{
    ++generation_;
    // Cleared before the person changes, so slots of changed() no longer find the previous
    // person's order selected.
    selectedOrder_.clear();
    setUser(user);
}

void SessionController::lock()
{
    ++generation_;
    selectedOrder_.clear();
    setUser(std::nullopt);
}

void SessionController::refresh()
{
    const std::optional<StaffUser> signedIn = user();
    if (!signedIn)
        return;
    // For example, a refresh starts at generation 4 and a lock raises it to 5: the callback
    // compares 5 with 4 and drops the row.
    const quint64 startedAt = generation_;
    QPointer<SessionController> self(this);
    readRow_(signedIn->id, this, [self, startedAt](std::optional<StaffUser> row) {
        if (!self || self->generation_ != startedAt)
            return;
        self->setUser(row && row->isActive ? row : std::nullopt);
    });
}

void SessionController::setUser(const std::optional<StaffUser> &user)
{
    {
        // The inner scope releases the mutex before changed() is emitted; a directly connected
        // slot calling user() would otherwise deadlock on it.
        QMutexLocker locker(&current_->mutex);
        if (current_->user == user)
            return;
        current_->user = user;
    }
    emit changed();
}
