// What the device library reports for a login: connection codes (1000),
// alarm and status data (1006) and play notices (1016).

#include "ludevice.h"

#include "analysisrules.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "core/threadclock.h"
#include "core/userprompt.h"
#include "deviceblocks.h"
#include "devicecustomevents.h"
#include "deviceevents.h"
#include "devicefacade.h"
#include "deviceoptions.h"
#include "luinanalysis.h"
#include "sessioncommands.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>

using namespace DeviceBlocks;

namespace {

// The reply's information text when a device's information block cannot
// describe any device: the client would show no channel, or more analogue
// channels than channels. Empty when it can be used.
QString unreadableInfo(const QByteArray &info)
{
    const int channels = u8(info, DevInfo::ChannelCount);
    const bool zeroChannel = u8(info, DevInfo::Flags247) & 0x02;
    const int analog = u8(info, DevInfo::AnalogChannels);
    if (channels == 0)
        return QStringLiteral("no channels");
    // The zero channel is counted on top; one past 255 cannot be held.
    if (zeroChannel && channels == 255)
        return QStringLiteral("255 channels and a zero channel");
    if (analog > channels)
        return QStringLiteral("%1 analogue channels of %2").arg(analog).arg(channels);
    return QString();
}

constexpr int FlagAlwaysSubscribeA = 10;
constexpr int FlagAlwaysSubscribeB = 11;
constexpr int FlagNoRepeatSubscribe = 13;
constexpr int FlagAlwaysSubscribeC = 14;
constexpr int FlagCode108Filtered = 17;
constexpr int FlagUpgradeChecker = 18;
constexpr int FlagReportPrefixQx = 26;
constexpr int FlagReportPrefixOmri = 31;
constexpr int FlagStrictLogin = 44;
constexpr int InfoUnreadableText = 95020;
constexpr int NoSuchUserText = 95060;
constexpr int FlagAlwaysSubscribeD = 45;
constexpr int FlagAlwaysSubscribeE = 52;
constexpr int FlagDeviceAnalytics = 60;

constexpr int ChannelStateExtendedSize = 104;
constexpr int ChannelStateSimpleSize = 32;
constexpr int UpgradeRecordSize = 4;
constexpr int DeviceEventSize = 44;

bool editionFlag(int n)
{
    return Settings::instance()->editionFlag(n);
}
} // namespace

namespace {

// A fleet coming online reports thousands of logins within a few seconds.
// Each costs the GUI thread some work (the device information applied,
// status subscriptions, the channel count stored, the views told), and Qt
// delivers every event posted so far in one turn: handled at once they held
// the window for tens of seconds. So once the reports of one turn have taken
// a slice of time, the rest, and any that arrive while some wait, join a
// queue that is worked off a slice per turn of the event loop, in arrival
// order.
//
// A slice is the GUI thread's own time (its CPU clock): on a loaded machine
// the wall clock also counts the waits for a core, and reports were put off
// although handling them had cost next to nothing.
class SliceClock
{
public:
    void start() { m_start = threadCpuNs(); }
    void invalidate() { m_start = -1; }
    bool isValid() const { return m_start >= 0; }
    qint64 elapsed() const { return (threadCpuNs() - m_start) / 1000000; }

private:
    qint64 m_start = -1;
};

// The queue has a bound: a device that reports faster than the GUI thread
// can take even the cheap first step would otherwise grow it without end.
// Beyond it, data reports are dropped and counted; connection and play
// notices are never dropped (a login or a stop missed would leave the
// device in a wrong state, and they come once per change). The alarm
// reports among the dropped are said once the queue has emptied, for the
// operator's count; the others in the log.
class ReportPacer : public QObject
{
public:
    static constexpr int SliceMs = 20;
    static constexpr int MaxWaitingReports = 4096;

    static ReportPacer &instance()
    {
        static QPointer<ReportPacer> pacer;
        if (!pacer)
            pacer = new ReportPacer(QCoreApplication::instance());
        return *pacer;
    }

    bool delivering() const { return m_delivering; }

