/*
 * Keeps staff accounts, their PIN sign-in with lockout, and the single recovery code that can
 * reset an owner's PIN. Administrative calls first ask the store context for permission, then
 * change the row and write its audit entry in one transaction. Sign-ins, approvals and own-PIN
 * checks all run through attempt(), which derives the key outside the transaction and settles the
 * outcome inside it. The insert and write helpers open no transaction themselves, so their callers
 * must. Two rules are checked again next to the writes that could break them: an active owner
 * remains, and active names are unique.
 */
#include "data/repositories/staff_repository.h"

#include "data/db/app_database.h"
#include "data/repositories/audit_repository.h"
#include "domain/app_exception.h"
#include "domain/natural_order.h"
#include "domain/permission.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

const int kMaxNameLength = 50;

// The recovery credential is spread over three rows, named by this key and the two below. The
// writer and the checker both take the keys from here, so they cannot drift apart.
QString recoveryHashKey()
{
    return QStringLiteral("recovery_hash");
}
QString recoverySaltKey()
{
    return QStringLiteral("recovery_salt");
}
QString recoveryIterKey()
{
    return QStringLiteral("recovery_iter");
}

AppException notFound()
{
    return AppException(QStringLiteral("Không tìm thấy nhân viên."));
}

AppException lastOwner()
{
    return AppException(QStringLiteral("Phải còn ít nhất một tài khoản Chủ."));
}

// Gives audit rows a person taken from the account itself, for moments such as a sign-in attempt
// when the context may have no actor yet.
Actor asActor(const StaffUser &row)
{
    return Actor(row.id, row.displayName, row.role);
}

bool isActiveOwner(const StaffUser &row)
{
    return row.isActive && row.role == StaffRole::owner;
}

// The iteration counts a stored credential may carry. This program writes 60,000; a count
// outside these bounds is a damaged or planted record, and a huge one would hold a till busy
// for minutes.
constexpr qint64 kMinStoredIterations = 1'000;
constexpr qint64 kMaxStoredIterations = 10'000'000;

// Whether `secret` opens a stored PinHash. A stored form that cannot be checked (a salt that is
// not hexadecimal, an iteration count outside the bounds above) opens nothing, so a damaged row
// behaves like a wrong secret instead of failing every attempt with an error.
bool storedSecretMatches(
    const QString &secret, const QString &hashHex, const QString &saltHex, qint64 iterations)
{
    if (iterations < kMinStoredIterations || iterations > kMaxStoredIterations)
        return false;
    try {
        // The cast to int loses nothing, because the bounds above have already limited the count
        // to 10,000,000.
        return pin::verifyPin(secret, hashHex, saltHex, int(iterations));
    } catch (const std::invalid_argument &) {
        return false;
    }
}

// Plain ASCII decimal digits as a number; none for anything else.
std::optional<qint64> parseDecimal(const QString &text)
{
    // Stricter than toLongLong() alone, which accepts a sign and surrounding spaces: "60000"
    // passes, "+60000" and " 60000" do not. The empty test is needed because all_of is true for no
    // characters.
    const bool digitsOnly = !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    // Too many digits for 64 bits leave ok false, so an overflowing number ends as none too.
    const qint64 value = digitsOnly ? text.toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

pin::PinHash hashRecoveryCode(const QString &groupedCode)
{
    // The hyphens are only for reading. recoveryCodeMatches() hands the typed code over in the
    // form of normalizeRecoveryCode(), so what is hashed here must have that same form or the
    // right code would not match.
    return pin::hashPin(QString(groupedCode).remove(u'-'));
}

// The last sentence serves a wrong PIN. requireOwnPin() never passes AuthOk, and its attempts are
// not approvals, so AuthTemporaryPin does not reach this point from there.
QString refusalSentence(const AuthResult &result)
{
    if (std::holds_alternative<AuthLocked>(result))
        return QStringLiteral("Nhập sai nhiều lần. Hãy thử lại sau.");
    if (std::holds_alternative<AuthUnavailable>(result))
        return QStringLiteral("Tài khoản này không còn hoạt động.");
    return QStringLiteral("PIN hiện tại không đúng.");
}

} // namespace

