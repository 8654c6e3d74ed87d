#pragma once

#include "widgets/widget_dialogbase.h"

class LUDevice;
class QPushButton;
struct LogNodeIds;

// The question a changed device certificate puts to the operator: the
// SHA-256 fingerprint pinned so far and the one the device shows now, side
// by side, to be compared with what the device's own screen or its
// installer says before the new one is trusted.
class CertificateTrustContent : public Widget_DialogBase
{
    Q_OBJECT
public:
    CertificateTrustContent(const QString &device, const QString &pinned,
                            const QString &presented, QWidget *parent = nullptr);

    QString pinnedText() const;
    QString presentedText() const;
    QPushButton *trustButton() const { return m_trust; }

private:
    QString m_pinned;
    QString m_presented;
    QPushButton *m_trust;
};

// Whether the device (of either family) was refused for a certificate
// other than its pinned one, so that the change can be trusted here.
bool hasChangedCertificate(const LUDevice *device);

// Shows both fingerprints and, when a user with the device-management
// right confirms, pins the certificate shown, logs the choice in the
// operation log (against the device's node) and logs the device in again.
// The device keeps its row, groups, windows and schedules. True when the
// new certificate was trusted.
bool trustChangedCertificate(LUDevice *device, const LogNodeIds &node);
// The same, logged against the device's first node in the group tree (or
// none when it is in no group): what the toast's link asks for.
bool trustChangedCertificate(LUDevice *device);
