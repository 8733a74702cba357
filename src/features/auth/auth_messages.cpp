/*
 * Turns the outcome of a PIN check into what the pad shows. An accepted PIN gives no refusal, a
 * plain refusal gives a fixed sentence, and a lock gives a pair of functions: one for the time
 * left and one that words it, so the text can be made afresh as time passes.
 */
#include "features/auth/auth_messages.h"

namespace auth_messages {

namespace {

// The whole seconds of `duration` (a started second does not count), at least 1.
qint64 wholeSeconds(std::chrono::milliseconds duration)
{
    // 400 ms divides to 0 and is raised to 1; an end already past, which gives a negative
    // duration, also reads 1.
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
    // Adding 59 before the integer division rounds up: 120 seconds give 179 / 60 = 2 minutes, 121
    // give 180 / 60 = 3.
    return QStringLiteral("Nhập sai nhiều lần. Thử lại sau %1 phút.").arg((seconds + 59) / 60);
}

namespace {

// The time from now to `end`, by `clock`, read anew each time it is asked.
PinRefusal::Left leftUntil(const Clock &clock, const QDateTime &end)
{
    // Clock and end are captured by value, because the function is called after the arguments are
    // gone.
    return [clock, end] { return until(clock(), end); };
}

} // namespace

std::optional<PinRefusal> signInAnswer(const AuthResult &result, const Clock &clock)
{
    if (std::holds_alternative<AuthOk>(result))
        return std::nullopt;
    if (std::holds_alternative<AuthUnavailable>(result))
        return PinRefusal(QStringLiteral("Tài khoản này không còn hoạt động."));
    if (const auto *locked = std::get_if<AuthLocked>(&result))
        return PinRefusal(leftUntil(clock, locked->until), &lockedMessage);
    const auto &wrong = std::get<AuthWrongPin>(result);
    if (!wrong.lock)
        return PinRefusal(kWrongPin);
    // The lock comes as a length, so it is fixed to an end moment once. A 30-second lock set at
    // 10:00:00 ends at 10:00:30 and has 20 seconds left at 10:00:10.
    return PinRefusal(leftUntil(clock, clock().addSecs(wrong.lock->count())),
        [](std::chrono::milliseconds left) {
            return QStringLiteral("PIN không đúng. ") + lockedMessage(left);
        });
}

std::optional<PinRefusal> approvalAnswer(const AuthResult &result, const Clock &clock)
{
    if (std::holds_alternative<AuthOk>(result))
        return std::nullopt;
    if (std::holds_alternative<AuthUnavailable>(result))
        return PinRefusal(QStringLiteral("Người này không thể duyệt."));
    if (std::holds_alternative<AuthTemporaryPin>(result))
        return PinRefusal(QStringLiteral(
            "Người này đang dùng PIN tạm thời: hãy đăng nhập và đổi PIN trước khi duyệt."));
    if (const auto *locked = std::get_if<AuthLocked>(&result)) {
        return PinRefusal(leftUntil(clock, locked->until), [](std::chrono::milliseconds left) {
            // Unlike lockedMessage, this stays in seconds above a minute and is capped: 90 seconds
            // read 90, and 1200 read 900.
            const qint64 seconds = qMin<qint64>(900, wholeSeconds(left));
            return QStringLiteral("Nhập sai nhiều lần. Thử lại sau %1 giây.").arg(seconds);
        });
    }
    const auto &wrong = std::get<AuthWrongPin>(result);
    if (!wrong.lock)
        return PinRefusal(kWrongPin);
    return PinRefusal(leftUntil(clock, clock().addSecs(wrong.lock->count())),
        [](std::chrono::milliseconds left) {
            return QStringLiteral("PIN không đúng. Tạm khóa %1 giây.").arg(wholeSeconds(left));
        });
}

} // namespace auth_messages