// The base class is initialised before result_, so the sentence is read from the refusal before
// the refusal is moved away.
PinRefusedException::PinRefusedException(AuthResult refusal)
    : AppException(refusalSentence(refusal))
    , result_(std::move(refusal))
{ }

StaffRepository::StaffRepository(const StoreContext &ctx)
    : ctx_(ctx)
{ }

// Reads -------------------------------------------------------------------------------------

QList<StaffUser> StaffRepository::listActive() const
{
    const auto &t = ctx_.db().staffUsers();
    QList<StaffUser> rows = t.select().where(t.isActive.equals(true)).get();
    // The order comes from naturalLess() after the rows are fetched; the query itself asks for
    // none.
    std::sort(rows.begin(), rows.end(), [](const StaffUser &a, const StaffUser &b) {
        return naturalLess(a.displayName, b.displayName);
    });
    return rows;
}

std::optional<StaffUser> StaffRepository::byId(qint64 id) const
{
    const auto &t = ctx_.db().staffUsers();
    return t.select().where(t.id.equals(id)).getSingleOrNull();
}

bool StaffRepository::needsOwnerSetup() const
{
    return activeOwners() == 0;
}

// Accounts ----------------------------------------------------------------------------------

qint64 StaffRepository::create(
    const QString &name, const QString &pin, StaffRole role, bool mustChangePin)
{
    const std::optional<Actor> by = ctx_.require(Permission::manageUsers);
    const QString clean = cleanName(name);
    checkPin(pin, role);
    // Hashing is slow, so it is finished before the transaction opens. The name's uniqueness is
    // tested later, inside insertAccount(), where no other account can take the name between the
    // test and the insert.
    const pin::PinHash hash = pin::hashPin(pin);
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const qint64 id = insertAccount(clean, hash, role, mustChangePin);
        log(AuditAction::staffCreated, by, id,
            clean + QStringLiteral(" · ") + staffRoleLabel(role));
        return id;
    });
}

qint64 StaffRepository::createFirstOwner(const QString &name, const QString &pin)
{
    const FirstOwnerInput input = prepareFirstOwner(name, pin);
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] { return insertFirstOwner(input); });
}

StaffRepository::FirstOwner StaffRepository::createFirstOwnerWithRecoveryCode(
    const QString &name, const QString &pin)
{
    const FirstOwnerInput input = prepareFirstOwner(name, pin);
    // The readable code exists only in the returned FirstOwner; the database receives just its
    // hash. Once the caller drops it, it cannot be shown again, only replaced.
    const QString code = pin::generateRecoveryCode();
    const pin::PinHash codeHash = hashRecoveryCode(code);
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const qint64 id = insertFirstOwner(input);
        writeRecoveryCode(codeHash);
        log(AuditAction::recoveryCodeCreated, std::nullopt, std::nullopt);
        return FirstOwner {id, code};
    });
}

// The checks in the order a person meets them, and the slow hashing, all before the write
// transaction, so other tills never wait on the key derivation.
StaffRepository::FirstOwnerInput StaffRepository::prepareFirstOwner(
    const QString &name, const QString &pin) const
{
    // An early refusal that spares the input checks and the hashing. It does not settle the
    // matter, since the answer may change before the transaction starts.
    requireNoOwner();
    const QString clean = cleanName(name);
    checkPin(pin, StaffRole::owner);
    return {clean, pin::hashPin(pin)};
}

void StaffRepository::requireNoOwner() const
{
    if (!needsOwnerSetup())
        throw AppException(QStringLiteral("Đã có tài khoản Chủ."));
}

qint64 StaffRepository::insertFirstOwner(const FirstOwnerInput &input)
{
    requireNoOwner(); // again inside the transaction: another till may have set one up meanwhile
    // The insert has to come first: the audit row names the new owner as the one who acted, and
    // that needs the id. The PIN was chosen by the owner in person, so no forced change is set.
    const qint64 id = insertAccount(input.name, input.hash, StaffRole::owner, false);
    log(AuditAction::ownerSetup, Actor(id, input.name, StaffRole::owner), id);
    return id;
}

