/*
 * Decides whether a server's version is newer, whether its file name may be used, and whether a
 * downloaded file matches its signature. Malformed input ends in a refusal, given as false or an
 * empty value, not as an error of its own. The key from updatePublicKey is meant for
 * verifySignature, which reads the signature file itself and checks it over the whole content of
 * the other file.
 */
#include "appupdatecheck.h"

#include "core/logcategories.h"
#include "core/settings.h"

#include <QDebug>
#include <QFile>
#include <QStringList>

#include <openssl/evp.h>

#include <memory>

namespace AppUpdateCheck {

namespace {

constexpr int PublicKeySize = 32;
constexpr int SignatureSize = 64;

// Components as numbers; nullopt when one is not a plain decimal number.
std::optional<QList<qulonglong>> components(const QString &version)
{
    QList<qulonglong> parts;
    for (const QString &text : version.trimmed().split(QLatin1Char('.'))) {
        bool ok = false;
        const qulonglong n = text.toULongLong(&ok);
        // Signs are refused separately because the number conversion can accept them; an empty
        // component, as in "1..2", already fails the conversion.
        if (!ok || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
            return std::nullopt;
        parts << n;
    }
    return parts;
}

QByteArray readSignature(const QString &path)
{
    QFile file(path);
    // The size is checked before readAll, so an oversized file is never loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return QByteArray();
    const QByteArray data = file.readAll();
    // The raw form can't be confused with the text form: 64 Base64 characters decode to at most 48
    // bytes, while a 64-byte signature takes 88.
    if (data.size() == SignatureSize)
        return data;
    const QByteArray decoded = QByteArray::fromBase64(data.trimmed());
    return decoded.size() == SignatureSize ? decoded : QByteArray();
}

} // namespace

bool isNewerVersion(const QString &local, const QString &server)
{
    const auto mine = components(local);
    const auto theirs = components(server);
    if (!mine || !theirs)
        return false;
    const qsizetype n = qMax(mine->size(), theirs->size());
    for (qsizetype i = 0; i < n; ++i) {
        const qulonglong a = mine->value(i, 0);
        const qulonglong b = theirs->value(i, 0);
        // The first difference decides: for local "2.0" and server "1.9.9", 2 against 1 gives
        // false and the rest is not read.
        if (a != b)
            return b > a;
    }
    return false;
}

QString safeBaseName(const QString &serverName)
{
    // Two dots are refused anywhere, so "a..b" fails too.
    if (serverName.isEmpty() || serverName == QLatin1String(".") ||
        serverName.contains(QLatin1String("..")) || serverName.contains(QLatin1Char('/')) ||
        serverName.contains(QLatin1Char('\\')) || serverName.contains(QChar(0)))
        return QString();
    return serverName;
}

QByteArray updatePublicKey()
{
    const QByteArray key = QByteArray::fromBase64(
        Settings::distValue(QStringLiteral("function-customize/update_public_key"))
            .toString()
            .toLatin1());
    // An empty result makes verifySignature fail, so without a valid key no file verifies.
    return key.size() == PublicKeySize ? key : QByteArray();
}

bool verifySignature(const QString &filePath, const QString &signaturePath,
                     const QByteArray &publicKey)
{
    if (publicKey.size() != PublicKeySize)
        return false;
    const QByteArray signature = readSignature(signaturePath);
    QFile file(filePath);
    if (signature.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // Ed25519 as OpenSSL 3.0 verifies it takes the whole message at once.
    // A read-only mapping gives it that without a copy on the heap: the
    // pages come from the file and go again under memory pressure.
    const qint64 size = file.size();
    // A mapping of zero bytes fails, so an empty file skips it and is verified as a message of
    // length 0 with a valid pointer. The mapping lasts as long as the QFile, which must outlive
    // the verification.
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !mapped) {
        qCDebug(lcUpdate) << "client update: cannot map" << filePath << file.errorString();
        return false;
    }
    static const uchar empty = 0;
    const uchar *data = mapped ? mapped : &empty;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    size_t(publicKey.size())),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing and OpenSSL rejects a
    // separate one.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; a mismatch gives 0 and other errors can be negative, so testing for
    // non-zero would accept them.
    const bool ok =
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                         size_t(signature.size()),
                         data, size_t(size)) == 1;
    if (!ok)
        qCDebug(lcUpdate) << "client update: the signature of" << filePath << "does not verify";
    return ok;
}

QString signaturePathOf(const QString &installerPath)
{
    return installerPath + QStringLiteral(".sig");
}

} // namespace AppUpdateCheck
