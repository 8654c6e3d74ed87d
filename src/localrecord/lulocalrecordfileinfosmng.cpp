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

LULocalRecordFileInfosMng::~LULocalRecordFileInfosMng()
{
    for (const auto &item : m_byOrder)
        delete item.second;
}

bool LULocalRecordFileInfosMng::isGone(const LULocalRecordFileInfo *entry) const
{
    // Only a scheduled record under a save root whose day folder is there
    // but the file is not counts as deleted: a volume that is not mounted
    // today, or a row that never came from the operator, keeps its row.
    const QFileInfo file(entry->filePath);
    if (file.exists())
        return false;
    FileSearch::NameFields fields;
    if (!FileSearch::parseName(file.fileName(), &fields) || !fields.scheduled ||
        !file.absoluteDir().exists())
        return false;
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

bool LULocalRecordFileInfosMng::closeFromFile(LULocalRecordFileInfo *entry)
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
    const QList<LULocalRecordFileInfo *> loaded = LocalRecordFileInfoTable().selectAll();
    QMutexLocker locker(&m_lock);
    for (LULocalRecordFileInfo *entry : loaded) {
        if (isGone(entry)) {
            qCDebug(lcRecord).noquote()
                << "record index: the file" << entry->filePath << "is gone, its row leaves";
            if (!LocalRecordFileInfoTable().removeById(entry)) {
                append(entry);
                continue;
            }
            delete entry;
            continue;
        }
        if (!QFileInfo::exists(entry->filePath))
            qCDebug(lcRecord).noquote() << "record index: kept the row of" << entry->filePath
                                        << "although the file is not there";
        // Without its span an entry left open by a run that ended while
        // writing would never be chosen for overwriting.
        if (!entry->closed && QFileInfo::exists(entry->filePath)) {
            repairTornRecord(entry->filePath);
            if (closeFromFile(entry))
                LocalRecordFileInfoTable().updateTimes(entry);
            else
                qCDebug(lcRecord).noquote() << "record index: no span in" << entry->filePath;
        }
        append(entry);
    }
}

void LULocalRecordFileInfosMng::append(LULocalRecordFileInfo *entry)
{
    const quint64 order = m_nextOrder++;
    m_byOrder.emplace(order, entry);
    m_orderOf.insert(entry, order);
    if (!entry->closed)
        m_open[entry->ChannelId].append(entry);
    if (entry->SaveTime.isValid())
        m_bySaveTime.emplace(entry->SaveTime, order);
}

void LULocalRecordFileInfosMng::forget(LULocalRecordFileInfo *entry)
{
    const auto found = m_orderOf.constFind(entry);
    if (found == m_orderOf.cend())
        return;
    const quint64 order = found.value();
    m_orderOf.erase(found);
    m_byOrder.erase(order);
    m_bySaveTime.erase({entry->SaveTime, order});
    auto open = m_open.find(entry->ChannelId);
    if (open != m_open.end()) {
        open->removeOne(entry);
        if (open->isEmpty())
            m_open.erase(open);
    }
}

QList<LULocalRecordFileInfo *> LULocalRecordFileInfosMng::fileInfos() const
{
    QMutexLocker locker(&m_lock);
    QList<LULocalRecordFileInfo *> entries;
    entries.reserve(qsizetype(m_byOrder.size()));
    for (const auto &item : m_byOrder)
        entries.append(item.second);
    return entries;
}

int LULocalRecordFileInfosMng::count() const
{
    QMutexLocker locker(&m_lock);
    return int(m_byOrder.size());
}

LULocalRecordFileInfo *LULocalRecordFileInfosMng::createFileInfo(LUGroupChannel *channel,
                                                                 const QString &path)
{
    if (!channel)
        return nullptr;
    auto *entry = new LULocalRecordFileInfo;
    entry->ChannelId = channel->ID;
    const LUGroupDevice *node = channel->groupDevice();
    entry->GroupDevId = node ? node->ID : channel->GroupDeviceID;
    entry->filePath = path;
    entry->SaveTime = LUClock::instance()->now();
    addFileInfo(entry);
    return entry;
}

