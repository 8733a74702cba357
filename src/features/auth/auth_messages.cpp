#include "features/auth/auth_messages.h"

namespace auth_messages {

namespace {

// The whole seconds of `duration` (a started second does not count), at least 1.
qint64 wholeSeconds(std::chrono::milliseconds duration)
{
    return qMax<qint64>(1, duration.count() / 1000);
}

std::chrono::milliseconds until(const QDateTime &now, const QDateTime &end)
{
    return std::chrono::milliseconds(now.msecsTo(end));
}

const QString kWrongPin = QStringLiteral("PIN không đúng.");

} // namespace

QString lockedMessage(std::chrono::milliseconds left)
{
    const qint64 seconds = wholeSeconds(left);
    if (seconds < 60)
        return QStringLiteral("Nhập sai nhiều lần. Thử lại sau %1 giây.").arg(seconds);
    return QStringLiteral("Nhập sai nhiều lần. Thử lại sau %1 phút.").arg((seconds + 59) / 60);
}

std::optional<QString> signInAnswer(const AuthResult &result, const QDateTime &now)
{
    if (std::holds_alternative<AuthOk>(result))
        return std::nullopt;
    if (std::holds_alternative<AuthUnavailable>(result))
        return QStringLiteral("Tài khoản này không còn hoạt động.");
    if (const auto *locked = std::get_if<AuthLocked>(&result))
        return lockedMessage(until(now, locked->until));
    const auto &wrong = std::get<AuthWrongPin>(result);
    if (!wrong.lock)
        return kWrongPin;
    return QStringLiteral("PIN không đúng. ") + lockedMessage(*wrong.lock);
}

std::optional<QString> approvalAnswer(const AuthResult &result, const QDateTime &now)
{
    if (std::holds_alternative<AuthOk>(result))
        return std::nullopt;
    if (std::holds_alternative<AuthUnavailable>(result))
        return QStringLiteral("Người này không thể duyệt.");
    if (const auto *locked = std::get_if<AuthLocked>(&result)) {
        const qint64 seconds = qMin<qint64>(900, wholeSeconds(until(now, locked->until)));
        return QStringLiteral("Nhập sai nhiều lần. Thử lại sau %1 giây.").arg(seconds);
    }
    const auto &wrong = std::get<AuthWrongPin>(result);
    if (!wrong.lock)
        return kWrongPin;
    return QStringLiteral("PIN không đúng. Tạm khóa %1 giây.").arg(wrong.lock->count());
}

} // namespace auth_messages
