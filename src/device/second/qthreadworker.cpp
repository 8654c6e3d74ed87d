/*
 * Runs LAN discovery on a thread of its own and polls a download's progress by timer.
 * RMStartSearch configures a worker, moves it to the thread and blocks until doSearchWork has
 * tried to bind; answers then arrive through readyRead, become fixed-size records and go to the
 * receiver as events. RMStopSearch stops the worker inside its own thread before ending that
 * thread. The poll uses the same class but needs neither socket nor thread: a tick sends a command
 * and posts what the reply says.
 */
#include "qthreadworker.h"

#include "core/logcategories.h"
#include "core/settings.h"
#include "device/devicecustomevents.h"
#include "device/devicerequests.h"
#include "device/second/rmcommand.h"
#include "device/second/rmreplies.h"

#include <QNetworkDatagram>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <new>

namespace {

constexpr int ProgressIntervalMs = 1000;
constexpr int ProgressReplySize = 10240;
constexpr int BindWaitMs = 5000;

const ConfigItem<QString> discoveryAddress{QStringLiteral("device/discoveryAddress"),
                                           QStringLiteral("127.0.0.1")};
const ConfigItem<int> discoveryPort{QStringLiteral("device/discoveryPort"), 7971};
const ConfigItem<int> discoveryLocalPort{QStringLiteral("device/discoveryLocalPort"), 7972};

// Set together by RMStartSearch and cleared by RMStopSearch, so at most one discovery runs at a
// time. No lock guards them, so start and stop belong on one thread.
QThreadWorker *s_discoveryWorker = nullptr;
QThread *s_discoveryThread = nullptr;

quint16 portOf(const ConfigItem<int> &item)
{
    // A setting outside 1 to 65535 gives way to the default, since the cast alone would wrap it:
    // 70000 would become port 4464.
    const int v = item.value();
    return v > 0 && v <= 65535 ? quint16(v) : quint16(item.defaultValue());
}

} // namespace

const QByteArray QThreadWorker::Probe = QByteArrayLiteral(
    "{\"DEVICETYPE\":0,\"DUUID\":\"1\",\"MAGIC\":\"RM_475A4AA5\",\"MODULE\":\"DISCOVERY\","
    "\"OPERATION\":{\"NAME\":\"PROBE\",\"TYPE\":\"REQUEST\"},\"PARAMETER\":{\"VERSION\":\"001\"},"
    "\"SUUID\":\"1\"}.");

QThreadWorker::QThreadWorker(QObject *parent) : QObject(parent) {}

QThreadWorker::~QThreadWorker()
{
    if (mTimer) {
        mTimer->stop();
        delete mTimer;
        mTimer = nullptr;
    }
}

void QThreadWorker::setReceiver(QObject *receiver, qintptr userValue)
{
    mTarget.set(receiver, userValue);
}

void QThreadWorker::setDiscoveryTarget(const QHostAddress &address, quint16 port,
                                       quint16 localPort)
{
    mProbeAddress = address;
    mProbePort = port;
    mLocalPort = localPort;
}

bool QThreadWorker::waitBound(int timeoutMs)
{
    // Blocks until doSearchWork releases its one permit; a timeout counts as not bound. The permit
    // is consumed, so a second call would wait in vain.
    return mBindDone.tryAcquire(1, timeoutMs) && mBound;
}

void QThreadWorker::doSearchWork()
{
    // Created here rather than in the constructor, so that the socket belongs to the worker's
    // thread, where its signals are handled.
    mSocket = new (std::nothrow) QUdpSocket(this);
    mBound = mSocket && mSocket->bind(QHostAddress::AnyIPv4, mLocalPort);
    // Released on failure too, and only after mBound is written, so the waiting starter reads the
    // final result and need not sit out its timeout.
    mBindDone.release();
    if (!mBound) {
        qCDebug(lcDevice, "the discovery socket cannot be bound to port %u", mLocalPort);
        return;
    }
    connect(mSocket, &QUdpSocket::readyRead, this, &QThreadWorker::processSearchDevices);
    if (mSocket->writeDatagram(Probe, mProbeAddress, mProbePort) != Probe.size())
        qCDebug(lcDevice, "the discovery probe was not sent");
}

