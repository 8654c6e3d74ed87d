#include "model_alarms.h"

#include "alarm/alarmtable.h"
#include "core/freememory.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/lualarmconfig.h"
#include "data/lualarmconfigmodelmng.h"
#include "data/luclock.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulog.h"
#include "device/deviceblocks.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "device/devicerequests.h"
#include "device/ludevice.h"
#include "livepreview/videopopup.h"
#include "localrecord/filesearch.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmapCache>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Numbers the alarms of the run; an invalid alarm gives its number back.
quint64 s_sequence = 0;

constexpr int ToastMs = 3000;
constexpr int CaptureFailedText = 341;
constexpr int RecordStartFailedText = 342;
constexpr int RecordStopFailedText = 343;
constexpr int PopupTitleText = 344;
constexpr int MinuteMs = 60000;
constexpr int TimerSlackMs = 5;

struct KindTexts
{
    int start;
    int end;
    int type;
};

const KindTexts *kindTexts(int kind)
{
    static const KindTexts table[] = {
        {324, 325, 330},
        {326, 327, 331},
        {328, 329, 328},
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

void toast(int textId)
{
    if (Model_MsgHelper *toasts = Service::getMsgHelper())
        toasts->showMessage(languageText(textId), 0, ToastMs);
}

// The device whose session carries the channel's streams and pictures.
LUDevice *carrierOf(const LUGroupChannel *channel)
{
    return channel ? channel->realDevice.data() : nullptr;
}

QLUFactory *sessionOf(const LUGroupChannel *channel)
{
    const LUDevice *device = carrierOf(channel);
    return device ? device->getSession() : nullptr;
}

// A timer interval of a number of minutes, on the clock tests can speed up.
int minutesInterval(int minutes)
{
    return LUClock::instance()->timerInterval(qint64(minutes) * MinuteMs + TimerSlackMs);
}

// Copies a path into a fixed field; false, leaving the field zero, when it
// does not fit whole: a cut path would name another file.
bool putPath(char *field, int size, const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    std::memset(field, 0, size_t(size));
    if (bytes.isEmpty() || bytes.size() > size - 1)
        return false;
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    return true;
}

// The device writes its picture as it sends it (PNG); an alarm capture is a
// JPEG, so it is encoded again in place, never leaving half a file.
bool reencodeJpeg(const QString &path)
{
    QImage image(path);
    if (image.isNull())
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "JPG"))
        return false;
    return out.commit();
}

// A storm lists hundreds of alarms a second and keeps the newest 500. Made
// one by one amid the blocks that the storm's reports and windows used at
// the moment, the 500 a storm left lay about one a page over the megabytes
// of heap it had used, and held those pages long after it. The alarms lie
// in blocks of their own instead, the oldest blocks filled first; a block
// whose alarms have all gone is given back.
class AlarmBlocks
{
public:
    void *take()
    {
        const std::lock_guard lock(m_mutex);
        for (const std::unique_ptr<Block> &block : m_blocks) {
            if (block->used < PerBlock)
                return block->take();
        }
        m_blocks.push_back(std::make_unique<Block>());
        return m_blocks.back()->take();
    }

    void give(void *alarm)
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
            if (!(*it)->holds(alarm))
                continue;
            (*it)->give(alarm);
            if ((*it)->used == 0)
                m_blocks.erase(it);
            return;
        }
    }

    int used() const
    {
        const std::lock_guard lock(m_mutex);
        int used = 0;
        for (const std::unique_ptr<Block> &block : m_blocks)
            used += block->used;
        return used;
    }

private:
    static constexpr int PerBlock = 64;

    struct Block
    {
        union Slot {
            Slot *next;
            alignas(Model_Alarm) unsigned char bytes[sizeof(Model_Alarm)];
        };
        Slot cells[PerBlock];
        Slot *given = nullptr; // cells given back, to take again first
        int fresh = 0;         // cells from here on were never taken
        int used = 0;

        void *take()
        {
            ++used;
            if (Slot *slot = given) {
                given = slot->next;
                return slot;
            }
            return &cells[fresh++];
        }
        void give(void *alarm)
        {
            auto *slot = static_cast<Slot *>(alarm);
            slot->next = given;
            given = slot;
            --used;
        }
        bool holds(const void *alarm) const
        {
            const auto *at = static_cast<const unsigned char *>(alarm);
            const auto *first = reinterpret_cast<const unsigned char *>(cells);
            return at >= first && at < first + sizeof cells;
        }
    };

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Block>> m_blocks;
};