void StaffRepository::rename(qint64 id, const QString &name)
{
    const std::optional<Actor> by = ctx_.require(Permission::manageUsers);
    const QString clean = cleanName(name);
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        ensureNameFree(clean, id);
        // Read before the update, because the audit detail needs the former name, as in "Lan → Lan
        // Anh". For an unknown id the update matches no row and nothing is logged, though a name
        // already taken is still refused above.
        const std::optional<StaffUser> old = byId(id);
        const auto &t = ctx_.db().staffUsers();
        t.update(
            StaffUsersCompanion {.displayName = clean, .updatedAt = ctx_.now()}, t.id.equals(id));
        if (old)
            log(AuditAction::staffRenamed, by, id,
                old->displayName + QStringLiteral(" → ") + clean);
    });
}

void StaffRepository::setRole(qint64 id, StaffRole role)
{
    const std::optional<Actor> by = ctx_.require(Permission::manageUsers);
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const StaffUser row = requireRow(id);
        // activeOwners(id) counts the other owners. With two owners, demoting the first sees 1 and
        // passes; demoting the second sees 0 and throws. Counting inside the transaction keeps two
        // tills from each relying on the owner the other is demoting.
        if (isActiveOwner(row) && role != StaffRole::owner && activeOwners(id) == 0)
            throw lastOwner();
        // Fields not set in the companion keep their stored values. mustChangePin is therefore
        // touched only when it is raised below, and a forced change already pending survives any
        // other role change.
        StaffUsersCompanion change {.role = role, .updatedAt = ctx_.now()};
        // A PIN that was enough for a cashier may be too short for the new role.
        if (row.role == StaffRole::cashier && role != StaffRole::cashier)
            change.mustChangePin = true;
        const auto &t = ctx_.db().staffUsers();
        t.update(change, t.id.equals(id));
        log(AuditAction::staffRoleChanged, by, id,
            row.displayName + QStringLiteral(": ") + staffRoleLabel(row.role)
                + QStringLiteral(" → ") + staffRoleLabel(role));
    });
}

void StaffRepository::setActive(qint64 id, bool active)
{
    const std::optional<Actor> by = ctx_.require(Permission::manageUsers);
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const StaffUser row = requireRow(id);
        if (!active && isActiveOwner(row) && activeOwners(id) == 0)
            throw lastOwner();
        // Names are unique among active accounts only, so somebody else may have taken this one
        // while the account was inactive. An account that is already active holds its name and
        // needs no test.
        if (active && !row.isActive)
            ensureNameFree(row.displayName, id);
        const auto &t = ctx_.db().staffUsers();
        t.update(StaffUsersCompanion {.isActive = active, .updatedAt = ctx_.now()}, t.id.equals(id));
        // Asking for the state the account already has still moves updatedAt, but leaves no audit
        // row, so the log shows real changes only.
        if (row.isActive != active)
            log(active ? AuditAction::staffReactivated : AuditAction::staffDeactivated,
                by, id, row.displayName);
    });
}

// PINs --------------------------------------------------------------------------------------

void StaffRepository::resetPinByOwner(qint64 id, const QString &pin)
{
    const std::optional<Actor> by = ctx_.require(Permission::manageUsers);
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const StaffUser row = requireRow(id);
        // The PIN rules depend on the role, so the account must be found first; an unknown id ends
        // in notFound() before the PIN is looked at.
        checkPin(pin, row.role);
        writePin(id, pin::hashPin(pin), true);
        log(AuditAction::staffPinReset, by, id, row.displayName);
    });
}

void StaffRepository::changePin(
    qint64 id, const std::optional<QString> &currentPin, const QString &pin)
{
    requireSelf(id);
    // The checks and the slow hashing come before the write transaction.
    const StaffUser seen = requireRow(id);
    // Judged before the current PIN is tried, so a malformed new PIN is refused without an attempt
    // being counted. Below, a current PIN that is given is checked even during a forced change;
    // only a missing one is excused then.
    checkPin(pin, seen.role);
    // The forced change comes straight after the sign-in with the temporary PIN: asking for
    // that PIN again would prove nothing more.
    if (currentPin || !seen.mustChangePin)
        requireOwnPin(id, currentPin);
    // A temporary PIN set by the owner must not survive the forced change, or the owner
    // would still know it.
    if (storedSecretMatches(pin, seen.pinHash, seen.pinSalt, seen.pinIterations))
        throw AppException(QStringLiteral("PIN mới phải khác PIN hiện tại."));
    const pin::PinHash hash = pin::hashPin(pin);
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        // Read again so that the audit row carries the present name and role, and so that an
        // account gone meanwhile throws before anything is written.
        const StaffUser row = requireRow(id);
        writePin(id, hash, false);
        log(AuditAction::staffPinChanged, asActor(row), id);
    });
}

