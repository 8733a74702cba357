#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/store_context.h"
#include "domain/app_exception.h"
#include "domain/pin.h"
#include "domain/staff_role.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <variant>


// The PIN matched. `user` is the row as read after its failure count and lock were cleared.
struct AuthOk
{
    StaffUser user {};
    friend bool operator==(const AuthOk &, const AuthOk &) = default;
};

// The account is locked until `until`; the PIN was not checked and nothing was written.
struct AuthLocked
{
    QDateTime until {};
    friend bool operator==(const AuthLocked &, const AuthLocked &) = default;
};

// The PIN did not match. `lock` is the lock this failure started, none when it started none.
struct AuthWrongPin
{
    std::optional<std::chrono::seconds> lock {};
    friend bool operator==(const AuthWrongPin &, const AuthWrongPin &) = default;
};

// No such account, an inactive one, or, for an approval, a role that cannot approve.
struct AuthUnavailable
{
    friend bool operator==(const AuthUnavailable &, const AuthUnavailable &) = default;
};

// For an approval: the PIN matched but is still the temporary one set for the person, who must
// sign in and choose their own before they can approve. Nothing was cleared or counted.
struct AuthTemporaryPin
{
    friend bool operator==(const AuthTemporaryPin &, const AuthTemporaryPin &) = default;
};

using AuthResult = std::variant<AuthOk, AuthLocked, AuthWrongPin, AuthUnavailable, AuthTemporaryPin>;

// The signed-in person's own PIN was asked before an action and not accepted: `result` says why
// (a wrong PIN, counted as a wrong sign-in; a lock; an account no longer active), so a PIN pad
// can answer as sign-in does. The action did not run.
class PinRefusedException : public AppException
{
public:
    explicit PinRefusedException(AuthResult refusal);
    const AuthResult &result() const { return result_; }

private:
    AuthResult result_;
};

// The shop's staff accounts (staff_users) and the owner's recovery code (security_secrets).
// Every PIN is hashed, checked and validated through the pin module.
//
// Administrative operations need manageUsers of the signed-in person; only the internal
// context checks nothing. Refusals are AppExceptions with the sentence to show; errors of the
// database propagate unchanged. Audit rows (none in the internal context) are written in the
// same transaction as their change.
class StaffRepository
{
public:
    explicit StaffRepository(const StoreContext &ctx);

    // Active accounts in the order of their display names (compareNames).
    QList<StaffUser> listActive() const;
    // The row of `id`, active or not; none when there is none.
    std::optional<StaffUser> byId(qint64 id) const;
    // True while no active owner exists.
    bool needsOwnerSetup() const;

    // Creates an account and returns its id. Needs manageUsers. Refuses an empty name
    // ("Vui lòng nhập tên nhân viên."), one over 50 characters ("Tên tối đa 50 ký tự."),
    // a name an active account bears in any letter case (Đã có nhân viên tên "<name>".)
    // and a PIN that validatePin refuses for `role` (its message).
    qint64 create(
        const QString &name, const QString &pin, StaffRole role, bool mustChangePin = false);

    // Creates the shop's first owner, before anyone can sign in, and returns the id. Refuses
    // "Đã có tài khoản Chủ." while an active owner exists, then as create(). Needs no
    // permission; the audit row names the new owner.
    qint64 createFirstOwner(const QString &name, const QString &pin);

    // The owner setup: createFirstOwner and the shop's first recovery code, written together
    // so the owner never exists without a code that only the owner has seen. The code's audit
    // row is the system's, since nobody is signed in yet.
    struct FirstOwner
    {
        qint64 id = 0;
        QString recoveryCode;
    };
    FirstOwner createFirstOwnerWithRecoveryCode(const QString &name, const QString &pin);

    // Renames an account; an unknown id changes nothing. Needs manageUsers; name refusals
    // as create(), where the account's own name in another case is free.
    void rename(qint64 id, const QString &name);

    // Changes the role. Needs manageUsers. Refuses "Không tìm thấy nhân viên." and, for the
    // last active owner, "Phải còn ít nhất một tài khoản Chủ.". A move up from cashier makes
    // the person choose a new PIN at the next sign-in.
    void setRole(qint64 id, StaffRole role);

    // Deactivates or reactivates an account. Needs manageUsers. Refuses "Không tìm thấy
    // nhân viên.", deactivating the last active owner ("Phải còn ít nhất một tài khoản
    // Chủ.") and reactivating a person whose name an active account now bears.
    void setActive(qint64 id, bool active);

    // An owner's reset of someone's PIN: the person must choose their own at the next
    // sign-in. Needs manageUsers; refuses an unknown id and a PIN invalid for the role.
    void resetPinByOwner(qint64 id, const QString &pin);