    // False when the report is to be handled now; the slice of this turn
    // then counts from the first such report.
    bool queued(LUDevice *device, QEvent *event)
    {
        if (m_queue.empty() && !(m_slice.isValid() && m_slice.elapsed() >= SliceMs)) {
            if (!m_slice.isValid()) {
                m_slice.start();
                m_timer.start(); // the next turn opens a new slice
            }
            return false;
        }
        const bool data = int(event->type()) == AlarmEventType;
        if (data && m_waitingData >= MaxWaitingReports) {
            const int code = static_cast<QAlaramEvent *>(event)->code();
            ++(isAlarm(code) ? m_alarmsDropped : m_othersDropped);
            return true;
        }
        std::unique_ptr<QEvent> copy = copyOf(event);
        if (!copy)
            return false;
        m_queue.push_back({device, std::move(copy)});
        if (data)
            ++m_waitingData;
        m_timer.start();
        return true;
    }

private:
    struct Report
    {
        // The report carries its login's serial: one of a session closed
        // while it waited is dropped when it is delivered.
        QPointer<LUDevice> device;
        std::unique_ptr<QEvent> event;
    };

    explicit ReportPacer(QObject *parent) : QObject(parent)
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &ReportPacer::workOff);
    }

    static std::unique_ptr<QEvent> copyOf(QEvent *event)
    {
        switch (int(event->type())) {
        case ConnectStatusEventType: {
            auto *e = static_cast<QConnectEvent *>(event);
            return std::make_unique<QConnectEvent>(ConnectStatusEventType, e->code(),
                                                   e->userValue());
        }
        case AlarmEventType: {
            auto *e = static_cast<QAlaramEvent *>(event);
            auto copy = std::make_unique<QAlaramEvent>(AlarmEventType, e->code(), e->userValue(),
                                                       e->data().constData(), e->length());
            copy->setArrivedMs(e->arrivedMs());
            return copy;
        }
        case PlayEventType: {
            auto *e = static_cast<QPlayEvent *>(event);
            return std::make_unique<QPlayEvent>(e->code(), e->userValue());
        }
        default:
            return nullptr;
        }
    }

    // The kinds the distributor lists and links (and counts when dropped).
    static bool isAlarm(int code) { return code == 189 || code == 191 || code == 192 || code == 213; }

    void workOff()
    {
        m_slice.start();
        while (!m_queue.empty() && m_slice.elapsed() < SliceMs) {
            Report report = std::move(m_queue.front());
            m_queue.pop_front();
            if (int(report.event->type()) == AlarmEventType)
                --m_waitingData;
            if (!report.device)
                continue;
            m_delivering = true;
            QCoreApplication::sendEvent(report.device, report.event.get());
            m_delivering = false;
        }
        if (m_queue.empty()) {
            m_timer.stop();
            m_slice.invalidate();
            tellDrops();
        }
    }

    void tellDrops()
    {
        if (const quint64 others = std::exchange(m_othersDropped, 0))
            qCWarning(lcDevice) << others << "device data reports dropped: more than"
                                << MaxWaitingReports << "waited";
        if (const quint64 alarms = std::exchange(m_alarmsDropped, 0))
            emit DeviceEvents::instance()->alarmReportsDropped(alarms);
    }

    std::deque<Report> m_queue;
    int m_waitingData = 0;
    quint64 m_alarmsDropped = 0;
    quint64 m_othersDropped = 0;
    QTimer m_timer;
    SliceClock m_slice;
    bool m_delivering = false;
};

} // namespace

bool LUDevice::ofCurrentSession(const QEvent *event) const
{
    qintptr serial = 0;
    switch (int(event->type())) {
    case ConnectStatusEventType:
    case PlayEventType:
        serial = static_cast<const DeviceCodeEvent *>(event)->userValue();
        break;
    case AlarmEventType:
    case ParamReplyEventType:
        serial = static_cast<const DeviceBlockEvent *>(event)->userValue();
        break;
    default:
        return true;
    }
    return serial != 0 && serial == m_sessionSerial;
}

void LUDevice::customEvent(QEvent *event)
{
    // A login replaced while its reports wait (a second login, a logout and
    // a login) must not act on its successor: its "login succeeded" would
    // ask the new session, still connecting, for its information.
    if (!ofCurrentSession(event))
        return;
    ReportPacer &pacer = ReportPacer::instance();
    const int type = int(event->type());
    const bool report =
        type == ConnectStatusEventType || type == AlarmEventType || type == PlayEventType;
    if (report && !pacer.delivering() && pacer.queued(this, event))
        return;
    switch (type) {
    case ConnectStatusEventType:
        handleConnectCode(static_cast<QConnectEvent *>(event)->code());
        return;
    case AlarmEventType: {
        auto *data = static_cast<QAlaramEvent *>(event);
        m_reportArrivedMs = data->arrivedMs();
        handleData(data->code(), data->data());
        m_reportArrivedMs = 0;
        return;
    }
    case PlayEventType: {
        const int code = static_cast<QPlayEvent *>(event)->code();
        if (code == 306 || code == 307)
            emit DeviceEvents::instance()->playNotice(this, code);
        return;
    }
    case ParamReplyEventType: {
        auto *reply = static_cast<QParamReplyEvent *>(event);
        networkParamsAnswered(reply->code(), reply->data());
        return;
    }
    default:
        LUModel_Base::customEvent(event);
    }
}

