/*
 * Wraps OpenSSL for random bytes, SHA-256, HKDF, AES-256-GCM, X25519 key agreement and Ed25519
 * signatures, with QByteArray going in and out. Failures while producing output throw
 * std::runtime_error, while sealed data, peer keys and signatures that do not hold up give nullopt
 * or false, so callers can turn down a peer without catching exceptions. The free functions keep
 * no state between calls. AesGcmKey is the exception: it holds two prepared cipher contexts for
 * sealing and opening many messages under one key.
 */
#include "lan/lan_crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace lancrypto {
namespace {

// These deleters let unique_ptr free OpenSSL objects on every path out of a function, including a
// throw from fail().
struct PkeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
struct PkeyCtxFree { void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); } };
struct MdCtxFree { void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); } };
struct CipherCtxFree { void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); } };
struct KdfFree { void operator()(EVP_KDF *p) const { EVP_KDF_free(p); } };
struct KdfCtxFree { void operator()(EVP_KDF_CTX *p) const { EVP_KDF_CTX_free(p); } };
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// OpenSSL works on unsigned char. The const overload reads the shared buffer as it is; the other
// calls data(), which first detaches the array, so writing cannot change another copy.
const unsigned char *u(const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); }
unsigned char *u(QByteArray &b) { return reinterpret_cast<unsigned char *>(b.data()); }

[[noreturn]] void fail(const char *what) { throw std::runtime_error(what); }

// OpenSSL checks the length for the key type, so a key that is not 32 bytes long ends in the
// exception.
Pkey rawPrivate(int type, const QByteArray &key)
{
    Pkey pkey(EVP_PKEY_new_raw_private_key(type, nullptr, u(key), size_t(key.size())));
    if (!pkey)
        fail("A private key could not be loaded.");
    return pkey;
}

// Returns null instead of throwing, since a public key may come from a peer. Callers must check
// the result before using it.
Pkey rawPublic(int type, const QByteArray &key)
{
    return Pkey(EVP_PKEY_new_raw_public_key(type, nullptr, u(key), size_t(key.size())));
}

QByteArray rawPublicOf(EVP_PKEY *pkey)
{
    // X25519 and Ed25519 public keys are both 32 bytes long, so one size serves both.
    QByteArray out(32, Qt::Uninitialized);
    size_t len = 32;
    if (EVP_PKEY_get_raw_public_key(pkey, u(out), &len) != 1 || len != 32)
        fail("A public key could not be read.");
    return out;
}

// Bytes of the full GCM tag. Sealed data is the ciphertext followed by this tag, so it is 16 bytes
// longer than the plain text.
constexpr int tagSize = 16;

} // namespace

QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    // The buffer starts uninitialized, so a failure must throw: returning it would pass off
    // leftover memory as random bytes.
    if (RAND_bytes(u(out), n) != 1)
        fail("The secure random generator failed.");
    return out;
}

QByteArray sha256(const QByteArray &data)
{
    QByteArray out(32, Qt::Uninitialized);
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), u(out), &len, EVP_sha256(), nullptr) != 1)
        fail("SHA-256 failed.");
    return out;
}

// Derives `length` bytes from the key material; `info` separates keys made for different uses from
// the same `ikm` and `salt`. HKDF with SHA-256 yields at most 255 * 32 = 8160 bytes, and a longer
// request ends in the exception.
QByteArray hkdfSha256(
    const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length)
{
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        fail("HKDF is not available.");
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    // OSSL_PARAM takes non-const pointers. Calling data() on these copies detaches them, so the
    // caller's arrays are not touched, and they must live until the derivation is done because the
    // parameters only point at them.
    QByteArray ikmCopy = ikm, saltCopy = salt, infoCopy = info;
    // A writable array for the same reason. The size 0 passed with it below makes OpenSSL measure
    // the string itself.
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikmCopy.data(), size_t(ikmCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), size_t(infoCopy.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(length, Qt::Uninitialized);
    if (!ctx || EVP_KDF_derive(ctx.get(), u(out), size_t(length), params) != 1)
        fail("HKDF failed.");
    // Wipes the detached copy of the key material before its memory is released; the caller's
    // `ikm` keeps its contents.
    OPENSSL_cleanse(ikmCopy.data(), size_t(ikmCopy.size()));
    return out;
}

// Encrypts one message and appends the tag: 100 bytes of plain text give 116. A nonce must never
// be used twice with the same key, because GCM then loses both secrecy and authenticity; choosing
// it is up to the caller.
QByteArray aesGcmSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    QByteArray out(plain.size() + tagSize, Qt::Uninitialized);
    int len = 0, tail = 0;
    // The order of the calls matters: the cipher is chosen first, then the nonce length, and only
    // then are key and nonce loaded. The tag can be read only after the final step.
    if (!ctx || key.size() != 32 || nonce.size() != 12
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), u(out), &len, u(plain), int(plain.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), u(out) + len, &tail) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, u(out) + plain.size()) != 1)
        fail("AES-GCM encryption failed.");
    return out;
}

