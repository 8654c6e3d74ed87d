#include "remoteconfig/remoteconfigdialogbase.h"

#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/advanced/advancedpages.h"
#include "remoteconfig/alarm/alarmpages.h"
#include "remoteconfig/analysis/analysispages.h"
#include "remoteconfig/capture/capturepages.h"
#include "remoteconfig/device/devicepages.h"
#include "remoteconfig/display/displaypages.h"
#include "remoteconfig/network/networkpages.h"
#include "remoteconfig/record/recordpages.h"
#include "remoteconfig/system/systempages.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "device/deviceblocks.h"

#include <QLabel>

namespace {

// The page classes of every category.
void registerPages()
{
    static const bool done = [] {
        // One registration per folder, a folder per category of the menu.
        DisplayPages::registerAll();
        RecordPages::registerAll();
        CapturePages::registerAll();
        NetworkPages::registerAll();
        AlarmPages::registerAll();
        DevicePages::registerAll();
        SystemPages::registerAll();
        AdvancedPages::registerAll();
        AnalysisPages::registerAll();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

RemoteConfigDialogBase::RemoteConfigDialogBase(LUDevice *device, QWidget *parent)
    : Dialog_Base(new RemoteSetWidget, languageText(611), parent),
      m_window(static_cast<RemoteSetWidget *>(contentWidget())), m_device(device)
{
    registerPages();
    // A tool window that bypasses the window manager gets no keyboard focus
    // under one: the pages' fields must take input.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setDevice(device);
    const bool informed = fillDeviceInfo();
    m_window->buildMenu();
    // Without the device's information no page can be chosen for it: the
    // status line tells, and the menu offers what a bare device has.
    if (informed)
        m_window->openFirstPage();
    if (device)
        connect(device, &LUDevice::loginSuccessful, m_window,
                &RemoteSetWidget::deviceConnectStatus);
}

RemoteConfigDialogBase::~RemoteConfigDialogBase() = default;

bool RemoteConfigDialogBase::fillDeviceInfo()
{
    RemoteDeviceInfo *info = m_window->deviceInfo();
    // Cleared first: a failed read leaves a device without capabilities.
    info->block = QByteArray(DevInfo::Size, '\0');
    if (!m_device)
        return false;
    QLUFactory *session = m_device->getSession();
    const bool read = m_device->queryDevInfo(session, info->block) == 0;
    if (!read) {
        info->block = QByteArray(DevInfo::Size, '\0');
        qCDebug(lcDevice) << "device" << m_device->ID
                          << "information not readable for the remote configuration";
        m_window->statusLabel()->setText(languageText(648) + QLatin1Char(' ') +
                                         languageText(636) + QLatin1Char(' ') +
                                         languageText(650));
    }
    info->session = session;
    info->userName = m_device->User;
    info->password = m_device->Password;
    m_window->setChannelStates(ChannelStates(&m_device->channelRecords));
    return read;
}

void RemoteConfigDialogBase::moveWindow(const QPoint &offset)
{
    MoveWindow(offset);
}

void RemoteConfigDialogBase::doCloseDialog()
{
    done(QDialog::Accepted);
}

void RemoteConfigDialogBase::done(int result)
{
    m_window->stopPreview();
    m_window->stopRemoteTests();
    m_window->detachReplyReceivers();
    Dialog_Base::done(result);
}
