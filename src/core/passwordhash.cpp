/*
 * Turns passwords into salted PBKDF2 strings and checks a typed password against a stored one.
 * Hashing draws a fresh salt, derives 32 bytes and joins scheme, count, salt and hash with '$';
 * checking splits that text, derives again with the stored salt and count, and compares. Text
 * without the scheme prefix is compared through SHA-256 digests instead. The configured count sets
 * the cost of new hashes and decides whether a matching weaker one is reported for rehashing.
 */
#include "passwordhash.h"

#include "core/settings.h"

#include <QByteArray>
#include <QDebug>
#include <QList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace {

constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
const QLatin1String Scheme("pbkdf2-sha256");

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Base64 has no '$', so a well-formed value splits into exactly four parts. The output is written
// only after every check has passed.
bool parse(const QString &stored, Parsed &out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != Scheme)
        return false;
    bool ok = false;
    const qlonglong n = parts[1].toLongLong(&ok);
    if (!ok || n < 1 || n > PasswordHash::MaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != HashBytes)
        return false;
    // The range check above makes the count fit an int.
    out.iterations = int(n);
    out.salt = *salt;
    out.hash = *hash;
    return true;
}

// The password's bytes are wiped when they go out of scope.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    // Wipes only this object's own buffer: if a copy of bytes() were still alive, data() would
    // detach and the copy would keep the password.
    ~SecretBytes() { OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Returns an empty array on failure, which sameBytes() refuses, so a failed derivation in verify()
// ends as a mismatch.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const SecretBytes secret(password);
    QByteArray out(HashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.bytes().constData(), int(secret.bytes().size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), HashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return QByteArray();
    return out;
}

// Both digests are 32 bytes long, so texts of different lengths still reach the constant-time
// comparison.
QByteArray sha256(const QString &text)
{
    const SecretBytes secret(text);
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char *>(secret.bytes().constData()),
           size_t(secret.bytes().size()), reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && !a.isEmpty() &&
           CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

int bounded(int n)
{
    return qBound(1, n, PasswordHash::MaxIterations);
}

} // namespace

QString PasswordHash::iterationsKey()
{
    return QStringLiteral("security/password_hash_iterations");
}

// A value that is not a number gives DefaultIterations, without a second look at "default.ini"; a
// number out of range is clamped, so 20000000 becomes 10000000.
int PasswordHash::iterations()
{
    const QVariant dist = Settings::distValue(iterationsKey(), DefaultIterations);
    bool ok = false;
    const int n = configValue(iterationsKey(), dist).toInt(&ok);
    return ok ? bounded(n) : DefaultIterations;
}

QString PasswordHash::hash(const QString &password)
{
    return hash(password, iterations());
}

QString PasswordHash::hash(const QString &password, int iterations)
{
    iterations = bounded(iterations);
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // The salt buffer starts uninitialized, so a failure here must end the process before a hash
    // is built on it.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltBytes) != 1)
        qFatal("PasswordHash: the random generator failed");
    const QByteArray derived = derive(password, salt, iterations);
    if (derived.isEmpty())
        qFatal("PasswordHash: PBKDF2 failed");
    return Scheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derived.toBase64());
}

PasswordHash::Result PasswordHash::verify(const QString &password, const QString &stored)
{
    Parsed parsed;
    if (parse(stored, parsed)) {
        if (!sameBytes(derive(password, parsed.salt, parsed.iterations), parsed.hash))
            return Result::Mismatch;
        // With 600000 configured, a stored count of 100000 asks for a rehash, while 700000 is a
        // plain match and is not lowered.
        return parsed.iterations < iterations() ? Result::MatchNeedsRehash : Result::Match;
    }
    // Something in the scheme's shape that does not parse is a damaged hash,
    // never a clear-text password that could be typed in.
    if (stored.startsWith(Scheme + QLatin1Char('$')))
        return Result::Mismatch;
    // Clear text of an older database; digests make the comparison
    // independent of where the two texts first differ.
    return sameBytes(sha256(password), sha256(stored)) ? Result::MatchNeedsRehash
                                                       : Result::Mismatch;
}

bool PasswordHash::isHash(const QString &stored)
{
    Parsed parsed;
    return parse(stored, parsed);
}
