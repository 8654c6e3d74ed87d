#pragma once

#include "device/ludevice.h"
#include "widgets/dialog_base.h"

#include <QPointer>


// The remote configuration dialog of one device, run modally by its caller.
// Stand-in until the remote configuration pages exist: it names the device
// and says that its configuration pages are not available in this build;
// it reads and writes nothing on the device.
// Whether the firmware-upgrade dialog may pop up when a device reports an
// upgrade. The start-up routine allows it once the main window is shown;
// until then reports only update the device's progress. The dialog itself
// is part of the remote configuration and reads this switch.
void setFtpUpgradePopupEnabled(bool enabled);
bool ftpUpgradePopupEnabled();

class RemoteConfigDialogBase : public Dialog_Base
{
    Q_OBJECT
public:
    explicit RemoteConfigDialogBase(LUDevice *device, QWidget *parent = nullptr);
    ~RemoteConfigDialogBase() override;

    LUDevice *device() const { return m_device; }

private:
    QPointer<LUDevice> m_device;
};