// Never destroyed: an alarm may be deleted by an owner that goes after the
// statics; the blocks of the last alarms go with them.
AlarmBlocks &alarmBlocks()
{
    static auto *blocks = new AlarmBlocks;
    return *blocks;
}

} // namespace

void *Model_Alarm::operator new(size_t size)
{
    return size == sizeof(Model_Alarm) ? alarmBlocks().take() : ::operator new(size);
}

void Model_Alarm::operator delete(void *alarm, size_t size)
{
    if (!alarm)
        return;
    if (size == sizeof(Model_Alarm))
        alarmBlocks().give(alarm);
    else
        ::operator delete(alarm);
}

int Model_Alarm::onHeap()
{
    return alarmBlocks().used();
}

Model_Alarm::Model_Alarm(LUGroupDevice *groupDevice, int channelNo, int kind_, int status,
                         qint64 arrivedMs)
    : kind(kind_)
{
    sequence = ++s_sequence;
    // When the report arrived, not when it was handed on: in a storm the
    // two lie apart, and the operator reads when the alarm happened.
    const qint64 ms = arrivedMs > 0 ? arrivedMs : QDateTime::currentMSecsSinceEpoch();
    const LocalSecond &local = localSecond(ms);
    time = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, local.offsetFromUtc);
    timeText = local.text;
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
    if (status == 1 || status == 0) {
        state = status;
        stateText = languageText(status == 1 ? texts->start : texts->end);
    } else {
        state = -1; // neither start nor end: lists, never links
    }
    LogNodeIds ids;
    ids.groupId = groupDevice->GroupID;
    ids.groupDeviceId = groupDevice->ID;
    ids.groupChannelId = channel->ID;
    logAlarmOfKind(ids, kind, ms, state == 0);
}

QString Model_Alarm::typeText() const
{
    const KindTexts *texts = kindTexts(kind);
    return texts ? languageText(texts->type) : QString();
}

// --- The list --------------------------------------------------------------

Model_Alarms::Model_Alarms(QObject *parent) : QObject(parent), m_table(new AlarmTable(this))
{
    connect(this, &Model_Alarms::processAlarmCaptureSignal, this,
            &Model_Alarms::processAlarmCapture);
    m_capturePool.setMaxThreadCount(4);
    m_capturePool.setObjectName(QStringLiteral("alarm captures"));
    rebuildTable();
}

Model_Alarms::~Model_Alarms()
{
    m_capturePool.waitForDone();
    stopAllAlarmProcesses();
    m_table->reset({});
    qDeleteAll(std::exchange(m_alarms, {}));
}

void Model_Alarms::addAlarm(LUGroupDevice *groupDevice, int channelNo, int kind, int status,
                            qint64 arrivedMs)
{
    auto *alarm = new Model_Alarm(groupDevice, channelNo, kind, status, arrivedMs);
    if (!alarm->valid) {
        delete alarm;
        return;
    }
    // The oldest alarm goes first, with its row, which is then the bottom
    // one: looked for after the bottom row went, it was searched for in
    // every row at every report of a full list.
    if (m_alarms.size() >= MaxAlarms)
        dropAlarm(m_alarms.takeFirst());
    if (m_table->rowCount() >= MaxAlarms)
        m_table->removeRowAt(m_table->rowCount() - 1);

    LUGroupsModel *groups = Service::getGroupsModel();
    LUGroupChannel *channel =
        groups ? groups->findChannel(alarm->groupName, alarm->deviceName, alarm->channelName)
               : nullptr;
    if (!channel) {
        // Neither listed nor shown yet: no row points at it.
        delete alarm;
        return;
    }
    alarm->channel = channel;
    const int marker = channel->alarmStrategyChanged;
    LUAlarmConfig *config = nullptr;
    if (alarm->state == 1 && channel->alarmStrategyID != -1)
        config = linkage(channel, alarm, marker);
    if (marker != 0)
        channel->alarmStrategyChanged = 0;
    m_alarms.append(alarm);
    if (m_shown.contains(alarm->kind)) {
        m_table->prepend(alarm);
        playAlarmSound(config, alarm);
    }
    emit sendAlarmInfoForEmap(alarm, channel);
}

