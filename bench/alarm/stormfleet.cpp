/*
 * Sets up a client in this process over a fleet of emulated recorders, then drives and counts
 * their alarm reports. prepareClient readies the fixtures, the login and the log writer, has start
 * bring the recorders online, and then switches on alarms and sound. The generated device name
 * ties it together: the emulator, the database rows and the later commands all use it.
 */
#include "stormfleet.h"

#include "benchrun.h"
#include "support/dbfixture.h"
#include "support/devicefixture.h"
#include "support/groupsfixture.h"
#include "support/residentmemory.h"

#include "core/settings.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "distributor/devmsgdistributor.h"

#include <QFile>
#include <QJsonArray>

#include <unistd.h>

using namespace GroupsFixture;

StormFleet::StormFleet(QString prefix, int devices, int channels)
    : m_prefix(std::move(prefix)), m_devices(devices), m_channels(channels)
{
}

// Pads to two digits from ten devices on: the third of 12 ends in "03", the third of 4 in "3".
QString StormFleet::name(int device) const
{
    return m_prefix + QStringLiteral("%1").arg(device, m_devices >= 10 ? 2 : 1, 10, QLatin1Char('0'));
}

QString StormFleet::start(DevsimFixture *devsim) const
{
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    QJsonArray fleet;
    for (int d = 1; d <= m_devices; ++d)
        fleet.append(DevsimFixture::device(name(d), QStringLiteral("dvr"), {}, {},
                                           {{"users", users}, {"channels", m_channels}}));
    // Comes before the rows are written, since each row needs the port its recorder listens on.
    if (const QString error = startFleet(devsim, fleet); !error.isEmpty())
        return error;
    const qint64 group = addGroup(QStringLiteral("Storm"), 0);
    for (int d = 1; d <= m_devices; ++d) {
        const qint64 id = addDevice(name(d), QStringLiteral("127.0.0.1"), devsim->port(name(d)),
                                    m_channels);
        // The same password the emulated user got above, so that the login can succeed.
        exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, id});
        const qint64 node = addGroupDevice(group, id, name(d), d);
        for (int c = 0; c < m_channels; ++c)
            addChannel(node, QStringLiteral("c%1").arg(c), c, c);
    }
    startModels();
    const QString prefix = m_prefix;
    // Waits up to 120 s; devices whose name has another prefix don't hold it up.
    const bool online = BenchRun::waitUntil(
        [&prefix] {
            for (LUDevice *device : Service::getDevicesModel()->devices())
                if (device->Name.startsWith(prefix) &&
                    device->getLoginState() != LUDevice::Online)
                    return false;
            return true;
        },
        120000);
    return online ? QString() : QStringLiteral("not every emulated recorder logged in");
}

// Returns an empty string on success, else what start reported; in that case alarms and sound stay
// untouched.
QString StormFleet::prepareClient(DevsimFixture *devsim, Listening listening) const
{
    setUp();
    reset();
    login(LUUser::SuperUser);
    LULogWriter::startThread();
    if (const QString error = start(devsim); !error.isEmpty())
        return error;
    // The silent player is in place before alarm sound is enabled below, so the storm plays
    // nothing aloud.
    AlarmSoundPlayer::setFactory([] { return std::make_unique<SilentPlayer>(); });
    Settings::instance()->motionSound.setValue(QStringLiteral("/sounds/motion.wav"));
    for (LUGroup *g : Service::getGroupsModel()->groups()) {
        for (LUGroupDevice *n : g->groupDevices()) {
            // Subscribed goes through the setter; otherwise just the field is set, bypassing
            // whatever else the setter does.
            if (listening == Listening::Subscribed)
                n->setAlarmEnabled(true);
            else
                n->alarmEnabled = true;
        }
    }
    Service::getDevMsgDistributor()->setAlarmSoundEnabled(true);
    return QString();
}

// A sum over the fleet; a reply without a "sent" number adds 0.
qint64 StormFleet::reportsSent(DevsimFixture &devsim) const
{
    qint64 sent = 0;
    for (int d = 1; d <= m_devices; ++d)
        sent += devsim.command({{"cmd", "alarmReports"}, {"device", name(d)}})
                    .value(QStringLiteral("sent"))
                    .toInteger();
    return sent;
}

// Stops at the first device that refuses, leaving those before it on the new period.
bool StormFleet::setAlarmPeriod(DevsimFixture &devsim, int ms) const
{
    for (int d = 1; d <= m_devices; ++d)
        if (!devsim.ok({{"cmd", "alarmPeriod"}, {"device", name(d)}, {"ms", ms}}))
            return false;
    return true;
}

double residentMb()
{
    return residentMegabytes();
}

qint64 alarmLogRows()
{
    return value(QStringLiteral("SELECT COUNT(*) FROM TAlarmLog")).toLongLong();
}
