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

    // Saves the choice, once, when it differs from the value stored (or last chosen, while that
    // is still being saved): choosing the value already in force records nothing.
    void chooseAutoLockMinutes(qint64 minutes);
    void chooseDiscountLimit(int percent);
    // Asks, then makes a new owner recovery code and shows it once.
    void regenerateRecoveryCode();

private:
    void watch();
    void showStored();
    // What one drop-down has asked to save and not yet heard back about.
    struct Saving
    {
        int running = 0;
        qint64 latest = 0; // the last value asked for
    };

    // Whether `value` of the drop-down `saving` belongs to is a new choice: not the value being
    // saved, nor, with no save running, the one stored.
    bool isNewChoice(const Saving &saving, qint64 value, std::optional<qint64> stored) const;
    // Stores one threshold through `write` on the database worker; the drop-down keeps the
    // choice shown while it runs, and a refusal shows the stored value again.
    void storeThreshold(Saving &saving, qint64 value, std::function<void(SettingsRepository &)> write);
    std::optional<QString> shopName() const;

    AppServices &services_;
    QComboBox *autoLock_;
    QComboBox *discount_;
    ListTile *recovery_;
    std::shared_ptr<AppDatabase> database_; // outlives the query that reads it
    std::unique_ptr<LiveQuery<SecurityThresholds>> thresholds_;
    Saving autoLockSaving_;
    Saving discountSaving_;
    bool regenerating_ = false;
};
