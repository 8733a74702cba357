/*
 * Exercises the staff store against a temporary database and a hand-moved clock, from creating
 * accounts to PIN checks, locks, recovery codes and the audit trail. A typical case writes
 * accounts directly into the table, signs somebody in on the shared session, calls the store, and
 * then reads the tables back. The store takes its time and its actor from the fixture's clock and
 * session, so moving the clock or changing the session alters what the next call does. Refused
 * calls are judged by their exact Vietnamese message and by what they leave unwritten, which is
 * why row counts follow many of them.
 */
#include "data/repositories/staff_repository.h"

#include "data/db/app_database.h"
#include "data/repositories/audit_repository.h"
#include "domain/app_exception.h"
#include "domain/pin.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/temp_database.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Names and messages here are Vietnamese, so the literals are decoded explicitly as UTF-8; taken
// byte by byte, they would not equal the texts the store returns.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// PINs every role accepts, and one that matches no account.
const QString kPin = u("135790");
// Must differ from kPin, because changing a PIN to the one already in force is refused.
const QString kOtherPin = u("246801");
const QString kWrongPin = u("000000");

// One hash for every directly inserted account: each derivation costs tens of milliseconds.
const pin::PinHash &sharedHash()
{
    // Derived on the first call and kept for the rest of the run. Accounts inserted with it share
    // both hash and salt, so kPin opens each of them.
    static const pin::PinHash hash = pin::hashPin(kPin);
    return hash;
}

// The columns of an audit row that the staff store decides.
struct AuditLine
{
    QString action;
    QString actorName;
    // The account id as decimal text, empty for actions that concern no single account, such as
    // creating a recovery code.
    std::optional<QString> targetId;
    std::optional<QString> detail;
    // Last and defaulted because the expected lines are brace-initialised by position: a
    // successful action leaves it out, a failed one adds "failed" as the fifth value.
    QString outcome = u("ok");
    friend bool operator==(const AuditLine &, const AuditLine &) = default;
    // GoogleTest finds this overload by argument-dependent lookup and uses it to print mismatched
    // lists readably; an absent target or detail shows as "-".
    friend void PrintTo(const AuditLine &line, std::ostream *out)
    {
        *out << line.action.toStdString() << " by " << line.actorName.toStdString() << " on "
             << line.targetId.value_or(u("-")).toStdString() << " ["
             << line.detail.value_or(u("-")).toStdString() << "] " << line.outcome.toStdString();
    }
};

class StaffRepositoryTest : public ::testing::Test
{
protected:
    // Members are constructed in declaration order, and the two repositories below take their
    // context from db, clock and session, so these three must stay above them.
    TempDatabase db;
    FakeClock clock;
    TestSession session;
    AuditRepository audit {StoreContext(db.db(), clock.clock(), session.actorFn())};
    StaffRepository staff {StoreContext(db.db(), clock.clock(), session.actorFn())};

    // An account written straight into the table, with the PIN kPin.
    qint64 addAccount(const QString &name, StaffRole role, bool active = true)
    {
        // Skips the store's permission, name and PIN checks and leaves no audit row, so a test's
        // audit trail starts empty. Columns not set here keep their defaults: no failed attempts,
        // no lock, no forced PIN change.
        auto row = StaffUsersCompanion::insert({.displayName = name,
            .role = role,
            .pinHash = sharedHash().hash,
            .pinSalt = sharedHash().salt,
            .pinIterations = qint64(pin::kIterations),
            .createdAt = clock.now(),
            .updatedAt = clock.now()});
        row.isActive = active;
        return db->staffUsers().insert(row);
    }

    // Reads the account anew on each call, so comparing two results shows what an operation
    // changed. The id has to exist.
    StaffUser row(qint64 id) { return staff.byId(id).value(); }

    void signInAs(qint64 id)
    {
        // The actor is a snapshot of the row. After a rename or role change the session keeps the
        // old name and role until this is called again.
        const StaffUser user = row(id);
        session.signIn(Actor(user.id, user.displayName, user.role));
    }

    QList<AuditLogData> auditRows()
    {
        // Ascending ids give the order of writing, which the uses of first(), last() and [3] below
        // depend on.
        return db->auditLog().select().orderBy({db->auditLog().id.asc()}).get();
    }

    QList<AuditLine> auditLines()
    {
        QList<AuditLine> lines;
        for (const AuditLogData &r : auditRows()) {
            // Checked for every row on the way through, so AuditLine needs no type field: a row
            // with a target id must have the type "staff", and one without must have no type.
            EXPECT_EQ(r.targetType, r.targetId ? std::optional(u("staff")) : std::nullopt);
            lines.append({r.action, r.actorName, r.targetId, r.detail, r.outcome});
        }
        return lines;
    }

    // Counts inactive accounts too, so it shows whether a refused call left any row at all.
    qsizetype staffCount() { return db->staffUsers().select().get().size(); }
};

// Accounts ----------------------------------------------------------------------------------

TEST_F(StaffRepositoryTest, CreateCleansTheNameAndStoresTheAccount)
{
    signInAs(addAccount(u("Chủ quán"), StaffRole::owner));
    const qint64 id = staff.create(u("  Lan \t  Anh "), u("1357"), StaffRole::cashier, true);

    const StaffUser lan = row(id);
    // Outer blanks are trimmed and the inner run of blank, tab and blanks shrinks to a single
    // space.
    EXPECT_EQ(lan.displayName, u("Lan Anh"));
    EXPECT_EQ(lan.role, StaffRole::cashier);
    EXPECT_TRUE(lan.isActive);
    EXPECT_TRUE(lan.mustChangePin);
    EXPECT_EQ(lan.failedAttempts, 0);
    EXPECT_EQ(lan.lockedUntil, std::nullopt);
    // Written out instead of using pin::kIterations, so a change to that constant shows up here.
    EXPECT_EQ(lan.pinIterations, 60000);
    // Salt and hash are hex text: 32 characters stand for 16 bytes and 64 for 32 bytes.
    EXPECT_EQ(lan.pinSalt.size(), 32);
    EXPECT_EQ(lan.pinHash.size(), 64);
    EXPECT_TRUE(pin::verifyPin(u("1357"), lan.pinHash, lan.pinSalt, 60000));
    EXPECT_EQ(lan.createdAt, clock.now());
    EXPECT_EQ(lan.updatedAt, clock.now());

    // Without the flag, and a name of exactly 50 characters.
    const qint64 other = staff.create(QString(50, u'x'), kPin, StaffRole::manager);
    EXPECT_FALSE(row(other).mustChangePin);
}

