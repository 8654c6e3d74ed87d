#pragma once

// What the download tests share: a recorder of the emulator logged in
// through the facade as the device of one group-tree channel, its records
// of a day as a playback window keeps them, toasts, and a clock to step.

#include "playback/rulerrecordentry.h"

#include "core/languagetable.h"
#include "core/serviceslot.h"
#include "core/settings.h"
#include "data/luclock.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/ludevice.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_popup.h"

#include "support/devicefixture.h"
#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"
#include "support/toasts.h"
#include "support/videoseconds.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMutex>

// The session of a device logged in by the test itself.
class LUDeviceTestAccess
{
public:
    static void setSession(LUDevice &device, QLUFactory *session) { device.m_session = session; }
};

namespace dl {

// The English texts, so that toasts carry the words a test looks for.
inline bool loadTexts()
{
    return loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
}

using testsupport::closeToasts;
using testsupport::toasts;

// A PC clock that stands still until the test moves it.
class SteppedClock : public LUClock
{
public:
    QDateTime now() const override
    {
        QMutexLocker locker(&m_lock);
        return QDateTime::currentDateTime().addSecs(m_offsetSecs);
    }
    void advance(qint64 secs)
    {
        QMutexLocker locker(&m_lock);
        m_offsetSecs += secs;
    }

private:
    mutable QMutex m_lock;
    qint64 m_offsetSecs = 0;
};

inline RulerRecordEntry entryOf(const IndexRecord &r)
{
    RulerRecordEntry e;
    e.colour = 0xFF00FF00u;
    e.item = itemOf(r);
    return e;
}

// Every file under the folder and its sub-folders, as relative paths.
inline QStringList filesUnder(const QString &folder)
{
    QStringList out;
    const QDir root(folder);
    for (const QString &day : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString &f : QDir(root.filePath(day)).entryList(QDir::Files))
            out << day + QLatin1Char('/') + f;
    for (const QString &f : root.entryList(QDir::Files))
        out << f;
    out.sort();
    return out;
}

// The time field of a downloaded file's name.
inline QString nameTime(const QString &path)
{
    const QString base = QFileInfo(path).completeBaseName();
    const QStringList parts = base.split(QLatin1Char('_'));
    return parts.isEmpty() ? QString() : parts.last();
}

// The emulated recorder as a channel of the group tree.
struct RecorderChannel
{
    static constexpr qint64 GroupDeviceId = 40;

    explicit RecorderChannel(quint16 port) : login(port) {}

    bool online(int channelNo)
    {
        if (!login.online())
            return false;
        device.ID = 4;
        device.Name = QStringLiteral("rec");
        LUDeviceTestAccess::setSession(device, login.session);
        device.setLoginState(LUDevice::Online);
        node = new LUGroupDevice(QStringLiteral("Gate"), int(GroupDeviceId), &group);
        node->setDevice(&device);
        channel = new LUGroupChannel(QStringLiteral("Door"), quint16(channelNo), GroupDeviceId,
                                     quint16(channelNo), node);
        channel->ID = 400 + channelNo;
        channel->realDevice = &device;
        node->channels().append(channel);
        return true;
    }
    void release() { LUDeviceTestAccess::setSession(device, nullptr); }

    FacadeLogin login;
    LUDevice device;
    LUGroup group;
    LUGroupDevice *node = nullptr;
    LUGroupChannel *channel = nullptr;
};

} // namespace dl
