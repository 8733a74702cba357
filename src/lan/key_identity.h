#pragma once

#include <QByteArray>
#include <QString>

// A machine's long-lived Ed25519 identity, used both as host and as client. Only its 32-byte
// seed needs keeping; the public key is derived from it.
class KeyIdentity
{
public:
    // An empty identity, only a placeholder until a real one is assigned.
    KeyIdentity() = default;
    // A new identity from 32 secure random bytes.
    static KeyIdentity generate();
    // The identity of a stored seed; refuses (throws LanException) a seed that is not 32 bytes.
    static KeyIdentity fromSeed(const QByteArray &seed);

    const QByteArray &seed() const { return seed_; }
    const QByteArray &publicKey() const { return publicKey_; }
    // The Ed25519 signature of `message`.
    QByteArray sign(const QByteArray &message) const;

private:
    KeyIdentity(QByteArray seed, QByteArray publicKey);

    QByteArray seed_;
    QByteArray publicKey_;
};

// The device id of a public key: the first 16 lower-case hex digits of its SHA-256.
QString fingerprintOf(const QByteArray &publicKey);
