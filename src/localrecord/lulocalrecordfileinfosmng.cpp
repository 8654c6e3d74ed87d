/*
 * Keeps one entry per scheduled record file in a map ordered by key and mirrors it in the database
 * table. An entry starts open in createFileInfo(), gets its time span in closeFileInfo() and
 * leaves through removeFileInfo(); load() brings in the rows of earlier runs first and completes
 * those left open. append() and forget() change the map and its two side indexes together and
 * expect m_lock to be held. The create, close and remove methods write their row outside the lock,
 * whereas load() and saveAll() hold it while they write.
 */
#include "lulocalrecordfileinfosmng.h"

#include "core/logcategories.h"
#include "data/dbatomicwrite.h"
#include "data/luclock.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/devicefacade.h"
#include "device/devicerequests.h"
#include "filesearch.h"
#include "localrecordfileinfotable.h"
#include "lulocalrecordfileinfo.h"
#include "lusavepathlist.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdio>
#include <cstring>

// Opens the file in a player session without a window, asks for its first and last time and ends
// the session again, close before logout, whether or not the range was read.
bool LULocalRecordFileInfosMng::spanOfFile(const QString &path, qint64 *startUs, qint64 *endUs)
{
    PlayFileRequest request;
    std::memset(&request, 0, sizeof request);
    const QByteArray bytes = path.toUtf8();
    if (bytes.size() >= qsizetype(sizeof request.path))
        return false;
    std::memcpy(request.path, bytes.constData(), size_t(bytes.size()));
    const PreviewWindow noWindow{nullptr, 0, 0, 0};
    QLUFactory *session = DevOpenPlayFile(0, &noWindow, &request);
    if (!session)
        return false;
    // Equal times pass, as in a file with a single frame; a start of 0 or an end before the start
    // counts as unreadable.
    const bool read =
        DevGetPlayFileTimeRange(session, request.playerInstance, startUs, endUs) == 0 &&
        *endUs >= *startUs && *startUs > 0;
    DevClosePlayFile(session);
    DevLogout(session);
    return read;
}

LULocalRecordFileInfosMng::LULocalRecordFileInfosMng(QObject *parent) : QObject(parent)
{
    load();
}

LULocalRecordFileInfosMng::~LULocalRecordFileInfosMng() = default;

bool LULocalRecordFileInfosMng::isGone(const LocalRecordFileEntry &entry)
{
    // Only a scheduled record under a save root whose day folder is there
    // but the file is not counts as deleted: a volume that is not mounted
    // today, or a row that never came from the operator, keeps its row.
    const QFileInfo file(entry.filePath);
    if (file.exists())
        return false;
    FileSearch::NameFields fields;
    if (!FileSearch::parseName(file.fileName(), &fields) || !fields.scheduled ||
        !file.absoluteDir().exists())
        return false;
    // Both sides are compared with one '/' at the end: a file in /rec/20240105 gives "/rec/",
    // which equals the root "/rec" or "/rec/" but not "/rec/sub".
    const QString dayParent = QDir::cleanPath(file.absolutePath() + QStringLiteral("/..")) + '/';
    for (const SavePathInfo &root : LUSavePathList::instance()->savePathInfos()) {
        if (QDir::cleanPath(root.path) + '/' == dayParent)
            return true;
    }
    return false;
}

void LULocalRecordFileInfosMng::repairTornRecord(const QString &path)
{
    // ".rf" and fragmented ".mp4" files are whole up to their last written
    // frame; an ".avi" whose writer was killed lacks its index and its
    // duration, and players show it as empty or endless.
    if (!path.endsWith(QStringLiteral(".avi"), Qt::CaseInsensitive))
        return;
    if (DevRepairLocalRecordFile(path) == 0) {
        qCDebug(lcRecord).noquote() << "record index: repaired the cut-off record" << path;
        return;
    }
    std::fprintf(stderr,
                 "ocellus: the record %s was cut off and could not be repaired: no frame in it "
                 "can be read, or no copy could be written beside it\n",
                 qPrintable(path));
    std::fflush(stderr);
}

bool LULocalRecordFileInfosMng::closeFromFile(LocalRecordFileEntry *entry)
{
    qint64 start = 0;
    qint64 end = 0;
    if (!spanOfFile(entry->filePath, &start, &end))
        return false;
    entry->StartTime = dateTimeFromMicroseconds(quint64(start));
    entry->EndTime = dateTimeFromMicroseconds(quint64(end));
    entry->closed = true;
    return true;
}