void LUDevice::toastFailure(const QString &text)
{
    UserPrompt::tell(Name + text);
}

// --- Connection codes ------------------------------------------------------

void LUDevice::handleConnectCode(int code)
{
    DeviceEvents *events = DeviceEvents::instance();
    switch (code) {
    case 101:
        handleLoginSucceeded();
        return;
    case 2:
    case 105:
        handleConnectionLost();
        break;
    case 103:
        handleLoginFailed(439, false);
        break;
    case 104:
        if (askNewPassword)
            askNewPassword = false;
        else
            handleLoginFailed(440, false);
        break;
    case 106:
        handleLoginGivenUp();
        break;
    case 108: {
        noteRefusal(languageText(442));
        const bool shown =
            !editionFlag(FlagCode108Filtered) ||
            ((u8(devInfo, DevInfo::Flags230) & 0x1E) && (u8(devInfo, DevInfo::Flags229) & 0x80)) ||
            (u8(devInfo, DevInfo::Flags228) & 0x20);
        if (!shown)
            return;
        toastFailure(lastError);
        break;
    }
    case 109: {
        noteRefusal(languageText(443));
        // The toast leads to the same question as the device's menu.
        const QPointer<LUDevice> self(this);
        UserPrompt::tell(Name + lastError, DeviceOptions::trustActionText(), [self] {
            if (self)
                emit DeviceEvents::instance()->certificateTrustAsked(self);
        });
        break;
    }
    case 110:
        noteRefusal(languageText(NoSuchUserText));
        toastFailure(QStringLiteral("User Does Not Exist!"));
        break;
    case 122:
        relayMode = true;
        UserPrompt::tell(QStringLiteral("P2P Relay Model Login Success !"));
        break;
    default:
        break;
    }
    emit events->viewsRefreshNeeded(this);
}

void LUDevice::handleLoginSucceeded()
{
    DeviceEvents *events = DeviceEvents::instance();
    QByteArray info;
    if (queryDevInfo(m_session, info) != 0) {
        // The library holds the information only while the session is up:
        // this one was lost right behind its login reply, and the library
        // reconnects it as any lost connection.
        m_heldTimer->stop();
        noteClosedBehindLogin();
        handleConnectionLost();
        emit events->viewsRefreshNeeded(this);
        return;
    }
    if (const QString fault = unreadableInfo(info); !fault.isEmpty()) {
        // Reachable, but nothing it said can be used: said as such, once
        // for as long as it says the same.
        const QString error = languageText(InfoUnreadableText).arg(fault);
        if (lastError != error)
            qCWarning(lcDevice).noquote() << Name + error;
        lastError = error;
        emit DeviceEvents::instance()->loginFailed(this);
        logout(false);
        return;
    }
    devInfo = info;
    if (editionFlag(FlagStrictLogin) && u8(devInfo, DevInfo::StrictLogin) == 0) {
        logout(false);
        return;
    }
    // The flag is process-wide on purpose: one device that has the feature
    // turns its pages on for the whole client.
    if (u32(devInfo, DevInfo::Flags416) & (1u << 11))
        Settings::instance()->setEditionFlag(FlagDeviceAnalytics, true);
    DevAlarmSubscribe(m_session, 1);
    setLoginState(Online);
    m_reportFailure = true;
    applyDeviceInfo();
    emit loginSuccessful(true);
    emit events->loginStateChanged(this);
    emit events->deviceOnline(this);
    m_loginTimer->start(1000);
    if (deviceType == 4)
        probeMediaPort();
    lastError.clear();
    m_refusal.clear();
    m_heldTimer->start();
    emit events->viewsRefreshNeeded(this);
}