// An alarm that leaves the list goes for good; a row that still points at it
// goes first.
void Model_Alarms::dropAlarm(Model_Alarm *alarm)
{
    m_table->removeRowAt(m_table->rowOf(alarm, true));
    delete alarm;
}

void Model_Alarms::playAlarmSound(const LUAlarmConfig *config, const Model_Alarm *alarm)
{
    if (config && config->TriggerSound && alarm->state == 1)
        emit alarmSoundRequest(alarm->kind);
}

void Model_Alarms::setShownAlarmTypes(const QVector<int> &kinds)
{
    m_shown = kinds;
    rebuildTable();
}

QAbstractItemModel *Model_Alarms::table() const
{
    return m_table;
}

void Model_Alarms::rebuildTable()
{
    std::deque<Model_Alarm *> rows;
    for (Model_Alarm *alarm : std::as_const(m_alarms)) {
        if (m_shown.contains(alarm->kind))
            rows.push_front(alarm);
    }
    m_table->reset(std::move(rows));
}

void Model_Alarms::clearAll()
{
    m_table->reset({});
    qDeleteAll(std::exchange(m_alarms, {}));
    // Their numbers are given again from 1: a picture still being taken
    // names none of the new alarms.
    for (QList<quint64> &waiting : m_captureWaiting)
        waiting.clear();
    s_sequence = 0;
    emit clearAllAlarmForEmap();
}

// --- Linkage ---------------------------------------------------------------

void Model_Alarms::setMainWindow(QWidget *window)
{
    m_mainWindow = window;
}

LUAlarmConfig *Model_Alarms::linkage(LUGroupChannel *channel, Model_Alarm *alarm, int marker)
{
    LUAlarmConfigModelMng *manager = LUAlarmConfigModelMng::instance();
    const auto ofKind = [alarm](const QList<LUAlarmConfig *> &configs) -> LUAlarmConfig * {
        for (LUAlarmConfig *config : configs) {
            if (config && config->AlarmType == alarm->kind)
                return config;
        }
        return nullptr;
    };
    ALARM_PROCESS_S *state = m_linkages.value(channel);
    LUAlarmConfig *config = nullptr;
    if (!state) {
        const QList<LUAlarmConfig *> configs =
            manager ? manager->channelConfigs(channel) : QList<LUAlarmConfig *>();
        config = ofKind(configs);
        if (config && (config->TriggerCapture || config->TriggerRecord || config->TriggerPopup)) {
            state = new ALARM_PROCESS_S;
            state->configs = configs;
            m_linkages.insert(channel, state);
        }
    } else {
        if (marker == 1 && manager)
            state->configs = manager->channelConfigs(channel);
        config = ofKind(state->configs);
    }
    if (!config || !state)
        return config;

    if (config->TriggerRecord)
        startAlarmRecord(channel, config, state, alarm);
    else
        alarm->recordPath.clear();
    if (config->TriggerCapture) {
        // The alarm names the picture once it is written (captureFinished);
        // while a picture is being taken, the alarm waits for that one.
        alarm->capturePath.clear();
        if (state->busy == 0) {
            state->capturePath = alarmCapturePath(channel);
            m_captureWaiting[state->capturePath].append(alarm->sequence);
            emit processAlarmCaptureSignal(channel, state);
        } else if (auto waiting = m_captureWaiting.find(state->capturePath);
                   waiting != m_captureWaiting.end()) {
            waiting->append(alarm->sequence);
        } else {
            alarm->capturePath = state->capturePath;
        }
    } else {
        alarm->capturePath.clear();
    }
    if (config->TriggerPopup)
        showAlarmPopup(channel, config, state, alarm);
    return config;
}

QString Model_Alarms::alarmCapturePath(LUGroupChannel *channel)
{
    const QString path = FileSearch::capturePathNow(channel, FileSearch::AlarmCapture);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    return path.left(dot) + QStringLiteral(".jpg");
}

