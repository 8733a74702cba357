/*
 * Turns accounts and stored settings into the wording of the staff screen and holds the values its
 * drop-downs offer. The functions keep no state beyond the constant choice lists.
 */
#include "features/staff/staff_texts.h"

#include "domain/staff_role.h"

#include <QStringList>

namespace {

// Has to be one of discountLimitChoices(), or the fallback would name a value the drop-down does
// not offer.
constexpr int kDefaultDiscountLimit = 20;

} // namespace

QString staffRowTitle(const StaffUser &user, std::optional<qint64> signedInId)
{
    // An empty optional equals no id, so nobody is marked while no one is signed in.
    return signedInId == user.id ? user.displayName + QStringLiteral(" (bạn)") : user.displayName;
}

QString staffRowSubtitle(const StaffUser &user)
{
    QStringList parts {staffRoleLabel(user.role)};
    if (!user.isActive)
        parts << QStringLiteral("đã ngừng hoạt động");
    if (user.mustChangePin)
        parts << QStringLiteral("chưa đổi PIN tạm");
    return parts.join(QStringLiteral(" · "));
}

QString deactivateQuestion(const QString &name)
{
    return QStringLiteral("Ngừng hoạt động \"") + name
        + QStringLiteral("\"? Người này sẽ không đăng nhập được nữa; lịch sử đơn vẫn giữ nguyên.");
}

const QList<qint64> &autoLockChoices()
{
    static const QList<qint64> choices = {0, 5, 10, 15, 30, 60};
    return choices;
}

const QList<int> &discountLimitChoices()
{
    static const QList<int> choices = {0, 5, 10, 15, 20, 25, 30, 50, 100};
    return choices;
}

QString autoLockChoiceText(qint64 minutes)
{
    return minutes == 0 ? QStringLiteral("Tắt")
                        : QString::number(minutes) + QStringLiteral(" phút");
}

QString discountLimitChoiceText(int percent)
{
    return QString::number(percent) + u'%';
}

qint64 shownAutoLockMinutes(std::optional<qint64> stored)
{
    // A stored 7 is not a choice and shows as 0. The presence test comes first, so an empty
    // optional is not dereferenced.
    return stored && autoLockChoices().contains(*stored) ? *stored : 0;
}

int shownDiscountLimit(std::optional<int> stored)
{
    return stored && discountLimitChoices().contains(*stored) ? *stored : kDefaultDiscountLimit;
}