TEST_F(StaffRepositoryTest, CreateRefusesBadNamesAndPins)
{
    signInAs(addAccount(u("Chủ quán"), StaffRole::owner));
    addAccount(u("Đức"), StaffRole::cashier);
    // Inactive on purpose: its name must not block the new "hoa" at the end of the test.
    addAccount(u("Hoa"), StaffRole::cashier, false);
    struct Case
    {
        QString name;
        QString pin;
        StaffRole role;
        QString message;
    };
    // The limits are met from just outside: 51 characters against a maximum of 50, and "1357",
    // which a cashier may have but a manager may not, since the required length depends on the
    // role.
    const Case cases[] = {
        {u(""), kPin, StaffRole::cashier, u("Vui lòng nhập tên nhân viên.")},
        {u(" \n "), kPin, StaffRole::cashier, u("Vui lòng nhập tên nhân viên.")},
        {QString(51, u'x'), kPin, StaffRole::cashier, u("Tên tối đa 50 ký tự.")},
        // Unicode case: Đ and đ are the same letter.
        {u("đỨC"), kPin, StaffRole::cashier, u("Đã có nhân viên tên \"đỨC\".")},
        {u("Lan"), u("12a4"), StaffRole::cashier, u("PIN chỉ gồm chữ số.")},
        {u("Lan"), u("1357"), StaffRole::manager, u("PIN của Quản lý phải gồm đúng 6 chữ số.")},
        {u("Lan"), u("1234"), StaffRole::cashier,
            u("PIN quá dễ đoán (số lặp lại hoặc dãy liên tiếp). Hãy chọn PIN khác.")},
    };
    // The duplicate message quotes the name as typed, "đỨC", and not the stored "Đức".
    for (const Case &c : cases)
        EXPECT_EQ(refusalOf([&] { staff.create(c.name, c.pin, c.role); }), c.message);
    // The owner, Đức and the inactive Hoa, all inserted directly; none of the seven refused calls
    // added an account or an audit row.
    EXPECT_EQ(staffCount(), 3);
    EXPECT_TRUE(auditRows().isEmpty());

    // An inactive account's name is free.
    EXPECT_NO_THROW(staff.create(u("hoa"), u("1357"), StaffRole::cashier));
}

TEST_F(StaffRepositoryTest, AdministrationNeedsManageUsers)
{
    addAccount(u("Chủ quán"), StaffRole::owner);
    const qint64 manager = addAccount(u("Minh"), StaffRole::manager);
    const qint64 cashier = addAccount(u("Lan"), StaffRole::cashier);
    // Each entry carries a name for the failure output. The arguments are otherwise acceptable,
    // and kPin really is the manager's PIN, so the refusals can only come from the missing sign-in
    // or permission.
    const std::pair<const char *, std::function<void()>> operations[] = {
        // Whoever holds the recovery code can choose the owner's PIN.
        {"regenerateRecoveryCode", [&] { staff.regenerateRecoveryCode(kPin); }},
        {"create", [&] { staff.create(u("Hoa"), u("1357"), StaffRole::cashier); }},
        {"rename", [&] { staff.rename(cashier, u("Hoa")); }},
        {"setRole", [&] { staff.setRole(cashier, StaffRole::manager); }},
        {"setActive", [&] { staff.setActive(cashier, false); }},
        {"resetPinByOwner", [&] { staff.resetPinByOwner(cashier, u("2468")); }},
    };
    const StaffUser before = row(cashier);
    // Every operation runs once signed out and once as a manager. The two messages differ, which
    // shows that a missing sign-in is reported before a missing permission.
    for (const auto &[name, operation] : operations) {
        session.signOut();
        EXPECT_EQ(refusalOf(operation), u("Vui lòng đăng nhập.")) << name;
        signInAs(manager);
        EXPECT_EQ(refusalOf(operation), u("Bạn không có quyền thực hiện thao tác này.")) << name;
    }
    EXPECT_EQ(row(cashier), before);
    EXPECT_EQ(staffCount(), 3);
    EXPECT_TRUE(auditRows().isEmpty());
    // No recovery code was stored either, although the manager supplied a correct PIN.
    EXPECT_TRUE(db->securitySecrets().select().get().isEmpty());
}

TEST_F(StaffRepositoryTest, FirstOwnerOnlyWhileNoActiveOwnerExists)
{
    EXPECT_TRUE(staff.needsOwnerSetup());
    // An inactive owner does not count, so setup remains open with this row in the table.
    addAccount(u("Chủ cũ"), StaffRole::owner, false);
    EXPECT_TRUE(staff.needsOwnerSetup());

    // Nothing is left behind by a refused PIN.
    EXPECT_EQ(refusalOf([&] { staff.createFirstOwner(u("Chủ quán"), u("1357")); }),
        u("PIN của Chủ phải gồm đúng 6 chữ số."));
    // Just the inactive owner inserted above.
    EXPECT_EQ(staffCount(), 1);
    EXPECT_TRUE(auditRows().isEmpty());

    // Nobody is signed in during setup.
    const qint64 id = staff.createFirstOwner(u("Chủ quán"), kPin);
    EXPECT_FALSE(staff.needsOwnerSetup());
    EXPECT_EQ(row(id).role, StaffRole::owner);
    EXPECT_FALSE(row(id).mustChangePin);

    EXPECT_EQ(
        refusalOf([&] { staff.createFirstOwner(u("Người khác"), kPin); }), u("Đã có tài khoản Chủ."));
    // The inactive former owner and the new one; the single audit row below belongs to the one
    // setup that succeeded.
    EXPECT_EQ(staffCount(), 2);
    EXPECT_EQ(auditRows().size(), 1);
}

