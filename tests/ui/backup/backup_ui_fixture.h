#pragma once

#include "admin/admin_fixture.h"
#include "services/store_graph.h"
#include "data/backup/auto_backup_service.h"
#include "data/backup/backup_key_repository.h"
#include "data/backup/backup_service.h"
#include "support/wait_for.h"
#include "ui/file_dialogs.h"
#include "ui/notice_host.h"
#include "widget_test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

inline QString vn(const char *text) { return QString::fromUtf8(text); }

// The backup screen's world: the owner signed in on the real service graph, and the file
// dialogs replaced by answers the test gives.
class BackupUiFixture : public AdminFixture
{
protected:
    static inline const QString kPassword = QStringLiteral("mật khẩu sao lưu 1");

    void SetUp() override
    {
        AdminFixture::SetUp();
        signInAs(StaffRole::owner);
        FileDialogs dialogs = FileDialogs::system();
        dialogs.pickSavePath = [this](QWidget *, const QStringList &extensions, const QString &name,
                                   const QString &typeLabel) -> std::optional<QString> {
            ++saves;
            savedName = name;
            savedExtensions = extensions;
            savedTypeLabel = typeLabel;
            if (!saveAnswer)
                return std::nullopt;
            return savePath.value_or(files.filePath(name));
        };
        // The picked bytes are a file of their own, as the person's file would be.
        dialogs.pickFile = [this](QWidget *, const QStringList &extensions,
                               const QString &typeLabel) -> std::optional<QString> {
            pickedExtensions = extensions;
            pickedTypeLabel = typeLabel;
            if (pickedPath)
                return pickedPath;
            if (!pickAnswer)
                return std::nullopt;
            const QString path = files.filePath(QStringLiteral("picked.korvane"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(*pickAnswer) != pickAnswer->size())
                ADD_FAILURE() << "cannot write the picked file";
            return path;
        };
        dialogs.pickDirectory = [this](QWidget *) { return folderAnswer; };
        setFileDialogs(dialogs);
        services().setLanClientsDisconnector([this](const QString &reason) { disconnects << reason; });
    }
    void TearDown() override
    {
        setFileDialogs(FileDialogs::system());
        services().setLanClientsDisconnector({});
    }

    std::shared_ptr<BackupKeyRepository> keys() { return services().stores()->backupKeys(); }
    std::shared_ptr<BackupService> backups() { return services().stores()->backups(); }

    void encrypt()
    {
        auto store = keys();
        onWorker([store] { return store->setup(kPassword); });
        services().notifyBackupEncryptionChanged();
    }
    // A backup file of the current data, as the person would have saved it.
    QByteArray backupBytes()
    {
        auto service = backups();
        return onWorker([service] { return service->createBackup().content->readAll(); });
    }
    void setAutoBackupKeys(const QList<std::pair<QString, std::optional<QString>>> &entries)
    {
        AppDatabase &db = *services().database();
        const AutoBackupState expected = onWorker([&db, entries] {
            auto_backup::putState(db, entries);
            return auto_backup::readState(db);
        });
        emit services().autoBackup()->changed();
        ASSERT_TRUE(waitFor([&] { return services().autoBackupState() == expected; }));
        // Widgets a card adds while shown appear from the event loop.
        waitFor([] { return false; }, 50);
    }

    // Presses the button labelled `text` in `dialog`.
    static void press(QWidget *dialog, const QString &text)
    {
        QAbstractButton *button = findButton(dialog, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        button->click();
    }

    // What the last save wrote.
    QByteArray savedBytes() const
    {
        QFile file(savePath.value_or(files.filePath(savedName)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir files; // the person's own files: picked, saved
    int saves = 0;
    bool saveAnswer = true;
    std::optional<QString> savePath; // where a save goes instead of `files`
    QString savedName;
    QStringList savedExtensions;
    QString savedTypeLabel;
    std::optional<QByteArray> pickAnswer; // written to a file that the picker gives
    std::optional<QString> pickedPath; // given as it is, in place of pickAnswer
    QStringList pickedExtensions;
    QString pickedTypeLabel;
    std::optional<QString> folderAnswer;
    QStringList disconnects;
};