void LULocalRecordFileInfosMng::load()
{
    const QList<LocalRecordFileEntry> loaded = LocalRecordFileInfoTable().selectAll();
    QMutexLocker locker(&m_lock);
    // Rows come sorted by SaveTime, so the keys handed out here follow time. Each entry is a copy
    // because closeFromFile() may fill it in before append() stores it.
    for (LocalRecordFileEntry entry : loaded) {
        if (isGone(entry)) {
            qCDebug(lcRecord).noquote()
                << "record index: the file" << entry.filePath << "is gone, its row leaves";
            if (!LocalRecordFileInfoTable().removeById(entry.ID))
                append(entry);
            continue;
        }
        if (!QFileInfo::exists(entry.filePath))
            qCDebug(lcRecord).noquote() << "record index: kept the row of" << entry.filePath
                                        << "although the file is not there";
        // Without its span an entry left open by a run that ended while
        // writing would never be chosen for overwriting.
        if (!entry.closed && QFileInfo::exists(entry.filePath)) {
            // The repair comes first, since it rewrites the .avi that closeFromFile() then reads.
            // An entry that still has no span is appended open, ahead of those this run creates
            // for the channel, so closeFileInfo(), which takes the newest, reaches the new file
            // first.
            repairTornRecord(entry.filePath);
            if (closeFromFile(&entry))
                LocalRecordFileInfoTable().updateTimes(entry);
            else
                qCDebug(lcRecord).noquote() << "record index: no span in" << entry.filePath;
        }
        append(entry);
    }
}

// Keys count up from 1, so walking m_byKey gives creation order and 0 stays free to mean no entry.
// The parameter is a copy: the caller learns the key from the return value.
quint64 LULocalRecordFileInfosMng::append(LocalRecordFileEntry entry)
{
    const quint64 key = m_nextKey++;
    entry.key = key;
    if (!entry.closed)
        m_open[entry.ChannelId].append(key);
    // An entry without a valid SaveTime stays out of this set, so oldestFileInfo() does not offer
    // it.
    if (entry.SaveTime.isValid())
        m_bySaveTime.emplace(entry.SaveTime, key);
    m_byKey.emplace(key, std::move(entry));
    return key;
}

void LULocalRecordFileInfosMng::forget(quint64 key)
{
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return;
    const LocalRecordFileEntry &entry = found->second;
    // entry refers into m_byKey, so both side indexes are cleaned before the map node goes.
    // Erasing a pair or key that is not there does nothing, which covers an invalid SaveTime and
    // an entry already closed.
    m_bySaveTime.erase({entry.SaveTime, key});
    auto open = m_open.find(entry.ChannelId);
    if (open != m_open.end()) {
        open->removeOne(key);
        if (open->isEmpty())
            m_open.erase(open);
    }
    m_byKey.erase(found);
}

QList<LocalRecordFileEntry> LULocalRecordFileInfosMng::fileInfos() const
{
    QMutexLocker locker(&m_lock);
    QList<LocalRecordFileEntry> entries;
    entries.reserve(qsizetype(m_byKey.size()));
    for (const auto &item : m_byKey)
        entries.append(item.second);
    return entries;
}

int LULocalRecordFileInfosMng::count() const
{
    QMutexLocker locker(&m_lock);
    return int(m_byKey.size());
}

LocalRecordFileEntry LULocalRecordFileInfosMng::createFileInfo(LUGroupChannel *channel,
                                                              const QString &path)
{
    if (!channel)
        return {};
    LocalRecordFileEntry entry;
    entry.ChannelId = channel->ID;
    const LUGroupDevice *node = channel->groupDevice();
    entry.GroupDevId = node ? node->ID : channel->GroupDeviceID;
    entry.filePath = path;
    entry.SaveTime = LUClock::instance()->now();
    if (!LocalRecordFileInfoTable().insert(&entry))
        qCDebug(lcRecord).noquote()
            << "record index: no row for" << entry.filePath << "yet; kept for the next save";
    QMutexLocker locker(&m_lock);
    entry.key = append(entry);
    return entry;
}

bool LULocalRecordFileInfosMng::addFileInfo(const LocalRecordFileEntry &entry)
{
    LocalRecordFileEntry stored = entry;
    const bool inserted = LocalRecordFileInfoTable().insert(&stored);
    if (!inserted)
        qCDebug(lcRecord).noquote()
            << "record index: no row for" << stored.filePath << "yet; kept for the next save";
    QMutexLocker locker(&m_lock);
    append(stored);
    return inserted;
}

