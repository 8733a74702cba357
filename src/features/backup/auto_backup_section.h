#pragma once

#include "features/backup/backup_card.h"

#include <QDateTime>

#include <optional>

class AppServices;

// The card "Sao lưu tự động ra ngoài máy": whether automatic backups are on and how they are
// doing, and where the owner switches them on (encryption first when needed, then a folder and
// an explicit consent), runs one at once or switches them off. It keeps no state of its own:
// it follows the service's stored status, also as scheduled runs change it.
class AutoBackupSection : public BackupCard
{
    Q_OBJECT

public:
    explicit AutoBackupSection(AppServices &services, QWidget *parent = nullptr);

    void enableFlow();
    void runNow();
    void disableFlow();

private:
    void rebuild();
    void clearLayouts();

    AppServices &services_;
};

// "chưa có" without a time, else "dd/MM/yyyy HH:mm" of the local time.
QString autoBackupWhen(const std::optional<QDateTime> &time);
