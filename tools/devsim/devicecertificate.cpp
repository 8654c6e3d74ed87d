/*
 * Makes, stores and loads the self-signed identity of a device and turns it into an OpenSSL server
 * context. kept() is the usual way in: it reads the key and certificate files, and falls back to
 * renewed() when they are missing or unreadable. renewed() calls generate() and writes the pair to
 * the state folder. Failures in generate() show as a null identity, so callers test isNull().
 * serverContext() converts the Qt objects back to PEM for OpenSSL and keeps the result for later
 * calls.
 */
#include "devicecertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <memory>

namespace {

template <typename T, void (*F)(T *)> struct Deleter
{
    void operator()(T *p) const { F(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Copies the bytes out, because the buffer belongs to the BIO and goes with it.
QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(len));
}

} // namespace

DeviceCertificate DeviceCertificate::generate(const QString &commonName)
{
    DeviceCertificate out;
    PKeyPtr key(EVP_EC_gen("P-256"));
    X509Ptr cert(X509_new());
    if (!key || !cert)
        return out;
    // The version field counts from zero, so 2 means X.509 version 3.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear the serial is a positive number of at most 16 bytes in DER; a set bit
    // would cost an extra leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Validity starts an hour in the past, so a peer whose clock is a little slow does not find
    // the certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    // X.509 allows a common name 64 characters, and OpenSSL refuses to add a longer one.
    const QByteArray cn = commonName.toUtf8().left(64);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(cn.constData()), cn.size(),
                               -1, 0);
    // Issuer and subject are the same, as the certificate is signed with its own key. Signing has
    // to come last, since the signature covers all the fields set above.
    X509_set_issuer_name(cert.get(), name);
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        return out;

    BioPtr certBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key can be read back without a passphrase, as kept() and
    // serverContext() do.
    if (!PEM_write_bio_X509(certBio.get(), cert.get()) ||
        !PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        return out;
    out.certificate = QSslCertificate(bioBytes(certBio.get()), QSsl::Pem);
    out.key = QSslKey(bioBytes(keyBio.get()), QSsl::Ec, QSsl::Pem);
    return out;
}

SSL_CTX *DeviceCertificate::serverContext() const
{
    // The first successful call fills m_serverContext and later ones return it. The pointer stays
    // owned by this object and its copies; a caller must not free it.
    if (m_serverContext || isNull())
        return m_serverContext.get();
    const QByteArray certPem = certificate.toPem();
    const QByteArray keyPem = key.toPem();
    BioPtr certBio(BIO_new_mem_buf(certPem.constData(), int(certPem.size())));
    BioPtr keyBio(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())));
    if (!certBio || !keyBio)
        return nullptr;
    X509Ptr cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    PKeyPtr pkey(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    // These OpenSSL calls return 1 for success. The null tests come first so that none of them
    // sees a null pointer, and a failed attempt is not stored, so the next call tries again.
    if (!cert || !pkey || !context ||
        SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate(context.get(), cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context.get(), pkey.get()) != 1 ||
        SSL_CTX_check_private_key(context.get()) != 1)
        return nullptr;
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    // Clients do not resume sessions: no tickets to make after each
    // handshake.
    SSL_CTX_set_num_tickets(context.get(), 0);
    // The context holds its own references to the certificate and key, so the local pointers may
    // release theirs on return.
    m_serverContext = std::move(context);
    return m_serverContext.get();
}

// Device names come from the fleet file; only plain characters reach a
// file name, the rest is written as hex.
QString DeviceCertificate::pathOf(const QString &stateDir, const QString &deviceName,
                                  const char *suffix)
{
    // A character outside the plain set becomes a percent sign and four hex digits: "cam/1" gives
    // "cam%002f1", which stays inside the folder. The percent sign is itself escaped, so two
    // different names cannot give the same text.
    QString base;
    for (const QChar c : deviceName) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            base += c;
        else if (c == QLatin1Char('-') || c == QLatin1Char('_'))
            base += c;
        else
            base += QStringLiteral("%%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return QDir(stateDir).filePath(base + QLatin1String(suffix));
}

bool DeviceCertificate::write(const QString &stateDir, const QString &deviceName) const
{
    if (!QDir().mkpath(stateDir))
        return false;
    // The key first and owner-only, so that a certificate on disk always
    // has its key beside it.
    QSaveFile keyFile(pathOf(stateDir, deviceName, ".key"));
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves the earlier file as it was.
    if (!keyFile.open(QIODevice::WriteOnly))
        return false;
    // The permissions are set before the first byte of the key is written.
    keyFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    keyFile.write(key.toPem());
    if (!keyFile.commit())
        return false;
    QSaveFile certFile(pathOf(stateDir, deviceName, ".pem"));
    if (!certFile.open(QIODevice::WriteOnly))
        return false;
    certFile.write(certificate.toPem());
    return certFile.commit();
}

DeviceCertificate DeviceCertificate::kept(const QString &stateDir, const QString &deviceName,
                                          const QString &commonName)
{
    if (stateDir.isEmpty())
        return generate(commonName);
    QFile keyFile(pathOf(stateDir, deviceName, ".key"));
    QFile certFile(pathOf(stateDir, deviceName, ".pem"));
    // Both files must open; if either is missing, a new pair is made without a message, as on a
    // first run.
    if (keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly)) {
        DeviceCertificate out;
        out.certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        out.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        if (!out.isNull())
            return out;
        qDebug("devsim: %s: the kept identity is unreadable; a new one replaces it",
               qPrintable(deviceName));
    }
    return renewed(stateDir, deviceName, commonName);
}

DeviceCertificate DeviceCertificate::renewed(const QString &stateDir, const QString &deviceName,
                                             const QString &commonName)
{
    DeviceCertificate out = generate(commonName);
    // A failed generate() is not written, so it cannot replace files already there. A failed write
    // is only logged: the new identity still serves this run.
    if (!stateDir.isEmpty() && !out.isNull() && !out.write(stateDir, deviceName))
        qDebug("devsim: %s: cannot keep its identity in %s", qPrintable(deviceName),
               qPrintable(stateDir));
    return out;
}
