#pragma once

#include "data/repositories/staff_repository.h"
#include "domain/clock.h"
#include "ui/pin_dialog.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// The sentences the PIN pad shows for the outcome of a PIN check: none when the PIN was
// accepted. `clock` is the one the store counted the lock by: the pad counts it down by it.
namespace auth_messages {

// "Nhập sai nhiều lần. Thử lại sau …" for the whole seconds left (at least 1): seconds below a
// minute, else minutes rounded up, so 59.9 s read 59 seconds and 61 s read 2 minutes.
QString lockedMessage(std::chrono::milliseconds left);

// The answer of the sign-in pad. A lock (a try during one, or the wrong PIN that starts one)
// comes with the time it has left, which the pad counts down.
std::optional<PinRefusal> signInAnswer(const AuthResult &result, const Clock &clock);

// The answer of the approval pad; the seconds shown are kept between 1 and 900. A temporary
// PIN is told to be changed at a sign-in first.
std::optional<PinRefusal> approvalAnswer(const AuthResult &result, const Clock &clock);

} // namespace auth_messages
