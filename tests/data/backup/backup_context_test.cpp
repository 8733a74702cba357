/*
 * Checks on whose behalf backup work is done and recorded. The same stores are built over three
 * kinds of context: one with a signed-in person, one with nobody, and the program's internal one,
 * which is neither checked nor audited. Guarded calls must refuse before they change anything, and
 * a backup made in steps carries the person who started it from the draft to the audit row,
 * whoever is signed in by then. Most cases compare the audit log, the data or the stored time of
 * the last backup before and after.
 */
#include "backup_fixture.h"

#include "domain/permission.h"
#include "support/refusal.h"

namespace {

const QString kPassword = vn("mật khẩu sao lưu 1");

// The backup store and key store of one context, as the program builds them.
struct BackupStores
{
    explicit BackupStores(const StoreContext &ctx, const QString &workFolder)
        : keys(ctx, 1000)
        , service(ctx, &keys, vn("1.1.0"), workFolder)
    { }

    // Declared before the service, which is given its address: members are built in this order and
    // destroyed in reverse, so the keys exist for as long as the service does.
    BackupKeyRepository keys;
    BackupService service;
};

} // namespace

class BackupContextTest : public BackupTest
{
protected:
    qint64 auditRows() { return scalar("SELECT count(*) FROM audit_log"); }
    QString workFolder() { return work.filePath(vn("backups")); }
};

// Six calls are tried under two kinds of absent person, and all twelve must give the sign-in
// message. The preview and the password are prepared while the owner is signed in, so the missing
// person is the only thing left to refuse.
TEST_F(BackupContextTest, EveryGuardedCallRefusesWhenNobodyIsSignedIn)
{
    seedShop();
    keys.setup(kPassword);
    // A file checked while someone was signed in, restored after they left.
    const BackupFile current = service.build();
    const BackupPreview preview = service.inspect(current.path());
    const QString before = dump();
    const qint64 auditBefore = auditRows();

    struct GuardedCall
    {
        const char *name;
        // The flag is set only by the restore case, whose callback would place a copy of the
        // current data. It must stay false, because the refusal has to come before that callback.
        std::function<void(BackupStores &, bool &wroteSafetyCopy)> call;
    };
    const GuardedCall calls[] = {
        {"service.createBackup", [](BackupStores &s, bool &) { s.service.createBackup(); }},
        {"service.restore",
            [&](BackupStores &s, bool &wrote) {
                s.service.restore(preview, [&](const BackupFile &) { wrote = true; return PlacedFile {}; });
            }},
        {"service.wipeAll", [](BackupStores &s, bool &) { s.service.wipeAll(); }},
        {"keys.setup", [](BackupStores &s, bool &) { s.keys.setup(vn("mật khẩu khác 2026")); }},
        {"keys.changePassword",
            [](BackupStores &s, bool &) {
                s.keys.changePassword(kPassword, vn("mật khẩu khác 2026"));
            }},
        {"keys.regenerateRecoveryCode",
            [](BackupStores &s, bool &) { s.keys.regenerateRecoveryCode(kPassword); }},
    };

    session.signOut();
    // A context without any actor function is nobody signed in too, never unchecked work.
    for (const ActorFn &actorOf : {session.actorFn(), ActorFn()}) {
        // Built anew for each way of being nobody: a session that is signed out, and a function
        // object that is empty.
        BackupStores stores(StoreContext(db.db(), clock.clock(), actorOf), workFolder());
        for (const GuardedCall &c : calls) {
            bool wroteSafetyCopy = false;
            EXPECT_EQ(
                refusalOf([&] { c.call(stores, wroteSafetyCopy); }), signInRequired().message())
                << c.name;
            EXPECT_FALSE(wroteSafetyCopy) << c.name;
        }
    }
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(auditRows(), auditBefore);
    // Neither setup nor changePassword has replaced the password. This check itself needs nobody
    // signed in.
    EXPECT_TRUE(keys.verifyPassword(kPassword));
}

