#pragma once

#include "data/db/tables/table_classes.h"

#include <QList>
#include <QString>

#include <optional>

// The words of the staff screen that depend on a row or a stored value.

// The display name, with " (bạn)" when `user` is the signed-in person.
QString staffRowTitle(const StaffUser &user, std::optional<qint64> signedInId);

// The role's label, then "đã ngừng hoạt động" when inactive and "chưa đổi PIN tạm" while the
// temporary PIN is still to be changed, joined by " · ".
QString staffRowSubtitle(const StaffUser &user);

// The question before deactivating `name`.
QString deactivateQuestion(const QString &name);

// The auto-lock choices in minutes (0 = off) and the cashier discount limits in percent.
const QList<qint64> &autoLockChoices();
const QList<int> &discountLimitChoices();

// "Tắt" for 0, otherwise the number and " phút".
QString autoLockChoiceText(qint64 minutes);
// The number and "%".
QString discountLimitChoiceText(int percent);

// What the drop-downs show for a stored value (none while loading or after a failure): the
// value itself when it is one of the choices, otherwise 0 ("Tắt") and 20 respectively. The
// stored value stays in force either way.
qint64 shownAutoLockMinutes(std::optional<qint64> stored);
int shownDiscountLimit(std::optional<int> stored);