// The device's answer and the re-encoding take tens of milliseconds each, a
// storm asks for many pictures a second: they are taken on the pool, and
// the result comes back to the GUI thread as a queued call.
void Model_Alarms::processAlarmCapture(LUGroupChannel *channel, ALARM_PROCESS_S *state)
{
    if (!channel || !state)
        return;
    state->busy = 1;
    const QString path = state->capturePath;
    CaptureRequest request;
    std::memset(&request, 0, sizeof request);
    request.channel = channel->NO;
    request.quality = 8;
    request.width_code = 2;
    request.height_code = 2;
    std::function<int()> capture;
    if (putPath(request.path, int(sizeof request.path), path)) {
        capture = DevCaptureDetached(sessionOf(channel), &request);
        if (!capture) {
            // A family without a detached call is asked here.
            const int result = DevCapture(sessionOf(channel), &request, 0, 0);
            capture = [result] { return result; };
        }
    }
    if (!capture) {
        // Told from the event loop as a picture taken is: the linkage that
        // asked for it is still at work on its state here.
        QMetaObject::invokeMethod(
            this, [this, channel, state, path] { captureFinished(channel, state, path, false); },
            Qt::QueuedConnection);
        return;
    }
    // The pool's threads run at the GUI thread's weight. A pool thread frees
    // the task the GUI thread made, under the lock of the GUI thread's malloc
    // arena; lowered, such a thread preempted with that lock held waited
    // behind every busier thread, and the window with it, for up to a second.
    m_capturePool.start([this, channel, state, path, capture = std::move(capture)] {
        bool taken = capture() == 0;
        if (taken && !reencodeJpeg(path)) {
            QFile::remove(path);
            taken = false;
        }
        QMetaObject::invokeMethod(
            this, [this, channel, state, path, taken] { captureFinished(channel, state, path, taken); },
            Qt::QueuedConnection);
    });
}

void Model_Alarms::captureFinished(LUGroupChannel *channel, ALARM_PROCESS_S *state,
                                   const QString &path, bool taken)
{
    // The linkage may have ended meanwhile; only its own state is touched.
    if (m_linkages.value(channel) == state && state->capturePath == path) {
        state->busy = 0;
        // A failed picture names no file: the row shows that none was taken.
        if (!taken)
            state->capturePath.clear();
        releaseIfIdle(channel);
    }
    const QList<quint64> waiting = m_captureWaiting.take(path);
    if (!taken) {
        if (Model_MsgHelper *toasts = Service::getMsgHelper())
            toasts->showMessage(languageText(CaptureFailedText));
        return;
    }
    for (const quint64 sequence : waiting) {
        Model_Alarm *alarm = listedAlarm(sequence);
        if (!alarm)
            continue;
        alarm->capturePath = path;
        showCapture(alarm);
    }
}

Model_Alarm *Model_Alarms::listedAlarm(quint64 sequence) const
{
    // The list is in the order of the numbers, oldest first.
    const auto it = std::lower_bound(
        m_alarms.cbegin(), m_alarms.cend(), sequence,
        [](const Model_Alarm *alarm, quint64 wanted) { return alarm->sequence < wanted; });
    return it != m_alarms.cend() && (*it)->sequence == sequence ? *it : nullptr;
}

// The capture cell of the alarm's row, when it has one: new rows are on top.
void Model_Alarms::showCapture(Model_Alarm *alarm)
{
    if (!m_shown.contains(alarm->kind))
        return;
    if (const int row = m_table->rowOf(alarm, false); row >= 0)
        m_table->cellChanged(row, CaptureColumn);
}

void Model_Alarms::startAlarmRecord(LUGroupChannel *channel, LUAlarmConfig *config,
                                    ALARM_PROCESS_S *state, Model_Alarm *alarm)
{
    if (!channel || !config || !state || !alarm)
        return;
    if (!state->recordPath.isEmpty()) {
        // A record runs: this alarm shares its file and pushes its end back.
        alarm->recordPath = state->recordPath;
        state->recordTimer->start(minutesInterval(config->TriggerRecordTime));
        return;
    }
    if (!recordRuns(state)) {
        if (!openRecordStream(channel, state))
            return;
        state->recordPath = startRecordFile(channel, state->recordStream);
        if (!state->recordPath.isEmpty())
            state->recordWriting.hold(state->recordPath);
    }
    if (!state->recordTimer) {
        state->recordTimer = new QTimer;
        state->recordTimer->setSingleShot(true);
        connect(state->recordTimer, &QTimer::timeout, this, &Model_Alarms::stopRecord);
    }
    state->recordTimer->start(minutesInterval(config->TriggerRecordTime));
    alarm->recordPath = state->recordPath;
}