TEST_F(BackupContextTest, PeopleAreAuditedByNameAndTheProgramsOwnRunsAreNot)
{
    seedShop();
    keys.setup(kPassword);
    const BackupFile byOwner = service.createBackup();
    const auto logged
        = db->select(vn("SELECT actor_id, actor_name FROM audit_log "
                        "WHERE action IN ('backup_encryption_enabled', 'backup_created') "
                        "ORDER BY id"))
              .rows;
    // One row for setting up the encryption and one for the backup, both under the owner's id and
    // name.
    ASSERT_EQ(logged.size(), 2);
    for (const auto &row : logged) {
        EXPECT_EQ(std::get<qint64>(row.at(0)), 1);
        EXPECT_EQ(std::get<QString>(row.at(1)), vn("Chủ quán"));
    }

    // The automatic backups run with nobody signed in, unchecked and unaudited, yet
    // encrypted for the keys the owner set up.
    session.signOut();
    // Counted after the owner's two rows; the backup, the wipe and the restore that follow must
    // add none.
    const qint64 auditBefore = auditRows();
    BackupStores program(StoreContext::internal(db.db(), clock.clock()), workFolder());
    const BackupFile automatic = program.service.createBackup();
    EXPECT_TRUE(automatic.encrypted);
    const auto opened = program.service.decrypt(automatic.path(), kPassword, std::nullopt);
    const BackupPreview preview = program.service.inspect(opened);
    EXPECT_EQ(preview.count(vn("products")), 2);

    // Only the shop's own tables are compared, so the other tables have no part in whether the
    // restored data matches.
    const QStringList business {vn("categories"), vn("products"), vn("dining_tables"), vn("orders"),
        vn("order_items"), vn("kitchen_cancels"), vn("shop_profile")};
    const QString before = dump(business);
    // Emptying the shop first means the matching dump at the end can only come from the restore.
    program.service.wipeAll();
    EXPECT_EQ(scalar("SELECT count(*) FROM products"), 0);
    bool wroteSafetyCopy = false;
    // The restore hands over a copy of the current data before it finishes; the test only notes it
    // and answers with an empty PlacedFile, which is enough for the restore to go on.
    program.service.restore(preview, [&](const BackupFile &copy) {
        wroteSafetyCopy = true;
        EXPECT_TRUE(copy.encrypted);
        return PlacedFile {};
    });
    EXPECT_TRUE(wroteSafetyCopy);
    EXPECT_EQ(dump(business), before);
    EXPECT_EQ(setting("receipt_note"), vn("Cảm ơn"));
    EXPECT_EQ(auditRows(), auditBefore);
}

// The owner begins each backup and someone else, or nobody, is there when it is recorded. The row
// must name the owner every time, since recordBackup goes by the person in the draft and not by
// the session.
TEST_F(BackupContextTest, ABackupPlacedAfterALockOrAnotherSignInIsRecordedForThePersonWhoStartedIt)
{
    seedShop();
    const Actor cashier {7, vn("Thu ngân"), StaffRole::cashier};
    const Actor manager {8, vn("Quản lý"), StaffRole::manager};
    struct Later
    {
        const char *name;
        std::optional<Actor> signedIn;
    };
    const Later cases[] = {{"locked", std::nullopt}, {"a cashier", cashier}, {"a manager", manager}};
    std::optional<QString> lastBackup = setting("last_backup_at");
    for (const Later &later : cases) {
        SCOPED_TRACE(later.name);
        // Clears the rows of the previous pass, so the single row expected below belongs to this
        // one.
        sql("DELETE FROM audit_log");
        // The previous pass left another person or nobody signed in, and the draft takes its
        // starter from the session at this moment.
        session.signIn(owner);
        const BackupDraft draft = service.beginBackup();
        if (later.signedIn)
            session.signIn(*later.signedIn);
        else
            session.signOut();
        const BackupFile made = service.finish(draft);
        // A minute later than any earlier pass, so the stored time of the last backup has to
        // differ from the one before.
        clock.advanceSeconds(60);
        service.recordBackup(made, vn("/media/usb/sao lưu.korvane"), draft.startedBy);
        const auto logged = db->select(vn("SELECT actor_id, actor_name, detail FROM audit_log "
                                          "WHERE action = 'backup_created'"))
                                .rows;
        ASSERT_EQ(logged.size(), 1);
        // The detail holds the file name without its folder, and says the file is not encrypted
        // because no password was set up here.
        EXPECT_EQ(logged.at(0),
            QList<SqlValue>({qint64(1), vn("Chủ quán"), vn("sao lưu.korvane (KHÔNG mã hóa)")}));
        // The reminder to back up counts from this file.
        EXPECT_NE(setting("last_backup_at"), lastBackup);
        lastBackup = setting("last_backup_at");
    }
}

TEST_F(BackupContextTest, ABackupNoPersonStartedIsNeverRecordedAsAPersonsBackup)
{
    // Unlike beginBackup, draft leaves startedBy without a person, and that absence alone makes
    // recordBackup refuse.
    seedShop();
    // The program's own read carries no person: whoever is signed in cannot claim it.
    const BackupDraft unchecked = service.draft();
    const BackupFile made = service.finish(unchecked);
    const qint64 before = auditRows();
    const std::optional<QString> lastBackup = setting("last_backup_at");
    // Even the owner cannot take over such a backup. The session only decides the wording:
    // permission denied for someone signed in, a request to sign in for nobody.
    for (const bool signedIn : {true, false}) {
        if (signedIn)
            session.signIn(owner);
        else
            session.signOut();
        EXPECT_EQ(refusalOf([&] { service.recordBackup(made, vn("/tmp/x.korvane"), unchecked.startedBy); }),
            signedIn ? permissionDenied().message() : signInRequired().message());
    }
    EXPECT_EQ(auditRows(), before);
    // A refused record must not move the time of the last backup, or the reminder would count from
    // a backup no person made.
    EXPECT_EQ(setting("last_backup_at"), lastBackup);
}
