#pragma once

#include "data/repositories/staff_repository.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// The sentences the PIN pad shows for the outcome of a PIN check: none when the PIN was
// accepted. `now` is the time of the check, for the seconds a lock has left.
namespace auth_messages {

// "Nhập sai nhiều lần. Thử lại sau …" for the whole seconds left (at least 1): seconds below a
// minute, else minutes rounded up, so 59.9 s read 59 seconds and 61 s read 2 minutes.
QString lockedMessage(std::chrono::milliseconds left);

// The answer of the sign-in pad.
std::optional<QString> signInAnswer(const AuthResult &result, const QDateTime &now);

// The answer of the approval pad; the seconds shown are kept between 1 and 900.
std::optional<QString> approvalAnswer(const AuthResult &result, const QDateTime &now);

} // namespace auth_messages
