/*
 * Hashes and checks PINs, judges whether a new PIN is acceptable, and makes and reads back
 * recovery codes, with OpenSSL supplying the cryptography. hashPin and verifyPin meet in
 * pbkdf2Sha256: one derives a key from a fresh salt, the other repeats the derivation with the
 * stored salt and count and compares hex texts. generateRecoveryCode and normalizeRecoveryCode
 * share one alphabet, so a printed code reduces to its bare symbols. Nothing is remembered between
 * calls; the caller keeps the hash, salt, count and number of failures.
 */
#include "domain/pin.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace pin {
namespace {

// Must stay at 32 symbols, because generateRecoveryCode indexes it with a five-bit value from 0 to
// 31. I, O, 0 and 1 are absent, so normalizeRecoveryCode refuses a code containing them.
const QString &recoveryAlphabet()
{
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    return alphabet;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // The buffer starts uninitialized, so on any result but 1 its content must not be used.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        throw std::runtime_error("secure random generator failed");
    return bytes;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Two digits a byte; an odd last digit is ignored, as stored salts never have one.
QByteArray fromHex(const QString &hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexDigit(hex.at(i));
        const int lo = hexDigit(hex.at(i + 1));
        if (hi < 0 || lo < 0)
            throw std::invalid_argument("stored salt is not hexadecimal");
        // "1f" gives 1 * 16 + 15 = 31.
        bytes.append(char(hi * 16 + lo));
    }
    return bytes;
}

bool isAsciiDigits(const QString &text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Steps of 0, 1 and -1 find "1111", "1234" and "4321". Runs do not wrap: "8901" fails because 9 to
// 0 is a step of -9.
bool stepsBy(const QString &digits, int step)
{
    for (qsizetype i = 1; i < digits.size(); ++i) {
        if (digits.at(i).unicode() - digits.at(i - 1).unicode() != step)
            return false;
    }
    return true;
}

// Compares each digit with the one p places earlier, for every block length p that divides the
// size: "123123" fails at p = 2 and matches at p = 3. Blocks of one digit are left to stepsBy with
// step 0.
bool isRepeatedBlock(const QString &digits)
{
    const qsizetype n = digits.size();
    for (qsizetype p = 2; p <= n / 2; ++p) {
        if (n % p != 0)
            continue;
        bool repeated = true;
        for (qsizetype i = p; i < n && repeated; ++i)
            repeated = digits.at(i) == digits.at(i - p);
        if (repeated)
            return true;
    }
    return false;
}

bool isTrivial(const QString &digits)
{
    return stepsBy(digits, 0) || stepsBy(digits, 1) || stepsBy(digits, -1) || isRepeatedBlock(digits);
}

} // namespace

QString toHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     int(salt.size()), std::max(iterations, 1), EVP_sha256(),
                                     kKeyBytes, reinterpret_cast<unsigned char *>(key.data()));
    if (ok != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

// The count is returned with the key, so hashes already stored still verify if kIterations
// changes.
PinHash hashPin(const QString &pin)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    return {toHex(pbkdf2Sha256(pin.toUtf8(), salt, kIterations)), toHex(salt), kIterations};
}

bool verifyPin(const QString &pin, const QString &hashHex, const QString &saltHex, int iterations)
{
    const QByteArray computed = pbkdf2Sha256(pin.toUtf8(), fromHex(saltHex), iterations).toHex();
    const QByteArray stored = hashHex.toLatin1();
    // CRYPTO_memcmp reads the same number of bytes from both buffers, so unequal lengths must be
    // ruled out first. The stored hash must be lower-case hex, as toHex writes it.
    if (computed.size() != stored.size())
        return false;
    return CRYPTO_memcmp(computed.constData(), stored.constData(), size_t(stored.size())) == 0;
}

std::optional<QString> validatePin(const QString &pin, StaffRole role)
{
    if (pin.isEmpty())
        return QStringLiteral("Hãy nhập mã PIN.");
    if (!isAsciiDigits(pin))
        return QStringLiteral("PIN chỉ gồm chữ số.");
    if (role == StaffRole::cashier && (pin.size() < 4 || pin.size() > 6))
        return QStringLiteral("PIN phải gồm 4–6 chữ số.");
    if (role != StaffRole::cashier && pin.size() != 6)
        return QStringLiteral("PIN của %1 phải gồm đúng 6 chữ số.").arg(staffRoleLabel(role));
    if (isTrivial(pin))
        return QStringLiteral("PIN quá dễ đoán (số lặp lại hoặc dãy liên tiếp). Hãy chọn PIN khác.");
    return std::nullopt;
}

std::chrono::seconds lockoutFor(int failedCount)
{
    if (failedCount < 5)
        return std::chrono::seconds(0);
    // The fifth failure locks for 30 s, the sixth for 60 s, the ninth for 480 s, and from the
    // tenth 960 is cut to 900. Capping the exponent keeps the shift within range for huge counts.
    const int exponent = std::min(failedCount - 5, 10);
    return std::chrono::seconds(std::min<qint64>(30LL << exponent, 900));
}

QString generateRecoveryCode(int length)
{
    const QByteArray bytes = randomBytes(std::max(length, 0));
    QString code;
    for (int i = 0; i < length; ++i) {
        // 24 symbols come out as six groups with five hyphens, 29 characters in all.
        if (i > 0 && i % 4 == 0)
            code.append(u'-');
        // 256 is a multiple of 32, so the low five bits are uniform.
        code.append(recoveryAlphabet().at(static_cast<unsigned char>(bytes.at(i)) & 31));
    }
    return code;
}

std::optional<QString> normalizeRecoveryCode(const QString &input, int length)
{
    QString symbols;
    for (const QChar c : input.toUpper()) {
        if (!c.isSpace() && c != u'-')
            symbols.append(c);
    }
    if (symbols.size() != length)
        return std::nullopt;
    for (const QChar c : symbols) {
        if (!recoveryAlphabet().contains(c))
            return std::nullopt;
    }
    return symbols;
}

} // namespace pin
