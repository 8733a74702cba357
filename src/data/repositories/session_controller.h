#pragma once

#include "data/db/tables/table_names.h"
#include "domain/actor.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class AppDatabase;
class SelectedOrderId;
class StaffRepository;

// Reads the staff row `id` away from the UI thread and hands the result to `onRead` on the
// thread of `context` (none when the row is missing), only while `context` still exists.
// A read that fails calls nothing.
using StaffRowReader = std::function<void(
    qint64 id, QObject *context, std::function<void(std::optional<StaffUser>)> onRead)>;

// The program's reader: `staff.byId` run as a job of `db`'s worker. Both must outlive the
// reader; the service graph that owns them hands out a new reader when it is rebuilt.
StaffRowReader staffRowReader(AppDatabase &db, const StaffRepository &staff);

// Who works the machine now: the signed-in person's staff row, or none. It lives on the UI
// thread and is never stored; after every start nobody is signed in.
//
// It never touches the database itself. The sign-in screen runs the PIN check through the
// database worker and hands the row of AuthOk to signIn(); refresh() reads through the
// StaffRowReader it was given, so no SQL runs on the UI thread. Stores read the person
// through actorFn() from the worker thread, so the state is guarded by a mutex.
class SessionController : public QObject
{
    Q_OBJECT
public:
    SessionController(
        SelectedOrderId &selectedOrder, StaffRowReader readRow, QObject *parent = nullptr);
    ~SessionController() override;

    // The signed-in person's row as of the sign-in or the last refresh; none when nobody is
    // signed in. Any thread.
    std::optional<StaffUser> user() const;

    // A function for the stores: at each call, from any thread, the signed-in person as an
    // Actor, or none when nobody is signed in. It is safe to call after the controller is
    // gone, and then returns none.
    ActorFn actorFn() const;

    // Makes `user` the signed-in person (the row of AuthOk, or the new owner after setup),
    // after dropping the selected order.
    void signIn(const StaffUser &user);

    // Signs the person out, after dropping the selected order.
    void lock();

    // Reads the signed-in person's row again and makes it the state, or signs out when the
    // row is missing or inactive. The selected order stays. Does nothing when nobody is signed
    // in. A result that arrives after a sign-in or a lock is dropped, so a late read never
    // brings back a person who was signed out; a failed read leaves the session as it is.
    void refresh();

signals:
    // The signed-in person or their row changed.
    void changed();

private:
    struct Current;

    void setUser(const std::optional<StaffUser> &user);

    SelectedOrderId &selectedOrder_;
    StaffRowReader readRow_;
    std::shared_ptr<Current> current_;
    // Counts sign-ins and locks; a refresh applies its read only when none happened since.
    quint64 generation_ = 0;
};