void LUDevice::handleConnectionLost()
{
    // The connection was made and lost: what turned down an earlier
    // attempt is no reason for the attempts from here on, and until the
    // device answers again it cannot be reached. Set before the state is
    // announced, so that its listeners read why.
    m_refusal.clear();
    // Online, but not long enough to have held: whether the library lost
    // the session before or after its login was handled here is a matter
    // of timing, and the device is the same one closing sessions at login.
    if (m_heldTimer->isActive()) {
        m_heldTimer->stop();
        noteClosedBehindLogin();
    }
    lastError = languageText(m_closedBehindLogin ? ClosedBehindLoginText : UnreachableText);
    setConnecting();
    DeviceEvents *events = DeviceEvents::instance();
    emit events->deviceOffline(this);
    emit events->ftpUpgradeState(this, 0, 0, true);
}

void LUDevice::noteClosedBehindLogin()
{
    // A device that does so at every login, or lets a session up for a
    // moment now and then, is said once until a session holds.
    if (!m_closedBehindLogin)
        qCWarning(lcDevice).noquote() << Name + languageText(ClosedBehindLoginText);
    m_closedBehindLogin = true;
}

void LUDevice::handleLoginFailed(int textId, bool always)
{
    // No longer online before the listeners hear of it: the record
    // operator's thread would otherwise open the streams it just closed
    // again in between. Not offline yet, so that a listener's logout still
    // closes the session.
    if (m_loginState == Online)
        m_loginState = Connecting;
    DeviceEvents *events = DeviceEvents::instance();
    emit events->loginFailed(this);
    m_loginState = Offline;
    setConnecting();
    noteRefusal(languageText(textId));
    if (m_reportFailure || always) {
        toastFailure(lastError);
        m_reportFailure = false;
    }
}

void LUDevice::noteRefusal(const QString &reason)
{
    m_refusal = reason;
    lastError = reason;
}

void LUDevice::handleLoginGivenUp()
{
    // Given up after the device turned the attempts down: the refusal was
    // told as it came, and stays the reason shown until a login succeeds.
    // Only attempts that never reached the device say it cannot be reached.
    // Set before the state is announced, so that its listeners read why.
    const bool refused = !m_refusal.isEmpty();
    lastError = refused ? m_refusal : languageText(441);
    if (m_loginState == Online)
        m_loginState = Connecting; // as for a failed login
    emit DeviceEvents::instance()->loginFailed(this);
    logout(false);
    m_loginState = Offline;
    releaseSession();
    setConnecting();
    const QString said = refused ? QStringLiteral(": login given up") + lastError : lastError;
    qCWarning(lcDevice).noquote() << Name + said;
    if (!refused)
        toastFailure(lastError);
}

// --- Alarm and status data -------------------------------------------------

void LUDevice::handleData(int type, const QByteArray &payload)
{
    DeviceEvents *events = DeviceEvents::instance();
    switch (type) {
    case 189:
        subscribeStatusReport(false);
        emit events->alarmReported(this, type, payload);
        return;
    case 191:
    case 192:
        emit events->alarmReported(this, type, payload);
        return;
    case 190:
        handleChannelState(payload);
        return;
    case 203:
        handleUpgradeProgress(payload);
        return;
    case 205:
        parsePeaRules(payload);
        emit events->analysisReported(this, 566);
        return;
    case 206:
        parseOscRules(payload);
        emit events->analysisReported(this, 568);
        return;
    case 213:
        emit events->deviceEventReported(this, fixedCopy(payload, DeviceEventSize));
        return;
    case 610:
    case 614:
        handleStatusBlock(payload);
        return;
    case 611:
        handleChannelRecords(payload);
        return;
    case 616:
        handleStatusRecords(payload);
        return;
    default:
        return;
    }
}

void LUDevice::handleChannelState(const QByteArray &payload)
{
    const bool extended = DevInfo::extendedReports(devInfo);
    const QByteArray record =
        fixedCopy(payload, extended ? ChannelStateExtendedSize : ChannelStateSimpleSize);
    const qint32 channel = qint32(u32(record, 0));
    const quint32 state = u32(record, 4);
    if (channel < 0 || quint32(channel) >= ChannelNum || !hasChannelRecords() ||
        qsizetype(channel + 1) * ChannelRecordSize > channelRecords.size()) {
        qCDebug(lcDevice) << "channel state for channel" << channel << "dropped";
        return;
    }
    const qsizetype base = qsizetype(channel) * ChannelRecordSize;
    channelRecords[base + ChannelRecordStateOffset] = char(state & 0xFF);
    putU32(channelRecords, base + 44, u32(record, extended ? 24 : 20));
    putU32(channelRecords, base + 40, u32(record, extended ? 20 : 16));
    channelRecords[base + 38] = char(u8(record, extended ? 92 : 28));
    qCDebug(lcDevice) << "ch:" << channel << " state:" << state;
    emit DeviceEvents::instance()->channelStateReported(this, channel, int(state));
    emit DeviceEvents::instance()->loginStateChanged(this);
}