    // The signed-in person's change of their own PIN. Refuses "Vui lòng đăng nhập." when
    // nobody is signed in, "Bạn không có quyền thực hiện thao tác này." for another person's id,
    // an unknown id and an invalid PIN. The current PIN proves that the person at the till is
    // the account's owner: it must be given (else "Hãy nhập PIN hiện tại.") and right, as
    // confirmOwnPin judges it, except for the forced change that follows a sign-in with a
    // temporary PIN. Then "PIN mới phải khác PIN hiện tại." for the PIN in force.
    void changePin(qint64 id, const std::optional<QString> &currentPin, const QString &pin);

    // Checks the signed-in person's own PIN before an action that would hand the account to
    // whoever is at the till (a new PIN, a new recovery code). Counted, locked and audited as a
    // sign-in PIN is: a wrong one adds to the same count and writes login_failed; a right one
    // clears the count and writes nothing (the action writes its own row). Refuses as
    // changePin() for nobody signed in and another person's id.
    AuthResult confirmOwnPin(qint64 id, const QString &pin);

    // Checks a sign-in PIN. Never throws for a wrong PIN, a lock or a missing account: the
    // result says which. Each attempt checks the PIN outside any transaction, then re-reads,
    // and counts in one transaction, so simultaneous attempts never lose a count and no till
    // waits on the key derivation. A stored credential that cannot be checked (a salt that
    // is not hexadecimal, an iteration count outside 1,000..10,000,000) matches no PIN: the
    // attempt counts as wrong. A success clears the count and purges expired audit rows.
    AuthResult authenticate(qint64 id, const QString &pin);

    // As authenticate(), for an on-the-spot approval: an account whose role cannot approve
    // discounts is unavailable. Failures count on the approver's own row. The right PIN of a
    // person who still has the temporary PIN set for them is AuthTemporaryPin, audited as a
    // failed approval: a PIN someone else chose proves nothing about who approves.
    AuthResult authenticateApprover(qint64 id, const QString &pin);

    // Draws a new owner recovery code, stores its hash in place of the old one and returns
    // it grouped ("XXXX-XXXX-…"). With `log`, records recovery_code_created. Whoever holds the
    // code can set the owner's PIN, so it needs manageUsers and the signed-in person's own PIN
    // `ownPin` (confirmOwnPin; PinRefusedException when it is missing, wrong or locked), except
    // while no owner exists yet, and in the internal context.
    QString regenerateRecoveryCode(const std::optional<QString> &ownPin, bool log = true);

    // Sets a forgotten owner PIN with the recovery code. Refuses "Chỉ khôi phục được PIN
    // của tài khoản Chủ." for an account that is missing, inactive or not an owner, and an
    // invalid PIN. A wrong code returns none (audited, never counted). A right one writes
    // the PIN, clears the lock and replaces the code, all in one transaction, so a code
    // works once; the returned next code must be shown to the owner.
    std::optional<QString> resetOwnerPinWithRecoveryCode(
        qint64 ownerId, const QString &code, const QString &newPin);

private:
    struct AttemptActions
    {
        std::optional<AuditAction> ok;
        AuditAction failed;
    };

    static QString cleanName(const QString &name);
    static void checkPin(const QString &pin, StaffRole role);
    void ensureNameFree(const QString &name, std::optional<qint64> exceptId = std::nullopt) const;
    qint64 activeOwners(std::optional<qint64> excluding = std::nullopt) const;
    StaffUser requireRow(qint64 id) const;
    StaffUser requireActiveOwner(qint64 id) const;
    void requireSelf(qint64 id) const;
    std::optional<Actor> currentActor() const;

    struct FirstOwnerInput
    {
        QString name;
        pin::PinHash hash;
    };
    FirstOwnerInput prepareFirstOwner(const QString &name, const QString &pin) const;
    void requireNoOwner() const;
    qint64 insertFirstOwner(const FirstOwnerInput &input);
    qint64 insertAccount(
        const QString &name, const pin::PinHash &hash, StaffRole role, bool mustChangePin);
    void writePin(qint64 id, const pin::PinHash &hash, bool mustChangePin);

    AuthResult attempt(
        qint64 id, const QString &pin, bool forApproval, const AttemptActions &actions);
    AuthOk recordSuccess(const StaffUser &row, std::optional<AuditAction> action);
    void requireOwnPin(qint64 id, const std::optional<QString> &pin);
    AuthWrongPin recordFailure(const StaffUser &row, const QDateTime &now, AuditAction action);

    void writeRecoveryCode(const pin::PinHash &hash);
    bool recoveryCodeMatches(const std::optional<QString> &normalized) const;
    std::optional<QString> secret(const QString &key) const;

    void log(AuditAction action, const std::optional<Actor> &by, std::optional<qint64> targetId,
        const std::optional<QString> &detail = {},
        const QString &outcome = QStringLiteral("ok")) const;

    StoreContext ctx_;
};