TEST_F(StaffRepositoryTest, OwnerSetupWritesTheOwnerAndTheFirstRecoveryCodeTogether)
{
    // A refused setup leaves neither an owner nor a code.
    EXPECT_EQ(refusalOf([&] { staff.createFirstOwnerWithRecoveryCode(u("Chủ quán"), u("1357")); }),
        u("PIN của Chủ phải gồm đúng 6 chữ số."));
    EXPECT_TRUE(db->securitySecrets().select().get().isEmpty());

    // Returns the new id together with the plain code. The table holds only a hash of it, so this
    // is the caller's chance to show it.
    const StaffRepository::FirstOwner owner
        = staff.createFirstOwnerWithRecoveryCode(u("Chủ quán"), kPin);
    EXPECT_EQ(row(owner.id).role, StaffRole::owner);
    // Nobody is signed in, yet the first row names the new owner as the actor, while the code's
    // row is credited to "Hệ thống" and has no target.
    EXPECT_EQ(auditLines(),
        (QList<AuditLine> {{u("owner_setup"), u("Chủ quán"), QString::number(owner.id), {}},
            {u("recovery_code_created"), u("Hệ thống"), {}, {}}}));

    // Once the owner exists, nobody signed out can replace the code; the owner's code works.
    EXPECT_EQ(refusalOf([&] { staff.regenerateRecoveryCode(kPin); }), u("Vui lòng đăng nhập."));
    EXPECT_EQ(refusalOf([&] { staff.createFirstOwnerWithRecoveryCode(u("Người khác"), kPin); }),
        u("Đã có tài khoản Chủ."));
    // Success is a returned replacement code, so the optional tests true; a code that does not
    // match gives nullopt.
    EXPECT_TRUE(staff.resetOwnerPinWithRecoveryCode(owner.id, owner.recoveryCode, kOtherPin));
}

TEST_F(StaffRepositoryTest, RenameKeepsNamesUniqueAmongActiveAccounts)
{
    signInAs(addAccount(u("Chủ quán"), StaffRole::owner));
    const qint64 lan = addAccount(u("Lan"), StaffRole::cashier);
    addAccount(u("Hoa"), StaffRole::cashier);

    // Moves time away from the insertion time, so updatedAt can only match if the rename wrote it.
    clock.advanceSeconds(60);
    // The names differ only in case, so the uniqueness check has to leave out the account being
    // renamed, or it would clash with itself.
    staff.rename(lan, u("LAN"));
    EXPECT_EQ(row(lan).displayName, u("LAN"));
    EXPECT_EQ(row(lan).updatedAt, clock.now());
    EXPECT_EQ(refusalOf([&] { staff.rename(lan, u("hoa")); }), u("Đã có nhân viên tên \"hoa\"."));
    EXPECT_EQ(refusalOf([&] { staff.rename(lan, u("  ")); }), u("Vui lòng nhập tên nhân viên."));
    // An unknown id is silently ignored here, whereas setRole and setActive refuse one with a
    // message.
    EXPECT_NO_THROW(staff.rename(999, u("Ai đó")));
    EXPECT_EQ(row(lan).displayName, u("LAN"));
    // Only the change to "LAN" was recorded; the two refusals and the unknown id left nothing.
    EXPECT_EQ(auditRows().size(), 1);
}

TEST_F(StaffRepositoryTest, LastActiveOwnerCannotBeRemoved)
{
    const qint64 first = addAccount(u("Chủ một"), StaffRole::owner);
    signInAs(first);
    const QString lastOwner = u("Phải còn ít nhất một tài khoản Chủ.");
    // Deactivating and changing the role are both ways to lose an owner, so both are held to the
    // same rule.
    EXPECT_EQ(refusalOf([&] { staff.setActive(first, false); }), lastOwner);
    EXPECT_EQ(refusalOf([&] { staff.setRole(first, StaffRole::manager); }), lastOwner);
    EXPECT_TRUE(row(first).isActive);
    EXPECT_EQ(row(first).role, StaffRole::owner);

    // With two, either may go, and then the other is protected.
    const qint64 second = addAccount(u("Chủ hai"), StaffRole::owner);
    staff.setRole(second, StaffRole::manager);
    EXPECT_EQ(refusalOf([&] { staff.setActive(first, false); }), lastOwner);
    staff.setRole(second, StaffRole::owner);
    // The session still holds the first owner's actor with the owner role, so the calls below keep
    // their permission although this row is now inactive.
    staff.setActive(first, false);
    EXPECT_EQ(refusalOf([&] { staff.setRole(second, StaffRole::cashier); }), lastOwner);

    // An inactive owner moves freely.
    staff.setRole(first, StaffRole::cashier);
    EXPECT_EQ(row(first).role, StaffRole::cashier);
    EXPECT_EQ(
        refusalOf([&] { staff.setRole(77, StaffRole::cashier); }), u("Không tìm thấy nhân viên."));
    EXPECT_EQ(refusalOf([&] { staff.setActive(77, true); }), u("Không tìm thấy nhân viên."));
}

