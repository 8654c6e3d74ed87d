#include "model_alarms.h"

#include "core/languagetable.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lulog.h"

#include <QFileInfo>
#include <QStandardItemModel>

namespace {

// Numbers the alarms of the run; an invalid alarm gives its number back.
quint64 s_sequence = 0;

struct KindTexts
{
    int start;
    int end;
    int type;
    void (*log)(const LogNodeIds &);
};

const KindTexts *kindTexts(int kind)
{
    static const KindTexts table[] = {
        {324, 325, 330, logMotionAlarm},
        {326, 327, 331, logIoAlarm},
        {328, 329, 328, logVideoLossAlarm},
    };
    return kind >= 0 && kind < 3 ? &table[kind] : nullptr;
}

LUGroupChannel *channelByNumber(LUGroupDevice *node, int channelNo)
{
    for (LUGroupChannel *channel : node->channels()) {
        if (channel && channel->NO == channelNo)
            return channel;
    }
    return nullptr;
}

QStandardItem *fileCell(const QString &path, int emptyTextId, bool colourRole)
{
    if (path.isEmpty())
        return new QStandardItem(languageText(emptyTextId));
    auto *item = new QStandardItem(QFileInfo(path).fileName());
    item->setForeground(QBrush(Qt::blue));
    if (colourRole)
        item->setData(QColor(Qt::blue), Qt::ForegroundRole);
    return item;
}

} // namespace

Model_Alarm::Model_Alarm(LUGroupDevice *groupDevice, int channelNo, int kind_, int status,
                         QObject *parent)
    : QObject(parent), kind(kind_)
{
    sequence = ++s_sequence;
    time = QDateTime::currentDateTime();
    const KindTexts *texts = kindTexts(kind);
    channel = groupDevice && texts ? channelByNumber(groupDevice, channelNo) : nullptr;
    if (!channel) {
        --s_sequence;
        return;
    }
    valid = true;
    deviceName = groupDevice->Name;
    if (LUGroup *group = groupDevice->group())
        groupName = group->Name;
    channelName = channel->Name;
    state = status;
    if (status == 1)
        stateText = languageText(texts->start);
    else if (status == 0)
        stateText = languageText(texts->end);
    LogNodeIds ids;
    ids.groupId = groupDevice->GroupID;
    ids.groupDeviceId = groupDevice->ID;
    ids.groupChannelId = channel->ID;
    texts->log(ids);
}

QString Model_Alarm::typeText() const
{
    const KindTexts *texts = kindTexts(kind);
    return texts ? languageText(texts->type) : QString();
}

QList<QStandardItem *> Model_Alarm::tableRow()
{
    auto *timeItem = new QStandardItem(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    timeItem->setData(QVariant::fromValue(static_cast<void *>(this)), Model_Alarms::AlarmRole);
    return {timeItem,
            new QStandardItem(groupName),
            new QStandardItem(deviceName),
            new QStandardItem(channelName),
            new QStandardItem(typeText()),
            new QStandardItem(stateText),
            fileCell(capturePath, 333, false),
            fileCell(recordPath, 334, true)};
}

// Linkage processes (linked records, popup windows, their timers) come with
// the alarm configuration; until then no channel has one running, so the
// stop calls have nothing to end.

Model_Alarms::Model_Alarms(QObject *parent) : QObject(parent), m_table(new QStandardItemModel(this))
{
    rebuildTable();
}

void Model_Alarms::addAlarm(LUGroupDevice *groupDevice, int channelNo, int kind, int status)
{
    auto *alarm = new Model_Alarm(groupDevice, channelNo, kind, status);
    if (!alarm->valid) {
        delete alarm;
        return;
    }
    alarm->setParent(this);
    if (m_table->rowCount() >= MaxAlarms)
        m_table->removeRow(m_table->rowCount() - 1);
    if (m_alarms.size() >= MaxAlarms)
        m_alarms.removeFirst(); // still owned by the model, as a row may point at it
    m_alarms.append(alarm);
    if (m_shown.contains(alarm->kind))
        m_table->insertRow(0, alarm->tableRow());
    emit sendAlarmInfoForEmap(alarm, alarm->channel);
}

void Model_Alarms::setShownAlarmTypes(const QVector<int> &kinds)
{
    m_shown = kinds;
    rebuildTable();
}

void Model_Alarms::rebuildTable()
{
    m_table->clear();
    int column = 0;
    for (int id : {335, 336, 337, 1487, 338, 1630, 339, 340}) {
        auto *header = new QStandardItem(languageText(id));
        header->setTextAlignment(Qt::AlignLeft);
        m_table->setHorizontalHeaderItem(column++, header);
    }
    for (Model_Alarm *alarm : std::as_const(m_alarms)) {
        if (m_shown.contains(alarm->kind))
            m_table->insertRow(0, alarm->tableRow());
    }
}

void Model_Alarms::clearAll()
{
    m_table->clear();
    qDeleteAll(std::exchange(m_alarms, {}));
    s_sequence = 0;
    rebuildTable();
    emit clearAllAlarmForEmap();
}

void Model_Alarms::stopAllAlarmProcesses()
{
}

void Model_Alarms::stopChannelAlarmProcess(LUGroupChannel *channel)
{
    Q_UNUSED(channel)
}

void Model_Alarms::stopDeviceAlarmProcesses(LUDevice *device)
{
    Q_UNUSED(device)
}

void Model_Alarms::stopVirtualChannelAlarmProcesses(qint64 virtualChannelId)
{
    Q_UNUSED(virtualChannelId)
}