PlayHandle *Model_Alarms::startRecordPreview(LUGroupChannel *channel, qintptr serial)
{
    LUDevice *device = carrierOf(channel);
    if (!device)
        return nullptr;
    int streamType = 0;
    int buffering = 3;
    if (device->deviceType == 3 || DevInfo::hybridNibble(device->devInfo) != 0) {
        const bool main = !device->hasChannelRecords() ||
                          (device->channelCapability(channel->NO) & LUDevice::HasMainStream);
        streamType = main ? 0 : 1;
        buffering = main ? 7 : 8;
    }
    const PreviewRequest request{channel->NO, streamType, 0, 1, serial, this, buffering};
    const PreviewWindow window{nullptr, 0, 0, 0};
    const PacedPreviewStarts paced;
    return DevStartPreview(device->getSession(), &request, &window);
}

bool Model_Alarms::openRecordStream(LUGroupChannel *channel, ALARM_PROCESS_S *state)
{
    const qintptr serial = ++m_lastRecordSerial;
    PlayHandle *stream = startRecordPreview(channel, serial);
    if (!stream)
        return false;
    state->recordStream = stream;
    state->recordSerial = serial;
    state->recordShowed = false;
    return true;
}

bool Model_Alarms::recordRuns(const ALARM_PROCESS_S *state)
{
    return state->recordStream || (state->reopenTimer && state->reopenTimer->isActive());
}

void Model_Alarms::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(PreviewStatusEventType))
        return;
    const auto *notice = static_cast<QPreviewStatus *>(event);
    for (auto it = m_linkages.cbegin(); it != m_linkages.cend(); ++it) {
        ALARM_PROCESS_S *state = it.value();
        // A notice of a stream stopped already is late.
        if (!state->recordStream || state->recordSerial != notice->userValue())
            continue;
        if (notice->status() == PreviewStatusCode::Showing)
            recordStreamShowing(it.key(), state);
        else if (PreviewStatusCode::isEnd(notice->status()))
            recordStreamEnded(it.key(), state, notice->status());
        return;
    }
}

void Model_Alarms::recordStreamShowing(LUGroupChannel *channel, ALARM_PROCESS_S *state)
{
    state->reopenPacing.reset();
    state->recordShowed = true;
    if (!std::exchange(state->recordLost, false))
        return;
    // The file of a stream opened again starts with its pictures: a device
    // whose streams break as they open would otherwise leave an empty file
    // at every attempt.
    state->recordPath = startRecordFile(channel, state->recordStream,
                                        std::exchange(state->emptyRecordPath, QString()));
    if (state->recordPath.isEmpty())
        return; // toasted
    state->recordWriting.hold(state->recordPath);
    qCInfo(lcAlarm, "the alarm record of %s goes on in %s", qUtf8Printable(channel->Name),
           qUtf8Printable(QFileInfo(state->recordPath).fileName()));
}

// The record's stream lost while its time runs (the device ended it, its
// connection broke or stopped answering, it was refused): left alone, the
// record stayed without pictures to its end. Its file is finished with what
// it holds, and the stream is opened again at the pace of the live view's.
void Model_Alarms::recordStreamEnded(LUGroupChannel *channel, ALARM_PROCESS_S *state, int code)
{
    if (!state->recordShowed && !state->recordPath.isEmpty())
        state->emptyRecordPath = state->recordPath;
    closeRecordStream(channel, state);
    if (!std::exchange(state->recordLost, true))
        qCWarning(lcAlarm, "the alarm record of %s lost its stream (%d); it is opened again",
                  qUtf8Printable(channel->Name), code);
    if (!state->reopenTimer) {
        state->reopenTimer = new QTimer;
        state->reopenTimer->setSingleShot(true);
        connect(state->reopenTimer, &QTimer::timeout, this,
                [this, channel] { reopenRecordStream(channel); });
        // The device logged in again: the stream is asked for at once.
        connect(channel, &LUGroupChannel::LoginSuccess, state->reopenTimer, [state] {
            if (!state->reopenTimer->isActive())
                return;
            state->reopenPacing.reset();
            state->reopenTimer->start(state->reopenPacing.next());
        });
    }
    state->reopenTimer->start(state->reopenPacing.next());
}

void Model_Alarms::closeRecordStream(LUGroupChannel *channel, ALARM_PROCESS_S *state)
{
    if (PlayHandle *stream = std::exchange(state->recordStream, nullptr)) {
        if (!state->recordPath.isEmpty())
            stopRecordFile(channel, stream);
        DevStopPreview(sessionOf(channel), stream);
    }
    state->recordPath.clear();
    state->recordWriting.release();
}