TEST_F(StaffRepositoryTest, MovingUpFromCashierForcesANewPin)
{
    signInAs(addAccount(u("Chủ quán"), StaffRole::owner));
    const qint64 lan = addAccount(u("Lan"), StaffRole::cashier);
    const qint64 minh = addAccount(u("Minh"), StaffRole::manager);

    // Moving down leaves the flag alone, since a PIN good enough for a manager is also long enough
    // for a cashier.
    staff.setRole(minh, StaffRole::cashier);
    EXPECT_FALSE(row(minh).mustChangePin);
    staff.setRole(lan, StaffRole::cashier); // unchanged role: written, flag untouched
    EXPECT_FALSE(row(lan).mustChangePin);
    // A cashier may have a four-digit PIN and a manager needs six. Only a hash is stored, so the
    // length cannot be looked up, and the flag is set even though Lan's PIN here already has six
    // digits.
    staff.setRole(lan, StaffRole::manager);
    EXPECT_TRUE(row(lan).mustChangePin);
}

TEST_F(StaffRepositoryTest, ReactivationNeedsTheNameToBeFree)
{
    signInAs(addAccount(u("Chủ quán"), StaffRole::owner));
    const qint64 lan = addAccount(u("Lan"), StaffRole::cashier);
    staff.setActive(lan, false);
    staff.setActive(lan, false); // no change: no second audit row
    // Possible because the first Lan is inactive at this point; the two names differ only in case
    // and therefore clash when she returns.
    const qint64 newLan = addAccount(u("lan"), StaffRole::cashier);
    EXPECT_EQ(refusalOf([&] { staff.setActive(lan, true); }), u("Đã có nhân viên tên \"Lan\"."));
    EXPECT_FALSE(row(lan).isActive);

    staff.setActive(newLan, false);
    staff.setActive(lan, true);
    EXPECT_TRUE(row(lan).isActive);
    QStringList actions;
    for (const AuditLogData &r : auditRows())
        actions.append(r.action);
    // One deactivation each for lan and newLan, then lan's return. Neither the repeated
    // deactivation nor the refused reactivation left a row.
    EXPECT_EQ(actions,
        (QStringList {u("staff_deactivated"), u("staff_deactivated"), u("staff_reactivated")}));
}

// PINs --------------------------------------------------------------------------------------

TEST_F(StaffRepositoryTest, OwnerResetForcesAChangeAndClearsTheLock)
{
    signInAs(addAccount(u("Chủ quán"), StaffRole::owner));
    const qint64 minh = addAccount(u("Minh"), StaffRole::manager);
    // Plants a running lock of 600 s, so that its disappearance after five seconds can only be due
    // to the reset and not to its expiry.
    db->staffUsers().update(
        StaffUsersCompanion {.failedAttempts = 7, .lockedUntil = clock.now().addSecs(600)},
        db->staffUsers().id.equals(minh));

    EXPECT_EQ(refusalOf([&] { staff.resetPinByOwner(minh, u("1357")); }),
        u("PIN của Quản lý phải gồm đúng 6 chữ số."));
    EXPECT_EQ(
        refusalOf([&] { staff.resetPinByOwner(99, kOtherPin); }), u("Không tìm thấy nhân viên."));
    // A refused reset changes nothing, so the failure count stands.
    EXPECT_EQ(row(minh).failedAttempts, 7);

    clock.advanceSeconds(5);
    staff.resetPinByOwner(minh, kOtherPin);
    const StaffUser after = row(minh);
    EXPECT_TRUE(after.mustChangePin);
    EXPECT_EQ(after.failedAttempts, 0);
    EXPECT_EQ(after.lockedUntil, std::nullopt);
    EXPECT_EQ(after.updatedAt, clock.now());
    EXPECT_TRUE(pin::verifyPin(kOtherPin, after.pinHash, after.pinSalt, after.pinIterations));
}

TEST_F(StaffRepositoryTest, OnlyTheSignedInPersonChangesTheirOwnPin)
{
    const qint64 owner = addAccount(u("Chủ quán"), StaffRole::owner);
    const qint64 lan = addAccount(u("Lan"), StaffRole::cashier);
    // With this flag set, changePin accepts nullopt in place of the current PIN, as the calls
    // below do.
    db->staffUsers().update(
        StaffUsersCompanion {.mustChangePin = true}, db->staffUsers().id.equals(lan));

    EXPECT_EQ(refusalOf([&] { staff.changePin(lan, std::nullopt, u("2468")); }), u("Vui lòng đăng nhập."));
    signInAs(owner);
    // Even the owner cannot use changePin for someone else; resetPinByOwner is the route for that,
    // and it forces a change afterwards.
    EXPECT_EQ(refusalOf([&] { staff.changePin(lan, std::nullopt, u("2468")); }),
        u("Bạn không có quyền thực hiện thao tác này."));
    signInAs(lan);
    EXPECT_EQ(refusalOf([&] { staff.changePin(lan, std::nullopt, u("1111")); }),
        u("PIN quá dễ đoán (số lặp lại hoặc dãy liên tiếp). Hãy chọn PIN khác."));
    // The temporary PIN the owner set (and still knows) cannot stay.
    EXPECT_EQ(refusalOf([&] { staff.changePin(lan, std::nullopt, kPin); }), u("PIN mới phải khác PIN hiện tại."));
    // The refused attempts leave the flag standing; only a completed change clears it.
    EXPECT_TRUE(row(lan).mustChangePin);

    staff.changePin(lan, std::nullopt, u("2468"));
    const StaffUser after = row(lan);
    EXPECT_FALSE(after.mustChangePin);
    EXPECT_TRUE(pin::verifyPin(u("2468"), after.pinHash, after.pinSalt, after.pinIterations));
}