AuthResult StaffRepository::confirmOwnPin(qint64 id, const QString &pin)
{
    requireSelf(id);
    return attempt(id, pin, false, {std::nullopt, AuditAction::loginFailed});
}

void StaffRepository::requireOwnPin(qint64 id, const std::optional<QString> &pin)
{
    // A missing PIN never reaches attempt(): it is neither counted nor audited, and it arrives as
    // a plain AppException rather than a PinRefusedException.
    if (!pin)
        throw AppException(QStringLiteral("Hãy nhập PIN hiện tại."));
    AuthResult result = confirmOwnPin(id, *pin);
    if (!std::holds_alternative<AuthOk>(result))
        throw PinRefusedException(std::move(result));
}

// Authentication ----------------------------------------------------------------------------

AuthResult StaffRepository::authenticate(qint64 id, const QString &pin)
{
    return attempt(id, pin, false, {AuditAction::loginOk, AuditAction::loginFailed});
}

AuthResult StaffRepository::authenticateApprover(qint64 id, const QString &pin)
{
    return attempt(
        id, pin, true, {AuditAction::approvalGranted, AuditAction::approvalFailed});
}

// Each pass reads the row, refuses an unavailable or locked account, derives the key and then
// decides in a transaction. The transaction returns none only when the credential changed between
// the two reads; the loop then starts over with the new one. Every other outcome ends the loop.
AuthResult StaffRepository::attempt(
    qint64 id, const QString &pin, bool forApproval, const AttemptActions &actions)
{
    // Applied to both reads, so an account deactivated, or an approver demoted, during the key
    // derivation is still turned away. The test for a missing row comes first because the others
    // look into it.
    const auto unavailable = [&](const std::optional<StaffUser> &row) {
        return !row || !row->isActive
            || (forApproval && !roleCan(row->role, Permission::approveDiscount));
    };
    // All three fields count, not just the hash, because the match result holds only for the exact
    // salt and iteration count it was computed with.
    const auto sameCredential = [](const StaffUser &a, const StaffUser &b) {
        return a.pinHash == b.pinHash && a.pinSalt == b.pinSalt
            && a.pinIterations == b.pinIterations;
    };
    std::optional<AuthResult> result;
    while (!result) {
        // The slow key derivation runs outside the write transaction, so other tills never
        // wait on it. The transaction then re-reads the row, and counts the attempt only
        // against the credential that was checked; a PIN changed meanwhile is checked again.
        const std::optional<StaffUser> seen = byId(id);
        if (unavailable(seen))
            return AuthUnavailable {};
        // The lock is over at the very moment lockedUntil names, since only a later time refuses.
        // Testing here spares the slow derivation; the same test in the transaction is the one
        // that decides. A refused attempt does not raise the count or lengthen the lock.
        if (seen->lockedUntil && *seen->lockedUntil > ctx_.now())
            return AuthLocked {*seen->lockedUntil};
        const bool matches
            = storedSecretMatches(pin, seen->pinHash, seen->pinSalt, seen->pinIterations);
        // The read, the check and the count form one transaction: an attempt from another
        // machine waits for this one, so it sees its count and its lock.
        result
            = ctx_.db().transaction(AppDatabase::mayRunTwice, [&]() -> std::optional<AuthResult> {
                  const std::optional<StaffUser> row = byId(id);
                  if (unavailable(row))
                      return AuthUnavailable {};
                  const QDateTime now = ctx_.now();
                  // Another till may have locked the account since the first read. This must come
                  // before the match is used, or a right PIN would open a locked account.
                  if (row->lockedUntil && *row->lockedUntil > now)
                      return AuthLocked {*row->lockedUntil};
                  if (!sameCredential(*row, *seen))
                      return std::nullopt;
                  // Has to stand before the success branch: recordSuccess() would clear the
                  // failure count and the lock for a PIN that is not accepted here.
                  if (matches && forApproval && row->mustChangePin) {
                      log(actions.failed, asActor(*row), row->id,
                          QStringLiteral("PIN tạm thời chưa đổi"), QStringLiteral("failed"));
                      return AuthTemporaryPin {};
                  }
                  if (matches)
                      return recordSuccess(*row, actions.ok);
                  return recordFailure(*row, now, actions.failed);
              });
    }
    // Runs after the attempt has committed, so clearing old audit rows does not lengthen that
    // transaction. Approvals and confirmOwnPin() pass through here as well as sign-ins.
    if (!ctx_.isInternal() && std::holds_alternative<AuthOk>(*result))
        AuditRepository(ctx_).purgeExpired();
    return *result;
}