void Model_Alarms::reopenRecordStream(LUGroupChannel *channel)
{
    ALARM_PROCESS_S *state = m_linkages.value(channel);
    // The record's end deletes the timer: its time still runs here.
    if (!state || state->recordStream || !state->reopenTimer)
        return;
    if (!openRecordStream(channel, state))
        state->reopenTimer->start(state->reopenPacing.next());
}

QString Model_Alarms::startRecordFile(LUGroupChannel *channel, PlayHandle *stream,
                                      const QString &given)
{
    const QString path =
        given.isEmpty() ? FileSearch::recordFilePathNow(channel, FileSearch::AlarmRecord) : given;
    LocalRecordRequest request;
    std::memset(&request, 0, sizeof request);
    const bool named = putPath(request.recordPath, int(sizeof request.recordPath), path) &&
                       (putPath(request.picturePath, int(sizeof request.picturePath),
                                FileSearch::snapshotPathOfRecord(path)) ||
                        FileSearch::snapshotPathOfRecord(path).isEmpty());
    if (!named ||
        DevStartLocalRecordFile(sessionOf(channel), stream->playerInstance, &request) != 0) {
        toast(RecordStartFailedText);
        return QString();
    }
    return path;
}

void Model_Alarms::stopRecordFile(LUGroupChannel *channel, PlayHandle *stream)
{
    if (!stream)
        return;
    qint64 firstUs = 0;
    qint64 lastUs = 0;
    if (DevStopLocalRecord(sessionOf(channel), stream->playerInstance, &firstUs, &lastUs, 0, 0) !=
        0)
        toast(RecordStopFailedText);
}

void Model_Alarms::endRecord(LUGroupChannel *channel, ALARM_PROCESS_S *state)
{
    const bool ran = recordRuns(state);
    delete std::exchange(state->recordTimer, nullptr);
    delete std::exchange(state->reopenTimer, nullptr);
    state->reopenPacing.reset();
    state->recordLost = false;
    state->emptyRecordPath.clear();
    closeRecordStream(channel, state);
    if (ran)
        giveBackMemoryWhenIdle();
}

// A storm's popups and records hold hundreds of megabytes of frames and
// decoder state; freed when they end, the allocator kept nearly all of it
// (the decoders' threads each had an arena of their own), and the client
// stayed several times its size long after the storm. Once the last of
// them has ended and its threads have let go, the free memory goes back to
// the system, the tops of the arenas the ended threads left included.
// They all end about one linkage span (a minute) after the storm's last
// report: the give-back follows the last end closely, comes again once the
// threads that serve streams and convert pictures have ended with the last
// of them (the IO threads wait a moment for a next stream first), and once
// more a few seconds later for threads that end late.
void Model_Alarms::giveBackMemoryWhenIdle()
{
    if (!linkagesIdle())
        return;
    if (!m_giveBackTimer) {
        m_giveBackTimer = new QTimer(this);
        m_giveBackTimer->setSingleShot(true);
        connect(m_giveBackTimer, &QTimer::timeout, this, [this] {
            // A linkage started meanwhile gives back once it has ended.
            if (!linkagesIdle())
                return;
            // This thread's database pages first: their cache is scattered
            // over the heap, and freed it lets more of the heap go.
            DbConnection().releaseMemory();
            // The pictures the style and the popups' buttons cached as the
            // storm's windows came and went: a few hundred small blocks
            // spread over the heap's pages, drawn again when next needed.
            QPixmapCache::clear();
            if (m_giveBackPass == 0)
                copyListedPathsTogether();
            giveBackFreeMemory();
            if (++m_giveBackPass < int(std::size(GiveBackAfterMs)))
                m_giveBackTimer->start(GiveBackAfterMs[m_giveBackPass]);
        });
    }
    m_giveBackPass = 0;
    m_giveBackTimer->start(GiveBackAfterMs[0]);
}

// The file paths the listed alarms name were made as the storm's pictures
// and records began, one here and one there among the blocks the storm
// used, and each held a page of it after the storm. Copied anew one after
// the other, they lie together; the copies the alarms held go.
void Model_Alarms::copyListedPathsTogether()
{
    QHash<const QChar *, QString> copies;
    copies.reserve(2 * m_alarms.size());
    for (Model_Alarm *alarm : std::as_const(m_alarms)) {
        for (QString *path : {&alarm->capturePath, &alarm->recordPath}) {
            if (path->isEmpty())
                continue;
            auto copy = copies.find(path->constData());
            if (copy == copies.end())
                copy = copies.insert(path->constData(), QString(path->constData(), path->size()));
            *path = *copy;
        }
    }
}