void LUDevice::handleUpgradeProgress(const QByteArray &payload)
{
    if (!ftpUpgrade)
        return;
    const QByteArray record = fixedCopy(payload, UpgradeRecordSize);
    const int progress = u8(record, 0);
    const int state = u8(record, 1);
    DeviceEvents *events = DeviceEvents::instance();
    if (state == 1) {
        // Devices repeat the same percentage many times a second.
        if (progress == lastUpgradeProgress)
            return;
        lastUpgradeProgress = progress;
        emit events->ftpUpgradeState(this, 1, progress, false);
    } else if (state == 0 || state == 2 || state == 3) {
        emit events->ftpUpgradeState(this, state, progress, false);
    }
}

void LUDevice::handleStatusBlock(const QByteArray &payload)
{
    const QByteArray block = fixedCopy(payload, StatusBlock::Size);
    DeviceEvents *events = DeviceEvents::instance();
    if (ftpUpgrade) {
        const int upgrade = u8(block, StatusBlock::UpgradeState);
        if (editionFlag(FlagUpgradeChecker)) {
            // The page may go while its answer box is up: it holds no
            // reference to this block.
            if (upgradeChecker)
                QMetaObject::invokeMethod(upgradeChecker.data(), "showUpgradeState",
                                          Qt::DirectConnection, Q_ARG(int, upgrade));
        } else if (upgrade == 1 || upgrade == 5) {
            lastUpgradeProgress = -1;
            emit events->ftpUpgradeOffered(this, upgrade == 5);
        }
    }
    if (!editionFlag(FlagUpgradeChecker) && !editionFlag(FlagNoRepeatSubscribe))
        emit events->statusMarksReported(this, payload.left(StatusBlock::Size));
    if (editionFlag(FlagReportPrefixOmri) || editionFlag(FlagReportPrefixQx))
        emit events->statusReportBlock(this, payload.left(StatusBlock::Size));
}

void LUDevice::handleChannelRecords(const QByteArray &payload)
{
    if (!hasChannelRecords())
        return;
    const qint32 first = qint32(u32(payload, 0));
    if (first <= 0)
        return;
    const qsizetype count = qMin<qsizetype>(payload.size() / first, ChannelNum);
    const qsizetype records = channelRecords.size() / ChannelRecordSize;
    qsizetype at = 0;
    for (qsizetype i = 0; i < qMin(count, records); ++i) {
        const qint32 size = qint32(u32(payload, at));
        // A record that does not fit ends the chain: what follows it cannot
        // be told apart from garbage.
        if (size < 8 || at + size > payload.size())
            break;
        const qsizetype base = i * ChannelRecordSize;
        const bool online = u8(payload, at + 36) == 2;
        const quint8 loss = u8(payload, at + 41);
        const bool changed = online && loss != quint8(channelRecords.at(base + 33));
        const qsizetype copy = qMin<qsizetype>(size - 8, ChannelRecordSize);
        if (copy > 0)
            std::memcpy(channelRecords.data() + base, payload.constData() + at + 8, size_t(copy));
        if (changed)
            emit devVideolossState(int(i), loss != 0);
        at += size;
    }
    quint32 mask[8] = {};
    for (quint32 i = 0; i < qMin<quint32>(ChannelNum, 256); ++i) {
        if (channelConnectState(int(i)) == ChannelConnected)
            mask[i / 32] |= 1u << (i % 32);
    }
    emit DeviceEvents::instance()->channelsOnline(this, mask);
    emit DeviceEvents::instance()->loginStateChanged(this);
}

void LUDevice::handleStatusRecords(const QByteArray &payload)
{
    if (statusRecords.isEmpty())
        return;
    const qsizetype size =
        qMin<qsizetype>(qMin<qsizetype>(payload.size(), qsizetype(ChannelNum) * StatusRecordSize),
                        statusRecords.size());
    std::memcpy(statusRecords.data(), payload.constData(), size_t(size));
    emit DeviceEvents::instance()->statusRecordsReported(this);
}

// --- Subscriptions ---------------------------------------------------------

