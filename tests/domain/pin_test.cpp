/*
 * Checks PIN hashing, the rules for choosing a PIN, the lockout times and the recovery codes. Key
 * derivation is compared with fixed vectors. Salts and recovery codes differ from call to call, so
 * those tests check lengths, alphabet and round trips instead of exact values.
 */
#include "domain/pin.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace pin;

namespace {
QString u(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

TEST(Pin, Pbkdf2MatchesPublishedVectors)
{
    EXPECT_EQ(toHex(pbkdf2Sha256("passwd", "salt", 1)),
        u("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
    EXPECT_EQ(toHex(pbkdf2Sha256("password", "salt", 4096)),
        u("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"));
    // A stored count below 1 still derives U1 instead of failing.
    EXPECT_EQ(pbkdf2Sha256("passwd", "salt", 0), pbkdf2Sha256("passwd", "salt", 1));
}

TEST(Pin, HashAndVerify)
{
    const PinHash h = hashPin(u("482915"));
    // Both are hex text, two characters a byte: 64 for a 32-byte hash and 32 for a 16-byte salt.
    EXPECT_EQ(h.hash.size(), 64);
    EXPECT_EQ(h.salt.size(), 32);
    EXPECT_EQ(h.iterations, 60000);
    EXPECT_EQ(h.hash, h.hash.toLower());
    EXPECT_NE(hashPin(u("482915")).salt, h.salt);

    EXPECT_TRUE(verifyPin(u("482915"), h.hash, h.salt, h.iterations));
    EXPECT_FALSE(verifyPin(u("482916"), h.hash, h.salt, h.iterations));
    // The iteration count is part of the derivation, so it has to be stored with the hash; one
    // step fewer no longer matches.
    EXPECT_FALSE(verifyPin(u("482915"), h.hash, h.salt, h.iterations - 1));
    EXPECT_FALSE(verifyPin(u("482915"), h.hash.left(62), h.salt, h.iterations));
    // Swapping the first two characters keeps the salt's length, so only the non-hex digits are
    // wrong. That throws, whereas a shortened hash merely fails to match.
    EXPECT_THROW(verifyPin(u("482915"), h.hash, u("zz") + h.salt.mid(2), h.iterations),
        std::invalid_argument);
}

TEST(Pin, ValidationMessagesInOrder)
{
    const QString digitsOnly = u("PIN chỉ gồm chữ số.");
    const QString cashierLength = u("PIN phải gồm 4–6 chữ số.");
    const QString easy = u("PIN quá dễ đoán (số lặp lại hoặc dãy liên tiếp). Hãy chọn PIN khác.");
    struct Case
    {
        const char *pin;
        StaffRole role;
        QString expected;
    };
    // The digit check comes before the length check: "12a4" is also too short for an owner but
    // gets the digits message. Repeated blocks count as easy, such as 47 twice or three times and
    // 472 twice.
    const Case cases[] = {
        {"", StaffRole::cashier, u("Hãy nhập mã PIN.")},
        {"12 45", StaffRole::cashier, digitsOnly},
        {"12a4", StaffRole::owner, digitsOnly},
        {"١٢٣٤", StaffRole::cashier, digitsOnly}, // Arabic-Indic digits
        {"482", StaffRole::cashier, cashierLength},
        {"4829157", StaffRole::cashier, cashierLength},
        {"48291", StaffRole::manager, u("PIN của Quản lý phải gồm đúng 6 chữ số.")},
        {"4829", StaffRole::owner, u("PIN của Chủ phải gồm đúng 6 chữ số.")},
        {"1111", StaffRole::cashier, easy},
        {"3456", StaffRole::cashier, easy},
        {"987654", StaffRole::owner, easy},
        {"4747", StaffRole::cashier, easy},
        {"474747", StaffRole::manager, easy},
        {"472472", StaffRole::owner, easy},
        {"12121", StaffRole::cashier, QString()}, // five digits: no block test
        {"89012", StaffRole::cashier, QString()}, // no wrap from 9 to 0
        {"210987", StaffRole::owner, QString()},
        {"482915", StaffRole::owner, QString()},
        {"4829", StaffRole::cashier, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pin);
        EXPECT_EQ(validatePin(u(c.pin), c.role).value_or(QString()), c.expected);
    }
}

TEST(Pin, LockoutDoublesUpToFifteenMinutes)
{
    // The wait starts at 30 seconds on a count of 5 and doubles from there. A count of 10 would
    // give 960 and is cut to 900; 1000 shows that a huge count stays at the cap.
    const std::pair<int, int> cases[] = {{0, 0}, {4, 0}, {5, 30}, {6, 60}, {7, 120}, {8, 240},
        {9, 480}, {10, 900}, {11, 900}, {1000, 900}};
    for (auto [count, seconds] : cases)
        EXPECT_EQ(lockoutFor(count).count(), seconds) << count;
}

TEST(Pin, RecoveryCodeShape)
{
    // I, O, 0 and 1 are left out, which leaves 32 symbols.
    const QString alphabet = u("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QSet<QString> seen;
    for (int n = 0; n < 20; ++n) {
        const QString code = generateRecoveryCode();
        // 24 symbols in groups of four need five dashes, 29 characters in all.
        ASSERT_EQ(code.size(), 29);
        for (int i = 0; i < code.size(); ++i) {
            if ((i + 1) % 5 == 0)
                EXPECT_EQ(code.at(i), u'-') << code.toStdString();
            else
                EXPECT_TRUE(alphabet.contains(code.at(i))) << code.toStdString();
        }
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 20);
    const QString backupCode = generateRecoveryCode(26);
    // 26 symbols make six full groups and a last one of two, with six dashes between them.
    EXPECT_EQ(backupCode.size(), 32);
    EXPECT_EQ(backupCode.section(u'-', -1).size(), 2);
}

TEST(Pin, NormalizeRecoveryCode)
{
    const QString code = generateRecoveryCode();
    // remove() edits in place, so it works on a copy.
    const QString bare = QString(code).remove(u'-');
    EXPECT_EQ(normalizeRecoveryCode(code), bare);
    EXPECT_EQ(normalizeRecoveryCode(code.toLower().replace(u'-', u' ')), bare);
    EXPECT_EQ(normalizeRecoveryCode(u("  ") + bare.left(3) + u("--") + bare.mid(3)), bare);
    EXPECT_FALSE(normalizeRecoveryCode(bare.left(23)));
    EXPECT_FALSE(normalizeRecoveryCode(bare + u("A")));
    // Replacing the first symbol keeps the length at 24, so the refusal comes from the alphabet
    // alone.
    EXPECT_FALSE(normalizeRecoveryCode(u("0") + bare.mid(1)));
    EXPECT_FALSE(normalizeRecoveryCode(u("I") + bare.mid(1)));
    // The expected length has to be passed for a longer code. On a refusal value_or gives size 0,
    // a plain mismatch.
    EXPECT_EQ(normalizeRecoveryCode(generateRecoveryCode(26), 26).value_or(QString()).size(), 26);
}