bool Model_Alarms::linkagesIdle() const
{
    for (const ALARM_PROCESS_S *state : std::as_const(m_linkages)) {
        if (recordRuns(state) || state->popupWindow)
            return false;
    }
    return true;
}

void Model_Alarms::stopRecord()
{
    for (auto it = m_linkages.cbegin(); it != m_linkages.cend(); ++it) {
        if (it.value()->recordTimer == sender()) {
            LUGroupChannel *channel = it.key();
            endRecord(channel, it.value());
            releaseIfIdle(channel);
            return;
        }
    }
}

// A storm leaves a linkage for each of its channels: the state, its popup's
// timer with its connection, the last picture's path. Made as the storm's
// alarms came, they lay between the blocks of its rows and windows, and
// kept pages of the heap after the storm that held little else. A linkage
// whose record, popup and picture have all ended goes; the channel's next
// alarm makes a new one, as its first did. Only from the ends' own
// handlers: the state may not go while a stop works on it.
void Model_Alarms::releaseIfIdle(LUGroupChannel *channel)
{
    const auto it = m_linkages.find(channel);
    if (it == m_linkages.end())
        return;
    ALARM_PROCESS_S *state = it.value();
    // A picture being taken comes back to this state (captureFinished).
    if (state->busy != 0 || recordRuns(state) || state->popupWindow)
        return;
    m_linkages.erase(it);
    if (QTimer *timer = std::exchange(state->popupTimer, nullptr)) {
        // It may be the timer whose timeout ended the popup.
        timer->stop();
        disconnect(timer, nullptr, this, nullptr);
        timer->deleteLater();
    }
    delete std::exchange(state->recordTimer, nullptr);
    delete std::exchange(state->reopenTimer, nullptr);
    delete state;
}

QRect Model_Alarms::popupScreen() const
{
    if (!m_mainWindow)
        return QRect();
    QScreen *screen = m_mainWindow->screen();
    return screen ? screen->geometry() : QRect();
}

void Model_Alarms::activateLater(QWidget *window)
{
    m_popupToActivate = window;
    if (m_activationQueued)
        return;
    m_activationQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_activationQueued = false;
        if (m_popupToActivate && m_popupToActivate->isVisible())
            m_popupToActivate->activateWindow();
    });
}

void Model_Alarms::showAlarmPopup(LUGroupChannel *channel, LUAlarmConfig *config,
                                  ALARM_PROCESS_S *state, Model_Alarm *alarm)
{
    if (!channel || !config || !state || !alarm)
        return;
    // A popup open for the channel is armed again and nothing more: moved on
    // and brought to the front at every start, a storm on its channels had
    // the GUI thread placing and painting windows all the time, and the
    // operator could not look at any. The limit refuses new windows only, or
    // a storm on every channel closes them all once their first span is over.
    if (state->popupWindow && state->popupWindow->isVisible() && state->popupTimer) {
        state->popupTimer->start(minutesInterval(config->TriggerPopupTime));
        return;
    }
    if (!state->popupWindow && m_popupCount >= MaxPopups)
        return;
    // The popup shows live video: only to a user who may watch the channel.
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->canLiveView(channel->ID))
        return;
    if (!state->popupWindow) {
        // A storm opens dozens of popups and records in one hand-on: their
        // streams and decoders start in turn (PacedPreviewStarts).
        const PacedPreviewStarts paced;
        QWidget *content = VideoPopup::create(channel);
        if (!content)
            return;
        const LUDevice *device =
            channel->isVirtual ? channel->realDevice.data() : channel->ownerDevice();
        const QString title = device ? QStringLiteral("%1(%2_%3)")
                                           .arg(languageText(PopupTitleText), device->Name)
                                           .arg(int(channel->NO) + 1)
                                     : languageText(PopupTitleText);
        auto *window = new Dialog_Base(content, title);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Placed by its real size, title bar and frame included.
        window->adjustSize();
        connect(window, &Dialog_Base::sendCloseReq, this, &Model_Alarms::onClosePopupWindow);
        // A window closed some other way (its system menu, the desktop
        // going) still counts closed, once.
        connect(window, &QObject::destroyed, this, &Model_Alarms::popupDestroyed);
        state->popupWindow = window;
    }
    Dialog_Base *window = state->popupWindow;
    activateLater(window);
    const QRect screen = popupScreen();
    if (!screen.isNull()) {
        if (!window->isVisible() && !state->popupCounted) {
            state->popupCounted = true;
            ++m_popupCount;
        }
        window->setGeometry(m_placement.place(screen, window->rect().size(), m_popupCount));
        window->show();
    }
    if (!state->popupTimer) {
        state->popupTimer = new QTimer;
        state->popupTimer->setSingleShot(true);
        connect(state->popupTimer, &QTimer::timeout, this, &Model_Alarms::onTimeoutPopup);
    }
    state->popupTimer->start(minutesInterval(config->TriggerPopupTime));
}

