#include "localrecord/filesearch.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/ludevice.h"

#include <QDir>
#include <QMutex>
#include <QTimeZone>

#include <cstring>

namespace {

// Names made in one second are told apart by a counter; only the time of
// day is compared, so the same second on another day counts on.
QMutex g_counterMutex;
int g_counter = 0;
QMutex g_lastTimeMutex;
QTime g_lastTime;

int counterValue()
{
    QMutexLocker lock(&g_counterMutex);
    return g_counter;
}

QTime lastTime()
{
    QMutexLocker lock(&g_lastTimeMutex);
    return g_lastTime;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString safeName(QString name)
{
    for (QChar c : {u'/', u':', u'\\', u'*', u'<', u'>', u'|', u'"', u'\n'})
        name.replace(c, QLatin1Char('_'));
    return name;
}

QString generalName(const QDateTime &time, LUGroupChannel *channel, int kind)
{
    LUGroupDevice *groupDevice = channel->groupDevice();
    const QString name = QStringLiteral("%1_CH%2_%3_%4_%5_%6")
                             .arg(groupDevice ? groupDevice->Name : QString())
                             .arg(channel->NO + 1)
                             .arg(kind)
                             .arg(groupDevice ? groupDevice->ID : 0)
                             .arg(channel->ID)
                             .arg(FileSearch::makeTimeFileName(time));
    return safeName(name);
}

QString recordExtension(LUGroupChannel *channel)
{
    QString ext;
    if (channel->realDevice && channel->realDevice->FactoryType == 1)
        ext = QStringLiteral(".rm");
    switch (Settings::instance()->recordType.value()) {
    case 0: return ext + QStringLiteral(".rf");
    case 1: return ext + QStringLiteral(".avi");
    case 2: return ext + QStringLiteral(".mp4");
    default: return ext;
    }
}

QString nativeRecordPath(const QString &path)
{
    return QDir::separator() == QLatin1Char('\\') ? QString(path).replace(u'/', u'\\') : path;
}

} // namespace

QString FileSearch::makeTimeFileName(const QDateTime &time)
{
    QTime t = time.time();
    t.setHMS(t.hour(), t.minute(), t.second(), 0);
    if (counterValue() >= 999 && t == lastTime()) {
        {
            QMutexLocker lock(&g_counterMutex);
            g_counter = -1;
        }
        t = t.addSecs(1);
        QMutexLocker lock(&g_lastTimeMutex);
        g_lastTime = g_lastTime.addSecs(1);
    }
    QDateTime copy = time;
    if (t == lastTime()) {
        int counter;
        {
            QMutexLocker lock(&g_counterMutex);
            counter = ++g_counter;
        }
        copy.setTime(QTime(t.hour(), t.minute(), t.second(), counter));
        return copy.toString(counter ? QStringLiteral("yyyyMMddhhmmss_zzz")
                                     : QStringLiteral("yyyyMMddhhmmss"));
    }
    {
        QMutexLocker lock(&g_counterMutex);
        g_counter = 0;
    }
    copy.setTime(t);
    {
        QMutexLocker lock(&g_lastTimeMutex);
        g_lastTime = t;
    }
    return copy.toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString FileSearch::dayFolder(const QDateTime &time, int medium)
{
    Settings *settings = Settings::instance();
    const QString root = (medium & 1) ? settings->videoFolder.value()
                                      : settings->pictureFolder.value();
    if (root.isEmpty()) {
        UserPrompt::tell(languageText(74));
        return {};
    }
    const QString folder = withSlash(root) + time.toString(QStringLiteral("yyyyMMdd"));
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

QString FileSearch::fileBasePath(const QDateTime &time, LUGroupChannel *channel, int kind)
{
    if (!channel)
        return {};
    const QString folder = dayFolder(time, kind & 1);
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + generalName(time, channel, kind);
}

QString FileSearch::fileBasePathNow(LUGroupChannel *channel, int kind)
{
    return fileBasePath(QDateTime::currentDateTime(), channel, kind);
}

QString FileSearch::capturePath(const QDateTime &time, LUGroupChannel *channel, int kind)
{
    const QString base = fileBasePath(time, channel, kind);
    return base.isEmpty() ? base : base + QStringLiteral(".png");
}

QString FileSearch::capturePathNow(LUGroupChannel *channel, int kind)
{
    const QString base = fileBasePathNow(channel, kind);
    if (base.isEmpty())
        return base;
    return base + (Settings::instance()->editionFlag(39) ? QStringLiteral(".jpg")
                                                         : QStringLiteral(".png"));
}

QString FileSearch::recordFilePath(const QDateTime &time, LUGroupChannel *channel, int kind)
{
    const QString base = fileBasePath(time, channel, kind);
    return base.isEmpty() ? base : nativeRecordPath(base) + recordExtension(channel);
}

QString FileSearch::recordFilePathNow(LUGroupChannel *channel, int kind)
{
    return recordFilePath(QDateTime::currentDateTime(), channel, kind);
}

QString FileSearch::snapshotPathOfRecord(const QString &recordPath)
{
    return recordPath.left(recordPath.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("png");
}

QDateTime dateTimeFromMicroseconds(quint64 us)
{
    const quint64 seconds = (us + 500000) / 1000000;
    return QDateTime::fromSecsSinceEpoch(qint64(quint32(seconds)), QTimeZone::utc());
}

quint64 dateTimeToMicroseconds(const QDateTime &time)
{
    QDateTime utc = time;
    utc.setTimeZone(QTimeZone::utc());
    return quint64(quint32(utc.toSecsSinceEpoch())) * 1000000 - 500000;
}

void copyStringToBuffer(char *buffer, const QString &text, int size)
{
    if (!buffer || text.isEmpty() || size <= 0)
        return;
    std::memset(buffer, 0, size_t(size));
    const QByteArray bytes = text.toUtf8();
    qsizetype n = qMin<qsizetype>(bytes.size(), size - 1);
    // Back off continuation bytes so no character is cut in half.
    if (n < bytes.size())
        while (n > 0 && (quint8(bytes.at(n)) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, bytes.constData(), size_t(n));
}
