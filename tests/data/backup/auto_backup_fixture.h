/*
 * Gives tests an automatic backup service and turns its callback-style calls into blocking ones.
 * Each such helper starts a call, lets the callbacks fill an optional, waits for it with waitFor
 * and returns the answer. SetUp builds the service after the base fixture is ready; it does not
 * call encrypt(), so a test that needs the backup password calls it before enable().
 */
#pragma once

#include "backup_fixture.h"
#include "data/backup/auto_backup_service.h"
#include "support/wait_for.h"

#include <QDir>

#include <memory>

// A shop with backup encryption on (low PBKDF2 count), the owner signed in, an automatic
// backup service over it and a folder on disk standing for the owner's USB drive.
class AutoBackupTest : public BackupTest
{
protected:
    static inline const QString kPassword = QStringLiteral("mật khẩu sao lưu 1");

    QTemporaryDir usb;
    std::shared_ptr<BackupKeyRepository> sharedKeys = std::make_shared<BackupKeyRepository>(ctx, 1000);
    // Replaces the folder destination when set.
    AutoBackupService::DestinationFactory destinations;
    // Declared last so that it is destroyed first, while the keys and `destinations`, which its
    // factory reads, still exist.
    std::unique_ptr<AutoBackupService> autoBackup;

    void SetUp() override
    {
        BackupTest::SetUp();
        autoBackup = makeService();
    }

    std::unique_ptr<AutoBackupService> makeService()
    {
        return std::make_unique<AutoBackupService>(ctx, sharedKeys, QStringLiteral("1.1.0"),
            work.filePath(QStringLiteral("backups")), AutoBackupService::Lane {},
            [this](const QString &folder) -> std::unique_ptr<BackupDestination> {
                // Looked up each time a destination is made, so a test can set `destinations`
                // after the service was built.
                if (destinations)
                    return destinations(folder);
                return std::make_unique<FolderDestination>(folder);
            });
    }

    void encrypt() { sharedKeys->setup(kPassword); }

    AutoBackupResult runOnce(AutoBackupService &service)
    {
        std::optional<AutoBackupResult> result;
        service.runOnce([&](const AutoBackupResult &r) { result = r; },
            [&](std::exception_ptr) { result = AutoBackupResult::failed(vn("<lỗi>")); });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        // After a timeout the EXPECT has already failed the test, and a default result lets the
        // helper return. ASSERT is no choice here, as it needs a function returning void.
        return result.value_or(AutoBackupResult {});
    }
    AutoBackupResult runOnce() { return runOnce(*autoBackup); }

    // The refusal's message, or the empty text when it was switched on.
    QString enable(const QString &folder)
    {
        // Empty until a callback has answered. Success is an empty text inside the optional, so
        // the two stay distinct.
        std::optional<QString> outcome;
        autoBackup->enable(folder, [&](const AutoBackupResult &) { outcome = QString(); },
            [&](std::exception_ptr error) { outcome = AutoBackupService::failureMessage(error); });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        // A timeout must not look like success, which is the empty text.
        return outcome.value_or(vn("<timeout>"));
    }

    QString disable()
    {
        std::optional<QString> outcome;
        autoBackup->disable([&] { outcome = QString(); },
            [&](std::exception_ptr error) { outcome = AutoBackupService::failureMessage(error); });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome.value_or(vn("<timeout>"));
    }

    bool markDirty()
    {
        std::optional<bool> marked;
        autoBackup->markDirty([&](bool m) { marked = m; });
        EXPECT_TRUE(waitFor([&] { return marked.has_value(); }));
        return marked.value_or(false);
    }

    AutoBackupState state() { return auto_backup::readState(db.db()); }
    std::optional<QString> key(const char *name)
    {
        const auto rows = db->select(vn("SELECT value FROM security_secrets WHERE key = ?1"), {vn(name)}).rows;
        // No row means the setting is not stored, which differs from a stored empty text.
        if (rows.isEmpty())
            return std::nullopt;
        return std::get<QString>(rows.at(0).at(0));
    }
    qint64 auditCount(const char *action)
    {
        return scalar("SELECT COUNT(*) FROM audit_log WHERE action = ?1", {vn(action)});
    }
    QStringList usbFiles() const
    {
        // Hidden files are listed too, so a leftover under a dot name would show up in a test's
        // file count.
        return QDir(usb.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};