LocalRecordFileEntry LULocalRecordFileInfosMng::closeFileInfo(LUGroupChannel *channel,
                                                             quint64 startUs, quint64 endUs)
{
    if (!channel)
        return {};
    qCDebug(lcRecord) << "start time or end time " << startUs << endUs;
    LocalRecordFileEntry closed;
    {
        // The block ends the lock before the row is written, so a slow database does not hold up
        // other threads; the copy in closed carries the values out.
        QMutexLocker locker(&m_lock);
        auto open = m_open.find(channel->ID);
        if (open == m_open.end())
            return {};
        // The newest key is taken and an emptied list leaves m_open, so a channel found there has
        // at least one open entry.
        const quint64 key = open->takeLast();
        if (open->isEmpty())
            m_open.erase(open);
        LocalRecordFileEntry &entry = m_byKey.at(key);
        entry.StartTime = dateTimeFromMicroseconds(startUs);
        entry.EndTime = dateTimeFromMicroseconds(endUs);
        // A device clock that went back inside the file gives a last frame
        // before the first; the timeline and the day search need a span.
        if (entry.EndTime < entry.StartTime)
            entry.EndTime = entry.StartTime;
        entry.closed = true;
        closed = entry;
    }
    // A refused update leaves the times in memory for the next saveAll (a
    // saveAll or a removal in between stored or dropped the row itself).
    if (closed.ID != -1 && !LocalRecordFileInfoTable().updateTimes(closed))
        qCDebug(lcRecord).noquote()
            << "record index: the span of" << closed.filePath << "is not stored yet";
    return closed;
}

LocalRecordFileEntry LULocalRecordFileInfosMng::openFileInfo(const LUGroupChannel *channel) const
{
    QMutexLocker locker(&m_lock);
    const auto open = m_open.constFind(channel->ID);
    return open == m_open.cend() || open->isEmpty() ? LocalRecordFileEntry{}
                                                     : m_byKey.at(open->last());
}

bool LULocalRecordFileInfosMng::removeFileInfo(const LocalRecordFileEntry &entry)
{
    qint64 id = -1;
    {
        QMutexLocker locker(&m_lock);
        const auto found = m_byKey.find(entry.key);
        if (entry.key == 0 || found == m_byKey.end())
            return false;
        // The ID comes from the index and not from the caller's copy, because saveAll() may have
        // given the row a new ID since that copy was handed out.
        id = found->second.ID;
    }
    // The row goes first: if the database refuses, the entry stays as well. An entry with ID -1
    // has no row and skips this step.
    if (id != -1 && !LocalRecordFileInfoTable().removeById(id)) {
        qCDebug(lcRecord) << " delete record file failure! ";
        return false;
    }
    // Two threads removing the same entry both drop its row; one of them
    // takes it out.
    QMutexLocker locker(&m_lock);
    if (m_byKey.find(entry.key) == m_byKey.end())
        return false;
    forget(entry.key);
    return true;
}

LocalRecordFileEntry LULocalRecordFileInfosMng::oldestFileInfo() const
{
    QMutexLocker locker(&m_lock);
    if (m_bySaveTime.empty())
        return {};
    // Pairs sort by SaveTime, then by key, so of two entries with the same time the one added
    // first wins.
    return m_byKey.at(m_bySaveTime.begin()->second);
}

bool LULocalRecordFileInfosMng::saveAll()
{
    QMutexLocker locker(&m_lock);
    if (m_byKey.empty())
        return true;
    QList<QPair<quint64, qint64>> oldIds;
    DbAtomicWrite write;
    LocalRecordFileInfoTable table;
    bool stored = write.started() && table.removeAll();
    for (auto &item : m_byKey) {
        LocalRecordFileEntry &entry = item.second;
        if (!stored)
            break;
        // A file that is gone gets no new row, but its entry stays in memory.
        if (isGone(entry))
            continue;
        // insert() overwrites the ID, so the old one is noted first. If an entry with ID 7 gets 41
        // and a later insert or the commit fails, the loop at the end sets it back to 7, the ID of
        // the row that remains.
        oldIds.append({item.first, entry.ID});
        stored = table.insert(&entry);
        if (!stored)
            qCDebug(lcRecord) << "save local record file failure!";
    }
    if (stored && write.commit())
        return true;
    for (const auto &[key, id] : oldIds)
        m_byKey.at(key).ID = id;
    return false;
}
