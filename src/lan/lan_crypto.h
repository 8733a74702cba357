#pragma once

#include <QByteArray>

#include <optional>

struct evp_cipher_ctx_st;

// The primitives of the LAN link, all from OpenSSL's libcrypto. Keys and signatures are raw
// bytes: 32-byte Ed25519 seeds and public keys, 64-byte signatures, 32-byte X25519 keys.
namespace lancrypto {

// `n` bytes from the system's secure random generator; throws std::runtime_error when it
// cannot give them.
QByteArray randomBytes(int n);

QByteArray sha256(const QByteArray &data);

// HKDF-SHA256 of `ikm` with `salt` and `info`, `length` bytes.
QByteArray hkdfSha256(
    const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length);

// AES-256-GCM without associated data: the ciphertext followed by the 16-byte tag. Throws
// std::runtime_error when the cipher fails.
QByteArray aesGcmSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain);
// The plaintext, or nothing when the input is shorter than the tag, was changed, or was
// sealed under another key or nonce.
std::optional<QByteArray> aesGcmOpen(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &sealed);

// One AES-256-GCM key for a stream of records, each under its own nonce: the key schedule is
// computed once rather than per record. Seals and opens exactly as aesGcmSeal and aesGcmOpen
// do. Throws std::runtime_error when the key is not 32 bytes or the cipher cannot start.
class AesGcmKey
{
public:
    explicit AesGcmKey(const QByteArray &key);
    ~AesGcmKey();
    AesGcmKey(const AesGcmKey &) = delete;
    AesGcmKey &operator=(const AesGcmKey &) = delete;

    // aesGcmSeal of the plaintext `head` byte followed by `body`, without joining them first.
    QByteArray seal(const QByteArray &nonce, char head, const QByteArray &body);
    std::optional<QByteArray> open(const QByteArray &nonce, const QByteArray &sealed);

private:
    ::evp_cipher_ctx_st *encrypt_ = nullptr;
    ::evp_cipher_ctx_st *decrypt_ = nullptr;
};

// Equal lengths and equal bytes, in time that does not depend on where they differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// An X25519 key pair for one handshake.
struct X25519KeyPair
{
    QByteArray privateKey;
    QByteArray publicKey;
};
X25519KeyPair x25519Generate();
// The shared secret, or nothing when the peer's key is unusable (a low-order point gives an
// all-zero secret, which OpenSSL refuses).
std::optional<QByteArray> x25519Shared(const QByteArray &privateKey, const QByteArray &peerPublic);

// The Ed25519 public key of a 32-byte seed.
QByteArray ed25519PublicKey(const QByteArray &seed);
QByteArray ed25519Sign(const QByteArray &seed, const QByteArray &message);
bool ed25519Verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &sig);

} // namespace lancrypto
