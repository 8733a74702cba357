#pragma once

#include "domain/staff_role.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// The one place that decides what a valid PIN is, how PINs and the owner's recovery code
// are hashed and checked, and how long an account stays locked after wrong PINs.
namespace pin {

inline constexpr int kIterations = 60000;
inline constexpr int kSaltBytes = 16;
inline constexpr int kKeyBytes = 32;
inline constexpr int kRecoveryCodeLength = 24;

// The stored form of a secret: lower-case hex key and salt, and the iteration count.
struct PinHash
{
    QString hash;
    QString salt;
    int iterations = kIterations;
};

// PBKDF2-HMAC-SHA256 for one 32-byte block. A count below 1 is taken as 1 (U1 alone).
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations);

// A fresh 16-byte salt and the key of `pin` at 60000 iterations.
PinHash hashPin(const QString &pin);

// Whether `pin` matches the stored hash, compared in constant time. Throws
// std::invalid_argument when the stored salt is not hexadecimal.
bool verifyPin(const QString &pin, const QString &hashHex, const QString &saltHex, int iterations);

// None when `pin` suits a person of `role`, otherwise the sentence to show.
std::optional<QString> validatePin(const QString &pin, StaffRole role);

// How long an account stays locked after `failedCount` consecutive wrong PINs.
std::chrono::seconds lockoutFor(int failedCount);

// A new random recovery code in its printed form: groups of 4 symbols joined by "-".
QString generateRecoveryCode(int length = kRecoveryCodeLength);

// The bare upper-case symbols of a typed code, or none when it cannot be a code of `length`
// symbols. Case, white space and hyphens are forgiven; look-alike symbols are not mapped.
std::optional<QString> normalizeRecoveryCode(const QString &input, int length = kRecoveryCodeLength);

// `bytes` in lower-case hexadecimal, two digits a byte.
QString toHex(const QByteArray &bytes);

} // namespace pin