void LUDevice::subscribeStatusReport(bool first)
{
    const int kind = DevInfo::deviceKind(devInfo);
    const quint8 b240 = u8(devInfo, DevInfo::ReportChoice);
    const int low = u8(devInfo, DevInfo::StateSubscription) & 0x0F;
    int command = 610;
    bool send = false;
    if (kind == 4) {
        send = true;
    } else if (low == 1 || kind == 3) {
        send = true;
        if (first) {
            if (m_session)
                DevSimpleCmdNoWait(m_session, 611, 890, 0, 0);
        } else if (low == 1 &&
                   (editionFlag(FlagNoRepeatSubscribe) || editionFlag(FlagUpgradeChecker))) {
            return;
        }
    }
    if (kind != 3) {
        if (b240 & 0x02)
            command = 614;
        if (((b240 & 0x01) &&
             (editionFlag(FlagAlwaysSubscribeB) || editionFlag(FlagAlwaysSubscribeA) ||
              editionFlag(FlagAlwaysSubscribeC))) ||
            editionFlag(FlagAlwaysSubscribeE) || editionFlag(FlagAlwaysSubscribeD))
            send = true;
    }
    if (first && (u32(devInfo, DevInfo::Flags416) & (1u << 20))) {
        command = 611;
        send = true;
    }
    if (!send)
        return;
    if (m_session)
        DevSimpleCmdNoWait(m_session, command, 890, 0, 0);
}

// --- Analytics -------------------------------------------------------------

void LUDevice::parsePeaRules(const QByteArray &payload)
{
    for (quint32 c = 0; c < ChannelNum; ++c) {
        const qsizetype at = qsizetype(c) * AnalysisRules::PeaRecordSize;
        if (at + AnalysisRules::PeaRecordSize > payload.size())
            break;
        const AnalysisRules::Pea pea =
            AnalysisRules::parsePea(payload.mid(at, AnalysisRules::PeaRecordSize));
        applyAnalysis(int(c), pea.found, &pea.lines, &pea.areas, nullptr);
    }
}

void LUDevice::parseOscRules(const QByteArray &payload)
{
    for (quint32 c = 0; c < ChannelNum; ++c) {
        const qsizetype at = qsizetype(c) * AnalysisRules::OscRecordSize;
        if (at + AnalysisRules::OscRecordSize > payload.size())
            break;
        const AnalysisRules::Osc osc =
            AnalysisRules::parseOsc(payload.mid(at, AnalysisRules::OscRecordSize));
        applyAnalysis(int(c), osc.found, nullptr, nullptr, &osc.areas);
    }
}

void LUDevice::applyAnalysis(int channel, bool found, const QVector<PeaLine> *lines,
                             const QVector<PeaArea> *areas, const QVector<OscArea> *oscAreas)
{
    QMutexLocker lock(&m_analysisMutex);
    LUInAnalysis *holder = m_analysis.value(channel);
    const auto give = [&](LUInAnalysis *target) {
        if (oscAreas)
            target->setOscData(*oscAreas);
        else
            target->setPeaData(*lines, *areas);
    };
    if (holder) {
        const bool otherKind = oscAreas ? holder->hasPeaData() : holder->hasOscData();
        if (found || otherKind) {
            give(holder);
        } else {
            m_analysis.remove(channel);
            delete holder;
        }
    } else if (found) {
        holder = new LUInAnalysis;
        give(holder);
        m_analysis.insert(channel, holder);
    }
}

void LUDevice::clearAnalysis()
{
    QMutexLocker lock(&m_analysisMutex);
    qDeleteAll(m_analysis);
    m_analysis.clear();
}

bool LUDevice::getPeaRules(int channel, QVector<PeaLine> &lines, QVector<PeaArea> &areas) const
{
    if (channel < 0 || quint32(channel) >= ChannelNum)
        return false;
    lines.clear();
    areas.clear();
    QMutexLocker lock(&m_analysisMutex);
    const LUInAnalysis *holder = m_analysis.value(channel);
    if (!holder)
        return false;
    holder->getPeaData(lines, areas);
    return true;
}

bool LUDevice::getOscRules(int channel, QVector<OscArea> &areas) const
{
    if (channel < 0 || quint32(channel) >= ChannelNum)
        return false;
    areas.clear();
    QMutexLocker lock(&m_analysisMutex);
    const LUInAnalysis *holder = m_analysis.value(channel);
    if (!holder)
        return false;
    holder->getOscData(areas);
    return true;
}