void Model_Alarms::releasePopup(ALARM_PROCESS_S *state, bool now)
{
    Dialog_Base *window = state->popupWindow;
    if (!window)
        return;
    state->popupWindow = nullptr;
    disconnect(window, nullptr, this, nullptr);
    if (std::exchange(state->popupCounted, false))
        --m_popupCount;
    if (now)
        delete window; // its video stops here, not at a later event loop turn
    else
        window->close();
    giveBackMemoryWhenIdle();
}

void Model_Alarms::popupDestroyed(QObject *window)
{
    for (auto it = m_linkages.cbegin(); it != m_linkages.cend(); ++it) {
        ALARM_PROCESS_S *state = it.value();
        if (state->popupWindow == window) {
            state->popupWindow = nullptr;
            if (state->popupTimer)
                state->popupTimer->stop();
            if (std::exchange(state->popupCounted, false))
                --m_popupCount;
            giveBackMemoryWhenIdle();
            releaseIfIdle(it.key());
            return;
        }
    }
}

void Model_Alarms::onTimeoutPopup()
{
    for (auto it = m_linkages.cbegin(); it != m_linkages.cend(); ++it) {
        if (it.value()->popupTimer == sender()) {
            releasePopup(it.value());
            releaseIfIdle(it.key());
            return;
        }
    }
}

void Model_Alarms::onClosePopupWindow()
{
    for (auto it = m_linkages.cbegin(); it != m_linkages.cend(); ++it) {
        ALARM_PROCESS_S *state = it.value();
        if (state->popupWindow && state->popupWindow == sender()) {
            if (state->popupTimer)
                state->popupTimer->stop();
            releasePopup(state);
            releaseIfIdle(it.key());
            return;
        }
    }
}

void Model_Alarms::endLinkage(LUGroupChannel *channel, ALARM_PROCESS_S *&state)
{
    if (!state)
        return;
    delete std::exchange(state->popupTimer, nullptr);
    // A stop comes from outside the window and may be the client's last
    // act, so the window goes at once.
    releasePopup(state, true);
    endRecord(channel, state);
    delete std::exchange(state, nullptr);
}

template <typename Pred> void Model_Alarms::stopLinkagesWhere(Pred pred)
{
    for (auto it = m_linkages.begin(); it != m_linkages.end();) {
        if (pred(it.key())) {
            ALARM_PROCESS_S *state = it.value();
            LUGroupChannel *channel = it.key();
            it = m_linkages.erase(it);
            endLinkage(channel, state);
        } else {
            ++it;
        }
    }
}

void Model_Alarms::stopAllAlarmProcesses()
{
    stopLinkagesWhere([](LUGroupChannel *) { return true; });
}

void Model_Alarms::stopChannelAlarmProcess(LUGroupChannel *channel)
{
    if (!channel)
        return;
    stopLinkagesWhere([channel](LUGroupChannel *c) { return c == channel; });
}

void Model_Alarms::stopDeviceAlarmProcesses(LUDevice *device)
{
    if (!device)
        return;
    stopLinkagesWhere([device](LUGroupChannel *c) {
        return c->isVirtual ? c->realDevice.data() == device : c->ownerDevice() == device;
    });
}

void Model_Alarms::stopVirtualChannelAlarmProcesses(qint64 virtualChannelId)
{
    if (virtualChannelId <= 0)
        return;
    stopLinkagesWhere([virtualChannelId](LUGroupChannel *c) {
        return c->isVirtual && c->VirtualChID == virtualChannelId;
    });
}