// Anyone may stand at an unlocked till: a change of one's own accord and a new recovery code need
// the PIN in force, counted like sign-in PINs towards the same lock.
TEST_F(StaffRepositoryTest, OwnPinChangeAndNewRecoveryCodeNeedTheCurrentPin)
{
    const qint64 owner = addAccount(u("Chủ quán"), StaffRole::owner);
    signInAs(owner);
    const StaffUser before = row(owner);

    // The owner has no forced change pending, so nullopt is refused. A missing PIN is not counted
    // as a wrong one: the lock below still starts at the fifth wrong PIN.
    EXPECT_EQ(refusalOf([&] { staff.changePin(owner, std::nullopt, kOtherPin); }),
        u("Hãy nhập PIN hiện tại."));
    EXPECT_EQ(refusalOf([&] { staff.regenerateRecoveryCode(std::nullopt); }),
        u("Hãy nhập PIN hiện tại."));
    // Odd rounds change the PIN and even rounds ask for a recovery code. Since the fifth failure
    // then starts the lock, both calls must add to one count.
    for (int n = 1; n <= 4; ++n) {
        const auto wrong = [&] {
            if (n % 2)
                staff.changePin(owner, kWrongPin, kOtherPin);
            else
                staff.regenerateRecoveryCode(kWrongPin);
        };
        EXPECT_EQ(refusalOf(wrong), u("PIN hiện tại không đúng.")) << n;
    }
    // The fifth wrong PIN starts the sign-in lock; while it runs even the right PIN is refused.
    try {
        // Caught by hand instead of through refusalOf, because the exception's result carries the
        // length of the lock, which the message alone would not show.
        staff.changePin(owner, kWrongPin, kOtherPin);
        ADD_FAILURE() << "a wrong PIN was accepted";
    } catch (const PinRefusedException &refused) {
        EXPECT_EQ(refused.result(), AuthResult(AuthWrongPin {std::chrono::seconds(30)}));
    }
    EXPECT_EQ(staff.authenticate(owner, kPin), AuthResult(AuthLocked {clock.now().addSecs(30)}));
    EXPECT_EQ(refusalOf([&] { staff.regenerateRecoveryCode(kPin); }),
        u("Nhập sai nhiều lần. Hãy thử lại sau."));
    EXPECT_TRUE(db->securitySecrets().select().get().isEmpty());
    EXPECT_EQ(row(owner).pinHash, before.pinHash);
    // One row for each of the five wrong PINs; the calls refused for a missing PIN or a running
    // lock wrote none.
    EXPECT_EQ(auditRows().size(), 5);
    EXPECT_EQ(auditRows().last().action, u("login_failed"));

    // One second past the 30 s lock.
    clock.advanceSeconds(31);
    // The current PIN is right, so the failure count returns to 0 even though the change itself is
    // refused for reusing the same PIN.
    EXPECT_EQ(refusalOf([&] { staff.changePin(owner, kPin, kPin); }),
        u("PIN mới phải khác PIN hiện tại."));
    EXPECT_EQ(row(owner).failedAttempts, 0);
    EXPECT_FALSE(staff.regenerateRecoveryCode(kPin).isEmpty());
    staff.changePin(owner, kPin, kOtherPin);
    const StaffUser after = row(owner);
    EXPECT_TRUE(pin::verifyPin(kOtherPin, after.pinHash, after.pinSalt, after.pinIterations));
    EXPECT_EQ(auditRows().last().action, u("staff_pin_changed"));
}

// Authentication ----------------------------------------------------------------------------

TEST_F(StaffRepositoryTest, WrongPinsCountLockAndDoubleTheLock)
{
    const qint64 lan = addAccount(u("Lan"), StaffRole::cashier);
    const QDateTime updated = row(lan).updatedAt;
    // The first four failures report no lock; an empty AuthWrongPin means the next attempt may
    // follow at once.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(staff.authenticate(lan, kWrongPin), AuthResult(AuthWrongPin {})) << i;
    EXPECT_EQ(row(lan).lockedUntil, std::nullopt);

    EXPECT_EQ(staff.authenticate(lan, kWrongPin), AuthResult(AuthWrongPin {30s}));
    const QDateTime until = clock.now().addSecs(30);
    EXPECT_EQ(row(lan).failedAttempts, 5);
    EXPECT_EQ(row(lan).lockedUntil, until);
    EXPECT_EQ(auditRows().last().detail, u("lần sai thứ 5, khóa 30 giây"));
    // Index 3 is the fourth attempt, whose detail has no lock part because no lock was set.
    EXPECT_EQ(auditRows()[3].detail, u("lần sai thứ 4"));

    // During the lock even the right PIN is not checked, and nothing is written.
    clock.advanceSeconds(29);
    const StaffUser locked = row(lan);
    EXPECT_EQ(staff.authenticate(lan, kPin), AuthResult(AuthLocked {until}));
    EXPECT_EQ(row(lan), locked);
    EXPECT_EQ(auditRows().size(), 5);

    // Exactly 30 s after the fifth failure, so the moment stored in lockedUntil already lies
    // outside the lock and the PIN is checked again.
    clock.advanceSeconds(1);
    // The count goes on from 5 to 6 after the lock has run out instead of starting over, and the
    // lock grows from 30 s to 60 s.
    EXPECT_EQ(staff.authenticate(lan, kWrongPin), AuthResult(AuthWrongPin {60s}));
    EXPECT_EQ(row(lan).failedAttempts, 6);
    EXPECT_EQ(row(lan).lockedUntil, clock.now().addSecs(60));
    EXPECT_EQ(auditRows().last().detail, u("lần sai thứ 6, khóa 60 giây"));
    // Failed attempts change the count and the lock but do not touch updatedAt.
    EXPECT_EQ(row(lan).updatedAt, updated);
}

