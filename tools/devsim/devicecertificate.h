#pragma once

// A self-signed certificate with a fresh EC P-256 key, as a device makes
// for itself: cheap enough to give every emulated device its own.

#include <QSslCertificate>
#include <QSslKey>

struct DeviceCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    static DeviceCertificate generate(const QString &commonName);
    bool isNull() const { return certificate.isNull() || key.isNull(); }
};
