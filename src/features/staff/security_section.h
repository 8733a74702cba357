#pragma once

#include "data/db/live_query.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class ListTile;
class QComboBox;
class SettingsRepository;

// The two security thresholds as stored.
struct SecurityThresholds
{
    qint64 autoLockMinutes = 0;
    int cashierDiscountMaxPercent = 20;
};

// "Bảo mật" under the staff list: the auto-lock time, the cashier's discount limit and a new
// owner recovery code. The drop-downs follow the stored values live; a refused change shows
// its refusal and the stored value again.
class SecuritySection : public QWidget
{
    Q_OBJECT

public:
    explicit SecuritySection(AppServices &services, QWidget *parent = nullptr);
    ~SecuritySection() override;

    QComboBox *autoLockChoice() const { return autoLock_; }
    QComboBox *discountChoice() const { return discount_; }
    ListTile *recoveryRow() const { return recovery_; }
    // The stored values as last read; none while loading, after a failure or without data.
    std::optional<SecurityThresholds> stored() const;

    void chooseAutoLockMinutes(qint64 minutes);
    void chooseDiscountLimit(int percent);
    // Asks, then makes a new owner recovery code and shows it once.
    void regenerateRecoveryCode();

private:
    void watch();
    void showStored();
    // Stores one threshold through `write` on the database worker; a refusal shows the stored
    // value again.
    void storeThreshold(std::function<void(SettingsRepository &)> write);
    std::optional<QString> shopName() const;

    AppServices &services_;
    QComboBox *autoLock_;
    QComboBox *discount_;
    ListTile *recovery_;
    std::shared_ptr<AppDatabase> database_; // outlives the query that reads it
    std::unique_ptr<LiveQuery<SecurityThresholds>> thresholds_;
    bool regenerating_ = false;
};