void QThreadWorker::processSearchDevices()
{
    // One readyRead can stand for several datagrams, so the queue is drained here.
    while (mSocket && mSocket->hasPendingDatagrams() && !mStopped) {
        const QNetworkDatagram datagram = mSocket->receiveDatagram();
        const QByteArray record = rm::searchRecordOf(datagram.data());
        if (record.isEmpty()) {
            qCDebug(lcDevice, "a discovery answer that is not JSON dropped");
            continue;
        }
        if (mStopped)
            break;
        mTarget.post([&record](QObject *, qintptr) -> QEvent * {
            return new (std::nothrow) QDevDataEvent(SearchDeviceEventType, record.constData(),
                                                    int(record.size()), 0);
        });
    }
}

bool QThreadWorker::startProgressPoll(quint32 command)
{
    mDownloadHandle = command;
    if (!mTimer) {
        mTimer = new QTimer(this);
        connect(mTimer, &QTimer::timeout, this, &QThreadWorker::processDownloadProgress);
        mTimer->start(ProgressIntervalMs);
    }
    return false;
}

void QThreadWorker::processDownloadProgress()
{
    // stopWork sets the handle to 0, which makes a tick do nothing.
    if (!mDownloadHandle)
        return;
    RmCommand progress("GETPROGRESS");
    progress.param()["HCOM"] = mDownloadHandle;
    if (!progress.send(nullptr, ProgressReplySize))
        return;
    // State 3 is posted again at each tick until the download is stopped.
    const auto p = rm::progressOf(progress.response());
    // A reply without a usable state posts nothing; the next tick asks again.
    if (!p)
        return;
    mTarget.post([p](QObject *, qintptr user) -> QEvent * {
        return new (std::nothrow) QFileEvent(DownloadProgressEventType, p->code,
                                             reinterpret_cast<void *>(qintptr(p->value)), user,
                                             p->total);
    });
}

void QThreadWorker::stopWork()
{
    if (mSocket) {
        disconnect(mSocket, &QUdpSocket::readyRead, this, &QThreadWorker::processSearchDevices);
        mStopped = true;
    }
    if (mTimer) {
        mDownloadHandle = 0;
        mTimer->stop();
        disconnect(mTimer, &QTimer::timeout, this, &QThreadWorker::processDownloadProgress);
    }
}

QThread *RMStartSearch(const SearchReceiver &receiver)
{
    if (s_discoveryWorker || s_discoveryThread)
        return nullptr;
    auto *worker = new (std::nothrow) QThreadWorker;
    auto *thread = new (std::nothrow) QThread;
    if (!worker || !thread) {
        // Deleting null does nothing, so this frees whichever of the two was allocated.
        delete worker;
        delete thread;
        return nullptr;
    }
    worker->setReceiver(receiver.receiver);
    worker->setDiscoveryTarget(QHostAddress(discoveryAddress.value()), portOf(discoveryPort),
                               portOf(discoveryLocalPort));
    QObject::connect(thread, &QThread::started, worker, &QThreadWorker::doSearchWork);
    // The worker has no parent, as moveToThread requires, so the end of the thread is what frees
    // it.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    worker->moveToThread(thread);
    s_discoveryWorker = worker;
    s_discoveryThread = thread;
    thread->start(QThread::InheritPriority);
    // A failed bind and a silent 5000 ms end alike: both objects are torn down and the pointers
    // cleared, so a later start can try again.
    if (!worker->waitBound(BindWaitMs)) {
        RMStopSearch();
        return nullptr;
    }
    // The thread stays owned here: RMStopSearch deletes it, so the caller must not.
    return thread;
}

// Must not be called from the discovery thread, where the blocking call would wait for itself.
// Does nothing when no discovery runs.
void RMStopSearch()
{
    if (s_discoveryWorker) {
        // The worker lives in its thread: it is stopped there, before the
        // thread ends, so no answer is posted after this returned.
        QMetaObject::invokeMethod(s_discoveryWorker, &QThreadWorker::stopWork,
                                  Qt::BlockingQueuedConnection);
        s_discoveryWorker = nullptr;
    }
    if (s_discoveryThread) {
        s_discoveryThread->quit();
        // quit only asks the event loop to end, and a QThread must not be deleted while it still
        // runs.
        s_discoveryThread->wait();
        delete s_discoveryThread;
        s_discoveryThread = nullptr;
    }
}