TEST_F(StaffRepositoryTest, RightPinClearsTheCountAndPurgesOldAuditRows)
{
    const qint64 lan = addAccount(u("Lan"), StaffRole::cashier);
    // A second clock seven months back dates one audit row as old. That row is a login_ok too, so
    // the expected list below would begin with it if it were still there.
    FakeClock past(clock.now().addMonths(-7));
    AuditRepository(StoreContext::internal(db.db(), past.clock())).record(AuditAction::loginOk);
    // Four failures are one short of a lock, so the right PIN is still checked next.
    for (int i = 0; i < 4; ++i)
        staff.authenticate(lan, kWrongPin);

    const AuthResult result = staff.authenticate(lan, kPin);
    ASSERT_TRUE(std::holds_alternative<AuthOk>(result));
    const StaffUser user = std::get<AuthOk>(result).user;
    // The returned user is the row after the count was cleared, not the one read before the check.
    EXPECT_EQ(user, row(lan));
    EXPECT_EQ(user.failedAttempts, 0);
    EXPECT_EQ(user.lockedUntil, std::nullopt);

    QStringList actions;
    for (const AuditLogData &r : auditRows())
        actions.append(r.action);
    EXPECT_EQ(actions,
        (QStringList {u("login_failed"), u("login_failed"), u("login_failed"), u("login_failed"),
            u("login_ok")}));
}

