#pragma once

// A self-signed certificate with a fresh EC P-256 key, as a device makes
// for itself: cheap enough to give every emulated device its own.

#include <QSslCertificate>
#include <QSslKey>

#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

struct DeviceCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    static DeviceCertificate generate(const QString &commonName);
    // A device's identity across runs: with a state folder, the key and
    // certificate kept there under the device's name (made and written on
    // first use); without one, a new identity for every run.
    static DeviceCertificate kept(const QString &stateDir, const QString &deviceName,
                                  const QString &commonName);
    // A new identity, written to the state folder when there is one, so
    // that the next run keeps it too.
    static DeviceCertificate renewed(const QString &stateDir, const QString &deviceName,
                                     const QString &commonName);
    bool isNull() const { return certificate.isNull() || key.isNull(); }
    // The server side of TLS with this identity (TLS 1.2 or later, no
    // client certificate), made on first use and shared by copies; null
    // for a null or unusable identity.
    SSL_CTX *serverContext() const;

private:
    static QString pathOf(const QString &stateDir, const QString &deviceName,
                          const char *suffix);
    bool write(const QString &stateDir, const QString &deviceName) const;

    mutable std::shared_ptr<SSL_CTX> m_serverContext;
};
