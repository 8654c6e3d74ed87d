/*
 * Builds the paths under which captures, clips and records are stored, and finds the files again
 * by taking their names apart. A path request makes the day folder, forms the time field, joins it
 * with the channel's numbers and checks the length; an empty string from one step becomes an empty
 * path for the caller. The searches go through the day folders in date order, parse the file names
 * and append matches to the caller's list. Writers and readers share one grammar, so channelName
 * and parseName have to change together. The state kept between calls is the counter and last time
 * behind makeTimeFileName.
 */
#include "filesearch.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/devicefacade.h"
#include "device/devicerequests.h"
#include "device/ludevice.h"
#include "lusavepathlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <cstring>

namespace {

// Edition flag that makes captures JPEG and puts "avi" first.
constexpr int JpegEditionFlag = 39;
// The FactoryType whose recordings get ".rm" in front of the normal extension; parseName takes it
// off again.
constexpr int SecondFamily = 1;
// Used both to make the day folders and to look for them, so a change would hide the folders
// already on disk from the searches.
const QString DayFormat = QStringLiteral("yyyyMMdd");
// Fixed at 14 digits: parseName checks that length and timeOfField cuts the clock out by position.
const QString TimeFormat = QStringLiteral("yyyyMMddhhmmss");

// Names made in the same second get a counter; shared by the GUI thread
// and the record operator's thread. Each of the two values has its own
// lock and the two are never held together.
QMutex s_counterLock;
// The number last given out within s_lastTime; 0 stands for the plain name without a number.
int s_counter = 0;
QMutex s_lastTimeLock;
// Null until the first name is made. A null time equals no real one, so the first call takes the
// plain name.
QTime s_lastTime;

// An empty path would turn into "/", the root of the file system, so dayFolder and recordDayFolder
// test for an empty root before they get here.
QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Path helpers also run on the record operator's thread, while message boxes belong to the GUI
// thread. From another thread the call is queued and returns at once; the lambda holds its own
// copy of the text because it runs after the caller has gone on.
void tellOnGuiThread(const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        UserPrompt::tell(text);
    else
        QMetaObject::invokeMethod(
            app, [text] { UserPrompt::tell(text); }, Qt::QueuedConnection);
}

// Returns the folder without a closing slash, or an empty string on failure. mkpath also makes
// missing parents and succeeds when the folder is already there, so each new file can simply ask
// for it.
QString makeDayFolder(const QString &root, const QDateTime &time)
{
    const QString folder = withSlash(root) + time.toString(DayFormat);
    if (!QDir().mkpath(folder)) {
        qCDebug(lcRecord) << "cannot make the day folder" << folder;
        return QString();
    }
    return folder;
}

// Characters that may not stand in a file name on some system the files
// are copied to.
QString replaceForbidden(QString name)
{
    // Each replacement is one ASCII character for another, so the UTF-8 length stays the same and
    // channelName may measure the name before this step.
    for (QChar &c : name) {
        switch (c.unicode()) {
        case '/':
        case ':':
        case '\\':
        case '*':
        case '<':
        case '>':
        case '|':
        case '"':
        case '\n':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return name;
}

// The longest start of text whose UTF-8 form has at most bytes bytes.
QString truncateUtf8(const QString &text, int bytes)
{
    // Works in whole characters: with 2 bytes allowed, "añb" gives "a", since "ñ" needs 2 more
    // bytes and would make 3.
    QString kept;
    int used = 0;
    for (int i = 0; i < text.size();) {
        // A surrogate pair is taken as one piece, as half of it has no valid UTF-8 form.
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        const int size = int(piece.toUtf8().size());
        if (used + size > bytes)
            break;
        kept += piece;
        used += size;
        i += length;
    }
    return kept;
}

// The dot is included. For the second family the result is double, such as ".rm.mp4"; a recordType
// outside 0 to 2 adds nothing, which leaves ".rm" or an empty string.
QString extensionOf(LUGroupChannel *channel)
{
    QString suffix;
    const LUDevice *device = channel->realDevice.data();
    if (device && device->FactoryType == SecondFamily)
        suffix = QStringLiteral(".rm");
    switch (Service::getSettings()->recordType.value()) {
    case 0:
        return suffix + QStringLiteral(".rf");
    case 1:
        return suffix + QStringLiteral(".avi");
    case 2:
        return suffix + QStringLiteral(".mp4");
    default:
        return suffix;
    }
}

// Both layouts with the channel's numbers; the device name is cut so that
// the whole file name, extension included, stays within MaxNameBytes.
QString channelName(LUGroupChannel *channel, int kind, const QString &time, bool scheduled,
                    int extensionBytes)
{
    // Without a group device node the ID stored in the channel is used, and the device name stays
    // empty.
    const LUGroupDevice *node = channel->groupDevice();
    const QString ids = QStringLiteral("_%1_%2_%3")
                            .arg(node ? node->ID : channel->GroupDeviceID)
                            .arg(channel->ID)
                            .arg(time);
    // NO counts from 0, the number in the name from 1.
    const QString number = QString::number(int(channel->NO) + 1);
    if (scheduled)
        return replaceForbidden(QStringLiteral("CH") + number + QLatin1Char('-') +
                                QString::number(kind) + ids);
    // Everything after the device name is measured first, because parseName needs these fields
    // whole; only the device name may lose characters.
    const QString rest =
        QStringLiteral("_CH") + number + QLatin1Char('_') + QString::number(kind) + ids;
    // Example: "_CH1_5_10_20_20240102030405" takes 27 bytes and ".mp4" takes 4, so 255 - 27 - 4 =
    // 224 bytes are left for the device name. The qMax below turns a negative rest into no device
    // name.
    const int room = FileSearch::MaxNameBytes - int(rest.toUtf8().size()) - extensionBytes;
    const QString device = truncateUtf8(node ? node->Name : QString(), qMax(0, room));
    return replaceForbidden(device + rest);
}

// A path the player library cannot take is refused whole: a cut path would
// name another file.
QString checkedPath(const QString &path)
{
    // The limit is in UTF-8 bytes, not characters: a path of 100 three-byte characters has 300
    // bytes and is refused.
    if (path.toUtf8().size() > FileSearch::MaxPathBytes) {
        qCDebug(lcRecord) << "path longer than" << FileSearch::MaxPathBytes << "bytes:" << path;
        return QString();
    }
    return path;
}

// The shared last step of general and scheduled paths. The folder is tested before the name is
// built, so a failed folder does not use up a number of makeTimeFileName.
QString pathInFolder(const QString &folder, LUGroupChannel *channel, int kind,
                     const QDateTime &time, bool scheduled, const QString &extension)
{
    if (folder.isEmpty())
        return QString();
    const QString name = channelName(channel, kind, FileSearch::makeTimeFileName(time), scheduled,
                                     int(extension.toUtf8().size()));
    return checkedPath(folder + QLatin1Char('/') + name + extension);
}

// Bit 0 of the kind picks the root: LiveRecord 0x5 goes to the video folder, LiveCapture 0x2 to
// the picture folder.
QString generalPath(const QDateTime &time, LUGroupChannel *channel, int kind,
                    const QString &extension)
{
    if (!channel)
        return QString();
    return pathInFolder(FileSearch::dayFolder(time, kind & 1), channel, kind, time, false,
                        extension);
}

// Pictures and videos of scheduled recording share the record save path, so here the kind goes
// into the name but does not choose the folder.
QString scheduledPath(const QDateTime &time, LUGroupChannel *channel, int kind,
                      const QString &extension)
{
    if (!channel)
        return QString();
    return pathInFolder(FileSearch::recordDayFolder(time), channel, kind, time, true, extension);
}

// The text after the last '_' of name, removed from it; false without '_'.
bool takeField(QString &name, QString *field)
{
    // Fields are taken from the right because a device name may contain '_' itself; whatever is
    // left over at the front belongs to it.
    const qsizetype at = name.lastIndexOf(QLatin1Char('_'));
    if (at < 0)
        return false;
    *field = name.mid(at + 1);
    name.truncate(at);
    return true;
}

// Hour, minute and second of a time field; false when off the grammar.
bool timeOfField(const QString &field, QTime *time)
{
    // The positions skip the 8 digits of the date: "20240102153045" gives 15, 30 and 45. The field
    // must have passed parseName, which makes sure of the 14 digits; the ranges are checked here.
    const int h = field.mid(8, 2).toInt();
    const int m = field.mid(10, 2).toInt();
    const int s = field.mid(12, 2).toInt();
    if (h > 23 || m > 59 || s > 59)
        return false;
    *time = QTime(h, m, s);
    return true;
}

// Number of the language text for a kind. The whole value is compared, medium bit included, so
// kinds without a case of their own, such as ScheduledRecord 0x20001, share the default text.
int kindText(int kind)
{
    switch (kind) {
    case 0x2:
        return 75;
    case 0x5:
        return 76;
    case 0x8:
        return 77;
    case 0x11:
        return 78;
    case 0x20:
        return 79;
    case 0x41:
        return 80;
    case 0x81:
        return 81;
    case 0x101:
        return 82;
    case 0x200:
        return 83;
    case 0x401:
        return 84;
    default:
        return 85;
    }
}

// Parsed entries of a day folder that match the filters, with their paths.
template <typename Visit>
void forEachParsedEntry(const QString &dayFolder, const QStringList &nameFilters, Visit visit)
{
    // Only files directly in the day folder are seen, in name order without regard to case. An
    // empty filter list lets all names through.
    const QDir dir(dayFolder);
    const QFileInfoList entries =
        dir.entryInfoList(nameFilters, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // Shorter names cannot hold the time and the IDs.
        if (name.size() <= 20)
            continue;
        FileSearch::NameFields fields;
        if (!FileSearch::parseName(name, &fields))
            continue;
        visit(entry.absoluteFilePath(), fields);
    }
}

} // namespace

// Names are told apart by whole seconds, so the milliseconds are dropped before comparing. A new
// second restarts the count with a plain name; the same second again takes the next number. The
// count is shared by all channels: two captures in one second get the plain time and "_001", even
// when their channels differ.
QString FileSearch::makeTimeFileName(const QDateTime &time)
{
    QTime t = time.time();
    t.setHMS(t.hour(), t.minute(), t.second(), 0);
    QDate day = time.date();

    int counter;
    {
        QMutexLocker locker(&s_counterLock);
        counter = s_counter;
    }
    QTime last;
    {
        QMutexLocker locker(&s_lastTimeLock);
        last = s_lastTime;
    }
    // Three digits end at 999. Once 10:00:00 has given its plain name and "_001" to "_999", the
    // next call moves on to 10:00:01 and returns that second's plain name.
    if (counter >= 999 && t == last) {
        {
            QMutexLocker locker(&s_counterLock);
            // The increment further down makes this 0, which selects the plain name of the new
            // second.
            s_counter = -1;
        }
        // QTime wraps at midnight: 23:59:59 plus one second is 00:00:00, so a result smaller than
        // t shows that the day has changed.
        const QTime next = t.addSecs(1);
        // The 1000th name of 23:59:59 belongs to the next day.
        if (next < t)
            day = day.addDays(1);
        t = next;
        QMutexLocker locker(&s_lastTimeLock);
        s_lastTime = s_lastTime.addSecs(1);
        last = s_lastTime;
    }

    QDateTime named = time;
    if (t == last) {
        {
            QMutexLocker locker(&s_counterLock);
            counter = ++s_counter;
        }
        named.setDate(day);
        // The counter travels in the millisecond field, whose range 0 to 999 is the counter's own;
        // "zzz" then pads it, so 7 is written as "_007".
        named.setTime(QTime(t.hour(), t.minute(), t.second(), counter));
        return counter != 0 ? named.toString(QStringLiteral("yyyyMMddhhmmss_zzz"))
                            : named.toString(TimeFormat);
    }
    {
        QMutexLocker locker(&s_counterLock);
        s_counter = 0;
    }
    named.setDate(day);
    named.setTime(t);
    {
        QMutexLocker locker(&s_lastTimeLock);
        s_lastTime = t;
    }
    return named.toString(TimeFormat);
}

// Asks for the user's attention only when no root is set; a folder that cannot be made is just
// logged. Both cases return an empty string.
QString FileSearch::dayFolder(const QDateTime &time, int medium)
{
    Settings *settings = Service::getSettings();
    const QString root = medium ? settings->videoFolder.value() : settings->pictureFolder.value();
    if (root.isEmpty()) {
        tellOnGuiThread(languageText(74));
        return QString();
    }
    return makeDayFolder(root, time);
}

// Unlike dayFolder, an unset save path gives an empty string without a message.
QString FileSearch::recordDayFolder(const QDateTime &time)
{
    const QString root = LUSavePathList::instance()->currentSavePath();
    return root.isEmpty() ? QString() : makeDayFolder(root, time);
}

QString FileSearch::fileBasePath(const QDateTime &time, LUGroupChannel *channel, int kind)
{
    return generalPath(time, channel, kind, QString());
}

QString FileSearch::fileBasePathNow(LUGroupChannel *channel, int kind)
{
    return fileBasePath(QDateTime::currentDateTime(), channel, kind);
}

QString FileSearch::capturePath(const QDateTime &time, LUGroupChannel *channel, int kind)
{
    return generalPath(time, channel, kind, QStringLiteral(".png"));
}

QString FileSearch::capturePathNow(LUGroupChannel *channel, int kind)
{
    // The edition flag matters only for captures named with the current time; capturePath with a
    // given time keeps ".png".
    const bool jpeg = Service::getSettings()->editionFlag(JpegEditionFlag);
    return generalPath(QDateTime::currentDateTime(), channel, kind,
                       jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png"));
}

QString FileSearch::recordFilePath(const QDateTime &time, LUGroupChannel *channel, int kind)
{
    // extensionOf reads the channel's device, so null has to be caught here and not only in
    // generalPath.
    if (!channel)
        return QString();
    return QDir::toNativeSeparators(generalPath(time, channel, kind, extensionOf(channel)));
}

QString FileSearch::recordFilePathNow(LUGroupChannel *channel, int kind)
{
    return recordFilePath(QDateTime::currentDateTime(), channel, kind);
}

QString FileSearch::localRecordBasePath(const QDateTime &time, LUGroupChannel *channel, int kind)
{
    return scheduledPath(time, channel, kind, QString());
}

QString FileSearch::localRecordFilePath(const QDateTime &time, LUGroupChannel *channel, int kind)
{
    if (!channel)
        return QString();
    return QDir::toNativeSeparators(scheduledPath(time, channel, kind, extensionOf(channel)));
}

QString FileSearch::localRecordSnapshotPath(const QDateTime &time, LUGroupChannel *channel,
                                            int kind)
{
    return scheduledPath(time, channel, kind, QStringLiteral(".png"));
}

// Takes the channel's identity from the played file's name, so it works without the channel
// object. The prefix and both IDs are carried over, the kind becomes 512 and the time is the
// present one. Scheduled records, and names that do not parse, give an empty path.
QString FileSearch::capturePathForFile(const QString &playedFile)
{
    NameFields fields;
    if (!parseName(QFileInfo(playedFile).fileName(), &fields) || fields.scheduled)
        return QString();
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = dayFolder(now, 0);
    if (folder.isEmpty())
        return QString();
    return checkedPath(folder + QLatin1Char('/') + fields.prefix +
                       QStringLiteral("_%1_%2_%3_")
                           .arg(int(PlayerCapture))
                           .arg(fields.groupDeviceId)
                           .arg(fields.channelId) +
                       makeTimeFileName(now) + QStringLiteral(".png"));
}

// Swaps the extension for "png", the second picture suffix. A dot in front of the last slash
// belongs to a folder, as in "/rec.d/file", and counts as no extension.
QString FileSearch::snapshotPathOfRecord(const QString &recordPath)
{
    const qsizetype dot = recordPath.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = recordPath.lastIndexOf(QLatin1Char('/'));
    if (dot < 0 || dot < slash)
        return QString();
    return recordPath.left(dot + 1) + pictureSuffixes().at(1);
}

QString FileSearch::findSnapshotOfRecord(const QString &recordPath, bool create)
{
    const QString picture = snapshotPathOfRecord(recordPath);
    if (picture.isEmpty())
        return QString();
    // The stem keeps its closing dot, so each suffix can be appended directly. With several
    // pictures present, the order of pictureSuffixes decides: "jpg" is found before "png".
    const QString stem = picture.left(picture.lastIndexOf(QLatin1Char('.')) + 1);
    for (const QString &suffix : pictureSuffixes()) {
        if (QFileInfo::exists(stem + suffix))
            return stem + suffix;
    }
    return create ? createSnapshotOfRecord(recordPath) : QString();
}

QString FileSearch::createSnapshotOfRecord(const QString &recordPath)
{
    const QString picture = snapshotPathOfRecord(recordPath);
    // Both paths are checked first because copyStringToBuffer would cut a long one, and the player
    // would then read or write another file.
    if (picture.isEmpty() || checkedPath(recordPath).isEmpty() || checkedPath(picture).isEmpty())
        return QString();
    LocalRecordRequest request;
    // Clears the whole request, so fields not set here are zero.
    std::memset(&request, 0, sizeof request);
    copyStringToBuffer(request.recordPath, recordPath, int(sizeof request.recordPath));
    copyStringToBuffer(request.picturePath, picture, int(sizeof request.picturePath));
    DevCreatePicByLocalFile(&request);
    // Success is judged by the file on disk and not by the call itself.
    return QFileInfo::exists(picture) ? picture : QString();
}

// Strips the extension, ".rm" and the counter, then takes time, channel ID and group device ID
// from the right. Example: "Door_CH2_5_10_20_20240102030405_007.mp4" gives kind 5, group device
// 10, channel 20 and prefix "Door_CH2". Use the fields only after true: some may already be filled
// when a later check fails.
bool FileSearch::parseName(const QString &fileName, NameFields *fields)
{
    QString name = fileName;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    name.truncate(dot);
    // Files of the second device family carry ".rm" before the extension.
    if (name.endsWith(QLatin1String(".rm")))
        name.chop(3);
    // Drops the counter, '_' and three characters. A plain time cannot match, as its 14 digits
    // leave a digit in this place.
    if (name.size() >= 4 && name.at(name.size() - 4) == QLatin1Char('_'))
        name.chop(4);
    QString time, channelId, groupDeviceId, kind;
    if (!takeField(name, &time) || !takeField(name, &channelId) || !takeField(name, &groupDeviceId))
        return false;
    if (time.size() != 14 ||
        !std::all_of(time.cbegin(), time.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    fields->time = time;
    // An ID or kind that is not a number becomes 0 and does not make the name fail.
    fields->channelId = channelId.toLongLong();
    fields->groupDeviceId = groupDeviceId.toLongLong();
    // A fourth field means the general layout. Scheduled names join the kind with '-', so nothing
    // is left here to split at '_'.
    if (takeField(name, &kind)) {
        fields->scheduled = false;
        fields->kind = kind.toInt();
        fields->prefix = name;
        return true;
    }
    // A scheduled record: "CH<n>-<kind>".
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (!name.startsWith(QLatin1String("CH")) || dash < 0)
        return false;
    fields->scheduled = true;
    fields->kind = name.mid(dash + 1).toInt();
    fields->prefix = name.left(dash);
    return true;
}

int FileSearch::isVideoFile(const QString &path)
{
    NameFields fields;
    return parseName(QFileInfo(path).fileName(), &fields) ? fields.kind & 1 : 0;
}

QString FileSearch::describeFile(const QString &path)
{
    const QFileInfo info(path);
    NameFields fields;
    // When parsing fails the kind counts as 0 and gets the default text; without a time in the
    // fields the time line stays blank.
    const bool parsed = parseName(info.fileName(), &fields);
    const QDateTime time = QDateTime::fromString(fields.time, TimeFormat);
    return languageText(86) + languageText(kindText(parsed ? fields.kind : 0)) + QLatin1Char('\n') +
           languageText(87) + time.toString(QStringLiteral("yyyy/MM/dd dddd hh:mm:ss")) +
           QLatin1Char('\n') + languageText(88) + info.absolutePath() + QLatin1Char('\n') +
           languageText(89) + info.fileName();
}

// Splits the span into days: the first starts at the start time, the last stops at the end time,
// and days between run from 00:00:00 to 23:59:59. From the 1st 10:00 to the 3rd 12:00, the 2nd is
// searched whole. Results are ordered by day, then by root.
void FileSearch::searchFilesByKind(QStringList &out, LUGroupDevice *groupDevice,
                                   LUGroupChannel *channel, int kindMask, const QStringList &roots,
                                   const QDateTime &start, const QDateTime &end,
                                   const QStringList &nameFilters)
{
    if (!start.isValid())
        return;
    const QDate first = start.date();
    const QDate last = end.isValid() ? end.date() : QDate::currentDate();
    const qint64 days = first.daysTo(last);
    if (days < 0)
        return;
    const QTime dayStart(0, 0, 0);
    const QTime dayEnd(23, 59, 59);
    // A null time is passed on when there is no end; searchDayFolderByKind reads it as the current
    // time.
    const QTime endTime = end.isValid() ? end.time() : QTime();
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const QTime from = day == first ? start.time() : dayStart;
        const QTime to = day == last ? endTime : dayEnd;
        for (const QString &root : roots) {
            const QString folder = withSlash(root) + day.toString(DayFormat);
            if (QFileInfo(folder).isDir())
                searchDayFolderByKind(out, folder, groupDevice, channel, kindMask, from, to,
                                      nameFilters);
        }
    }
}

// Compares only the time of day and relies on the folder for the date.
void FileSearch::searchDayFolderByKind(QStringList &out, const QString &dayFolder,
                                       LUGroupDevice *groupDevice, LUGroupChannel *channel,
                                       int kindMask, const QTime &from, const QTime &to,
                                       const QStringList &nameFilters)
{
    const QTime until = to.isValid() ? to : QTime::currentTime();
    forEachParsedEntry(dayFolder, nameFilters, [&](const QString &path, const NameFields &fields) {
        QTime t;
        if (!timeOfField(fields.time, &t))
            return;
        if (t < from || t > until)
            return;
        if (channel && channel->ID != fields.channelId)
            return;
        if (groupDevice && groupDevice->ID != fields.groupDeviceId)
            return;
        // Bit 0 is masked out, or any two video kinds would match each other. Kind 0x11 with mask
        // 0x10 matches; kind 0x5 with mask 0x11 does not, as 0x4 and 0x11 share no bit.
        if (kindMask != 0 && (fields.kind & ~1 & kindMask) == 0)
            return;
        out.append(path);
    });
}

// Collects the IDs of the whole group tree once, then checks each file against the two sets.
// Without a model it returns early, since empty sets would make every file count as left over.
void FileSearch::searchFiles(QStringList &out, const QStringList &roots, const QDateTime &start,
                             const QDateTime &end, const QStringList &nameFilters)
{
    LUGroupsModel *model = Service::getGroupsModel();
    if (!model || !start.isValid())
        return;
    QSet<qint64> groupDeviceIds;
    QSet<qint64> channelIds;
    for (const LUGroup *group : model->groups()) {
        for (const LUGroupDevice *node : group->groupDevices()) {
            groupDeviceIds.insert(node->ID);
            for (const LUGroupChannel *channel : node->channels())
                channelIds.insert(channel->ID);
        }
    }
    // The end is fixed once, so all folders are searched up to the same moment.
    const QDateTime until = end.isValid() ? end : QDateTime::currentDateTime();
    for (QDate day = start.date(); day <= until.date(); day = day.addDays(1)) {
        for (const QString &root : roots) {
            const QString folder = withSlash(root) + day.toString(DayFormat);
            if (QFileInfo(folder).isDir())
                searchDayFolder(out, folder, start, until, groupDeviceIds, channelIds, nameFilters);
        }
    }
}

void FileSearch::searchDayFolder(QStringList &out, const QString &dayFolder, const QDateTime &start,
                                 const QDateTime &end, const QSet<qint64> &groupDeviceIds,
                                 const QSet<qint64> &channelIds, const QStringList &nameFilters)
{
    forEachParsedEntry(dayFolder, nameFilters, [&](const QString &path, const NameFields &fields) {
        // The full date and time are compared here, so no per-day limits are needed; a date that
        // does not exist, such as 30 February, is dropped.
        const QDateTime time = QDateTime::fromString(fields.time, TimeFormat);
        if (!time.isValid() || time < start || time > end)
            return;
        // One missing ID is enough: the file of a channel removed from a device that is still in
        // the tree is listed too.
        if (!groupDeviceIds.contains(fields.groupDeviceId) ||
            !channelIds.contains(fields.channelId))
            out.append(path);
    });
}

// The order has a meaning: findSnapshotOfRecord tries the suffixes from first to last, and
// snapshotPathOfRecord takes the entry at index 1.
QStringList FileSearch::pictureSuffixes()
{
    return {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("bmp"),
            QStringLiteral("tiff")};
}

QStringList FileSearch::videoSuffixes()
{
    if (Service::getSettings()->editionFlag(JpegEditionFlag))
        return {QStringLiteral("avi"), QStringLiteral("rf"), QStringLiteral("264"),
                QStringLiteral("mp4")};
    return {QStringLiteral("rf"), QStringLiteral("avi"), QStringLiteral("264"),
            QStringLiteral("mp4")};
}

QStringList FileSearch::logSuffixes()
{
    return {QStringLiteral("txt"), QStringLiteral("xml")};
}

void copyStringToBuffer(char *buffer, const QString &text, int size)
{
    if (!buffer || text.isEmpty() || size <= 0)
        return;
    std::memset(buffer, 0, size_t(size));
    // One byte is kept back for the terminating zero set above. With size 4, "aññ" is copied as
    // "añ": 3 bytes, then the zero.
    const QByteArray bytes = truncateUtf8(text, size - 1).toUtf8();
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
}