AuthOk StaffRepository::recordSuccess(const StaffUser &row, std::optional<AuditAction> action)
{
    const auto &t = ctx_.db().staffUsers();
    // The empty optional is a value to store, namely no lock. Leaving the field out would keep the
    // old one.
    t.update(StaffUsersCompanion {.failedAttempts = 0, .lockedUntil = std::optional<QDateTime>()},
        t.id.equals(row.id));
    // The result is the row read in the transaction with the same two fields cleared by hand,
    // which saves another read. A further column changed by the update above must be changed here
    // too.
    StaffUser cleared = row;
    cleared.failedAttempts = 0;
    cleared.lockedUntil = std::nullopt;
    if (action)
        log(*action, asActor(cleared), row.id);
    return AuthOk {cleared};
}

AuthWrongPin StaffRepository::recordFailure(
    const StaffUser &row, const QDateTime &now, AuditAction action)
{
    // The count runs on after a lock has expired; only a success or a newly written PIN sets it
    // back to 0. lockoutFor() therefore sees the whole run of failures, not just those since the
    // last lock.
    const qint64 count = row.failedAttempts + 1;
    // The stored count is 64 bits wide. Holding it at the largest int keeps an enormous count from
    // turning negative in the cast.
    const std::chrono::seconds lock
        = pin::lockoutFor(int(std::min<qint64>(count, std::numeric_limits<int>::max())));
    const bool locks = lock.count() > 0;
    const auto &t = ctx_.db().staffUsers();
    // A failure that starts no lock stores none, which also removes an expired one. If the stored
    // count is 4 and lockoutFor(5) gave 30 seconds, the row gets 5 and now plus 30 s, and the
    // detail reads "lần sai thứ 5, khóa 30 giây".
    t.update(StaffUsersCompanion {.failedAttempts = count,
                 .lockedUntil = locks ? std::optional(now.addSecs(lock.count())) : std::nullopt},
        t.id.equals(row.id));
    QString detail = QStringLiteral("lần sai thứ %1").arg(count);
    if (locks)
        detail += QStringLiteral(", khóa %1 giây").arg(lock.count());
    log(action, asActor(row), row.id, detail, QStringLiteral("failed"));
    return AuthWrongPin {locks ? std::optional(lock) : std::nullopt};
}

// Owner recovery code -----------------------------------------------------------------------

QString StaffRepository::regenerateRecoveryCode(const std::optional<QString> &ownPin, bool log)
{
    // Both proofs come before a code is drawn, so a refused call leaves the old recovery code in
    // force.
    if (!ctx_.isInternal() && !needsOwnerSetup()) {
        const std::optional<Actor> by = ctx_.require(Permission::manageUsers);
        requireOwnPin(by->id(), ownPin);
    }
    const QString code = pin::generateRecoveryCode();
    const pin::PinHash hash = hashRecoveryCode(code);
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        writeRecoveryCode(hash);
        // The parameter named log hides the method of that name, hence this->.
        if (log)
            this->log(AuditAction::recoveryCodeCreated, currentActor(), std::nullopt);
    });
    // Handed out only after the commit, when the previous code has already stopped working. Only
    // the hash is stored, so this is the one chance to show it.
    return code;
}