bool LULocalRecordFileInfosMng::addFileInfo(LULocalRecordFileInfo *entry)
{
    if (!entry)
        return false;
    const bool stored = LocalRecordFileInfoTable().insert(entry);
    if (!stored)
        qCDebug(lcRecord).noquote()
            << "record index: no row for" << entry->filePath << "yet; kept for the next save";
    QMutexLocker locker(&m_lock);
    if (!m_orderOf.contains(entry))
        append(entry);
    return stored;
}

LocalRecordFileEntry LULocalRecordFileInfosMng::closeFileInfo(LUGroupChannel *channel,
                                                             quint64 startUs, quint64 endUs)
{
    if (!channel)
        return {};
    qCDebug(lcRecord) << "start time or end time " << startUs << endUs;
    LULocalRecordFileInfo *entry = nullptr;
    {
        QMutexLocker locker(&m_lock);
        auto open = m_open.find(channel->ID);
        if (open == m_open.end())
            return {};
        entry = open->takeLast();
        if (open->isEmpty())
            m_open.erase(open);
        entry->StartTime = dateTimeFromMicroseconds(startUs);
        entry->EndTime = dateTimeFromMicroseconds(endUs);
        // A device clock that went back inside the file gives a last frame
        // before the first; the timeline and the day search need a span.
        if (entry->EndTime < entry->StartTime)
            entry->EndTime = entry->StartTime;
        entry->closed = true;
    }
    // A refused update leaves the times in memory for the next saveAll.
    if (entry->ID != -1 && !LocalRecordFileInfoTable().updateTimes(entry))
        qCDebug(lcRecord).noquote()
            << "record index: the span of" << entry->filePath << "is not stored yet";
    QMutexLocker locker(&m_lock);
    return entry->entry();
}

LULocalRecordFileInfo *LULocalRecordFileInfosMng::openFileInfo(const LUGroupChannel *channel) const
{
    QMutexLocker locker(&m_lock);
    const auto open = m_open.constFind(channel->ID);
    return open == m_open.cend() || open->isEmpty() ? nullptr : open->last();
}

bool LULocalRecordFileInfosMng::removeFileInfo(LULocalRecordFileInfo *entry)
{
    if (!entry)
        return false;
    if (entry->ID != -1 && !LocalRecordFileInfoTable().removeById(entry)) {
        qCDebug(lcRecord) << " delete record file failure! ";
        return false;
    }
    {
        QMutexLocker locker(&m_lock);
        if (!m_orderOf.contains(entry))
            return true;
        forget(entry);
    }
    delete entry;
    return true;
}

LULocalRecordFileInfo *LULocalRecordFileInfosMng::oldestFileInfo() const
{
    QMutexLocker locker(&m_lock);
    if (m_bySaveTime.empty())
        return nullptr;
    return m_byOrder.at(m_bySaveTime.begin()->second);
}

bool LULocalRecordFileInfosMng::saveAll()
{
    QMutexLocker locker(&m_lock);
    if (m_byOrder.empty())
        return true;
    QList<QPair<LULocalRecordFileInfo *, qint64>> oldIds;
    DbAtomicWrite write;
    LocalRecordFileInfoTable table;
    bool stored = write.started() && table.removeAll();
    for (const auto &item : m_byOrder) {
        LULocalRecordFileInfo *entry = item.second;
        if (!stored)
            break;
        if (isGone(entry))
            continue;
        oldIds.append({entry, entry->ID});
        stored = table.insert(entry);
        if (!stored)
            qCDebug(lcRecord) << "save local record file failure!";
    }
    if (stored && write.commit())
        return true;
    for (const auto &[entry, id] : oldIds)
        entry->ID = id;
    return false;
}
