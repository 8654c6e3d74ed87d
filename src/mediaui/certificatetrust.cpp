/*
 * Lets an operator accept a device certificate that differs from the pinned one. DeviceOptions
 * supplies the pinned and the presented fingerprint for the device's address and port, a modal
 * dialog shows both, and on acceptance the presented one is pinned, logged and used for a new
 * login. The steps depend on their order: each failed check returns false before anything is
 * changed.
 */
#include "mediaui/certificatetrust.h"

#include "data/dataservices.h"
#include "data/grouplogids.h"
#include "data/lucuruserright.h"
#include "data/lulog.h"
#include "device/deviceoptions.h"
#include "device/ludevice.h"
#include "mediaui/liveviewflags.h"
#include "widgets/dialog_base.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// In groups of four, as fingerprints are read out and compared.
QString grouped(const QString &hex)
{
    QString text;
    // A SHA-256 fingerprint has 64 hex digits, which gives two lines of eight groups: a space goes
    // before digits 4, 8 and so on, and a line break before digit 32.
    for (int i = 0; i < hex.size(); i += 4) {
        if (i)
            text += i % 32 == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
        text += hex.mid(i, 4);
    }
    return text;
}

QLabel *fingerprintLabel(const QString &hex, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(grouped(hex), parent);
    label->setObjectName(name);
    // With equally wide digits the groups of both fingerprints line up and can be compared by eye.
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

CertificateTrustContent::CertificateTrustContent(const QString &device, const QString &pinned,
                                                 const QString &presented, QWidget *parent)
    : Widget_DialogBase(parent), m_pinned(pinned), m_presented(presented),
      m_trust(new QPushButton(tr("Trust the new certificate"), this))
{
    auto *grid = new QGridLayout(this);
    auto *intro = new QLabel(
        tr("%1 shows a certificate other than the one trusted so far. Trust the new one only "
           "when its fingerprint is the device's own (its screen or its installer says it).")
            .arg(device),
        this);
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Trusted so far (SHA-256)"), this), 1, 0);
    grid->addWidget(new QLabel(tr("Shown now (SHA-256)"), this), 1, 1);
    grid->addWidget(fingerprintLabel(pinned, QStringLiteral("pinnedFingerprint"), this), 2, 0);
    grid->addWidget(fingerprintLabel(presented, QStringLiteral("presentedFingerprint"), this), 2,
                    1);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(tr("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(m_trust);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // The buttons only report a result through doneRequest; the pinning happens in
    // trustChangedCertificate() once the dialog has returned.
    connect(m_trust, &QPushButton::clicked, this,
            [this] { emit doneRequest(RESULT_ACCEPTED, nullptr); });
    connect(cancel, &QPushButton::clicked, this,
            [this] { emit doneRequest(RESULT_CANCEL, nullptr); });
}

QString CertificateTrustContent::pinnedText() const
{
    return m_pinned;
}

QString CertificateTrustContent::presentedText() const
{
    return m_presented;
}

bool hasChangedCertificate(const LUDevice *device)
{
    // Required by the call but not used here; only the yes or no counts. A null device gives
    // false.
    QString pinned, presented;
    return device &&
           DeviceOptions::refusedCertificate(device->Address, device->Port, &pinned, &presented);
}

bool trustChangedCertificate(LUDevice *device, const LogNodeIds &node)
{
    // The right is checked before anything is shown. No device, no user rights or a missing right
    // all end in the same toast.
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!device || !rights || !rights->hasDeviceRight()) {
        liveview::toast(1482);
        return false;
    }
    // Asked again here, because the refusal may be gone since the caller last looked. Then there
    // is nothing to decide, and the function ends without a message.
    QString pinned, presented;
    if (!DeviceOptions::refusedCertificate(device->Address, device->Port, &pinned, &presented))
        return false;
    Dialog_Base dialog(new CertificateTrustContent(device->Name, pinned, presented),
                       CertificateTrustContent::tr("Device certificate changed"));
    // Accepted only by the button: a window closed any other way (0 is
    // also what a plain rejection returns) trusts nothing.
    if (dialog.exec() != RESULT_ACCEPTED)
        return false;
    // What was shown is what is pinned: a certificate that changed again
    // meanwhile is refused, and the question comes again.
    if (!DeviceOptions::trustCertificate(device->Address, device->Port, presented))
        return false;
    // Logged only after the pin was stored, so the log holds no trust that failed. The login comes
    // last because it needs the new pin to be accepted.
    logTrustCertificate(node, presented);
    device->login();
    return true;
}

bool trustChangedCertificate(LUDevice *device)
{
    // Only looks up the node for the log; the checks and the question are in the other overload.
    return trustChangedCertificate(device, logIdsOf(device));
}
