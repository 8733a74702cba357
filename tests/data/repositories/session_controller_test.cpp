/*
 * Checks how SessionController changes its signed-in person on sign-in, lock and refresh, and what
 * happens to the selected order. The fixture's tests answer staff reads by hand through
 * PendingReads, so an answer can be delayed past a lock or another sign-in. The last test uses a
 * real database and repository, where the answer arrives later and has to be waited for.
 */
#include "data/repositories/session_controller.h"

#include "data/db/app_database.h"
#include "data/repositories/selected_order.h"
#include "data/repositories/staff_repository.h"
#include "domain/app_exception.h"
#include "domain/pin.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/temp_database.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

StaffUser person(qint64 id, const QString &name, StaffRole role)
{
    return StaffUser {.id = id, .displayName = name, .role = role, .isActive = true};
}

// A reader that keeps each request until the test answers it, as a slow worker would.
struct PendingReads
{
    struct Request
    {
        qint64 id;
        std::function<void(std::optional<StaffUser>)> onRead;
    };
    QList<Request> requests;

    // The returned function captures this, so the PendingReads must outlive the controller that
    // holds it. The QObject argument is ignored.
    StaffRowReader reader()
    {
        return [this](qint64 id, QObject *, std::function<void(std::optional<StaffUser>)> onRead) {
            requests.append({id, std::move(onRead)});
        };
    }
    void answer(const std::optional<StaffUser> &row) { requests.takeFirst().onRead(row); }
};

class SessionControllerTest : public ::testing::Test
{
protected:
    // Declared ahead of the session, which is built from selected and reads, so that both also
    // outlive it.
    SelectedOrderId selected;
    PendingReads reads;
    SessionController session {selected, reads.reader()};
    const StaffUser lan = person(2, u("Lan"), StaffRole::cashier);
    const StaffUser minh = person(3, u("Minh"), StaffRole::manager);
};

} // namespace

TEST_F(SessionControllerTest, SignInAndLockDropTheSelectedOrder)
{
    int changes = 0;
    QObject::connect(&session, &SessionController::changed, [&] { ++changes; });
    EXPECT_EQ(session.user(), std::nullopt);

    selected.set(5);
    session.signIn(lan);
    EXPECT_EQ(session.user(), lan);
    EXPECT_EQ(selected.value(), std::nullopt);

    selected.set(7);
    session.lock();
    EXPECT_EQ(session.user(), std::nullopt);
    EXPECT_EQ(selected.value(), std::nullopt);
    session.signIn(lan); // the same person again finds no order selected
    EXPECT_EQ(selected.value(), std::nullopt);
    // One signal each for the first sign-in, the lock and the second sign-in.
    EXPECT_EQ(changes, 3);
}

TEST_F(SessionControllerTest, ActorFunctionReadsTheSessionAtEachCall)
{
    const ActorFn actorOf = session.actorFn();
    EXPECT_EQ(actorOf(), std::nullopt);
    session.signIn(minh);
    EXPECT_EQ(actorOf(), Actor(3, u("Minh"), StaffRole::manager));

    // Stores call it from the database worker.
    std::optional<Actor> seenElsewhere;
    std::thread worker([&] { seenElsewhere = actorOf(); });
    worker.join();
    EXPECT_EQ(seenElsewhere, actorOf());

    session.lock();
    EXPECT_EQ(actorOf(), std::nullopt);

    // A copy of the function may outlive its controller and must then report nobody rather than
    // read a destroyed object.
    ActorFn outlives;
    {
        SessionController shortLived(selected, reads.reader());
        shortLived.signIn(lan);
        outlives = shortLived.actorFn();
        EXPECT_TRUE(outlives());
    }
    EXPECT_EQ(outlives(), std::nullopt);
}

TEST_F(SessionControllerTest, RefreshTakesTheFreshRowAndKeepsTheOrder)
{
    session.refresh(); // nobody signed in: nothing to read
    EXPECT_TRUE(reads.requests.isEmpty());

    session.signIn(lan);
    selected.set(9);
    session.refresh();
    ASSERT_EQ(reads.requests.size(), 1);
    EXPECT_EQ(reads.requests.first().id, lan.id);

    StaffUser changedPin = lan;
    changedPin.displayName = u("Lan Anh");
    changedPin.mustChangePin = false;
    reads.answer(changedPin);
    EXPECT_EQ(session.user(), changedPin);
    // Unlike signIn, a refresh that finds the person keeps the selected order.
    EXPECT_EQ(selected.value(), 9);
}

TEST_F(SessionControllerTest, RefreshSignsOutAMissingOrInactivePerson)
{
    StaffUser inactive = lan;
    inactive.isActive = false;
    for (const std::optional<StaffUser> &read :
        {std::optional<StaffUser>(), std::optional(inactive)}) {
        session.signIn(lan);
        // Set after signIn, which clears the selection. Signing out by refresh leaves it at 4,
        // whereas lock would clear it.
        selected.set(4);
        session.refresh();
        reads.answer(read);
        EXPECT_EQ(session.user(), std::nullopt);
        EXPECT_EQ(selected.value(), 4);
    }
}

// A read answers for the person it was requested for. It must be ignored once nobody or someone
// else is signed in, otherwise Lan would come back after the lock or replace Minh.
TEST_F(SessionControllerTest, LateRefreshNeverRestoresASignedOutPerson)
{
    session.signIn(lan);
    session.refresh();
    session.lock();
    reads.answer(lan);
    EXPECT_EQ(session.user(), std::nullopt);

    session.signIn(lan);
    session.refresh();
    session.signIn(minh);
    reads.answer(lan);
    EXPECT_EQ(session.user(), minh);
}

TEST(SessionWithDatabaseTest, DeactivatingTheSignedInPersonSignsThemOut)
{
    TempDatabase db;
    FakeClock clock;
    SelectedOrderId selected;
    // The store attributes and permits by whoever the session holds at each call.
    SessionController *sessionRef = nullptr;
    // The repository needs the session's actor and the session needs the repository's reader. The
    // lambda breaks the circle by looking through sessionRef when called, so no store call needing
    // an actor may run before sessionRef is set.
    StaffRepository staff(StoreContext(
        db.db(), clock.clock(), [&sessionRef] { return sessionRef->actorFn()(); }));
    SessionController session(selected, staffRowReader(db.db(), staff));
    sessionRef = &session;

    const pin::PinHash hash = pin::hashPin(u("135790"));
    auto add = [&](const QString &name) {
        // Inserted directly, because nobody is signed in yet who could be permitted to add staff.
        return db->staffUsers().insert(StaffUsersCompanion::insert({.displayName = name,
            .role = StaffRole::owner,
            .pinHash = hash.hash,
            .pinSalt = hash.salt,
            .pinIterations = 60000,
            .createdAt = clock.now(),
            .updatedAt = clock.now()}));
    };
    const qint64 first = add(u("Chủ một"));
    const qint64 second = add(u("Chủ hai"));

    session.signIn(*staff.byId(first));
    staff.rename(first, u("Chủ Một"));
    session.refresh();
    // The read finishes later, so the test polls. The predicate dereferences user(), which relies
    // on the first owner staying signed in after the rename.
    ASSERT_TRUE(waitFor([&] { return session.user()->displayName == u("Chủ Một"); }));

    staff.setActive(first, false);
    session.refresh();
    ASSERT_TRUE(waitFor([&] { return !session.user(); }));
    EXPECT_THROW(staff.setActive(second, false), AppException); // nobody is signed in now
}