std::optional<QString> StaffRepository::resetOwnerPinWithRecoveryCode(
    qint64 ownerId, const QString &code, const QString &newPin)
{
    // Refuses before the slow hashing. The transaction asks again, because the account may be
    // demoted or deactivated in between.
    requireActiveOwner(ownerId);
    checkPin(newPin, StaffRole::owner);
    // A code that cannot be normalized gives none and is not refused here. It goes on as a wrong
    // code, so that try is audited as well.
    const std::optional<QString> normalized = pin::normalizeRecoveryCode(code);
    // Everything slow is done before the transaction, which then only checks and writes.
    const pin::PinHash newPinHash = pin::hashPin(newPin);
    const QString nextCode = pin::generateRecoveryCode();
    const pin::PinHash nextCodeHash = hashRecoveryCode(nextCode);

    // Checking the code, writing the PIN and replacing the code commit together, so a code
    // opens exactly one reset even when two are tried at once, and a failure midway leaves
    // both the old PIN and the old code in force.
    const bool redeemed = ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const Actor owner = asActor(requireActiveOwner(ownerId));
        if (!recoveryCodeMatches(normalized)) {
            log(AuditAction::recoveryUsed, owner, ownerId, std::nullopt,
                QStringLiteral("failed"));
            // Returning instead of throwing lets the transaction commit; an exception would roll
            // back the audit row of the failed try.
            return false;
        }
        writePin(ownerId, newPinHash, false);
        log(AuditAction::recoveryUsed, owner, ownerId);
        writeRecoveryCode(nextCodeHash);
        return true;
    });
    // After a wrong code the next code is simply dropped. It was never stored, so the old one
    // stays valid.
    return redeemed ? std::optional<QString>(nextCode) : std::nullopt;
}

// Shared steps ------------------------------------------------------------------------------

QString StaffRepository::cleanName(const QString &name)
{
    // Trims the ends and turns each inner run of whitespace into one space: "  Lan   Anh " becomes
    // "Lan Anh". Names that differ only in spacing therefore collide in ensureNameFree(), and the
    // length limit applies to the cleaned form.
    const QString clean = name.simplified();
    if (clean.isEmpty())
        throw AppException(QStringLiteral("Vui lòng nhập tên nhân viên."));
    if (clean.size() > kMaxNameLength)
        throw AppException(QStringLiteral("Tên tối đa 50 ký tự."));
    return clean;
}

void StaffRepository::checkPin(const QString &pin, StaffRole role)
{
    if (const std::optional<QString> message = pin::validatePin(pin, role))
        throw AppException(*message);
}

void StaffRepository::ensureNameFree(const QString &name, std::optional<qint64> exceptId) const
{
    // Both sides are lowered by QString, which knows letters beyond ASCII, so "Đào" and "đào"
    // count as the same name.
    const QString wanted = name.toLower();
    for (const StaffUser &row : listActive()) {
        // An empty exceptId differs from every id, so a new account is compared with all active
        // rows, while a rename skips its own.
        if (row.id != exceptId && row.displayName.toLower() == wanted)
            throw AppException(QStringLiteral("Đã có nhân viên tên \"%1\".").arg(name));
    }
}

qint64 StaffRepository::activeOwners(std::optional<qint64> excluding) const
{
    const auto &t = ctx_.db().staffUsers();
    auto query = t.select().where(t.isActive.equals(true) && t.role.equals(StaffRole::owner));
    // The second where() narrows the same query, so the excluded account is left out of the owners
    // counted.
    if (excluding)
        query.where(t.id.notEquals(*excluding));
    return query.get().size();
}

StaffUser StaffRepository::requireRow(qint64 id) const
{
    if (std::optional<StaffUser> row = byId(id))
        return *row;
    throw notFound();
}

StaffUser StaffRepository::requireActiveOwner(qint64 id) const
{
    const std::optional<StaffUser> row = byId(id);
    if (!row || !isActiveOwner(*row))
        throw AppException(QStringLiteral("Chỉ khôi phục được PIN của tài khoản Chủ."));
    return *row;
}

