/*
 * Builds a machine's identity from its seed: generate passes fresh random bytes through fromSeed,
 * which derives the public key, so the two halves of the pair match.
 */
#include "lan/key_identity.h"

#include "domain/app_exception.h"
#include "lan/lan_crypto.h"

KeyIdentity::KeyIdentity(QByteArray seed, QByteArray publicKey)
    : seed_(std::move(seed))
    , publicKey_(std::move(publicKey))
{ }

KeyIdentity KeyIdentity::generate()
{
    return fromSeed(lancrypto::randomBytes(32));
}

KeyIdentity KeyIdentity::fromSeed(const QByteArray &seed)
{
    if (seed.size() != 32)
        throw LanException(QStringLiteral("Khóa định danh của máy không hợp lệ."));
    return KeyIdentity(seed, lancrypto::ed25519PublicKey(seed));
}

QByteArray KeyIdentity::sign(const QByteArray &message) const
{
    return lancrypto::ed25519Sign(seed_, message);
}

QString fingerprintOf(const QByteArray &publicKey)
{
    // Sixteen hex digits cover the first 8 of the hash's 32 bytes.
    return QString::fromLatin1(lancrypto::sha256(publicKey).toHex().left(16));
}
