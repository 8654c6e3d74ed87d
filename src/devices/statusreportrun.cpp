#include "statusreportrun.h"

#include "core/languagetable.h"
#include "core/userprompt.h"
#include "data/luclock.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "distributor/devmsgdistributor.h"

#include <QTimer>

namespace {

constexpr int NothingAskedText = 91200;
constexpr int SilentDevicesText = 91201;
constexpr int NotWrittenText = 91202;

DevMsgDistributor *distributor()
{
    return Service::getDevMsgDistributor();
}

} // namespace

StatusReportRun::StatusReportRun(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &StatusReportRun::OnTimeOut);
    if (DevMsgDistributor *hub = distributor()) {
        connect(hub, &DevMsgDistributor::StatusReportAllGet, this, &StatusReportRun::StopTimer);
        connect(hub, &DevMsgDistributor::LastReportAllGet, this, &StatusReportRun::StopTimer);
    }
}

bool StatusReportRun::start(const QList<LUDevice *> &devices)
{
    m_timer->stop();
    m_asked.clear();
    DevMsgDistributor *hub = distributor();
    // Only a logged-in device can answer; counting the others (a device
    // still connecting has a session too) would keep the report from ever
    // being complete.
    for (LUDevice *device : devices) {
        if (device && device->getSession() && device->getLoginState() == LUDevice::Online)
            m_asked << device;
    }
    if (!hub || m_asked.isEmpty()) {
        m_asked.clear();
        UserPrompt::tell(languageText(NothingAskedText));
        return false;
    }
    hub->setReportDeviceCount(int(m_asked.size()));
    for (const QPointer<LUDevice> &device : std::as_const(m_asked)) {
        DevSimpleCmd(device->getSession(), StatusCommand, CommandArgument, 0, 0);
        DevSimpleCmd(device->getSession(), LastReportCommand, CommandArgument, 0, 0);
    }
    m_timer->start(LUClock::instance()->timerInterval(WaitMs));
    return true;
}

bool StatusReportRun::isWaiting() const
{
    return m_timer->isActive();
}

QList<LUDevice *> StatusReportRun::askedDevices() const
{
    QList<LUDevice *> devices;
    for (const QPointer<LUDevice> &device : m_asked) {
        if (device)
            devices << device;
    }
    return devices;
}

void StatusReportRun::StopTimer()
{
    if (!isWaiting())
        return;
    const DevMsgDistributor *hub = distributor();
    if (hub && hub->reportBlocksReady() && hub->reportRecordsReady())
        finish();
}

void StatusReportRun::OnTimeOut()
{
    DevMsgDistributor *hub = distributor();
    if (!hub || m_asked.isEmpty())
        return;
    // A device answered when both its status block and its status records
    // came: a block may be one the device pushed of its own accord.
    const QList<LUDevice *> answered = hub->answeredDevices();
    QStringList silent;
    for (LUDevice *device : askedDevices()) {
        if (!answered.contains(device))
            silent << device->Name;
    }
    if ((hub->reportBlocksReady() && hub->reportRecordsReady()) || silent.isEmpty()) {
        finish();
        return;
    }
    m_asked.clear();
    // Replies that are still on their way must not complete a report
    // nobody waits for any more.
    hub->setReportDeviceCount(0);
    UserPrompt::tell(languageText(SilentDevicesText).arg(silent.join(QStringLiteral(", "))));
}

void StatusReportRun::finish()
{
    m_timer->stop();
    m_asked.clear();
    // The distributor names the file it wrote.
    if (distributor()->writeStatusReport().isEmpty())
        UserPrompt::tell(languageText(NotWrittenText));
}