// Reverses aesGcmSeal(). Wrong sizes, a wrong key or nonce and altered data all give nullopt,
// without telling which it was. A 16-byte input is a bare tag and opens to an empty array; 15
// bytes are refused.
std::optional<QByteArray> aesGcmOpen(
    const QByteArray &key, const QByteArray &nonce, const QByteArray &sealed)
{
    if (sealed.size() < tagSize || key.size() != 32 || nonce.size() != 12)
        return std::nullopt;
    const qsizetype n = sealed.size() - tagSize;
    // A separate copy, because the call that sets the tag takes a non-const pointer.
    QByteArray tag = sealed.right(tagSize);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    QByteArray out(n, Qt::Uninitialized);
    int len = 0, tail = 0;
    // The update step writes plain text before anything has been verified. Only the final step
    // compares the tag, so `out` may be returned only after that succeeds.
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) != 1
        || EVP_DecryptUpdate(ctx.get(), u(out), &len, u(sealed), int(n)) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, u(tag)) != 1
        || EVP_DecryptFinal_ex(ctx.get(), u(out) + len, &tail) != 1)
        return std::nullopt;
    return out;
}

// Loads the key into one context per direction with no nonce yet. seal() and open() then set just
// the nonce, which saves preparing the key for each message.
AesGcmKey::AesGcmKey(const QByteArray &key)
    : encrypt_(EVP_CIPHER_CTX_new())
    , decrypt_(EVP_CIPHER_CTX_new())
{
    if (!encrypt_ || !decrypt_ || key.size() != 32
        || EVP_EncryptInit_ex(encrypt_, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(encrypt_, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1
        || EVP_EncryptInit_ex(encrypt_, nullptr, nullptr, u(key), nullptr) != 1
        || EVP_DecryptInit_ex(decrypt_, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(decrypt_, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1
        || EVP_DecryptInit_ex(decrypt_, nullptr, nullptr, u(key), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so both contexts are freed here.
        // Freeing a null pointer is allowed, which covers the case where only one was allocated.
        EVP_CIPHER_CTX_free(encrypt_);
        EVP_CIPHER_CTX_free(decrypt_);
        fail("AES-GCM could not start.");
    }
}

AesGcmKey::~AesGcmKey()
{
    // Freeing wipes the key schedule.
    EVP_CIPHER_CTX_free(encrypt_);
    EVP_CIPHER_CTX_free(decrypt_);
}

// Encrypts `head` and `body` as one message without first joining them in a buffer. A 100-byte
// body gives n = 101 and a result of 117 bytes: 1 for the head, 100 for the body, 16 for the tag.
// The context carries the state of the current message, so two threads must not seal with the same
// object at once.
QByteArray AesGcmKey::seal(const QByteArray &nonce, char head, const QByteArray &body)
{
    const qsizetype n = 1 + body.size();
    QByteArray out(n + tagSize, Qt::Uninitialized);
    const unsigned char first = static_cast<unsigned char>(head);
    int len = 0, rest = 0, tail = 0;
    // GCM is a stream mode: each update gives back exactly as many bytes as it was given.
    if (nonce.size() != 12
        || EVP_EncryptInit_ex(encrypt_, nullptr, nullptr, nullptr, u(nonce)) != 1
        || EVP_EncryptUpdate(encrypt_, u(out), &len, &first, 1) != 1 || len != 1
        || EVP_EncryptUpdate(encrypt_, u(out) + 1, &rest, u(body), int(body.size())) != 1
        || EVP_EncryptFinal_ex(encrypt_, u(out) + 1 + rest, &tail) != 1
        || EVP_CIPHER_CTX_ctrl(encrypt_, EVP_CTRL_GCM_GET_TAG, tagSize, u(out) + n) != 1)
        fail("AES-GCM encryption failed.");
    return out;
}

// The counterpart of seal(): 117 sealed bytes give 101, with the head byte still in front of the
// body for the caller to split off. It uses its own context, so opening does not disturb the
// sealing state.
std::optional<QByteArray> AesGcmKey::open(const QByteArray &nonce, const QByteArray &sealed)
{
    if (sealed.size() < tagSize || nonce.size() != 12)
        return std::nullopt;
    const qsizetype n = sealed.size() - tagSize;
    QByteArray out(n, Qt::Uninitialized);
    unsigned char tag[tagSize];
    std::memcpy(tag, sealed.constData() + n, tagSize);
    int len = 0, tail = 0;
    // As in aesGcmOpen(), the decrypted bytes count only once the final step has accepted the tag.
    if (EVP_DecryptInit_ex(decrypt_, nullptr, nullptr, nullptr, u(nonce)) != 1
        || EVP_DecryptUpdate(decrypt_, u(out), &len, u(sealed), int(n)) != 1
        || EVP_CIPHER_CTX_ctrl(decrypt_, EVP_CTRL_GCM_SET_TAG, tagSize, tag) != 1
        || EVP_DecryptFinal_ex(decrypt_, u(out) + len, &tail) != 1)
        return std::nullopt;
    return out;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Only the contents are compared in constant time; a difference in length returns at once and
    // can show in the timing.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

X25519KeyPair x25519Generate()
{
    X25519KeyPair pair;
    // Any 32 random bytes will do, because X25519 itself fixes the bits it needs when the key is
    // used.
    pair.privateKey = randomBytes(32);
    Pkey pkey = rawPrivate(EVP_PKEY_X25519, pair.privateKey);
    pair.publicKey = rawPublicOf(pkey.get());
    return pair;
}

// Both sides get the same 32 bytes from their own private key and the other's public key. This is
// raw curve output, so it should go through a derivation such as hkdfSha256() before serving as a
// key. A peer key that cannot be used gives nullopt.
std::optional<QByteArray> x25519Shared(const QByteArray &privateKey, const QByteArray &peerPublic)
{
    if (privateKey.size() != 32 || peerPublic.size() != 32)
        return std::nullopt;
    Pkey own = rawPrivate(EVP_PKEY_X25519, privateKey);
    Pkey peer = rawPublic(EVP_PKEY_X25519, peerPublic);
    if (!peer)
        return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    QByteArray out(32, Qt::Uninitialized);
    size_t len = 32;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1
        || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1
        || EVP_PKEY_derive(ctx.get(), u(out), &len) != 1 || len != 32)
        return std::nullopt;
    return out;
}

// The same seed always gives the same public key, so storing the seed is enough to restore an
// identity.
QByteArray ed25519PublicKey(const QByteArray &seed)
{
    Pkey pkey = rawPrivate(EVP_PKEY_ED25519, seed);
    return rawPublicOf(pkey.get());
}

QByteArray ed25519Sign(const QByteArray &seed, const QByteArray &message)
{
    Pkey pkey = rawPrivate(EVP_PKEY_ED25519, seed);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    QByteArray sig(64, Qt::Uninitialized);
    size_t len = 64;
    // No digest is named because Ed25519 does its own hashing. It also needs the whole message in
    // one call, so there is no update step.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1
        || EVP_DigestSign(ctx.get(), u(sig), &len, u(message), size_t(message.size())) != 1
        || len != 64)
        fail("Ed25519 signing failed.");
    return sig;
}

// A key or signature of the wrong length is simply not valid and gives false, the same answer as a
// signature that does not match.
bool ed25519Verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &sig)
{
    if (publicKey.size() != 32 || sig.size() != 64)
        return false;
    Pkey pkey = rawPublic(EVP_PKEY_ED25519, publicKey);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // OpenSSL may report failure as 0 or as a negative number, so only a result of exactly 1
    // counts as a valid signature.
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1
        && EVP_DigestVerify(ctx.get(), u(sig), size_t(sig.size()), u(message), size_t(message.size()))
        == 1;
}

} // namespace lancrypto