TEST_F(StaffRepositoryTest, UnavailableAccountsWriteNothing)
{
    const qint64 gone = addAccount(u("Cũ"), StaffRole::owner, false);
    const qint64 lan = addAccount(u("Lan"), StaffRole::cashier);
    // An unknown id and an inactive account give the same answer, so a caller cannot tell them
    // apart.
    EXPECT_EQ(staff.authenticate(404, kPin), AuthResult(AuthUnavailable {}));
    EXPECT_EQ(staff.authenticate(gone, kPin), AuthResult(AuthUnavailable {}));
    EXPECT_EQ(staff.authenticateApprover(gone, kPin), AuthResult(AuthUnavailable {}));
    // A cashier cannot approve.
    EXPECT_EQ(staff.authenticateApprover(lan, kWrongPin), AuthResult(AuthUnavailable {}));
    // The approval above used a wrong PIN and still did not count, so the role is looked at before
    // the PIN.
    EXPECT_EQ(row(lan).failedAttempts, 0);
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_F(StaffRepositoryTest, WrongApprovalsLockTheApproversSignIn)
{
    const qint64 minh = addAccount(u("Minh"), StaffRole::manager);
    for (int i = 0; i < 4; ++i)
        staff.authenticateApprover(minh, kWrongPin);
    EXPECT_EQ(staff.authenticateApprover(minh, kWrongPin), AuthResult(AuthWrongPin {30s}));
    // Approval and sign-in share one count and one lock: five wrong approvals block signing in
    // with the right PIN.
    EXPECT_EQ(staff.authenticate(minh, kPin), AuthResult(AuthLocked {clock.now().addSecs(30)}));
    EXPECT_EQ(auditRows().last().action, u("approval_failed"));
    EXPECT_EQ(auditRows().last().detail, u("lần sai thứ 5, khóa 30 giây"));

    clock.advanceSeconds(30);
    EXPECT_TRUE(std::holds_alternative<AuthOk>(staff.authenticateApprover(minh, kPin)));
    EXPECT_EQ(row(minh).failedAttempts, 0);
}

TEST_F(StaffRepositoryTest, DamagedStoredPinCountsAsWrongWithoutCrashing)
{
    const qint64 lan = addAccount(u("Lan"), StaffRole::cashier);
    struct Case
    {
        const char *what;
        QString salt;
        qint64 iterations;
    };
    // The last two lie one step outside the accepted range. The value 2^40 needs checking before
    // any narrowing to int, since its lower 32 bits are all zero.
    const Case cases[] = {
        {"salt not hex", u("zz") + sharedHash().salt.mid(2), pin::kIterations},
        {"zero iterations", sharedHash().salt, 0},
        {"negative iterations", sharedHash().salt, -5},
        {"iterations beyond int", sharedHash().salt, qint64(1) << 40},
        // A planted count would hold the till busy for minutes; a tiny one is no real PIN.
        {"iterations above ten million", sharedHash().salt, 10'000'001},
        {"iterations below a thousand", sharedHash().salt, 999},
    };
    for (const Case &c : cases) {
        // Each round puts the count back to 0. Otherwise the fifth of the six cases would start a
        // lock, and the result would no longer be a plain AuthWrongPin.
        db->staffUsers().update(
            StaffUsersCompanion {
                .pinSalt = c.salt, .pinIterations = c.iterations, .failedAttempts = 0},
            db->staffUsers().id.equals(lan));
        // kPin is the correct PIN, so the failure comes solely from the damaged salt or iteration
        // count.
        EXPECT_EQ(staff.authenticate(lan, kPin), AuthResult(AuthWrongPin {})) << c.what;
        EXPECT_EQ(row(lan).failedAttempts, 1) << c.what;
    }
}

TEST_F(StaffRepositoryTest, SimultaneousWrongPinsNeverLoseACount)
{
    const qint64 lan = addAccount(u("Lan"), StaffRole::cashier);
    // Each reading of this clock lies 1000 s after the last, beyond any lock, so that every
    // attempt is checked and counted.
    auto ticks = std::make_shared<std::atomic<qint64>>(0);
    const QDateTime start = clock.now();
    // Reading n returns start + 1000 * n seconds. Both threads read this clock, hence the atomic
    // counter, and copies of the lambda share it through the shared pointer.
    Clock stepping = [ticks, start] { return start.addSecs(1000 * ticks->fetch_add(1)); };
    // Nobody signed in: signing in needs no permission, and each attempt is audited.
    StaffRepository threadStaff(
        StoreContext(db.db(), stepping, [] { return std::optional<Actor>(); }));

    const int perThread = 4;
    auto attempts = [&] {
        for (int i = 0; i < perThread; ++i)
            threadStaff.authenticate(lan, kWrongPin);
    };
    std::thread first(attempts);
    std::thread second(attempts);
    // Both threads use locals of this test by reference, so they must end before the rows are read
    // and the locals go.
    first.join();
    second.join();

    // Four attempts from each thread make eight. If two attempts read the same old count and each
    // wrote it plus one, the total would fall short.
    EXPECT_EQ(row(lan).failedAttempts, 2 * perThread);
    QStringList details;
    // Keeps the part before the comma, so "lần sai thứ 5, khóa 30 giây" becomes "lần sai thứ 5"
    // and the lock length does not matter here.
    for (const AuditLogData &r : auditRows())
        details.append(r.detail.value_or(QString()).section(u',', 0, 0));
    QStringList expected;
    for (int n = 1; n <= 2 * perThread; ++n)
        expected.append(u("lần sai thứ %1").arg(n));
    // The numbers must run from 1 to 8 in row order, without gaps or repeats, which requires the
    // count and its audit row to be written as one step.
    EXPECT_EQ(details, expected);
}

// Owner recovery code -----------------------------------------------------------------------

TEST_F(StaffRepositoryTest, RecoveryCodeIsStoredHashed)
{
    // No account exists yet, so a code can be made without a sign-in or a PIN; once there is an
    // active owner, the same call is refused when signed out.
    const QString code = staff.regenerateRecoveryCode(std::nullopt);
    // Six groups of four characters joined by five hyphens: 24 + 5 = 29. Normalising removes the
    // hyphens.
    EXPECT_EQ(code.size(), 29);
    EXPECT_EQ(pin::normalizeRecoveryCode(code).value_or(QString()).size(), 24);

    QMap<QString, QString> secrets;
    for (const SecuritySecret &s : db->securitySecrets().select().get())
        secrets.insert(s.key, s.value);
    // QMap returns its keys sorted, so the expected list is alphabetical whatever order the rows
    // come in.
    EXPECT_EQ(
        secrets.keys(), (QStringList {u("recovery_hash"), u("recovery_iter"), u("recovery_salt")}));
    EXPECT_EQ(secrets.value(u("recovery_iter")), u("60000"));
    // The hash covers the code without its hyphens, which is why they are removed before
    // verifying.
    EXPECT_TRUE(pin::verifyPin(QString(code).remove(u'-'), secrets.value(u("recovery_hash")),
        secrets.value(u("recovery_salt")), 60000));

    // A second code replaces the three rows instead of adding to them. Passing false leaves out
    // the audit row, so the count below stays at 1.
    staff.regenerateRecoveryCode(std::nullopt, false);
    EXPECT_EQ(db->securitySecrets().select().get().size(), 3);
    EXPECT_EQ(auditRows().size(), 1);
}

TEST_F(StaffRepositoryTest, RecoveryCodeWorksOnce)
{
    const qint64 owner = addAccount(u("Chủ quán"), StaffRole::owner);
    signInAs(owner);
    const QString code = staff.regenerateRecoveryCode(kPin, false);
    session.signOut();
    // A 900 s lock is running, yet recovery has to work through it and clear both the count and
    // the lock.
    db->staffUsers().update(
        StaffUsersCompanion {.failedAttempts = 9, .lockedUntil = clock.now().addSecs(900)},
        db->staffUsers().id.equals(owner));

    // Lower case, spaces for hyphens.
    const std::optional<QString> next
        = staff.resetOwnerPinWithRecoveryCode(owner, code.toLower().replace(u'-', u' '), kOtherPin);
    ASSERT_TRUE(next);
    EXPECT_NE(*next, code);
    const StaffUser after = row(owner);
    EXPECT_EQ(after.failedAttempts, 0);
    EXPECT_EQ(after.lockedUntil, std::nullopt);
    // The owner chose this PIN personally, so no further change is forced, unlike after
    // resetPinByOwner.
    EXPECT_FALSE(after.mustChangePin);
    EXPECT_TRUE(pin::verifyPin(kOtherPin, after.pinHash, after.pinSalt, after.pinIterations));

    // The used code is dead; a wrong code is never counted.
    EXPECT_EQ(staff.resetOwnerPinWithRecoveryCode(owner, code, kPin), std::nullopt);
    // The whole row is compared, so this also shows that the dead code neither changed the PIN nor
    // raised the failure count.
    EXPECT_EQ(row(owner), after);
    EXPECT_TRUE(staff.resetOwnerPinWithRecoveryCode(owner, *next, kPin));
}

TEST_F(StaffRepositoryTest, RecoveryRefusals)
{
    const qint64 owner = addAccount(u("Chủ quán"), StaffRole::owner);
    const qint64 formerOwner = addAccount(u("Chủ cũ"), StaffRole::owner, false);
    const qint64 minh = addAccount(u("Minh"), StaffRole::manager);
    const QString onlyOwners = u("Chỉ khôi phục được PIN của tài khoản Chủ.");
    // Has the right shape but matches nothing stored, so the refusals below come from the account
    // or the new PIN, not from the form of the code.
    const QString anyCode = u("AAAA-AAAA-AAAA-AAAA-AAAA-AAAA");
    EXPECT_EQ(
        refusalOf([&] { staff.resetOwnerPinWithRecoveryCode(minh, anyCode, kPin); }), onlyOwners);
    EXPECT_EQ(refusalOf([&] { staff.resetOwnerPinWithRecoveryCode(formerOwner, anyCode, kPin); }),
        onlyOwners);
    EXPECT_EQ(
        refusalOf([&] { staff.resetOwnerPinWithRecoveryCode(404, anyCode, kPin); }), onlyOwners);
    // "1234" is both too short and a plain sequence; the message shows that the length is checked
    // first.
    EXPECT_EQ(refusalOf([&] { staff.resetOwnerPinWithRecoveryCode(owner, anyCode, u("1234")); }),
        u("PIN của Chủ phải gồm đúng 6 chữ số."));
    EXPECT_TRUE(auditRows().isEmpty());

    // No code stored yet, then a stored count that is no number: the code fails, audited.
    EXPECT_EQ(staff.resetOwnerPinWithRecoveryCode(owner, anyCode, kOtherPin), std::nullopt);
    signInAs(owner);
    const QString code = staff.regenerateRecoveryCode(kPin, false);
    session.signOut();
    // Overwrites just the count and leaves hash and salt intact. QString's number conversions
    // ignore surrounding blanks, so a plain conversion would accept this text; the store must be
    // stricter.
    db->securitySecrets().insertOnConflictUpdate({.key = u("recovery_iter"), .value = u(" 60000")});
    EXPECT_EQ(staff.resetOwnerPinWithRecoveryCode(owner, code, kOtherPin), std::nullopt);
    // One row for the attempt without a stored code and one for the unreadable count. Making the
    // code in between was not audited because of the false argument.
    EXPECT_EQ(auditRows().size(), 2);
    EXPECT_EQ(auditRows().last().outcome, u("failed"));
}

TEST_F(StaffRepositoryTest, InterruptedRecoveryKeepsTheOldCodeAndPin)
{
    const qint64 owner = addAccount(u("Chủ quán"), StaffRole::owner);
    signInAs(owner);
    const QString code = staff.regenerateRecoveryCode(kPin, false);
    session.signOut();
    const StaffUser before = row(owner);
    const QList<SecuritySecret> secretsBefore = db->securitySecrets().select().get();
    // Makes the write of one of the three secrets fail partway. In SQLite, RAISE(ABORT) undoes
    // only the current statement, so changes made earlier in the same recovery disappear only if
    // the store rolls back its whole transaction.
    db.hostSql(u("CREATE TRIGGER refuse BEFORE UPDATE ON security_secrets "
                          "WHEN NEW.key = 'recovery_salt' BEGIN SELECT RAISE(ABORT, 'injected'); "
                          "END"));

    EXPECT_ANY_THROW(staff.resetOwnerPinWithRecoveryCode(owner, code, kOtherPin));
    EXPECT_EQ(row(owner), before);
    EXPECT_EQ(db->securitySecrets().select().get(), secretsBefore);
    EXPECT_TRUE(auditRows().isEmpty());

    db.hostSql(u("DROP TRIGGER refuse"));
    // The same code still works, so the interrupted attempt did not use it up.
    EXPECT_TRUE(staff.resetOwnerPinWithRecoveryCode(owner, code, kOtherPin));
}

// Audit -------------------------------------------------------------------------------------

TEST_F(StaffRepositoryTest, EveryActionLeavesItsAuditRow)
{
    const QString owner = u("Chủ quán");
    const QString lan = u("Lan Anh");
    const auto [ownerId, code] = staff.createFirstOwnerWithRecoveryCode(owner, kPin);
    signInAs(ownerId);
    const qint64 lanId = staff.create(u("Lan"), u("1357"), StaffRole::cashier, true);
    staff.rename(lanId, lan);
    staff.setRole(lanId, StaffRole::manager);
    // Lan is a manager by now, so the reset needs a six-digit PIN; it also marks that PIN as
    // temporary.
    staff.resetPinByOwner(lanId, kPin);
    staff.setActive(lanId, false);
    staff.setActive(lanId, true);
    // Sign-in and approval name the person who typed the PIN, whoever is signed in.
    staff.authenticate(lanId, kWrongPin);
    staff.authenticate(lanId, kPin);
    staff.authenticateApprover(lanId, kWrongPin);
    staff.authenticateApprover(lanId, kPin); // still the PIN the owner set: refused
    // Signs in from the current row, so the actor carries the new name "Lan Anh" and the manager
    // role.
    signInAs(lanId);
    staff.changePin(lanId, std::nullopt, kOtherPin);
    session.signOut();
    staff.authenticateApprover(lanId, kOtherPin);
    staff.resetOwnerPinWithRecoveryCode(ownerId, code, kOtherPin);
    // The first call replaced the code, so the identical second call fails and leaves a row with
    // the outcome "failed".
    staff.resetOwnerPinWithRecoveryCode(ownerId, code, kOtherPin);

    const QString o = QString::number(ownerId);
    const QString l = QString::number(lanId);
    const QString failed = u("failed");
    // In the order of the calls above, with details as they stood at the time: the account is
    // created as "Lan" and appears as "Lan Anh" after the rename. The failed approval is again
    // number 1, because the successful sign-in before it cleared the count.
    const QList<AuditLine> expected {
        {u("owner_setup"), owner, o, {}},
        {u("recovery_code_created"), u("Hệ thống"), {}, {}},
        {u("staff_created"), owner, l, u("Lan · Thu ngân")},
        {u("staff_renamed"), owner, l, u("Lan → Lan Anh")},
        {u("staff_role_changed"), owner, l, u("Lan Anh: Thu ngân → Quản lý")},
        {u("staff_pin_reset"), owner, l, lan},
        {u("staff_deactivated"), owner, l, lan},
        {u("staff_reactivated"), owner, l, lan},
        {u("login_failed"), lan, l, u("lần sai thứ 1"), failed},
        {u("login_ok"), lan, l, {}},
        {u("approval_failed"), lan, l, u("lần sai thứ 1"), failed},
        {u("approval_failed"), lan, l, u("PIN tạm thời chưa đổi"), failed},
        {u("staff_pin_changed"), lan, l, {}},
        {u("approval_granted"), lan, l, {}},
        {u("recovery_used"), owner, o, {}},
        {u("recovery_used"), owner, o, {}, failed},
    };
    EXPECT_EQ(auditLines(), expected);
    // AuditLine leaves out the actor's id, so it is checked here: the setup row carries the new
    // owner's id although nobody was signed in.
    EXPECT_EQ(auditRows().first().actorId, ownerId);
}

} // namespace