void StaffRepository::requireSelf(qint64 id) const
{
    if (ctx_.isInternal())
        return;
    // Nobody signed in and somebody else signed in are refused differently: the first can be cured
    // by signing in, the second cannot.
    const std::optional<Actor> actor = ctx_.actor();
    if (!actor)
        throw signInRequired();
    if (actor->id() != id)
        throw permissionDenied();
}

std::optional<Actor> StaffRepository::currentActor() const
{
    return ctx_.actor();
}

qint64 StaffRepository::insertAccount(
    const QString &name, const pin::PinHash &hash, StaffRole role, bool mustChangePin)
{
    // Callers must already be in a transaction. Otherwise two tills could both find the name free
    // and both insert it.
    ensureNameFree(name);
    const QDateTime now = ctx_.now();
    auto row = StaffUsersCompanion::insert({
        .displayName = name,
        .role = role,
        .pinHash = hash.hash,
        .pinSalt = hash.salt,
        .pinIterations = qint64(hash.iterations),
        .createdAt = now,
        .updatedAt = now,
    });
    row.mustChangePin = mustChangePin;
    return ctx_.db().staffUsers().insert(row);
}

// Hash, salt and iteration count change in one update, as a mix of old and new would match no PIN.
// The failure count and lock go too, so the new PIN works at once. An unknown id updates nothing
// silently, which is why callers look the account up first.
void StaffRepository::writePin(qint64 id, const pin::PinHash &hash, bool mustChangePin)
{
    const auto &t = ctx_.db().staffUsers();
    t.update(StaffUsersCompanion {.pinHash = hash.hash,
                 .pinSalt = hash.salt,
                 .pinIterations = qint64(hash.iterations),
                 .failedAttempts = 0,
                 .lockedUntil = std::optional<QDateTime>(),
                 .mustChangePin = mustChangePin,
                 .updatedAt = ctx_.now()},
        t.id.equals(id));
}

// Overwrites the three rows, so one code is in force at a time. It needs the caller's transaction:
// a new hash stored beside an old salt would leave no code that works.
void StaffRepository::writeRecoveryCode(const pin::PinHash &hash)
{
    const auto &secrets = ctx_.db().securitySecrets();
    secrets.insertOnConflictUpdate({.key = recoveryHashKey(), .value = hash.hash});
    secrets.insertOnConflictUpdate({.key = recoverySaltKey(), .value = hash.salt});
    secrets.insertOnConflictUpdate(
        {.key = recoveryIterKey(), .value = QString::number(hash.iterations)});
}

// A row that is absent, an iteration text that is not a plain number or a code that could not be
// normalized gives false without any key derivation. With all present, "60000" is read as 60,000
// and the code is checked as a PIN would be.
bool StaffRepository::recoveryCodeMatches(const std::optional<QString> &normalized) const
{
    const std::optional<QString> hash = secret(recoveryHashKey());
    const std::optional<QString> salt = secret(recoverySaltKey());
    const std::optional<QString> iterText = secret(recoveryIterKey());
    const std::optional<qint64> iterations = iterText ? parseDecimal(*iterText) : std::nullopt;
    return normalized && hash && salt && iterations
        && storedSecretMatches(*normalized, *hash, *salt, *iterations);
}

std::optional<QString> StaffRepository::secret(const QString &key) const
{
    const auto &t = ctx_.db().securitySecrets();
    const std::optional<SecuritySecret> row = t.select().where(t.key.equals(key)).getSingleOrNull();
    return row ? std::optional<QString>(row->value) : std::nullopt;
}

// Call it inside the transaction of the change it records, so that both commit or neither does.
// The target type goes with the target id: account 7 is stored as "7" and "staff", while an entry
// without a target, such as a new recovery code, carries neither.
void StaffRepository::log(AuditAction action, const std::optional<Actor> &by,
    std::optional<qint64> targetId, const std::optional<QString> &detail,
    const QString &outcome) const
{
    ctx_.audit(action,
        {.by = by,
            .detail = detail,
            .outcome = outcome,
            .targetId = targetId ? std::optional(QString::number(*targetId)) : std::nullopt,
            .targetType = targetId ? std::optional(QStringLiteral("staff")) : std::nullopt});
}
