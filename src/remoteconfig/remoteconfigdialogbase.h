#pragma once

#include "device/ludevice.h"
#include "widgets/dialog_base.h"

#include <QPointer>

class RemoteSetWidget;

// The remote configuration dialog of one online device, run modally by its
// caller: the title bar over the remote configuration window, which it
// fills from the device (session, a fresh copy of the device-information
// block, the connection's user name and password, the IP-channel records)
// before the window builds its menu and opens the first page.
class RemoteConfigDialogBase : public Dialog_Base
{
    Q_OBJECT
public:
    explicit RemoteConfigDialogBase(LUDevice *device, QWidget *parent = nullptr);
    ~RemoteConfigDialogBase() override;

    LUDevice *device() const { return m_device; }
    RemoteSetWidget *remoteSetWidget() const { return m_window; }

public slots:
    void moveWindow(const QPoint &offset);
    void doCloseDialog();
    // Every way out stops the pages' previews and awaited tests first.
    void done(int result) override;

private:
    bool fillDeviceInfo();

    RemoteSetWidget *m_window;
    QPointer<LUDevice> m_device;
};
